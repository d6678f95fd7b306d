// The host application that runs inside the shell: it owns the host heap,
// localization, the per-frame handlers, the screen state machine, the screen
// framework, telemetry, the host's game facade and through it the online
// SDK's facade. The shell creates it at start-up, updates it every frame and
// destroys it at shut-down. Game's thread only.
//
// The script binding layer, the SDK extensions, the movie player and the
// media factories join the application when their modules exist; until then
// the start-up log names them as not started.
#pragma once

#include <cstdint>

#include "host/framework/state_machine.h"

namespace Voro {

class CafeFramework;
class GameFacadeConcrete;
class HostUnsuspendObserver;
class ProcessManager;

class App : private StateChangeListener {
 public:
  // Constructs and initialises the application on the first call.
  static App* Create();
  static void Destroy();
  static App* GetInstance();

  void Initialize();
  // One frame: states, handlers, the screen framework, the SDK.
  int32_t Update();
  void Render() {}

  StateMachine* GetStateMachine() { return m_pStateMachine; }
  ProcessManager* GetProcessManager() { return m_pProcessManager; }
  CafeFramework* GetCafeFramework() { return m_pFramework; }
  GameFacadeConcrete* GetGameFacade() { return m_pGameFacade; }

  // "Local ( <owner> )", formatted once.
  static const char* GetBuildLabel();

 private:
  App() = default;
  ~App() override;
  // Forgets the first state once the machine has entered it.
  void OnStateChanged(State* newState) override;

  ProcessManager* m_pProcessManager = nullptr;
  StateMachine* m_pStateMachine = nullptr;
  CafeFramework* m_pFramework = nullptr;
  GameFacadeConcrete* m_pGameFacade = nullptr;
  HostUnsuspendObserver* m_pUnsuspendObserver = nullptr;
  class DisconnectForwarder* m_pDisconnectForwarder = nullptr;
  // The splash state queued at start-up until the machine enters it: a
  // change asked for before then replaces it, and it stays the
  // application's to delete.
  State* m_pFirstState = nullptr;
};

}  // namespace Voro
