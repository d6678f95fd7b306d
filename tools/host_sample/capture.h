// The host's capture options: input fed from a script at given frames, and
// a screenshot of the window after the last frame.
//
//   --events FILE      input script (see scripted_input.h)
//   --screenshot FILE  PNG of what the window shows after the last frame
//
// With either option, frames count from the first frame whose picture
// reached the window (the library loads its main movie in the background,
// so that takes a varying number of frames): the script's frame numbers and
// --frames N then mean the same picture every run.
#pragma once

#include <string>
#include <vector>

#include "tools/host_sample/scripted_input.h"

struct HostCapture {
  std::string screenshotPath;
  std::vector<ScriptedEvent> events;
  int shownAt = -1;  // the pumped frame whose picture first reached the window
  int pumped = 0;
};

// The number of arguments at argv[i] that are a capture option (0: not
// one; -1: one that is wrong, with a message printed).
int ParseCaptureArgument(int argc, char** argv, int i, HostCapture* capture);
// Before the library's update of pumped frame `frame`: that frame's
// scripted input.
void BeforeFrame(HostCapture& capture, int frame);
// Frames pumped before the picture showed, which --frames does not count
// (at most a few hundred: a window that never shows stops the wait).
int FramesBeforePicture(const HostCapture& capture);
// After the last frame: the screenshot, when asked for. False when it failed.
bool AfterFrames(const HostCapture& capture);
