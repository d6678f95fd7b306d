// The screen states of the sample application. Each names the UI screen
// that belongs to it and does the work of entering and leaving it; whoever
// asks for a change makes a new state object and hands it to the machine.
//
// Movie playback, the soundtrack, ads, web feeds and images belong to
// modules this build does not have: the states that use them do the rest
// of their work and say once what did not start.
#pragma once

#include <cstdint>

#include "host/framework/state.h"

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
  // Nothing fills the splash's image data in this build, so its images
  // never load.
  void Update() override {}
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "game/Splash"; }
};

class LoadGameState : public State {
 public:
  static constexpr uint32_t kHeadlineSize = 256;
  static constexpr uint32_t kSynopsisSize = 1024;
  static constexpr uint32_t kBodySize = 8192;
  static constexpr uint32_t kImageSize = 256;

  // Asks the editorial feed for the load screen's texts; without the
  // content module the offline texts stand at once.
  void Enter() override;
  void Exit() override {}
  void Update() override {}
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "game/loadscreen"; }

  // The feed's outcome.
  void FeedFailed();
  bool IsDone() const { return m_bDone; }
  const char* GetHeadline() const { return m_Headline; }
  const char* GetSynopsis() const { return m_Synopsis; }
  const char* GetBody() const { return m_Body; }
  const char* GetImageUrl() const { return m_ImageUrl; }

 private:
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
