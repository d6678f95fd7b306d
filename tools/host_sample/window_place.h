// Where a host's window stands on the display. --window-position puts it
// there; without it each host started on this display takes the first free
// place of a few (a lock file each, held while the host runs, in
// $XDG_RUNTIME_DIR or /tmp): the first at the display's top left, the
// second at its bottom right, the third at its top right, the fourth at its
// bottom left, further ones a step in from the corners, so that hosts
// started by hand stand apart, not one over the other.
#pragma once

#include <cstdint>

#include "tools/host_sample/sample_zarn.h"

struct WindowSpot {
  int x, y, w, h;
};

// Where the window of `width` by `height` at place number `place` (from
// 0) stands on `display` (its usable bounds).
WindowSpot WindowPlace(int place, const WindowSpot& display, int width, int height);

// Moves `window` (SDL's id) to its place and says where, once per process.
void PlaceWindow(uint32_t window, const SampleConfig& config);
