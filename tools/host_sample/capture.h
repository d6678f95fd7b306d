// The host's capture options: input fed from a script at given frames, and
// a screenshot of the window after the last frame.
//
//   --events FILE      input script (see scripted_input.h)
//   --screenshot FILE  PNG of what the window shows after the last frame
//
// With either option and the OpenGL back end, frames count from the first
// frame whose picture reached the window (the library loads its main movie
// in the background, so that takes a varying number of frames, paced as a
// game's frames are): the script's frame numbers and --frames N then mean
// the same picture every run. The recording back end shows no pictures: its frames count from the
// first.
#pragma once

#include <string>
#include <vector>

#include "tools/host_sample/scripted_input.h"

struct HostCapture {
  std::string screenshotPath;
  std::vector<ScriptedEvent> events;
  bool waitForPicture = false;  // the library draws into the window (OpenGL)
  int shownAt = -1;  // the pumped frame whose picture first reached the window
  bool pictureSeen = false;  // false when shownAt is where the wait gave up
  int pumped = 0;
  int matchStartedAt = -1;  // the pumped frame in which the latest match began
  bool matchOn = false;     // in the frame before
};

// Before the library's update of pumped frame `frame`: that frame's
// scripted input, and the input of that frame counted from the start of
// the latest match (`matchOn`: the game's state is 3).
void BeforeFrame(HostCapture& capture, int frame, bool matchOn);
// Frames pumped before the picture showed, which --frames does not count
// (a window that never shows stops the wait after some 600 frames).
int FramesBeforePicture(const HostCapture& capture);
// Whether the host still waits for the window's first picture. Until the
// main movie is on stage a frame draws nothing and takes next to no time,
// so the host paces these frames as a game's display does: the frames
// before the picture then follow the time the library takes to load, not
// the speed of empty frames, and the bound on the wait is a bound in time.
bool WaitingForPicture(const HostCapture& capture);
// After the last frame: the screenshot, when asked for. False, with the
// reason printed, when it failed or the window never showed a picture.
bool AfterFrames(const HostCapture& capture);
