/*
 * Implements what the screen states do on entry, on each update and on exit. Initialize and intro
 * pass control on by handing a new state to the state machine, while the load screen waits for a
 * feed answer that overwrites its offline texts. The splash and match states share one pattern:
 * entering registers the state as observer of ad elements, a download callback copies the media
 * under the mutex, Update turns it into images, and RenderItem draws them. Shutdown stops the
 * sound and the team handler that initialize started.
 */
#include "host/framework/app/game_states.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/random/random_generator.h"
#include "host/framework/app/ad_service.h"
#include "host/framework/app/app.h"
#include "host/framework/app/editorial_feeds.h"
#include "quib/content/image/image_concrete.h"
#include "quib/core/base/game_facade.h"
#include "quibinterface/common/renderer/qv45/custom_render_manager_qv45.h"
#include "host/framework/app_clock.h"
#include "host/framework/favourite_team_handler.h"
#include "host/framework/file_manager.h"
#include "host/framework/process_manager.h"
#include "host/framework/state_machine.h"
#include "host/media/movie_player.h"
#include "host/media/sound_effects.h"
#include "host/media/soundtrack.h"
#include "platform/debug/debug_output.h"

namespace Voro {

namespace {
// Null until a starter is installed, which has to happen before the initialize state is entered,
// as Enter looks at it once.
void (*gDeveloperOptionsStarter)() = nullptr;

void StateLine(const char* format, va_list args, bool note) {
  char line[256];
  // One byte is held back for the newline: a long line is cut at 254 characters, and with the
  // newline and the terminator it fills the 256 bytes exactly.
  std::vsnprintf(line, sizeof line - 1, format, args);
  std::strncat(line, "\n", sizeof line - std::strlen(line) - 1);
  if (note) {
    platform::DebugNote(line);
  } else {
    platform::DebugOutput(line);
  }
}

// One line of a state's trace: for the terminal, or a note for the log file.
void PrintStateLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintStateLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  StateLine(format, args, false);
  va_end(args);
}

void PrintStateNote(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintStateNote(const char* format, ...) {
  va_list args;
  va_start(args, format);
  StateLine(format, args, true);
  va_end(args);
}

// The view state the splash states logged last: one value for all of them.
std::atomic<int32_t> gSplashLoggedViewState{4};
}  // namespace

void SetDeveloperOptionsStarter(void (*starter)()) { gDeveloperOptionsStarter = starter; }

void InitializeState::Enter() {
  qv::SeedGlobalRandom(static_cast<uint32_t>(GetAppMilliseconds()));
  SoundTrack::GetInstance().Initialize();
  SoundEffects::GetInstance().Initialize();
  // Start needs the application's process manager, so without an application the handler is not
  // started; ShutdownState::Enter makes the matching Stop call.
  if (App* app = App::GetInstance()) FavouriteTeamHandler::GetInstance().Start(*app->GetProcessManager());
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
  // The countdown stands still at 0 until StartIntro sets it to 30; the 30th update after that
  // brings it to 0, marks the movie done and changes to the splash state in the same call.
  if (!m_bMovieDone && m_Countdown > 0 && --m_Countdown == 0) m_bMovieDone = true;
  if (m_bMovieDone)
    if (App* app = App::GetInstance()) app->GetStateMachine()->ChangeState(new SplashState());
}

// No intro movie is ever started, so there is none to stop.
void IntroState::Exit() {}

// The cast to IntroState relies on the name alone, so no other state class may return "game/intro"
// from GetName.
void StartIntroOfCurrentState(State* current) {
  if (current != nullptr && strcmp(current->GetName(), "game/intro") == 0)
    static_cast<IntroState*>(current)->StartIntro();
}

void LoadGameState::Enter() {
  m_bDone = false;
  // The texts are filled before the request goes out, so the screen has something to show while
  // the feed is pending and when it cannot be requested at all.
  SetOfflineTexts();
  if (Quib::MemoryStrategy* memory = Quib::GetPersistentMemoryStrategy())
    m_pFeed = Quib::XmlFeedUtil::Create(kFeedBufferSize, memory);
  char url[kFeedUrlSize];
  EditorialFeedUrl(kFeedPath, nullptr, url, sizeof url);
  // The feed is null when there is no persistent memory strategy or creation failed. Both that and
  // a refused Fetch count as done, because no callback is then expected to set the flag.
  if (m_pFeed == nullptr || !m_pFeed->Fetch(url, this)) {
    platform::DebugOutput("LoadGameState: the load screen feed cannot be requested; the offline texts stand\n");
    m_bDone = true;
    return;
  }
  PrintStateLine("LoadGameState: requesting the load screen feed from %s", url);
}

void LoadGameState::Exit() {
  // The request was given this object as its observer, so it is cancelled before the reference
  // goes. The destructor calls Exit again, and the null pointer makes that second call do nothing.
  if (m_pFeed != nullptr) m_pFeed->Cancel();
  m_pFeed = nullptr;
}

void LoadGameState::SetOfflineTexts() {
  snprintf(m_Headline, sizeof m_Headline, "%s", "Offline Load Screen");
  snprintf(m_Synopsis, sizeof m_Synopsis, "%s", "Offline Synopsis");
  snprintf(m_Body, sizeof m_Body, "%s", "Loading...");
  // The offline image address is two quote characters, not an empty text, so a test for emptiness
  // does not recognise it.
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
  // Each row ties a feed value to its destination and that buffer's size; a new text needs a row
  // here and a line in SetOfflineTexts.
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
  PrintStateLine("LoadGameState: the load screen feed answered: \"%s\"", m_Headline);
  m_bDone = true;
}

void LoadGameState::XmlFeedFailed(Quib::XmlFeedUtil*, int32_t code) {
  PrintStateLine("LoadGameState: the load screen feed failed (%d); the offline texts stand", code);
  SetOfflineTexts();
  // A failure also ends the wait: IsDone means that the request is over, not that the feed
  // delivered texts.
  m_bDone = true;
}

void InGameState::Enter() {
  m_bImageReady = false;
  m_pAdManager = &GetAdManager();
  m_pAdManager->ZoneEnter(kZone);
  m_pAdManager->CreateAdElement(kElement, this, 0);
}

void InGameState::Exit() {
  m_bImageReady = false;
  // The manager pointer doubles as the mark of having entered, so the zone is left once even
  // though the destructor runs Exit again.
  if (m_pAdManager != nullptr) m_pAdManager->ZoneLeave(kZone);
  m_pAdManager = nullptr;
  m_pImage = nullptr;
}

bool InGameState::MediaDownloadComplete(AdManager::AdElement*, uint32_t, uint32_t, const void* data, uint32_t size) {
  // Empty media is ignored and the present image stays, unlike oversized media, which removes it.
  if (data == nullptr || size == 0) return true;
  const bool fits = size <= kMediaSize;
  // Media too large is no image: the image shown so far goes, as with media
  // that is no picture, and the next update makes none.
  if (!fits)
    PrintStateLine("InGameState: the ad media of %u bytes is larger than the %u bytes the state holds; not shown", size,
                   kMediaSize);
  Vy::Thread::ScopedLock lock(&m_Mutex);
  if (fits) std::memcpy(m_Media, data, size);
  // A size of 0 with the arrived flag set tells Update to drop the image without making another:
  // 70000 bytes exceed the 65536 held, so nothing is copied and 0 is stored. A second delivery
  // before the next update replaces the first.
  m_uMediaSize = fits ? size : 0;
  m_bMediaArrived = true;
  return true;
}

void InGameState::Update() {
  // The lock is held through the decoding, since the image is made straight from m_Media and a new
  // delivery would otherwise overwrite the bytes being read.
  Vy::Thread::ScopedLock lock(&m_Mutex);
  if (!m_bMediaArrived) return;
  m_bMediaArrived = false;
  m_bImageReady = false;
  m_pImage = nullptr;
  Quib::MemoryStrategy* memory = Quib::GetPersistentMemoryStrategy();
  if (memory != nullptr && m_uMediaSize != 0) Quib::ImageConcrete::CreateFromBuffer(m_Media, m_uMediaSize, memory, m_pImage);
  m_bImageReady = m_pImage != nullptr;
  if (m_bImageReady)
    PrintStateNote("InGameState: ad image %dx%d ready", m_pImage->GetWidth(), m_pImage->GetHeight());
}

bool InGameState::RenderItem(CustomRenderManagerQV45* renderManager, const char* type, const char*, void* hostData,
                             const char*, int, int) {
  // The ready flag and the image are not touched by the download callback, only by Enter, Exit and
  // Update, so no lock is taken here.
  if (!m_bImageReady || renderManager == nullptr || type == nullptr || std::strcmp(type, "_massive") != 0)
    return false;
  renderManager->RenderImage(hostData, m_pImage.Get(), false);
  return true;
}

void SplashState::Enter() {
  m_bEntered = true;
  AdManager::AdManagerAbstract& manager = GetAdManager();
  manager.ZoneEnter(kZone);
  // The index travels as the element's context and comes back in the callbacks, where it selects
  // the image.
  for (uint32_t i = 0; i < kNumImages; ++i) manager.CreateAdElement(kElements[i], this, i);
}

void SplashState::Exit() {
  if (!m_bEntered) return;
  m_bEntered = false;
  // The zone is left before the mutex is taken, so the ad manager is not called with the mutex
  // held.
  GetAdManager().ZoneLeave(kZone);
  Vy::Thread::ScopedLock lock(&m_Mutex);
  for (SplashImage& image : m_Images) image.image = nullptr;
}

SplashState::Entry* SplashState::FindEntry(uint32_t key) {
  // Key 0 marks free entries, so searching for it would return an unused one.
  if (key == 0) return nullptr;
  for (Entry& entry : m_Entries)
    if (entry.key == key) return &entry;
  return nullptr;
}

// The caller must hold the mutex. A key already present is refused, so the first media delivered
// for an image stays; a size of 70000 would be stored as 65536.
SplashState::Entry* SplashState::AddEntry(uint32_t key, const void* data, uint32_t size) {
  if (key == 0 || FindEntry(key) != nullptr) return nullptr;
  for (Entry& entry : m_Entries) {
    if (entry.key != 0) continue;
    entry.key = key;
    entry.size = std::min(size, kEntrySize);
    if (data != nullptr) std::memcpy(entry.data, data, entry.size);
    return &entry;
  }
  return nullptr;
}

bool SplashState::MediaDownloadComplete(AdManager::AdElement*, uint32_t context, uint32_t, const void* data,
                                        uint32_t size) {
  if (context >= kNumImages || data == nullptr || size == 0) return true;
  Vy::Thread::ScopedLock lock(&m_Mutex);
  // Keys are the image number plus one, because 0 means free: image 0 uses key 1 and image 1 uses
  // key 2. Update applies the same shift.
  if (AddEntry(context + 1, data, size) != nullptr) m_bDataReady = true;
  return true;
}

void SplashState::Update() {
  // A picture that failed does not stop the others: one delivered after it
  // is still decoded (AllLoaded stays false).
  if (!m_bDataReady) return;
  Vy::Thread::ScopedLock lock(&m_Mutex);
  Quib::MemoryStrategy* memory = Quib::GetPersistentMemoryStrategy();
  for (uint32_t i = 0; i < kNumImages; ++i) {
    SplashImage& image = m_Images[i];
    const Entry* entry = FindEntry(i + 1);
    // Entries are kept after decoding, so the pending test is what stops a picture from being
    // decoded again; a failed one is not retried either.
    if (image.state != kPending || entry == nullptr) continue;
    if (memory != nullptr) Quib::ImageConcrete::CreateFromBuffer(entry->data, entry->size, memory, image.image);
    if (image.image != nullptr) {
      image.state = kLoaded;
      PrintStateNote("SplashState: image [%u] %s loaded, %dx%d", i, kElements[i], image.image->GetWidth(),
                     image.image->GetHeight());
    } else {
      image.state = kFailed;
      m_bAllLoaded = false;
      PrintStateLine("SplashState: image [%u] %s cannot be decoded", i, kElements[i]);
    }
  }
  // Cleared while the mutex is still held: the callback sets the flag under the same mutex, so a
  // delivery is either seen by this pass or leaves the flag set for the next.
  m_bDataReady = false;
}

bool SplashState::RenderItem(CustomRenderManagerQV45* renderManager, const char* type, const char*, void* hostData,
                             const char*, int, int) {
  if (renderManager == nullptr || type == nullptr) return false;
  for (uint32_t i = 0; i < kNumImages; ++i) {
    if (std::strcmp(type, kElements[i]) != 0) continue;
    Vy::Thread::ScopedLock lock(&m_Mutex);
    SplashImage& image = m_Images[i];
    if (image.state != kLoaded && image.state != kShown) return false;
    if (!renderManager->RenderImage(hostData, image.image.Get(), false)) return false;
    // Only the first successful draw moves the image from loaded to shown, so the note appears
    // once and not with each frame.
    if (image.state == kLoaded) {
      image.state = kShown;
      PrintStateNote("SplashState: image [%u] %s shown", i, kElements[i]);
    }
    return true;
  }
  return false;
}

SplashState::LoadState SplashState::GetLoadState(uint32_t image) {
  Vy::Thread::ScopedLock lock(&m_Mutex);
  // A number out of range answers kFailed, so a caller waiting for an image that does not exist
  // does not see it as pending.
  return image < kNumImages ? m_Images[image].state : kFailed;
}

void SplashState::AdElementGetImpressionInfo(AdManager::AdElement* element, uint32_t image,
                                             AdManager::AdElementViewInfo* info) {
  int32_t viewState = element != nullptr ? element->GetViewState() : 0;
  {
    Vy::Thread::ScopedLock lock(&m_Mutex);
    const bool showing = image < kNumImages && (m_Images[image].state == kLoaded || m_Images[image].state == kShown);
    if (showing && info != nullptr) {
      Quib::Image* picture = m_Images[image].image.Get();
      info->fValue = 1.0f;
      // The area in pixels: a picture of 256 by 128 reports 32768.
      info->iValue = picture->GetWidth() * picture->GetHeight();
      info->uVisible = 1;
    } else {
      // Without a showing picture the element's own view state is overridden by 0 and `info` is
      // left as it came.
      viewState = 0;
    }
  }
  // The exchange stores the new value and fetches the old in one step. Starting from 4, a first
  // report of 0 logs "4 --> 0", and further reports of 0 log nothing.
  const int32_t logged = gSplashLoggedViewState.exchange(viewState);
  if (logged != viewState)
    PrintStateNote("SplashState::AdElementGetImpressionInfo: Image [%d] transitioning from view states [%d --> %d]",
                   static_cast<int>(image), logged, viewState);
}

void ShutdownState::Enter() {
  Movie::Shutdown();
  // The application may be absent; the sound is shut down regardless, and only the steps that need
  // its process manager are skipped.
  App* app = App::GetInstance();
  if (app != nullptr) app->GetProcessManager()->RemoveHandler(&FileManager::GetInstance());
  SoundTrack::GetInstance().Shutdown();
  SoundEffects::GetInstance().Shutdown();
  if (app != nullptr) FavouriteTeamHandler::GetInstance().Stop(*app->GetProcessManager());
}

}  // namespace Voro
