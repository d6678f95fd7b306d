// Where a host's window stands on the display. --window-position puts it
// there; without it each host started on this display takes the first free
// place of a few (a lock file each, held while the host runs, in
// $XDG_RUNTIME_DIR or /tmp): the first at the display's top left, the
// second at its bottom right, further ones a step down and right of the
// first, so that two hosts started by hand stand apart, not one over the
// other.
#pragma once

#include <cstdint>

#include "tools/host_sample/sample_zarn.h"

// Moves `window` (SDL's id) to its place and says where, once per process.
void PlaceWindow(uint32_t window, const SampleConfig& config);
