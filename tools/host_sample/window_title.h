// Each window's title names its player: two hosts on one display, one for
// each player, are told apart by their title bars. The library titles its
// window as the game's; the host adds the account it signs in with.
#pragma once

#include <cstdint>

#include "tools/host_sample/sample_zarn.h"

// Adds " - ACCOUNT" to the title of `window` (SDL's id) and says what the
// title then reads.
void NameWindow(uint32_t window, const SampleConfig& config);
