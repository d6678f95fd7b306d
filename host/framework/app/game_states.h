// The screen states of the sample application. Each names the UI screen
// that belongs to it and does the work of entering and leaving it; whoever
// asks for a change makes a new state object and hands it to the machine.
#pragma once

#include <atomic>

#include <cstdint>

#include "admanager/admanager_abstract.h"
#include "admanager/admanager_types.h"
#include "engine/thread/sync/mutex.h"
#include "host/framework/state.h"
#include "quib/content/image/image.h"
#include "quib/content/xmlfeed/xml_feed_util.h"
#include "quib/core/base/ref_ptr.h"

namespace Voro {

// What the initialize state adds to the developer options menu, which lives
// above the application (the screens install it).
void SetDeveloperOptionsStarter(void (*starter)());

class InitializeState : public State {
 public:
  void Enter() override;
  void Exit() override {}
  // Moves on to the empty state at once.
  void Update() override;
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "~initialize"; }
};

class IntroState : public State {
 public:
  static constexpr int32_t kIntroUpdates = 30;

  void Enter() override;
  void Exit() override;
  void Update() override;
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "game/intro"; }
  // The intro screen's start request.
  void StartIntro() { m_Countdown = kIntroUpdates; }
  bool IsMovieDone() const { return m_bMovieDone; }

 private:
  bool m_bMovieDone = false;
  int32_t m_MovieHandle = -1;
  int32_t m_Countdown = 0;
};

// The intro screen's start request: only an intro state starts.
void StartIntroOfCurrentState(State* current);

// The splash screen's two advertising images, delivered by the ad kit as
// the media of the elements "Test1" and "Test3" of the zone "TestZone1".
// The kit calls from its own thread: the media is kept in the entries under
// the mutex, and the images are decoded by Update on the game's thread.
// The screen shows each image in a custom control whose type is the
// element's name.
class SplashState : public State, public AdManager::AdElementObserver {
 public:
  enum LoadState : int32_t { kPending = 0, kLoaded = 1, kShown = 2, kFailed = 3 };
  static constexpr uint32_t kNumImages = 2;
  static constexpr uint32_t kNumEntries = 4;
  static constexpr uint32_t kEntrySize = 65536;
  static constexpr const char* kZone = "TestZone1";
  static constexpr const char* kElements[kNumImages] = {"Test1", "Test3"};

  ~SplashState() override { Exit(); }
  // Enters the zone and creates an element per image.
  void Enter() override;
  // Leaves the zone (its elements go with it) and releases the images.
  void Exit() override;
  // Decodes each pending image whose media has arrived.
  void Update() override;
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "game/Splash"; }
  // Draws a decoded image into the control named for its element; the image
  // counts as shown from then on.
  bool RenderItem(CustomRenderManagerQV45* renderManager, const char* type, const char* target, void* hostData,
                  const char* properties, int maskMode, int stencilLevel) override;

  bool MediaDownload(AdManager::AdElement* element, uint32_t context) override { return true; }
  // Keeps the media of image `context` in an entry keyed by its number.
  bool MediaDownloadComplete(AdManager::AdElement* element, uint32_t context, uint32_t dataType, const void* data,
                             uint32_t size) override;
  void GetViewInfo(AdManager::AdElement* element, uint32_t context, AdManager::AdElementViewInfo* view) override {
    AdElementGetImpressionInfo(element, context, view);
  }
  void AdElementGetImpressionInfo(AdManager::AdElement* element, uint32_t image, AdManager::AdElementViewInfo* info);

  LoadState GetLoadState(uint32_t image);
  Quib::Image* GetImage(uint32_t image) { return image < kNumImages ? m_Images[image].image.Get() : nullptr; }
  bool AllLoaded() const { return m_bAllLoaded; }

  // The entries: a key of 0 marks a free one.
  struct Entry {
    uint32_t key = 0;
    uint8_t data[kEntrySize];
    uint32_t size = 0;
  };
  Entry* FindEntry(uint32_t key);
  // Stores at most kEntrySize bytes under a key not yet present in the first
  // free entry; null when the key is present or all are taken.
  Entry* AddEntry(uint32_t key, const void* data, uint32_t size);

 private:
  struct SplashImage {
    Quib::RefPtr<Quib::Image> image;
    LoadState state = kPending;
  };
  Vy::Thread::Mutex m_Mutex;  // guards the entries, the image states and data ready
  SplashImage m_Images[kNumImages];
  Entry m_Entries[kNumEntries];
  std::atomic<bool> m_bDataReady{false};  // set by the kit's thread
  bool m_bAllLoaded = true;
  bool m_bEntered = false;
};

