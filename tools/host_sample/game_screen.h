// The host's own drawing while the game owns the screen: after each frame
// of the library in which the library leaves the screen to the game (a
// networked match), the host draws the field screen's match into the
// window (match_view.h) and shows it; --match-screenshot keeps the last
// such picture of a match. A library without the test tools lists no match
// to the host, which then draws nothing and says so once.
#pragma once

#include <string>

#include "host/shell/testtools/voro_test_tools.h"
#include "tools/host_sample/sample_zarn.h"
#include "tools/host_sample/text_drawing.h"

class GameScreen {
 public:
  GameScreen(void* library, const SampleConfig& config) : mLibrary(library), mConfig(config) {}

  // After the library's frame: whether the host drew the match into the
  // window this frame.
  bool AfterFrame(const SampleZarn& zarn);
  // The match is over (or the host stops): its last picture, when the host
  // drew one this frame and --match-screenshot asks for it. False, saying
  // why, when it cannot be written.
  bool KeepMatchPicture();
  // The field screen's match as the library listed it after the last
  // frame (count 0 when none, or without the test tools).
  const VoroFieldView& LastView() const { return mView; }

 private:
  void OpenFont();

  void* mLibrary;
  const SampleConfig& mConfig;
  VoroFieldView mView{};
  bool mBandShown = false;  // the "waiting for the other player" band, as last drawn
  TextDrawing mText;
  bool mFontTried = false;
  bool mNoToolsSaid = false;
  bool mDrewLastFrame = false;
};
