#include "host/framework/app/app.h"

#include <cstdio>
#include <string>

#include "engine/core/debug/assert.h"
#include "host/framework/app/ad_service.h"
#include "host/engineallocator/engine_allocator.h"
#include "host/framework/app/game_states.h"
#include "host/framework/app/screen_framework.h"
#include "host/framework/app/unsuspend_observer.h"
#include "host/framework/app_clock.h"
#include "host/framework/file_manager.h"
#include "host/framework/host_core_allocator.h"
#include "host/framework/localization.h"
#include "host/framework/options.h"
#include "host/framework/process_manager.h"
#include "host/framework/quib_access.h"
#include "host/framework/state_machine.h"
#include "host/framework/voro_memory.h"
#include "host/framework/zarn_link.h"
#include "host/game/rewards.h"
#include "host/game/roster.h"
#include "host/media/media_host.h"
#include "host/media/movie_player.h"
#include "host/media/net_radio_host.h"
#include "host/media/soundtrack_web_media_strategy.h"
#include "host/media/web_audio.h"
#include "host/media/web_movie.h"
#include "host/online/net_radio_game_facade.h"
#include "host/online/game_facade_concrete.h"
#include "host/online/host_strategies.h"
#include "host/online/match_reports.h"
#include "host/online/sdk_extensions.h"
#include "host/online/sdk_modules.h"
#include "host/online/telemetry.h"
#include "engine/core/resource/resource_allocator.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "platform/debug/debug_output.h"
#include "quib/core/activity/activity_manager.h"
#include "quib/core/facade/facade.h"
#include "quibinterface/common/adaptors/login_adaptor.h"
#include "quibinterface/common/binding_settings.h"
#include "quibinterface/common/quib_interface_facade_concrete.h"
#include "quibinterface/common/renderer/qv45/custom_render_manager_qv45.h"

#ifndef ZQ_BUILD_OWNER
#define ZQ_BUILD_OWNER "zarnquib"
#endif

namespace Voro {

// Hands the SDK's disconnect notices to the screen state machine.
class DisconnectForwarder : public Quib::DisconnectObserver {
 public:
  explicit DisconnectForwarder(StateMachine* machine) : m_pMachine(machine) {}
  void QuibDisconnected(int32_t cause) override { m_pMachine->QuibDisconnected(cause); }

