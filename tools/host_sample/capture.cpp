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

void BeforeFrame(const HostCapture& capture, int frame) {
  if (capture.events.empty()) return;
  DeliverScriptedInput(capture.events, frame, FirstWindow());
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
