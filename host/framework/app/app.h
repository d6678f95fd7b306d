// The host application that runs inside the shell: it owns the host heap,
// localization, the per-frame handlers, the screen state machine, the screen
// framework, telemetry, the host's game facade and through it the online
// SDK's facade. The shell creates it at start-up, updates it every frame and
// destroys it at shut-down. Game's thread only.
//
// With the SDK facade come the binding layer's custom render manager, which
// the render half steps every frame, and the script binding facade, whose
// adaptors the screen framework publishes. The SDK extensions, the movie
// player and the media factories join the application when their modules
// exist; until then the start-up log names them as not started.
#pragma once

#include <cstdint>

#include "host/framework/state_machine.h"

class CustomRenderManagerQV45;

namespace Voro {

class CafeFramework;
class GameFacadeConcrete;
class HostUnsuspendObserver;
class ProcessManager;
class WebAudioFactory;
class NetRadioStrategyConcrete;
class WebMovieFactory;

class App : private StateChangeListener {
 public:
  // Constructs and initialises the application on the first call.
  static App* Create();
  static void Destroy();
  static App* GetInstance();

  void Initialize();
  // One frame: states, handlers, the screen framework, the SDK.
  int32_t Update();
  // The stop's last frame of the application: the machine goes into the
  // exit state at once, whatever frame the stop comes in. A change that a
  // frame queued and no frame carried out (before the first frame, the
  // splash state) never runs.
  void EnterExitState();
  // The render half: releases the web-image textures queued since the last
  // frame.
  void Render();
  // The runtime's custom-control callback: the current screen state draws
  // the control, with the binding layer's render manager.
  static void CustomControlRender(const char* type, const char* target, void* hostData, const char* properties,
                                  int32_t maskMode, int32_t stencilLevel);
  // The login adaptor's "QuitOnline": unless a match runs, asks the game to
  // leave.
  static void RequestExit();

  StateMachine* GetStateMachine() { return m_pStateMachine; }
  ProcessManager* GetProcessManager() { return m_pProcessManager; }
  CafeFramework* GetCafeFramework() { return m_pFramework; }
  GameFacadeConcrete* GetGameFacade() { return m_pGameFacade; }
  CustomRenderManagerQV45* GetCustomRenderManager() { return m_pCustomRenderManager; }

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
  CustomRenderManagerQV45* m_pCustomRenderManager = nullptr;
  WebAudioFactory* m_pWebAudioFactory = nullptr;
  NetRadioStrategyConcrete* m_pNetRadioStrategy = nullptr;
  WebMovieFactory* m_pWebMovieFactory = nullptr;
  class DisconnectForwarder* m_pDisconnectForwarder = nullptr;
  // The splash state queued at start-up until the machine enters it: a
  // change asked for before then replaces it, and it stays the
  // application's to delete.
  State* m_pFirstState = nullptr;
  // Whether the engine's default allocator is the host heap that this
  // application provided: it goes with the heap at the application's end.
  bool m_providedEngineAllocator = false;
};

}  // namespace Voro
