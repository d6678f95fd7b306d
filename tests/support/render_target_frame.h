// Reads render target 0 of a device back through the Direct3D interface,
// for tests that check what a draw put on the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/d3d9_types.h"

namespace zqtest {

// A frame as 32-bit words of the target's format (0xXXRRGGBB for the usual
// back buffers), row by row from the top; empty when it cannot be read.
struct RenderTargetFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

inline RenderTargetFrame ReadRenderTarget(d3d9::IDirect3DDevice9* device) {
    RenderTargetFrame frame;
    d3d9::IDirect3DSurface9* target = nullptr;
    d3d9::IDirect3DSurface9* copy = nullptr;
    d3d9::D3DSURFACE_DESC desc{};
    if (device == nullptr || device->GetRenderTarget(0, &target) < 0 || target == nullptr) {
        ADD_FAILURE() << "no render target to read";
        return frame;
    }
    target->GetDesc(&desc);
    d3d9::D3DLOCKED_RECT locked{};
    if (device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, d3d9::D3DPOOL_SYSTEMMEM, &copy) >= 0 &&
        device->GetRenderTargetData(target, copy) >= 0 && copy->LockRect(&locked, nullptr, d3d9::D3DLOCK_READONLY) >= 0) {
        frame.width = desc.Width;
        frame.height = desc.Height;
        frame.pixels.resize(size_t(desc.Width) * desc.Height);
        for (uint32_t y = 0; y < desc.Height; ++y)
            std::memcpy(&frame.pixels[size_t(y) * desc.Width],
                        static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, desc.Width * 4);
        copy->UnlockRect();
    } else {
        ADD_FAILURE() << "the render target could not be copied";
    }
    if (copy != nullptr) copy->Release();
    target->Release();
    return frame;
}

}  // namespace zqtest
