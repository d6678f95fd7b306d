// The host's capture options: input fed from a script at given frames, and
// a screenshot of the window after the last frame.
//
//   --events FILE      input script (see scripted_input.h)
//   --screenshot FILE  PNG of what the window shows after the last frame
#pragma once

#include <string>
#include <vector>

#include "tools/host_sample/scripted_input.h"

struct HostCapture {
  std::string screenshotPath;
  std::vector<ScriptedEvent> events;
};

// The number of arguments at argv[i] that are a capture option (0: not
// one; -1: one that is wrong, with a message printed).
int ParseCaptureArgument(int argc, char** argv, int i, HostCapture* capture);
// Before the library's update of `frame`: that frame's scripted input.
void BeforeFrame(const HostCapture& capture, int frame);
// After the last frame: the screenshot, when asked for. False when it failed.
bool AfterFrames(const HostCapture& capture);