 private:
  StateMachine* m_pMachine;
};

namespace {

App* gApp = nullptr;

// The runtime's custom-control callback before the application took it over,
// given back at destruction.
CustomControlRenderFn gPreviousCustomControlRender = nullptr;


// "app: <text>": a note for the log file or a failure for the terminal.
void Log(const char* text, bool note = false) {
  std::string line = std::string("app: ") + text + "\n";
  if (note) {
    platform::DebugNote(line.c_str());
  } else {
    platform::DebugOutput(line.c_str());
  }
}

void StartNetworkGame() {
  if (gApp != nullptr) gApp->GetStateMachine()->ChangeState(new NetworkInGameState());
}

Quib::ActivityManager* Activities() {
  Quib::Facade* facade = Quib::Facade::GetInstance();
  return facade != nullptr ? facade->GetActivityManager() : nullptr;
}

}  // namespace

App* App::Create() {
  if (gApp == nullptr) {
    gApp = new App();
    gApp->Initialize();
  }
  return gApp;
}

void App::Destroy() {
  delete gApp;
  gApp = nullptr;
}

App* App::GetInstance() { return gApp; }

const char* App::GetBuildLabel() {
  static char label[64] = "";
  if (label[0] == '\0') snprintf(label, sizeof label, "%s ( %s )", "Local", ZQ_BUILD_OWNER);
  return label;
}

void App::Initialize() {
  RestartAppClock();
  Memory::GetInstance().Initialize();
  // Libraries without an allocator of their own (the table database among
  // them) take the host heap unless the game provided one.
  if (GetEngineDefaultAllocator() == nullptr) {
    static Vy::Allocator::ICoreAllocator* const provider[] = {&HostCoreAllocator::GetInstance()};
    SetEngineAllocatorProvider(provider, 1);
    m_providedEngineAllocator = true;
  }
  Localization::GetInstance().Startup();
  m_pProcessManager = new ProcessManager();
  SetMediaApplicationHandlers(m_pProcessManager);
  m_pStateMachine = new StateMachine(new EmptyState());
  m_pFramework = new CafeFramework();
  m_pUnsuspendObserver = new HostUnsuspendObserver(m_pStateMachine);
  SetReturnFromSuspendRequester(m_pUnsuspendObserver);
  Util::Telemetry::Create(*m_pProcessManager);
  m_pFramework->CreateModelManager();
  m_pGameFacade = new GameFacadeConcrete();
  // The net radio reaches the soundtrack through this strategy.
  m_pNetRadioStrategy = new NetRadioStrategyConcrete();
  GetNetRadioGameFacade().SetNetRadioStrategy(m_pNetRadioStrategy);
  static SoundTrackWebMediaStrategy webMediaStrategy;
  m_pGameFacade->SetWebMediaStrategy(&webMediaStrategy);

  // The binding layer's session hash and rebroadcaster switches start from
  // their options; the developer menu changes them later.
  BindingSettings::SetUseHashForGameSession(Options::ReadStartupSwitch("UseHashForGameSession", true));
  BindingSettings::SetUseRebroadcaster(Options::ReadSwitch("UseRebroadcaster", true));
  InstallSdkModules();
  Quib::Facade::CreateFacade();
  Quib::Facade* facade = Quib::Facade::GetInstance();
  if (facade != nullptr) {
    // The revision of the game's interface decides the persona and locality sizes.
    // The name and password buffers keep a byte beyond what the game is
    // told: a text the game fills to the brim, unterminated, still ends, and
    // the facade sees that it does not fit (it is refused, never cut).
    char name[zarn::kUserNameSize + 1] = {}, password[zarn::kPasswordSize + 1] = {};
    char persona[zarn::kPersonaSize] = {}, locality[zarn::kLocalitySize] = {};
    char version[zarn::kServerVersionSize] = {}, url[zarn::kServerUrlSize] = {};
    if (IZarn* zarn = GetZarnInterface()) {
      zarn->GetUserName(name, zarn::kUserNameSize);
      zarn->GetPassword(password, zarn::kPasswordSize);
      zarn->GetPersona(persona, sizeof persona);
      zarn->GetLocality(locality, sizeof locality);
      zarn->GetServerFormVersion(version, sizeof version);
      zarn->GetServerFormURL(url, sizeof url);
    }
    facade->SetUserNamePasswordPersona(name, password, persona, locality);
    facade->SetServerFormVerURL(version, url);
#if ZQ_ZARN_RELEASE_REVISION
    char version2[zarn::kServerVersionSize] = {}, url2[zarn::kServerUrlSize] = {};
    if (IZarn* zarn = GetZarnInterface()) {
      zarn->GetServerVersion2(version2, sizeof version2);
      zarn->GetServerURL2(url2, sizeof url2);
    }
    facade->SetServerFormVerURL2(version2, url2);
#endif
    // The password stays with the facade only.
    volatile char* wipe = password;
    for (size_t i = 0; i < sizeof password; ++i) wipe[i] = 0;
    facade->AddStateObserver(m_pGameFacade);
    CreateSdkExtensionFacades();
    Log("online SDK facade: started", true);
  } else {
    Log("online SDK facade: not started");
  }
  gPreviousCustomControlRender = gKivFuncs.pfnCustomControlRender;
  gKivFuncs.pfnCustomControlRender = &App::CustomControlRender;
  // The manager hooks the callback in its turn and passes on what its
  // renderers leave, so the screens still see every other control.
  m_pCustomRenderManager = new CustomRenderManagerQV45(qv::GetDefaultAllocator());
  QuibInterfaceFacadeConcrete::CreateInstance();
  if (QuibInterfaceFacadeConcrete::GetInstance() != nullptr) CreateExtensionBindings();
  // Web audio is asked first whether it plays a stream, then the movies.
  m_pWebAudioFactory = new WebAudioFactory();
  m_pWebMovieFactory = new WebMovieFactory();
  if (QuibInterfaceFacadeConcrete* binding = QuibInterfaceFacadeConcrete::GetInstance()) {
    binding->RegisterWebMediaFactory(m_pWebAudioFactory);
    binding->RegisterWebMediaFactory(m_pWebMovieFactory);
  }
  Movie::Initialize();
  LoginAdaptor::SetQuitOnlineHandler(&App::RequestExit);

  m_pProcessManager->AddHandler(&Rewards::GetInstance());
  m_pProcessManager->AddHandler(&FileManager::GetInstance());
  if (Quib::ActivityManager* activities = Activities()) {
    m_pDisconnectForwarder = new DisconnectForwarder(m_pStateMachine);
    activities->AddDisconnectObserver(m_pDisconnectForwarder);
  }
  SetNetworkGameStarter(StartNetworkGame);
  {
    // The advertising kit serves the screens at the game's display size.
    unsigned width = 0, height = 0;
    int unused = 0;
    if (IZarn* zarn = GetZarnInterface()) zarn->GetDisplaySize(&width, &height, &unused);
    // The viewer's stage is 640 x 480 when the game names no display.
    StartAdService(static_cast<uint16_t>(width ? width : 640), static_cast<uint16_t>(height ? height : 480));
  }
  m_pFirstState = new SplashState();
  m_pStateMachine->AddListener(this);
  m_pStateMachine->ChangeState(m_pFirstState);
  if (facade != nullptr) facade->GetFirstAvailableLoginSlot();
}

void App::Render() {
  if (m_pCustomRenderManager != nullptr) m_pCustomRenderManager->Process();
}

void App::CustomControlRender(const char* type, const char* target, void* hostData, const char* properties,
                              int32_t maskMode, int32_t stencilLevel) {
  if (gApp == nullptr || gApp->m_pStateMachine == nullptr) return;
  if (State* state = gApp->m_pStateMachine->GetCurrentState())
    state->RenderItem(gApp->m_pCustomRenderManager, type, target, hostData, properties, maskMode, stencilLevel);
}

void App::RequestExit() {
  IZarn* zarn = GetZarnInterface();
  if (zarn != nullptr && !Game::IsRunning()) zarn->SetState(zarn::kStateExit);
}

void App::EnterExitState() {
  if (State* dropped = m_pStateMachine->WithdrawQueuedState()) {
    // The machine owns its return state, and the first state stays ours.
    if (dropped != m_pStateMachine->GetReturnState() && dropped != m_pFirstState) delete dropped;
  }
  m_pStateMachine->ChangeState(new ShutdownState());
  m_pStateMachine->Update();
}

void App::OnStateChanged(State* newState) {
  if (newState == m_pFirstState) m_pFirstState = nullptr;
}

int32_t App::Update() {
  TickAdService();
  m_pStateMachine->Update();
  m_pProcessManager->Process();
  m_pFramework->FrameStep();
  Quib::Facade* facade = Quib::Facade::GetInstance();
  return facade != nullptr ? facade->Process() : 0;
}

App::~App() {
  if (m_pProcessManager != nullptr) m_pProcessManager->RemoveHandler(&Rewards::GetInstance());
  SetNetworkGameStarter(nullptr);
  if (m_pStateMachine != nullptr) {
    m_pStateMachine->RemoveListener(this);
    if (m_pFirstState != nullptr && m_pStateMachine->GetQueuedState() != m_pFirstState) delete m_pFirstState;
    m_pFirstState = nullptr;
    m_pStateMachine->Shutdown();
  }
  // After the states: leaving their zones needs the manager.
  StopAdService();
  if (m_pFramework != nullptr) {
    m_pFramework->UnregisterAdaptors();
    m_pFramework->DestroyModelManager();
  }
  SetReturnFromSuspendRequester(nullptr);
  // Kept until the SDK's facade has gone: an unsuspend it still runs calls
  // the observer back when the facade cancels it.
  if (m_pUnsuspendObserver != nullptr) m_pUnsuspendObserver->Detach();
  // The binding facade leaves the SDK facade's observers, so it goes first.
  LoginAdaptor::SetQuitOnlineHandler(nullptr);
  if (QuibInterfaceFacadeConcrete::GetInstance() != nullptr) DestroyExtensionBindings();
  QuibInterfaceFacadeConcrete::DestroyInstance();
  delete m_pWebAudioFactory;
  delete m_pWebMovieFactory;
  m_pWebAudioFactory = nullptr;
  m_pWebMovieFactory = nullptr;
  delete m_pCustomRenderManager;
  m_pCustomRenderManager = nullptr;
  if (gKivFuncs.pfnCustomControlRender == &App::CustomControlRender)
    gKivFuncs.pfnCustomControlRender = gPreviousCustomControlRender;
  gPreviousCustomControlRender = nullptr;
  if (Quib::Facade* facade = Quib::Facade::GetInstance()) {
    if (m_pDisconnectForwarder != nullptr)
      if (Quib::ActivityManager* activities = Activities()) activities->RemoveDisconnectObserver(m_pDisconnectForwarder);
    MatchReports::GetInstance().ReleaseAll();
    DestroySdkExtensionFacades();
    facade->RemoveStateObserver(m_pGameFacade);
    Quib::Facade::DestroyFacade();
  }
  delete m_pDisconnectForwarder;
  delete m_pUnsuspendObserver;
  m_pUnsuspendObserver = nullptr;
  Util::Telemetry::Destroy();
  delete m_pGameFacade;
  GetNetRadioGameFacade().SetNetRadioStrategy(nullptr);
  delete m_pNetRadioStrategy;
  m_pNetRadioStrategy = nullptr;
  delete m_pFramework;
  delete m_pStateMachine;
  SetMediaApplicationHandlers(nullptr);
  delete m_pProcessManager;
  Options::Release();
  RosterHandler::Release();
  if (Localization::GetInstance().IsStarted()) Localization::GetInstance().Shutdown();
  // A later start must not find the shut heap as the engine's allocator.
  if (m_providedEngineAllocator) SetEngineAllocatorProvider(nullptr, 0);
  Memory::GetInstance().Shutdown();
}

}  // namespace Voro
