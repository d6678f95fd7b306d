// The SDK state change procedure; see quib_state_machine.h.
#include "quib/core/facade/quib_state_machine.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/state/online_session_reporter.h"

namespace Quib {
namespace {

// The pointer is taken by reference so that the caller's member is cleared. While the group's
// destructor runs, the member still points to the group. Deleting null does nothing, so TearDown
// can call this for groups that were not built.
template <class Group>
void DeleteGroup(Group*& group) {
    delete group;
    group = nullptr;
}

// Building is a separate step after construction: BuildUp first stores the pointer in its member
// and then calls Build, so code run from Build already gets the group from the state machine's
// getter. The result can be null, which the callers test.
template <class Group>
Group* NewGroup(MemoryStrategy* strategy) {
    return new (__FILE__, __LINE__, 0, strategy) Group();
}

}  // namespace

QuibStateMachine::QuibStateMachine(uint32_t maxExtensionCount)
    : m_Observers(StateChangeObserverCapacity(maxExtensionCount), GetPersistentMemoryStrategy()) {}

QuibStateMachine::~QuibStateMachine() {
    // The change to None comes first, while the observer list is intact, so that the observers
    // still hear of the teardown. Their back links are cleared afterwards; an observer that
    // outlives the machine would otherwise try to leave a list that is gone.
    SetQuibState(QUIB_STATE_NONE);
    for (uint32_t i = 0; i < m_Observers.GetCapacity(); ++i)
        if (QuibStateChangeObserver* observer = m_Observers.GetObserverAt(i)) observer->m_pStateList = nullptr;
}

void QuibStateMachine::AddStateObserver(QuibStateChangeObserver* observer) {
    if (!QUIB_CHECK(observer != NULL, kNullObjectMessage)) return;
    if (!QUIB_CHECK_AS(observer->m_pStateList == nullptr || observer->m_pStateList == this,
                       "pObserver->m_pStateList == this", "State observer already on another list"))
        return;
    // The back link is set only when the list accepted the observer. One that was not accepted
    // stays unlinked, and RemoveStateObserver ignores it.
    if (m_Observers.AddObserver(observer)) observer->m_pStateList = this;
}

void QuibStateMachine::RemoveStateObserver(QuibStateChangeObserver* observer) {
    if (observer == nullptr || observer->m_pStateList != this) return;
    m_Observers.RemoveObserver(observer);
    observer->m_pStateList = nullptr;
}

void QuibStateMachine::Collect() {
    if (GarbageCollector* collector = GarbageCollector::GetInstance()) collector->Collect();
}

void QuibStateMachine::SetQuibState(int32_t newState) {
    if (m_eTargetState != QUIB_STATE_NONE) {
        const char* current = QuibState::GetName(m_eCurrentState);
        const char* target = QuibState::GetName(m_eTargetState);
        // The request is compared with the state being entered, not with the current one. During a
        // change from Front End to Suspended, a request for Connected To Lobby lies below the
        // target and is queued, while one for Unsuspending is ignored, as is a second one for
        // Suspended.
        if (newState >= m_eTargetState) {
            PrintText("QuibStateMachine::SetQuibState() - Ignoring recursive state change [%s] -> [%s] -> [%s]",
                      current, target, QuibState::GetName(newState));
        } else {
            PrintText("QuibStateMachine::SetQuibState() - Queueing recursive state change [%s] -> [%s] -> [%s]",
                      current, target, QuibState::GetName(newState));
            m_eQueuedState = newState;
        }
        return;
    }
    for (;;) {
        ChangeState(newState);
        if (m_eQueuedState == QUIB_STATE_NONE) return;
        PrintText("QuibStateMachine::SetQuibState() - Performing queued state change");
        // The queued state is copied out and cleared before the next pass, which may queue another
        // one. If it stayed set, this loop would repeat the same change without end.
        newState = m_eQueuedState;
        m_eQueuedState = QUIB_STATE_NONE;
    }
}

// A change to the state that is already current is not skipped: the observers get both calls with
// equal states, and BuildUp tries again to create any group that is still missing.
void QuibStateMachine::ChangeState(int32_t newState) {
    m_eTargetState = newState;
    // The old state is kept in a local because TearDown lowers m_eCurrentState step by step, while
    // the observers and the session report need the state from which the change began.
    const int32_t oldState = m_eCurrentState;
    PrintText("QuibStateMachine::SetQuibState() - [%s] -> [%s]", QuibState::GetName(oldState),
              QuibState::GetName(newState));
    Collect();

    Observable::TraceEvent("QuibStateChangeObserver", "StateChanging");
    // At this point GetQuibState still gives the old state and the old groups still exist, so this
    // is an observer's last chance to use modules that are about to go. StateChanged comes after
    // the new groups were built.
    m_Observers.Notify([=](QuibStateChangeObserver* o) { o->StateChanging(oldState, newState); });

    TearDown(oldState, newState);
    // The new state is set before BuildUp, so modules that ask for the state while being created
    // see the new one, although the groups above them may not exist yet.
    m_eCurrentState = newState;
    BuildUp(newState);
    Collect();

    Observable::TraceEvent("QuibStateChangeObserver", "StateChanged");
    m_Observers.Notify([=](QuibStateChangeObserver* o) { o->StateChanged(oldState, newState); });

    ReportToOnlineSession(oldState, newState);
    m_eTargetState = QUIB_STATE_NONE;
}

// A session starts or ends only when the change crosses Connected To Lobby. Connecting To Lobby to
// Suspended starts one, Suspended to Front End does neither, and Front End to Disconnected ends
// it.
void QuibStateMachine::ReportToOnlineSession(int32_t oldState, int32_t newState) {
    OnlineSessionReporter* reporter = GetOnlineSessionReporter();
    if (newState != oldState && reporter->IsLevelEnabled(3, 0, 0))
        reporter->Output("QUIB state changed to %s\n",
                         newState == QUIB_STATE_UNSUSPENDING ? "Unsuspended" : QuibState::GetName(newState));
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (oldState < QUIB_STATE_CONNECTED_TO_LOBBY && newState >= QUIB_STATE_CONNECTED_TO_LOBBY && facade != nullptr) {
        const char* address = facade->GetLobbyServerAddress();
        // The facade's lobby address is preferred, and the login parameter stands in while that is
        // empty. The port is taken from the login parameters in both cases.
        if (address[0] == '\0') address = facade->GetCoreGameParameters()->m_Client.m_pLoginParametersServerAddress;
        const int32_t port = static_cast<int32_t>(facade->GetCoreGameParameters()->m_Client.m_uLoginParametersServerPort);
        const char* persona = facade->GetPersona();
        reporter->Output("\n::: OnlineSession Started :::\nServerName: %s, port: %d, persona: %s\n", address, port,
                         persona);
        reporter->SessionStart(address, port, 0, persona, 0, 0);
    } else if (oldState >= QUIB_STATE_CONNECTED_TO_LOBBY && newState < QUIB_STATE_CONNECTED_TO_LOBBY) {
        reporter->Output("\n::: OnlineSession Ended :::\n");
        reporter->SessionEnd();
    }
}

// After each rung m_eCurrentState is lowered, so a destructor that asks for the state does not see
// a rung whose group is already gone. From Front End to Connected To ISP it passes through
// Passive, Unsuspending, Suspended, Connected To Lobby and Connecting To Lobby. The comparisons
// before each assignment keep the state from being raised during an upward change.
void QuibStateMachine::TearDown(int32_t oldState, int32_t newState) {
    if (newState < QUIB_STATE_FRONT_END) {
        // The front end's share of the suspended group is removed by its own step, because that
        // group outlives Front End when the new state is Suspended or higher.
        if (oldState == QUIB_STATE_FRONT_END && m_pSuspendedModules != nullptr)
            m_pSuspendedModules->RemoveFrontEndModules();
        DeleteGroup(m_pFrontEndModules);
        if (m_eCurrentState > QUIB_STATE_PASSIVE) m_eCurrentState = QUIB_STATE_PASSIVE;
    }
    // Passive has no group of its own, so only the state is lowered here; the same holds for
    // Connecting To Lobby below.
    if (newState < QUIB_STATE_PASSIVE && m_eCurrentState > QUIB_STATE_UNSUSPENDING)
        m_eCurrentState = QUIB_STATE_UNSUSPENDING;
    if (newState < QUIB_STATE_UNSUSPENDING) {
        // This must precede the deletion of the suspended group further down, and it runs while
        // the unsuspending group still exists.
        if (oldState >= QUIB_STATE_UNSUSPENDING && m_pSuspendedModules != nullptr)
            m_pSuspendedModules->RemoveSuspendedModules();
        DeleteGroup(m_pUnsuspendingModules);
        if (m_eCurrentState > QUIB_STATE_SUSPENDED) m_eCurrentState = QUIB_STATE_SUSPENDED;
    }
    if (newState < QUIB_STATE_SUSPENDED) {
        DeleteGroup(m_pSuspendedModules);
        if (m_eCurrentState > QUIB_STATE_CONNECTED_TO_LOBBY) m_eCurrentState = QUIB_STATE_CONNECTED_TO_LOBBY;
    }
    if (newState < QUIB_STATE_CONNECTED_TO_LOBBY) {
        DeleteGroup(m_pConnectedToLobbyModules);
        if (m_eCurrentState > QUIB_STATE_CONNECTING_TO_LOBBY) m_eCurrentState = QUIB_STATE_CONNECTING_TO_LOBBY;
    }
    if (newState < QUIB_STATE_CONNECTING_TO_LOBBY && m_eCurrentState > QUIB_STATE_CONNECTED_TO_ISP)
        m_eCurrentState = QUIB_STATE_CONNECTED_TO_ISP;
    if (newState < QUIB_STATE_CONNECTED_TO_ISP) {
        DeleteGroup(m_pConnectedToIspModules);
        if (m_eCurrentState > QUIB_STATE_DISCONNECTED) m_eCurrentState = QUIB_STATE_DISCONNECTED;
    }
    // This group survives a return to Disconnected, and with it the login slots and the logger;
    // only None deletes it.
    if (newState == QUIB_STATE_NONE) DeleteGroup(m_pDisconnectedModules);
}

// Each rung is built only if its pointer is null, so groups kept by TearDown are left alone. A
// failed allocation does not stop the higher rungs, hence the null tests on lower groups.
void QuibStateMachine::BuildUp(int32_t newState) {
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    if (newState >= QUIB_STATE_DISCONNECTED && m_pDisconnectedModules == nullptr) {
        m_pDisconnectedModules = NewGroup<DisconnectedModules>(persistent);
        if (m_pDisconnectedModules != nullptr) m_pDisconnectedModules->Build();
    }
    if (newState >= QUIB_STATE_CONNECTED_TO_ISP && m_pConnectedToIspModules == nullptr) {
        m_pConnectedToIspModules = NewGroup<ConnectedToIspModules>(persistent);
        if (m_pConnectedToIspModules != nullptr) m_pConnectedToIspModules->Build();
    }
    if (newState >= QUIB_STATE_CONNECTED_TO_LOBBY && m_pConnectedToLobbyModules == nullptr) {
        m_pConnectedToLobbyModules = NewGroup<ConnectedToLobbyModules>(persistent);
        if (m_pConnectedToLobbyModules != nullptr) m_pConnectedToLobbyModules->Build();
    }
    if (newState >= QUIB_STATE_SUSPENDED && m_pSuspendedModules == nullptr) {
        m_pSuspendedModules = NewGroup<SuspendedModules>(persistent);
        if (m_pSuspendedModules != nullptr) {
            m_pSuspendedModules->Build();
            m_pSuspendedModules->CreatePersistentModules();
        }
    }
    if (newState >= QUIB_STATE_UNSUSPENDING && m_pUnsuspendingModules == nullptr) {
        m_pUnsuspendingModules = NewGroup<UnsuspendingModules>(GetDefaultMemoryStrategy());
        if (m_pSuspendedModules != nullptr) {
            // On a change from below Suspended straight to Unsuspending or higher, this call
            // follows the one made a few lines earlier in the same pass, so
            // CreatePersistentModules must cope with modules that already exist.
            m_pSuspendedModules->CreatePersistentModules();
            m_pSuspendedModules->CreateSuspendedModules();
        }
        // The unsuspending group is built last, when the suspended group's modules for this rung
        // have been created.
        if (m_pUnsuspendingModules != nullptr) m_pUnsuspendingModules->Build();
    }
    if (newState == QUIB_STATE_FRONT_END && m_pFrontEndModules == nullptr) {
        m_pFrontEndModules = NewGroup<FrontEndModules>(GetDefaultMemoryStrategy());
        if (m_pFrontEndModules != nullptr) {
            m_pFrontEndModules->Build();
            // The lobby module may outlive several visits to Front End, so its factory can supply
            // an optional hook that is run on entry. It runs before the front end modules of the
            // suspended group are created.
            const GroupModuleFactory& lobby = GetGroupModuleFactory(GroupModuleId::Lobby);
            if (m_pSuspendedModules != nullptr && lobby.frontEnd != nullptr)
                if (Module* module = m_pSuspendedModules->m_Modules.Get(GroupModuleId::Lobby)) lobby.frontEnd(module);
        }
        // This stands outside the null test on the front end group, because these modules belong
        // to the suspended group and are created even if the front end group could not be
        // allocated.
        if (m_pSuspendedModules != nullptr) m_pSuspendedModules->CreateFrontEndModules();
    }
}

}  // namespace Quib
