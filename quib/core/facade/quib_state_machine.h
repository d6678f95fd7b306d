// The SDK state machine. A state change tears down every module group above
// the new state, top first, and builds every missing group up to it, bottom
// first; observers hear of it before and after. A change asked for while one
// runs is never run nested: a lower state is queued (the last one wins) and
// run when the running change ends, anything else is ignored. Only the
// facade changes the state. Game's thread only.
//
// Observers: each one knows the list it is on and leaves it when it is
// destroyed; a pass reads each entry when it reaches it, so an observer
// removed or freed during a pass (by itself or by another) is not called.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/facade/module_groups.h"
#include "quib/core/observer/observable.h"
#include "quib/core/state/quib_state.h"

namespace Quib {

class QuibStateMachine final : public Module, private QuibStateObserverList {
  public:
    // The observer list holds 2 x the extension count + 14 observers.
    explicit QuibStateMachine(uint32_t maxExtensionCount);
    // Changes to None (everything torn down), then frees the list; the
    // observers still on it are left on none.
    ~QuibStateMachine() override;

    void SetQuibState(int32_t newState);
    int32_t GetQuibState() const { return m_eCurrentState; }

    // An observer already on another state machine's list is refused.
    void AddStateObserver(QuibStateChangeObserver* observer);
    // An observer not on this list is ignored.
    void RemoveStateObserver(QuibStateChangeObserver* observer) override;

    DisconnectedModules* GetDisconnectedModules() const { return m_pDisconnectedModules; }
    ConnectedToIspModules* GetConnectedToIspModules() const { return m_pConnectedToIspModules; }
    ConnectedToLobbyModules* GetConnectedToLobbyModules() const { return m_pConnectedToLobbyModules; }
    SuspendedModules* GetSuspendedModules() const { return m_pSuspendedModules; }
    UnsuspendingModules* GetUnsuspendingModules() const { return m_pUnsuspendingModules; }
    FrontEndModules* GetFrontEndModules() const { return m_pFrontEndModules; }

  private:
    void ChangeState(int32_t newState);
    void TearDown(int32_t oldState, int32_t newState);
    void BuildUp(int32_t newState);
    // The state change and the start or end of an online session.
    static void ReportToOnlineSession(int32_t oldState, int32_t newState);
    static void Collect();

    ObserverList<QuibStateChangeObserver> m_Observers;
    DisconnectedModules* m_pDisconnectedModules = nullptr;
    ConnectedToIspModules* m_pConnectedToIspModules = nullptr;
    ConnectedToLobbyModules* m_pConnectedToLobbyModules = nullptr;
    SuspendedModules* m_pSuspendedModules = nullptr;
    UnsuspendingModules* m_pUnsuspendingModules = nullptr;
    FrontEndModules* m_pFrontEndModules = nullptr;
    int32_t m_eCurrentState = QUIB_STATE_NONE;
    // The state being entered while a change runs, else None.
    int32_t m_eTargetState = QUIB_STATE_NONE;
    // A lower state asked for during a change, else None.
    int32_t m_eQueuedState = QUIB_STATE_NONE;
};

}  // namespace Quib
