// The installed Direct3D factory. Installed at start-up on the rendering
// thread and only read afterwards, like the engine's other hooks.
#include "platform/d3d9/d3d9_factory.h"

namespace d3d9 {
namespace {

Direct3DFactory g_factory = nullptr;
void* g_context = nullptr;

}  // namespace

void SetDirect3DFactory(Direct3DFactory factory, void* context) {
    g_factory = factory;
    g_context = factory != nullptr ? context : nullptr;
}

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION || g_factory == nullptr) return nullptr;
    return g_factory(g_context);
}

}  // namespace d3d9
