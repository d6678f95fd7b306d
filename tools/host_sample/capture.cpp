#include "tools/host_sample/capture.h"

#include <cstdio>
#include <cstring>

#include "tools/host_sample/screenshot.h"

int ParseCaptureArgument(int argc, char** argv, int i, HostCapture* capture) {
  const char* a = argv[i];
  const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
  if (!std::strcmp(a, "--screenshot") && next) {
    capture->screenshotPath = next;
    return 2;
  }
  if (!std::strcmp(a, "--events") && next) {
    std::string error;
    if (!ReadInputScript(next, &capture->events, &error)) {
      std::fprintf(stderr, "host: %s\n", error.c_str());
      return -1;
    }
    return 2;
  }
  return 0;
}

namespace {

constexpr int kMaxWaitFrames = 600;

bool Capturing(const HostCapture& capture) { return !capture.events.empty() || !capture.screenshotPath.empty(); }

}  // namespace

void BeforeFrame(HostCapture& capture, int frame) {
  if (!Capturing(capture)) return;
  capture.pumped = frame;
  if (capture.shownAt < 0 && (WindowShowsPicture(FirstWindow()) || frame >= kMaxWaitFrames)) {
    capture.shownAt = frame;
    // A person's input comes with the window in focus: the window manager
    // tells so before the first event.
    if (!capture.events.empty()) FocusWindow(FirstWindow());
  }
  if (capture.shownAt >= 0 && !capture.events.empty())
    DeliverScriptedInput(capture.events, frame - capture.shownAt, FirstWindow());
}

int FramesBeforePicture(const HostCapture& capture) {
  if (!Capturing(capture)) return 0;
  return capture.shownAt >= 0 ? capture.shownAt : capture.pumped + 1;
}

bool AfterFrames(const HostCapture& capture) {
  if (capture.screenshotPath.empty()) return true;
  std::string error;
  if (!WriteWindowPng(FirstWindow(), capture.screenshotPath, &error)) {
    std::fprintf(stderr, "host: no screenshot: %s\n", error.c_str());
    return false;
  }
  std::printf("host: screenshot written to %s\n", capture.screenshotPath.c_str());
  return true;
}
