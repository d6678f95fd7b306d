#include "host/framework/app/game_states.h"

#include <cstdio>
#include <cstring>

#include "engine/core/random/random_generator.h"
#include "host/framework/app/app.h"
#include "host/framework/app/editorial_feeds.h"
#include "quib/core/base/game_facade.h"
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
  m_bDone = false;
  SetOfflineTexts();
  if (Quib::MemoryStrategy* memory = Quib::GetPersistentMemoryStrategy())
    m_pFeed = Quib::XmlFeedUtil::Create(kFeedBufferSize, memory);
  char url[kFeedUrlSize];
  EditorialFeedUrl(kFeedPath, nullptr, url, sizeof url);
  if (m_pFeed == nullptr || !m_pFeed->Fetch(url, this)) {
    platform::DebugOutput("LoadGameState: the load screen feed cannot be requested; the offline texts stand\n");
    XmlFeedFailed(m_pFeed, XmlFeedObserver::kFailed);
  }
}

void LoadGameState::Exit() {
  if (m_pFeed != nullptr) m_pFeed->Cancel();
  m_pFeed = nullptr;
}

void LoadGameState::SetOfflineTexts() {
  snprintf(m_Headline, sizeof m_Headline, "%s", "Offline Load Screen");
  snprintf(m_Synopsis, sizeof m_Synopsis, "%s", "Offline Synopsis");
  snprintf(m_Body, sizeof m_Body, "%s", "Loading...");
  snprintf(m_ImageUrl, sizeof m_ImageUrl, "%s", "\"\"");
}

void LoadGameState::XmlFeedComplete(Quib::XmlFeedUtil* feed) {
  SetOfflineTexts();
  struct Field {
    const char* name;
    char* text;
    uint32_t size;
    const char* failure;
  };
  const Field fields[] = {
      {"headline", m_Headline, kHeadlineSize, "Unable to retrieve load screen headline."},
      {"synopsis", m_Synopsis, kSynopsisSize, "Unable to retrieve load screen synopsis."},
      {"body", m_Body, kBodySize, "Unable to retrieve load screen body."},
      {"image", m_ImageUrl, kImageSize, "Unable to retrieve load screen image URL"},
  };
  // A value the feed lacks leaves the text empty and is reported.
  for (const Field& field : fields)
    if (feed->GetString(field.name, "", field.text, field.size) == 0) {
      platform::DebugOutput(field.failure);
      platform::DebugOutput("\n");
    }
  m_bDone = true;
}

void LoadGameState::XmlFeedFailed(Quib::XmlFeedUtil*, int32_t) {
  SetOfflineTexts();
  m_bDone = true;
}

void InGameState::Enter() {
  m_bImageReady = false;
  platform::DebugOutput("InGameState: no ad zone entered (the ad manager is not started)\n");
}

void ShutdownState::Enter() {
  Movie::Shutdown();
  if (App* app = App::GetInstance()) app->GetProcessManager()->RemoveHandler(&FileManager::GetInstance());
  SoundTrack::GetInstance().Shutdown();
  SoundEffects::GetInstance().Shutdown();
}

}  // namespace Voro
