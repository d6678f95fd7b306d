/*
 * Connects the screens' native adaptors to the framework. InstallScreenAdaptors only registers a
 * source and some callbacks; the adaptors themselves are made when CreateAdaptors is called on
 * that source. The same call attaches a watcher to the screen state machine, which adds a menu
 * item on entering one particular state.
 */
#include "host/screens/screen_adaptors.h"

#include <cstring>

#include "host/framework/app/game_states.h"
#include "host/framework/app/screen_framework.h"
#include "host/framework/app/service_adaptors.h"
#include "host/framework/state_machine.h"
#include "host/screens/field_adaptor.h"
#include "host/screens/file_selector_adaptor.h"
#include "host/screens/game_setup_adaptor.h"
#include "host/screens/main_menu_adaptor.h"
#include "host/screens/media_bridge.h"
#include "host/screens/online_leagues_setup_adaptor.h"
#include "host/screens/reveal_adaptor.h"
#include "host/screens/reveal_menus.h"
#include "host/screens/screen_host.h"
#include "host/screens/small_adaptors.h"
#include "host/screens/sound_track_adaptor.h"
#include "host/screens/zarn_adaptor.h"

namespace Voro {
namespace {

// The initialize state adds the developer menu's silent sign-in item when
// it starts.
class InitializeWatcher final : public StateChangeListener {
 public:
  void OnStateChanged(State* state) override {
    // The name must match exactly, tilde included; a null state is ignored.
    if (state != nullptr && strcmp(state->GetName(), "~initialize") == 0) AddSilentSignInItem();
  }
};

class ScreenAdaptors final : public ScreenAdaptorSource {
 public:
  void CreateAdaptors(CafeFramework& framework) override {
    // An adaptor built on ScreenAdaptor records itself as the one instance while it is
    // constructed, so the previous set must be gone before this runs again, or its assertion
    // fires.
    framework.RegisterAdaptor(new FieldAdaptor());
    framework.RegisterAdaptor(new FileSelectorAdaptor());
    framework.RegisterAdaptor(new ZarnAdaptor());
    framework.RegisterAdaptor(new GameAdaptor());
    framework.RegisterAdaptor(new LocalizationAdaptor());
    framework.RegisterAdaptor(new LockerFileTransferAdaptor());
    framework.RegisterAdaptor(new MainMenuAdaptor());
    framework.RegisterAdaptor(new RevealAdaptor());
    framework.RegisterAdaptor(new SplashAdaptor());
    framework.RegisterAdaptor(new StateMachineAdaptor());
    framework.RegisterAdaptor(new SoundTrackAdaptor());
    framework.RegisterAdaptor(new IntroAdaptor());
    framework.RegisterAdaptor(new GameSetupAdaptor());
    framework.RegisterAdaptor(new LoadGameAdaptor());
    framework.RegisterAdaptor(new OnlineLeaguesSetupAdaptor());
    if (StateMachine* machine = GetScreenStateMachine()) {
      // Removing first keeps the watcher from being listed twice when the adaptors are created
      // again on the same machine.
      machine->RemoveListener(&m_Watcher);
      machine->AddListener(&m_Watcher);
    }
  }

 private:
  // Lives inside the static source object, so the pointer given to the machine outlasts the call
  // that registers it.
  InitializeWatcher m_Watcher;
};

ScreenAdaptors gScreenAdaptors;

}  // namespace

void InstallScreenAdaptors() {
  InstallScreenMedia();
  SetScreenAdaptorSource(&gScreenAdaptors);
  SetNetworkControllerSink([](int32_t controller) {
    // The instance is looked up at each call, since the field adaptor may not exist yet or may
    // have been replaced; without one the controller number is dropped.
    if (FieldAdaptor* field = FieldAdaptor::GetInstance()) field->SetLocalUserController(controller);
  });
  // The initialize state adds "Silent SignIn" under "Online".
  SetDeveloperOptionsStarter(&AddSilentSignInItem);
}

}  // namespace Voro
