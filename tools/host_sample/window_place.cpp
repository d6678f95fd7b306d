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
constexpr int kStep = 48;  // pixels between the third and further places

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
    const int place = std::max(0, TakeFreePlace());
    x = bounds.x;
    y = bounds.y;
    if (place == 1) {
      x = bounds.x + std::max(kStep, bounds.w - width);
      y = bounds.y + std::max(kStep, bounds.h - height);
    } else if (place > 1) {
      x += kStep * place;
      y += kStep * place;
    }
  }
  SDL_SetWindowPosition(target, x, y);
  std::printf("host: the window stands at %d,%d on the display\n", x, y);
}
