// Showing a finished frame in an SDL window: the frame's bytes are copied
// into the window's surface, so the window needs no OpenGL context of its own.
#pragma once

#include <cstdint>

#include "platform/d3d9/recording_objects.h"

namespace d3d9 {

// True when SDL's video runs and `window` names one of its windows.
bool WindowCanShow(uint32_t window);
// Copies a 32-bit frame into the window, scaled to fit it whole at the
// frame's own aspect (platform::FitPicture), black bars around.
void ShowInWindow(uint32_t window, const ImageLevel& frame, D3DFORMAT format);

}  // namespace d3d9
