// The D3DX library's version check: a program built against one SDK pairing
// refuses to run over another.
#pragma once

#include "platform/d3d9/d3d9_types.h"

namespace d3dx {

constexpr d3d9::UINT D3DX_SDK_VERSION = 34;

// True when both versions are the ones this library was built for.
d3d9::BOOL D3DXCheckVersion(d3d9::UINT d3dSdkVersion, d3d9::UINT d3dxSdkVersion);

}  // namespace d3dx
