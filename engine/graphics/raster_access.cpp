// Device rasters and the restore list. The list links rasters through their
// 32-bit link field; its head is process-wide.
#include "engine/graphics/raster_access.h"

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/device.h"
#include "engine/graphics/object_ref.h"
#include "platform/window/window.h"
#include "platform/d3d9/d3d9_format.h"

namespace qv::graphics {
namespace {

uint8_t BitsOf(uint32_t format) {
    d3d9::FormatInfo info = {};
    return d3d9::DescribeFormat(static_cast<d3d9::D3DFORMAT>(format), &info) ? uint8_t(info.bitsPerPixel) : 0;
}

}  // namespace

bool RasterAccess::InitializeDeviceRaster(Raster& raster, uint16_t width, uint16_t height, uint32_t type,
                                          uint32_t format) {
    raster = Raster();
    raster.m_format = format;
    raster.m_type = type;
    raster.m_width = width;
    raster.m_height = height;
    raster.m_depth = BitsOf(format);
    raster.m_numMipLevels = 1;
    return true;
}

void RasterAccess::ReleaseDeviceSurface(Raster& raster) {
    if (d3d9::IUnknown* object = raster.D3D9GetD3DObject()) object->Release();
    raster.m_d3dObject = d3d9::kNullHandle;
}

void RasterAccess::DestroyDeviceRaster(Raster& raster) {
    ReleaseDeviceSurface(raster);
    if (IsOnRestoreList(raster)) RemoveFromRestoreList(raster);
    ObjectRef::Forget(&raster);
    raster = Raster();
}

void RasterAccess::SetSize(Raster& raster, uint16_t width, uint16_t height) {
    raster.m_width = width;
    raster.m_height = height;
}

d3d9::IDirect3DSwapChain9* RasterAccess::GetSwapChain(const Raster& raster) {
    return static_cast<d3d9::IDirect3DSwapChain9*>(d3d9::LookupHandle(raster.m_swapChain));
}

void RasterAccess::SetSwapChain(Raster& raster, d3d9::IDirect3DSwapChain9* swapChain, uint32_t window) {
    raster.m_swapChain = swapChain ? swapChain->GetHandle() : d3d9::kNullHandle;
    raster.m_window = window;
}

bool RasterAccess::IsOnRestoreList(const Raster& raster) {
    for (Raster* r = s_restoreHead.Get(); r != nullptr; r = r->m_next.Get())
        if (r == &raster) return true;
    return false;
}

void RasterAccess::AddToRestoreList(Raster& raster) {
    if (IsOnRestoreList(raster)) return;
    raster.m_next = s_restoreHead;
    s_restoreHead = ObjectRef::Of(&raster);
}

void RasterAccess::RemoveFromRestoreList(Raster& raster) {
    core::ref::Ref32<Raster>* link = &s_restoreHead;
    while (Raster* r = link->Get()) {
        if (r == &raster) {
            *link = r->m_next;
            raster.m_next = core::ref::Ref32<Raster>();
            return;
        }
        link = &r->m_next;
    }
}

void RasterAccess::ReleaseRestoreList() {
    for (Raster* r = s_restoreHead.Get(); r != nullptr; r = r->m_next.Get()) {
        r->UnbindFromStages(true);
        if (d3d9::IDirect3DSwapChain9* chain = GetSwapChain(*r)) chain->Release();
        r->m_swapChain = d3d9::kNullHandle;
        ReleaseDeviceSurface(*r);
    }
}

void RasterAccess::RestoreRestoreList() {
    using S = D3D9ActiveState;
    d3d9::IDirect3DDevice9* device = S::m_d3d9Device;
    if (device == nullptr) return;
    for (Raster* r = s_restoreHead.Get(); r != nullptr; r = r->m_next.Get()) {
        if (r->m_d3dObject != d3d9::kNullHandle) continue;
        const uint32_t baseType = r->m_type & Raster::TYPE_BASE_TYPE_MASK;
        int32_t clientWidth = 0, clientHeight = 0;
        if (baseType == Raster::TYPE_ZBUFFER) {
            platform::GetClientSize(S::m_windowHandle, &clientWidth, &clientHeight);
            [[maybe_unused]] Raster* current = r;
            QV_ASSERT(Device::GetZBuffer() != current);
            if (r->m_width == uint32_t(clientWidth) && r->m_height == uint32_t(clientHeight)) {
                d3d9::IDirect3DSurface9* shared = Device::GetZBuffer()->D3D9GetSurface();
                if (shared != nullptr) shared->AddRef();
                r->D3D9SetD3DObject(shared);
            } else {
                device->EvictManagedResources();
                d3d9::IDirect3DSurface9* surface = nullptr;
                device->CreateDepthStencilSurface(r->m_width, r->m_height, S::m_presentParams.AutoDepthStencilFormat,
                                                  S::m_presentParams.MultiSampleType,
                                                  S::m_presentParams.MultiSampleQuality, 0, &surface);
                r->D3D9SetD3DObject(surface);
            }
        } else if (baseType == Raster::TYPE_CAMERA) {
            d3d9::D3DPRESENT_PARAMETERS pp = S::m_presentParams;
            platform::GetClientSize(r->m_window, &clientWidth, &clientHeight);
            pp.BackBufferWidth = clientWidth == 0 ? 1 : 0;
            pp.BackBufferHeight = clientHeight == 0 ? 1 : 0;
            pp.hDeviceWindow = reinterpret_cast<d3d9::HWND>(uintptr_t(r->m_window));
            pp.EnableAutoDepthStencil = 0;
            d3d9::IDirect3DSwapChain9* chain = nullptr;
            if (device->CreateAdditionalSwapChain(&pp, &chain) >= 0 && chain != nullptr) {
                r->m_swapChain = chain->GetHandle();
                d3d9::IDirect3DSurface9* surface = nullptr;
                chain->GetBackBuffer(0, d3d9::D3DBACKBUFFER_TYPE_MONO, &surface);
                r->D3D9SetD3DObject(surface);
            }
        } else {
            r->D3D9CreateSurface();
        }
        for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage)
            if (S::m_raster[stage] == r) device->SetTexture(stage, r->D3D9GetBaseTexture());
    }
}

}  // namespace qv::graphics
