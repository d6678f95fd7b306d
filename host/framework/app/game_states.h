// The screen states of the sample application. Each names the UI screen
// that belongs to it and does the work of entering and leaving it; whoever
// asks for a change makes a new state object and hands it to the machine.
#pragma once

#include <cstdint>

#include "host/framework/state.h"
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

class SplashState : public State {
 public:
  enum LoadState : int32_t { kPending = 0, kLoaded = 1, kShown = 2, kFailed = 3 };

  void Enter() override {}
  void Exit() override {}
  // Nothing in the library fills the splash's image data, so its images
  // never load.
  void Update() override {}
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "game/Splash"; }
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

class InGameState : public State {
 public:
  void Enter() override;
  void Exit() override { m_bImageReady = false; }
  void Update() override {}
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "game/ingame"; }

 private:
  bool m_bImageReady = false;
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
