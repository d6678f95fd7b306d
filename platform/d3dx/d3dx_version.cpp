/*
 * Accepts a caller only when both SDK numbers equal this build's constants.
 */
#include "platform/d3dx/d3dx_version.h"

namespace d3dx {

d3d9::BOOL D3DXCheckVersion(d3d9::UINT d3dSdkVersion, d3d9::UINT d3dxSdkVersion) {
    return d3dSdkVersion == d3d9::D3D_SDK_VERSION && d3dxSdkVersion == D3DX_SDK_VERSION;
}

}  // namespace d3dx