// The load screen's texts come from the editorial server's feed; until it
// answers (or when it fails, or the SDK is not connected to the lobby) the
// screen shows its offline texts.
class LoadGameState : public State, public Quib::XmlFeedObserver {
 public:
  static constexpr uint32_t kHeadlineSize = 256;
  static constexpr uint32_t kSynopsisSize = 1024;
  static constexpr uint32_t kBodySize = 8192;
  static constexpr uint32_t kImageSize = 256;
  static constexpr int32_t kFeedBufferSize = 1024;
  static constexpr const char kFeedPath[] = "/kelo/editorial/Qalmex/2007/xml/voro_loadscreen.jsp?game=voro&param1=loadtext";

  ~LoadGameState() override { Exit(); }
  // Requests the feed.
  void Enter() override;
  // Cancels the request and releases the feed.
  void Exit() override;
  void Update() override {}
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "game/loadscreen"; }

  void XmlFeedComplete(Quib::XmlFeedUtil* feed) override;
  void XmlFeedFailed(Quib::XmlFeedUtil* feed, int32_t code) override;
  bool IsDone() const { return m_bDone; }
  const char* GetHeadline() const { return m_Headline; }
  const char* GetSynopsis() const { return m_Synopsis; }
  const char* GetBody() const { return m_Body; }
  const char* GetImageUrl() const { return m_ImageUrl; }

 private:
  void SetOfflineTexts();

  Quib::RefPtr<Quib::XmlFeedUtil> m_pFeed;
  bool m_bDone = false;
  char m_Headline[kHeadlineSize] = {};
  char m_Synopsis[kSynopsisSize] = {};
  char m_Body[kBodySize] = {};
  char m_ImageUrl[kImageSize] = {};
};

// The match screen's advertising surface "_massive": the media of the
// element "Test2" in the zone "TestZone2". The kit's thread hands the media
// over under the mutex; the image is made from it on the game's thread.
class InGameState : public State, public AdManager::AdElementObserver {
 public:
  static constexpr const char* kZone = "TestZone2";
  static constexpr const char* kElement = "Test2";
  static constexpr uint32_t kMediaSize = 65536;

  ~InGameState() override { Exit(); }
  void Enter() override;
  void Exit() override;
  // Makes the image from media that arrived since the last update.
  void Update() override;
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "game/ingame"; }
  bool RenderItem(CustomRenderManagerQV45* renderManager, const char* type, const char* target, void* hostData,
                  const char* properties, int maskMode, int stencilLevel) override;

  bool MediaDownload(AdManager::AdElement* element, uint32_t context) override { return true; }
  bool MediaDownloadComplete(AdManager::AdElement* element, uint32_t context, uint32_t dataType, const void* data,
                             uint32_t size) override;
  void GetViewInfo(AdManager::AdElement*, uint32_t, AdManager::AdElementViewInfo*) override {}

  bool IsImageReady() const { return m_bImageReady; }
  Quib::Image* GetImage() { return m_pImage.Get(); }

 private:
  AdManager::AdManagerAbstract* m_pAdManager = nullptr;
  bool m_bImageReady = false;
  Quib::RefPtr<Quib::Image> m_pImage;
  Vy::Thread::Mutex m_Mutex;  // guards the media below
  uint8_t m_Media[kMediaSize];
  uint32_t m_uMediaSize = 0;
  bool m_bMediaArrived = false;
};

class NetworkInGameState : public State {
 public:
  void Enter() override {}
  void Exit() override {}
  void Update() override {}
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "game/networkingame"; }
};

class ShutdownState : public State {
 public:
  // Takes the file manager out of the application's handlers.
  void Enter() override;
  void Exit() override {}
  void Update() override {}
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "~Shutdown"; }
};

}  // namespace Voro
