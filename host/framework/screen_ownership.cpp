/*
 * Holds one process-wide flag, false until set; the last call wins.
 */
#include "host/framework/screen_ownership.h"

namespace Voro {
namespace {
bool gGameOwnsScreen = false;
}

void SetGameOwnsScreen(bool owns) { gGameOwnsScreen = owns; }
bool GetGameOwnsScreen() { return gGameOwnsScreen; }

}  // namespace Voro
