// The facade's frame step, its disconnect check, and suspending and
// unsuspending the SDK around a match.
#include "pellnet/lobbyapi.h"
#include "pellnet/netconn.h"
#include "quib/core/activity/activity_manager.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/netlib/network_library.h"

namespace Quib {
namespace {

constexpr uint32_t kStatusOnline = PELL_FOURCC('+', 'o', 'n', 'l');
constexpr uint32_t kStatusDuplicate = PELL_FOURCC('-', 'd', 'u', 'p');
constexpr uint32_t kStatusLoggedOff = PELL_FOURCC('-', 'l', 'o', 'f');

// The values go to ActivityManager::NotifyDisconnected, first kCauseFirstNotice and then the real
// cause. kCauseNone is only the starting value in CheckDisconnect; every path that finds a loss
// replaces it.
enum DisconnectCause : int32_t {
    kCauseFirstNotice = 0,
    kCauseDuplicateLogin = 1,
    kCauseLobbyLost = 2,
    kCauseConnectionLost = 3,
    kCauseOtherUser = 4,
    kCauseLoggedOff = 5,
    kCauseNone = 6,
};

// Both ends count: login states 2, 3 and 4 are logged in, while 1 and 5 are not.
bool IsLoggedInState(int32_t loginState) { return loginState >= 2 && loginState <= 4; }

}  // namespace

void FacadeConcrete::Collect() {
    if (GarbageCollector* collector = GarbageCollector::GetInstance()) collector->Collect();
}

// Looks the group up on each call rather than keeping a pointer, since a state change between
// calls may have rebuilt it. Without a state machine, group or operation manager it does nothing.
void FacadeConcrete::RunOperations() {
    DisconnectedModules* group = m_pStateMachine ? m_pStateMachine->GetDisconnectedModules() : nullptr;
    if (group != nullptr && group->m_pOperationManager != nullptr) group->m_pOperationManager->Process();
}

void FacadeConcrete::SimulateIspDisconnect() {
    PrintText("FacadeConcrete: Simulating ISP Disconnect.");
    NetConnShutdown(0);
    {
        // The inner block limits the persistent memory group to the startup call; the connect
        // below runs outside it.
        NetworkMemoryGroup group(kNetMemGroupPersistent);
        NetConnStartup(m_CoreGameParameters.m_Client.GetNetworkStartupString());
    }
    NetConnConnect(nullptr, 0);
    // Clearing the flag makes one request cause one restart, not one every frame.
    s_bSimulateIspDisconnect = false;
}

// Returns 1 for a full frame, and 0 when there is no instance or a loss was found.
int32_t FacadeConcrete::Process() {
    if (!QUIB_CHECK_AS(GetInstanceConcrete() != NULL, "s_pInstance != NULL",
                       "Facade Process() method called while not created."))
        return 0;
    if (s_bSimulateIspDisconnect) SimulateIspDisconnect();
    Collect();
    DisconnectedModules* group = m_pStateMachine ? m_pStateMachine->GetDisconnectedModules() : nullptr;
    if (group != nullptr && group->m_pActivityManager != nullptr) group->m_pActivityManager->Process();
    NetConnIdle();
    // After a loss the lobby update, the operations and the process observers are skipped for this
    // frame, as the state has just been changed under them.
    if (CheckDisconnect()) return 0;
    if (GetQuibState() >= QUIB_STATE_CONNECTED_TO_ISP) {
        if (LobbyApiRefT* lobby = m_pStateMachine->GetConnectedToIspModules()
                                      ? m_pStateMachine->GetConnectedToIspModules()->m_pLobbyApi
                                      : nullptr)
            LobbyApiUpdate(lobby);
    }
    RunOperations();
    m_ProcessObservers.Notify([](ProcessObserver* o) { o->ProcessComplete(); });
    NetConnIdle();
    return 1;
}

// Gathers the cause and the state to fall back to, then notifies, changes state and notifies
// again. Later tests override earlier ones, so a lost connection outranks a lost lobby. With
// checks disabled, a changed user goes unnoticed too.
bool FacadeConcrete::CheckDisconnect() {
    if (!m_bDisconnectChecksEnabled) return false;
    // Starting as online keeps the duplicate and logged-off tests below from matching when the
    // connection was never polled.
    uint32_t status = kStatusOnline;
    int32_t cause = kCauseNone;
    const int32_t state = GetQuibState();
    int32_t target = state;
    bool lost = false;

    if (state >= QUIB_STATE_CONNECTED_TO_ISP) {
        if (state >= QUIB_STATE_CONNECTED_TO_LOBBY) {
            LobbyApiRefT* lobby = GetLobbyHandle();
            if (lobby == nullptr || LobbyApiStatus(lobby, PELL_FOURCC('l', 'o', 'g', 'n'), nullptr, 0) == 0) {
                cause = kCauseLobbyLost;
                target = QUIB_STATE_CONNECTED_TO_ISP;
                lost = true;
            }
            // A lobby loss falls back only to Connected to ISP if the login slot is still logged
            // in; otherwise this test lowers the target to Disconnected.
            LoginSlot* slot = GetLobbyLoginSlot();
            if (slot == nullptr || !IsLoggedInState(slot->GetLoginState())) {
                cause = kCauseConnectionLost;
                target = QUIB_STATE_DISCONNECTED;
                lost = true;
            }
        }
        status = static_cast<uint32_t>(NetConnStatus(PELL_FOURCC('c', 'o', 'n', 'n'), 0, nullptr, 0));
        if (status != kStatusOnline) {
            cause = kCauseConnectionLost;
            target = QUIB_STATE_DISCONNECTED;
            lost = true;
        }
        if (cause != kCauseConnectionLost && NetConnStatus(PELL_FOURCC('o', 'n', 'l', 'n'), 0, nullptr, 0) <= 0) {
            cause = kCauseConnectionLost;
            target = QUIB_STATE_DISCONNECTED;
            lost = true;
        }
    }
    // Stands outside the connection tests, so it works in lower states too, but a network loss
    // found above keeps its own cause.
    if (!lost && m_bUserChanged) {
        // A non-empty login name in the HUD slot means another user; a null slot or empty name is
        // reported as a lost connection.
        cause = (m_pHudLoginSlot != nullptr && m_pHudLoginSlot->GetLoginName()[0] != '\0') ? kCauseOtherUser
                                                                                            : kCauseConnectionLost;
        target = QUIB_STATE_DISCONNECTED;
        lost = true;
    }
    if (!lost) return false;

    DisconnectedModules* group = m_pStateMachine ? m_pStateMachine->GetDisconnectedModules() : nullptr;
    ActivityManager* activity = group != nullptr ? group->m_pActivityManager.Get() : nullptr;
    // Sent before the state change, while the modules of the old state still exist.
    if (activity != nullptr) activity->NotifyDisconnected(kCauseFirstNotice);
    NetConnIdle();

    if (status == kStatusDuplicate) {
        cause = kCauseDuplicateLogin;
        QUIB_CHECK_AS(GetQuibState() == QUIB_STATE_DISCONNECTED, "false",
                      "Found a duplicate login, but Quib Facade state is wrong.");
    } else if (status == kStatusLoggedOff) {
        cause = kCauseLoggedOff;
    }
    // The notice or the idle call may already have lowered the state. If the target was Connected
    // to ISP and the state is now Disconnected, setting the target would raise it again, so
    // Disconnected is used instead.
    if (target > GetQuibState()) {
        QUIB_WARN("false", "A state change occurred during the CheckDisconnect processing");
        target = QUIB_STATE_DISCONNECTED;
    }
    SetQuibState(target);
    // The group may have been rebuilt by the change; ask again.
    group = m_pStateMachine ? m_pStateMachine->GetDisconnectedModules() : nullptr;
    if (group != nullptr && group->m_pActivityManager != nullptr) group->m_pActivityManager->NotifyDisconnected(cause);
    return true;
}

void FacadeConcrete::Suspend() {
    // Unsuspending itself passes, so a suspend may interrupt an unsuspend under way.
    if (!QUIB_CHECK_AS(GetQuibState() >= QUIB_STATE_UNSUSPENDING, "false", "Attempt to suspend when not active."))
        return;
    // Operations run and garbage is collected on both sides of the state change, so work pending
    // beforehand gets a step in the old state and what the change releases can be collected before
    // returning.
    Collect();
    RunOperations();
    Collect();
    SetQuibState(QUIB_STATE_SUSPENDED);
    Collect();
    RunOperations();
    Collect();
}

int32_t FacadeConcrete::Unsuspend(UnsuspendObserver* observer) {
    QUIB_CHECK_AS(GetQuibState() == QUIB_STATE_SUSPENDED, "false", "Attempt to unsuspend from a non-suspended state.");
    SetQuibState(QUIB_STATE_UNSUSPENDING);
    // SetQuibState honours the ignore flag, so the change may not have happened; lobby setup
    // starts only once the state is confirmed.
    if (GetQuibState() != QUIB_STATE_UNSUSPENDING) return 0;
    auto* setup = static_cast<LobbySetup*>(GetGroupModule(GroupModuleId::LobbySetup));
    return setup != nullptr ? setup->StartLobbySetup(observer) : 0;
}

}  // namespace Quib
