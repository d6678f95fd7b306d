/*
 * Feeds scripted input into the run and writes the final screenshot. BeforeFrame must run ahead of
 * each update: it settles the frame at which counting starts and the frame at which the latest
 * match began, and delivers events against both. The other functions only read that state, and
 * AfterFrames uses it to decide whether there is a picture to save.
 */
#include "tools/host_sample/capture.h"

#include <cstdio>

#include "tools/host_sample/screenshot.h"

namespace {

// Paced frames (host_sample.cpp): about ten seconds.
constexpr int kMaxWaitFrames = 600;

bool Capturing(const HostCapture& capture) { return !capture.events.empty() || !capture.screenshotPath.empty(); }

}  // namespace

void BeforeFrame(HostCapture& capture, int frame, bool matchOn) {
  if (!Capturing(capture)) return;
  capture.pumped = frame;
  // Without a picture to wait for, the first call starts the count.
  if (capture.shownAt < 0 &&
      (!capture.waitForPicture || WindowShowsPicture(FirstWindow()) || frame >= kMaxWaitFrames)) {
    capture.shownAt = frame;
    capture.pictureSeen = frame < kMaxWaitFrames;
    if (capture.waitForPicture && capture.pictureSeen)
      std::printf("host: the window's first picture at frame %d; the frames count from there\n", frame);
    // A person's input comes with the window in focus: the window manager
    // tells so before the first event.
    if (!capture.events.empty()) FocusWindow(FirstWindow());
  }
  // With the picture at frame 42, pumped frame 50 is the script's frame 8.
  if (capture.shownAt >= 0 && !capture.events.empty())
    DeliverScriptedInput(capture.events, frame - capture.shownAt, FirstWindow(), false);
  // Only the change from no match to match counts, so a second match starts again at 0.
  if (matchOn && !capture.matchOn) capture.matchStartedAt = frame;
  capture.matchOn = matchOn;
  // The start is kept after the match ends, so this count runs on until the next one.
  if (capture.matchStartedAt >= 0 && !capture.events.empty())
    DeliverScriptedInput(capture.events, frame - capture.matchStartedAt, FirstWindow(), true);
}

bool WaitingForPicture(const HostCapture& capture) {
  return Capturing(capture) && capture.waitForPicture && capture.shownAt < 0;
}

int FramesBeforePicture(const HostCapture& capture) {
  if (!Capturing(capture)) return 0;
  // With frames numbered from 0, `shownAt` is itself the number of frames before the picture.
  return capture.shownAt >= 0 ? capture.shownAt : capture.pumped + 1;
}

bool AfterFrames(const HostCapture& capture) {
  if (capture.screenshotPath.empty()) return true;
  if (!capture.pictureSeen) {
    std::fprintf(stderr,
                 "host: no screenshot: the window showed no picture in %d frames (the library's log names the "
                 "graphics back end it started)\n",
                 kMaxWaitFrames);
    return false;
  }
  std::string error;
  if (!WriteWindowPng(FirstWindow(), capture.screenshotPath, &error)) {
    std::fprintf(stderr, "host: no screenshot: %s\n", error.c_str());
    return false;
  }
  std::printf("host: screenshot written to %s\n", capture.screenshotPath.c_str());
  return true;
}
