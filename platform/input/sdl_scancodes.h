// SDL scan codes -> DirectInput keyboard scan codes (DIK_*), so the key
// array that the controller library reads has DirectInput's indices.
#pragma once

#include <cstdint>

namespace dinput {

// The DirectInput scan code of an SDL scan code; 0 when the key has none.
uint8_t DikFromSdlScancode(int sdlScancode);

}  // namespace dinput
