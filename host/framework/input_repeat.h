// The input helper's key-repeat mode as the screens set it (1 menus, 2 the
// field screen). The shell's input helper installs the sink.
#pragma once

#include <cstdint>

namespace Voro {

using RepeatModeSink = void (*)(int32_t mode);
void SetRepeatModeSink(RepeatModeSink sink);
// Nothing while no input helper is installed.
void SetInputRepeatMode(int32_t mode);

}  // namespace Voro
