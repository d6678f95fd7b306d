#include "tools/host_sample/window_place.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kPlaces = 8;
constexpr int kStep = 48;  // pixels between places that share a corner

// The first free place's number, its lock kept until the process ends; -1
// when none can be had (then the first place).
int TakeFreePlace() {
  static int taken = -2;
  if (taken != -2) return taken;
  taken = -1;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime != nullptr && runtime[0] != '\0' ? runtime : "/tmp";
  const char* display = std::getenv("DISPLAY");
  for (int place = 0; place < kPlaces && taken < 0; ++place) {
    const std::string path = folder + "/host_sample-window-" + std::to_string(getuid()) + "-" +
                             (display != nullptr ? display : "") + "-" + std::to_string(place) + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      taken = place;  // the descriptor stays open: the lock is the host's until it exits
    } else {
      close(fd);
    }
  }
  return taken;
}

}  // namespace

WindowSpot WindowPlace(int place, const WindowSpot& display, int width, int height) {
  // The display's four corners first: windows there overlap only where the
  // display is smaller than two of them. Further places step in from the
  // corners in turn; a place that would stand where an earlier one stands
  // (on a display hardly larger than a window) steps down and right from
  // the top left until it is free.
  const int right = std::max(kStep, display.w - width), bottom = std::max(kStep, display.h - height);
  static constexpr int kCorners[4][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
  const int corner = place % 4, round = place / 4;
  int x = std::max(0, kCorners[corner][0] != 0 ? right - kStep * round : kStep * round);
  int y = std::max(0, kCorners[corner][1] != 0 ? bottom - kStep * round : kStep * round);
  const auto taken = [&](int atX, int atY) {
    for (int earlier = 0; earlier < place; ++earlier) {
      const WindowSpot spot = WindowPlace(earlier, display, width, height);
      if (spot.x == display.x + atX && spot.y == display.y + atY) return true;
    }
    return false;
  };
  for (int step = 1; taken(x, y); ++step) x = y = kStep * step;
  return {display.x + x, display.y + y, width, height};
}

void PlaceWindow(uint32_t window, const SampleConfig& config) {
  static bool placed = false;
  SDL_Window* target = window != 0 ? SDL_GetWindowFromID(window) : nullptr;
  if (target == nullptr || placed) return;
  placed = true;
  int x = config.windowX, y = config.windowY;
  if (!config.windowPositioned) {
    SDL_Rect bounds{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(target)), &bounds) != 0) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(target, &width, &height);
    const WindowSpot spot =
        WindowPlace(std::max(0, TakeFreePlace()), {bounds.x, bounds.y, bounds.w, bounds.h}, width, height);
    x = spot.x;
    y = spot.y;
  }
  SDL_SetWindowPosition(target, x, y);
  std::printf("host: the window stands at %d,%d on the display\n", x, y);
}
