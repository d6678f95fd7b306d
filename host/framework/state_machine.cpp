/*
 * Queues one state change and carries it out in Update: Exit the old state, Enter the new, tell
 * the listeners, then update the new state in the same call.
 */
#include "host/framework/state_machine.h"

#include "engine/core/debug/assert.h"

namespace Voro {

StateMachine& StateMachine::ChangeState(State* state) {
  // Only reports; the new state still replaces the queued one below.
  QV_ASSERT_MSG(m_pNewState == 0, "Attempt to change state while another change state is queued.");
  m_pNewState = state;
  return *this;
}

State* StateMachine::WithdrawQueuedState() {
  State* queued = m_pNewState;
  m_pNewState = nullptr;
  return queued;
}

void StateMachine::Update() {
  if (m_pNewState != nullptr) {
    if (m_pCurrentState != nullptr) {
      m_pCurrentState->Exit();
      // The return state survives being left, since it is entered again later and Shutdown deletes
      // it.
      if (m_pCurrentState != m_pReturnState) delete m_pCurrentState;
    }
    m_pCurrentState = m_pNewState;
    // Cleared before Enter, so that Enter may queue the next change without tripping the
    // assertion; that one runs in the next Update.
    m_pNewState = nullptr;
    m_pCurrentState->Enter();
    for (StateChangeListener* listener : m_pListeners) {
      if (listener != nullptr) listener->OnStateChanged(m_pCurrentState);
    }
  }
  if (m_pCurrentState != nullptr) m_pCurrentState->Update();
}

void StateMachine::AddListener(StateChangeListener* listener) {
  for (StateChangeListener*& slot : m_pListeners) {
    if (slot == nullptr) {
      slot = listener;
      return;
    }
  }
}

void StateMachine::RemoveListener(StateChangeListener* listener) {
  for (StateChangeListener*& slot : m_pListeners) {
    if (slot == listener) {
      slot = nullptr;
      return;
    }
  }
}

void StateMachine::QuibDisconnected(int32_t cause) {
  if (cause == 0 && m_pCurrentState != nullptr && m_pCurrentState->ReturnsOnDisconnect()) {
    ChangeState(m_pReturnState);
  }
}

void StateMachine::Shutdown() {
  if (m_pCurrentState != nullptr) {
    m_pCurrentState->Exit();
    // The return state is spared here because it is deleted below; otherwise it would be freed
    // twice.
    if (m_pCurrentState != m_pReturnState) delete m_pCurrentState;
    m_pCurrentState = nullptr;
  }
  // A change that never ran still belongs to the machine.
  if (m_pNewState != nullptr && m_pNewState != m_pReturnState) delete m_pNewState;
  m_pNewState = nullptr;
  delete m_pReturnState;
  m_pReturnState = nullptr;
}

}  // namespace Voro
