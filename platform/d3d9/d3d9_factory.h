// Where the engine gets its Direct3D 9 object from. The engine calls
// Direct3DCreate9 as it would on Windows; which back end answers (the
// recording one in unit tests, the OpenGL one in the program) is decided by
// whoever installs a factory first, before the graphics device starts.
#pragma once

#include "platform/d3d9/d3d9_interfaces.h"

namespace d3d9 {

using Direct3DFactory = IDirect3D9* (*)(void* context);

// Installs `factory` (null removes it); `context` is passed back to it.
void SetDirect3DFactory(Direct3DFactory factory, void* context);

// A new Direct3D 9 object with one reference, or null when `sdkVersion` is
// not D3D_SDK_VERSION or no back end is installed.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

}  // namespace d3d9
