#include "host/framework/app/game_states.h"

#include <cstdio>
#include <cstring>

#include "engine/core/random/random_generator.h"
#include "host/framework/app/app.h"
#include "host/framework/app_clock.h"
#include "host/framework/file_manager.h"
#include "host/framework/process_manager.h"
#include "host/framework/state_machine.h"
#include "host/media/movie_player.h"
#include "host/media/sound_effects.h"
#include "host/media/soundtrack.h"
#include "platform/debug/debug_output.h"

namespace Voro {

namespace {
void (*gDeveloperOptionsStarter)() = nullptr;
}  // namespace

void SetDeveloperOptionsStarter(void (*starter)()) { gDeveloperOptionsStarter = starter; }

void InitializeState::Enter() {
  qv::SeedGlobalRandom(static_cast<uint32_t>(GetAppMilliseconds()));
  SoundTrack::GetInstance().Initialize();
  SoundEffects::GetInstance().Initialize();
  if (gDeveloperOptionsStarter != nullptr) gDeveloperOptionsStarter();
}

void InitializeState::Update() {
  if (App* app = App::GetInstance()) app->GetStateMachine()->ChangeState(new EmptyState());
}

void IntroState::Enter() {
  m_bMovieDone = false;
  m_MovieHandle = -1;
  m_Countdown = 0;
}

void IntroState::Update() {
  if (!m_bMovieDone && m_Countdown > 0 && --m_Countdown == 0) m_bMovieDone = true;
  if (m_bMovieDone)
    if (App* app = App::GetInstance()) app->GetStateMachine()->ChangeState(new SplashState());
}

// No intro movie is ever started, so there is none to stop.
void IntroState::Exit() {}

void StartIntroOfCurrentState(State* current) {
  if (current != nullptr && strcmp(current->GetName(), "game/intro") == 0)
    static_cast<IntroState*>(current)->StartIntro();
}

void LoadGameState::Enter() {
  platform::DebugOutput("LoadGameState: no editorial feed in this build; the offline texts stand\n");
  FeedFailed();
}

void LoadGameState::FeedFailed() {
  snprintf(m_Headline, sizeof m_Headline, "%s", "Offline Load Screen");
  snprintf(m_Synopsis, sizeof m_Synopsis, "%s", "Offline Synopsis");
  snprintf(m_Body, sizeof m_Body, "%s", "Loading...");
  snprintf(m_ImageUrl, sizeof m_ImageUrl, "%s", "\"\"");
  m_bDone = true;
}

void InGameState::Enter() {
  m_bImageReady = false;
  platform::DebugOutput("InGameState: no ad manager in this build\n");
}

void ShutdownState::Enter() {
  Movie::Shutdown();
  if (App* app = App::GetInstance()) app->GetProcessManager()->RemoveHandler(&FileManager::GetInstance());
  SoundTrack::GetInstance().Shutdown();
  SoundEffects::GetInstance().Shutdown();
}

}  // namespace Voro
