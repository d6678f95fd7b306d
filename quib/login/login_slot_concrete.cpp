// This platform's login slot.
#include "quib/login/login_slot_concrete.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/util/hash.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

LoginSlotConcrete::LoginSlotConcrete(int32_t index, MemoryStrategy* strategy) : LoginSlotAbstract(index, strategy) {
    if (Facade* facade = Facade::GetInstance()) facade->AddStateObserver(this);
}

LoginSlotConcrete::~LoginSlotConcrete() {
    if (Facade* facade = Facade::GetInstance()) {
        facade->RemoveStateObserver(this);
        if (m_bWatchingFrames) facade->GetProcessObservers().RemoveObserver(this);
    }
}

bool LoginSlotConcrete::IsInviteHandled() {
    QUIB_CHECK_AS(m_strSessionId[0] != '\0', "m_strSessionId[0] != 0", "No invite has been accepted.");
    return m_bInviteHandled;
}

uint32_t LoginSlotConcrete::GetUID(uint32_t* out) {
    if (!QUIB_CHECK(out != NULL, kNullObjectMessage)) return 0;
    *out = HashString(m_strLoginName, kFnvOffsetBasis);
    return *out;
}

bool LoginSlotConcrete::IsSameUID(uint32_t uid) { return HashString(m_strLoginName, kFnvOffsetBasis) == uid; }

void LoginSlotConcrete::SetInviteSessionId(const char* sessionId) {
    StringnCopyTerminated(m_strSessionId, sessionId != nullptr ? sessionId : "", sizeof m_strSessionId);
    m_bInviteHandled = false;
    m_bInviteNotified = false;
}

void LoginSlotConcrete::ProcessComplete() {
    if (m_strSessionId[0] == '\0' || m_bInviteNotified) return;
    bool anyObserver = false;
    m_Observers.Notify([&anyObserver](LoginSlotObserver*) { anyObserver = true; });
    if (!anyObserver) return;
    m_bInviteNotified = true;
    Observable::TraceEvent("LoginSlotObserver", "InviteAccepted");
    const bool handled = IsInviteHandled();
    m_Observers.Notify([this, handled](LoginSlotObserver* o) { o->InviteAccepted(this, m_strSessionId, handled); });
}

void LoginSlotConcrete::StateChanging(int32_t oldState, int32_t newState) {
    Facade* facade = Facade::GetInstance();
    if (oldState >= QUIB_STATE_FRONT_END && newState < QUIB_STATE_FRONT_END && m_bWatchingFrames && facade != nullptr) {
        facade->GetProcessObservers().RemoveObserver(this);
        m_bWatchingFrames = false;
    }
    if (oldState >= QUIB_STATE_CONNECTED_TO_LOBBY && newState < QUIB_STATE_CONNECTED_TO_LOBBY) m_strLoginName[0] = '\0';
}

void LoginSlotConcrete::StateChanged(int32_t oldState, int32_t newState) {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr) return;
    if (newState >= QUIB_STATE_FRONT_END && oldState < QUIB_STATE_FRONT_END && !m_bWatchingFrames) {
        facade->GetProcessObservers().AddObserver(this);
        m_bWatchingFrames = true;
    }
    if (newState >= QUIB_STATE_CONNECTED_TO_LOBBY && oldState < QUIB_STATE_CONNECTED_TO_LOBBY)
        StringnCopyTerminated(m_strLoginName, facade->GetPersona(), sizeof m_strLoginName);
}

}  // namespace Quib
