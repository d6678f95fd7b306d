// The silent sign-in manager.
#include "quib/login/silent_signin.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/login/login_slot_abstract.h"
#include "quib/login/login_slot_concrete.h"

namespace Quib {

SilentSigninManagerConcrete::SilentSigninManagerConcrete(MemoryStrategy* strategy)
    : m_Observers(kSilentSigninObserverCapacity, strategy) {}

SilentSigninManagerConcrete::~SilentSigninManagerConcrete() {
    RefPtr<Login> login = m_pLogin;
    m_pLogin = nullptr;
    if (login != nullptr) login->Cancel();
    if (m_bRegistered)
        if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().RemoveObserver(this);
}

void SilentSigninManagerConcrete::StartSilentSignin() {
    m_iState = kAttempt;
    m_iUserIndex = 0;
    m_iRetries = 0;
    if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().AddObserver(this);
    m_bRegistered = true;
}

void SilentSigninManagerConcrete::CancelSilentSignin() {
    if (m_iState == kIdle) return;
    Stop();
}

void SilentSigninManagerConcrete::Stop() {
    m_iState = kIdle;
    if (m_bRegistered)
        if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().RemoveObserver(this);
    m_bRegistered = false;
    RefPtr<Login> login = m_pLogin;
    m_pLogin = nullptr;
    if (login != nullptr) login->Cancel();
}

void SilentSigninManagerConcrete::EndLogin(int32_t state) {
    m_pLogin = nullptr;
    m_iState = state;
}

void SilentSigninManagerConcrete::UserLocalWebOffer(int32_t, bool) {
    if (m_pLogin != nullptr) m_pLogin->ContinuePostLogin();
}

void SilentSigninManagerConcrete::Attempt() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr) return;
    if (facade->IsLoginInProgress()) {
        Stop();
        return;
    }
    QUIB_CHECK_AS(m_pLogin == NULL, "m_pLogin == NULL", "Operation in progress");
    auto* slot = static_cast<LoginSlotAbstract*>(facade->GetLoginSlot(0));
    if (slot == nullptr) {
        m_iState = kFailed;
        return;
    }
    const int32_t state = slot->GetLoginState();
    PrintText("SilentSignin checking for users already logged into the lobby: user %d %c\n", 0,
              state == LOGIN_STATE_LOBBY ? 'Y' : 'N');
    if (state == LOGIN_STATE_PASSIVE || state == LOGIN_STATE_LOBBY) {
        m_iUserIndex = 0;
        m_iState = kSignedIn;
        return;
    }
    // One slot here: the search from the user index ends after slot 0.
    PrintText("SilentSignin checking for users logged into the network: user %d %c\n", 0,
              state == LOGIN_STATE_NETWORK ? 'Y' : 'N');
    if (state != LOGIN_STATE_NETWORK || IsGuestController(0)) {
        m_iState = kFailed;
        return;
    }
    m_iUserIndex = 0;
    PrintText("Attempting to silently log in user %d\n", m_iUserIndex);
    m_iState = kRunning;
    m_pLogin = slot->StartLogin(this, QUIB_STATE_PASSIVE);
}

void SilentSigninManagerConcrete::ProcessComplete() {
    switch (m_iState) {
        case kAttempt: Attempt(); break;
        case kTerms:
        case kSharing:
        case kAccountCreation:
        case kDeactivated:
        case kParentalInfo:
        case kParentalResend:
        case kProductUpdate:
        case kAlert: {
            RefPtr<Login> login = m_pLogin;
            m_pLogin = nullptr;
            ++m_iRetries;
            m_iState = kAttempt;
            if (login != nullptr) login->Cancel();
            break;
        }
        case kAborted:
        case kFailed:
            m_iState = kFinishedWithFailure;
            Observable::TraceEvent("SilentSigninObserver", "SilentSigninFailure");
            m_Observers.Notify([](SilentSigninObserver* o) { o->SilentSigninFailure(); });
            break;
        case kSignedIn: {
            const int32_t retries = m_iRetries;
            Observable::TraceEvent("SilentSigninObserver", "SilentSigninSuccess");
            m_Observers.Notify([retries](SilentSigninObserver* o) { o->SilentSigninSuccess(retries); });
            Stop();
            break;
        }
        default: break;
    }
}

}  // namespace Quib
