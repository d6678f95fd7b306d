/*
 * Draws the field's match into the host's window through SDL's window surface, once per library
 * frame while the game owns the screen. AfterFrame refreshes mView, which LastView hands to the
 * match report, and notes in mDrewLastFrame whether a picture was made. KeepMatchPicture relies on
 * that flag, so it has to run before the next AfterFrame clears it.
 */
#include "tools/host_sample/game_screen.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>

#include "tools/host_sample/host_folder.h"
#include "tools/host_sample/match_view.h"
#include "tools/host_sample/screenshot.h"
#include "tools/host_sample/test_tools.h"

namespace {

// The font the sample data ships beside the host, else the system's copy
// of the same (fonts-dejavu-core).
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

void GameScreen::OpenFont() {
  if (mFontTried) return;
  // Set before the attempt, so that a failed open and its message are not repeated every frame.
  mFontTried = true;
  std::string error;
  const std::string beside = ExecutableDirectory() + "/quibdata/DejaVuSans.ttf";
  if (access(beside.c_str(), R_OK) == 0 ? mText.Open(beside, &error) : mText.Open(kSystemFont, &error)) return;
  std::fprintf(stderr, "host: %s: the match is drawn without its names and points\n", error.c_str());
}

bool GameScreen::AfterFrame(const SampleZarn& zarn) {
  mDrewLastFrame = false;
  if (!ReadFieldView(mLibrary, &mView)) {
    // Readers of LastView then find no boards left over from an earlier frame.
    mView.count = 0;
    // Only a networked match hands the game the screen; say it once then.
    if (!mNoToolsSaid && zarn.networkedMatch && zarn.state == zarn::kStateMatchRunning) {
      mNoToolsSaid = true;
      std::fprintf(stderr, "host: this library has no test tools to list the field screen's match: the host draws "
                           "nothing while the game owns the screen\n");
    }
    return false;
  }
  if (!mView.gameOwnsScreen || mView.count == 0) {
    // Forgotten without a log line, so a later match that starts out waiting is announced again.
    mBandShown = false;
    return false;
  }
  // The band comes and goes with the peer's link: the log says so too.
  const bool band = mView.waitingForPeer != 0;
  if (band != mBandShown) {
    mBandShown = band;
    std::printf(band ? "host: the match waits for the other player's connection (the band shows)\n"
                     : "host: the other player's connection is back (the band goes)\n");
  }
  SDL_Window* window = SDL_GetWindowFromID(FirstWindow());
  // Must come before SDL_GetWindowSurface, which consults the hint when it creates the surface.
  // The surface is fetched anew each frame because a resize invalidates the old one.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) return false;
  OpenFont();
  DrawMatch(surface, mView, mText);
  SDL_UpdateWindowSurface(window);
  mDrewLastFrame = true;
  return true;
}

bool GameScreen::KeepMatchPicture() {
  // Nothing to write counts as success, so the run does not fail for it.
  if (mConfig.matchScreenshot.empty() || !mDrewLastFrame) return true;
  std::string error;
  if (!WriteWindowPng(FirstWindow(), mConfig.matchScreenshot, &error)) {
    std::fprintf(stderr, "host: no picture of the match: %s\n", error.c_str());
    return false;
  }
  std::printf("host: the match's picture written to %s\n", mConfig.matchScreenshot.c_str());
  return true;
}
