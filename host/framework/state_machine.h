// The application's screen state machine. At most one change is queued at a
// time; it is carried out at the start of the next Update, so changes asked
// for by scripts, adaptors or SDK callbacks during a frame take effect in the
// next frame. Game's thread only.
#pragma once

#include <cstdint>

#include "host/framework/state.h"

namespace Voro {

// Told of every new current state, after its Enter.
class StateChangeListener {
 public:
  virtual void OnStateChanged(State* newState) = 0;
  virtual ~StateChangeListener() = default;
};

class StateMachine {
 public:
  static constexpr uint32_t kMaxListeners = 8;

  // The machine owns `returnState` and deletes it at Shutdown.
  explicit StateMachine(State* returnState) : m_pReturnState(returnState) {}
  virtual ~StateMachine() = default;
  StateMachine(const StateMachine&) = delete;
  StateMachine& operator=(const StateMachine&) = delete;

  // Queues `state` (the machine takes it); a change already queued is
  // reported and replaced, and the replaced state is left to its maker.
  StateMachine& ChangeState(State* state);
  void Update();
  State* GetCurrentState() const { return m_pCurrentState; }
  State* GetQueuedState() const { return m_pNewState; }
  State* GetReturnState() const { return m_pReturnState; }
  // Takes back a change that has not run yet (null when none is queued):
  // the state is the caller's again, and nothing is queued.
  State* WithdrawQueuedState();

  // First empty slot; nothing when all eight are taken.
  void AddListener(StateChangeListener* listener);
  // First equal slot; nothing when absent.
  void RemoveListener(StateChangeListener* listener);

  // An SDK disconnect: cause 0 sends a state that asks for it back to the
  // return state.
  virtual void QuibDisconnected(int32_t cause);

  // Exits and deletes the current state and the return state.
  void Shutdown();

 private:
  StateChangeListener* m_pListeners[kMaxListeners] = {};
  State* m_pCurrentState = nullptr;
  State* m_pNewState = nullptr;
  State* m_pReturnState;
};

}  // namespace Voro
