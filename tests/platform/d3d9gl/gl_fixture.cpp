/*
 * Creates an OpenGL-backed device for each test, draws pre-transformed triangles with it and
 * compares the resulting pixels with a function of x and y. SetUp must succeed before the helpers
 * run, since they use its device and screen declaration. A typical test draws through Quad and
 * DrawScreenTriangles, then passes the result of ReadTarget to ExpectFrame. TearDown gives the
 * references back in dependency order and fails the test on leaked objects or skipped draws.
 */
#include "gl_fixture.h"

#include <cstdlib>
#include <cstring>

#include "tests/support/graphics_driver_hold.h"

namespace d3d9::testing {

void GlDeviceTest::SetUp() {
    zqtest::HoldGraphicsDriver();
    std::string why;
    backend = GlBackend::Create(&why);
    // The skip returns from SetUp with backend null. The test body is then not run, but TearDown
    // is, and its first line relies on that null.
    if (backend == nullptr) GTEST_SKIP() << "EGL gives no OpenGL 4.5 core context here: " << why;
    d3d = backend->CreateDirect3D9();
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = Parameters(kSize, kSize);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, p.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              D3D_OK);
    // The offsets follow ScreenVertex: four floats end at 16, the colour at 20, and two floats
    // make a stride of 28. POSITIONT marks positions as already in screen space, so no matrices
    // apply.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &screenDeclaration), D3D_OK);
}

void GlDeviceTest::TearDown() {
    if (backend == nullptr) return;
    // Released before the device, because a live declaration would keep the device's count above
    // 0.
    if (screenDeclaration != nullptr) screenDeclaration->Release();
    if (device != nullptr) {
        EXPECT_EQ(device->Release(), 0u);
    }
    if (d3d != nullptr) {
        EXPECT_EQ(d3d->Release(), 0u);
    }
    EXPECT_EQ(backend->Rules().LiveObjects(), 0);
    // A draw the renderer skipped fails the test here, even if the pixels happened to match.
    EXPECT_EQ(backend->Renderer().SkippedDraws(), 0u) << backend->Renderer().LastShaderError();
}

D3DPRESENT_PARAMETERS GlDeviceTest::Parameters(UINT width, UINT height) const {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    // Alpha is part of this format, so tests can check it, and ReadTarget depends on its four
    // bytes per pixel.
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = reinterpret_cast<HWND>(uintptr_t(0x10));  // no SDL window: nothing is shown
    p.Windowed = 1;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

Frame GlDeviceTest::ReadTarget() {
    Frame frame;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    // The empty frame returned here makes ExpectFrame fail instead of comparing nothing.
    if (target == nullptr) return frame;
    target->GetDesc(&desc);
    // GetRenderTargetData needs a system memory surface of the same size and format as the target,
    // hence the values from desc.
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy),
              D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    frame.width = desc.Width;
    frame.height = desc.Height;
    frame.pixels.resize(size_t(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
        // Rows are copied one at a time because Pitch may be larger than the 64 bytes that 16
        // pixels take.
        std::memcpy(&frame.pixels[size_t(y) * desc.Width], static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                    desc.Width * 4);
    }
    copy->UnlockRect();
    copy->Release();
    target->Release();
    return frame;
}

void GlDeviceTest::DrawScreenTriangles(const std::vector<ScreenVertex>& vertices) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT bytes = UINT(vertices.size() * sizeof(ScreenVertex));
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices.data(), bytes);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(device->SetVertexDeclaration(screenDeclaration), D3D_OK);
    EXPECT_EQ(device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex)), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(vertices.size() / 3)), D3D_OK) << Violations();
    // Stream 0 is left empty and screenDeclaration stays set, so a test with its own vertices must
    // bind both again.
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

std::vector<ScreenVertex> GlDeviceTest::Quad(float left, float top, float right, float bottom, float z,
                                             D3DCOLOR color) {
    // Direct3D samples pixels at integer positions: half a pixel less covers
    // exactly the pixels from left to right - 1.
    left -= 0.5f;
    // For Quad(0, 0, 8, 16) the edges become -0.5 and 7.5 across, which holds the centres 0 to 7.
    top -= 0.5f;
    right -= 0.5f;
    bottom -= 0.5f;
    // Both triangles run clockwise on the screen, so default culling keeps them. Across 16 pixels,
    // pixel x samples u = (x + 0.5) / 16, the centre of a texel in a texture 16 wide.
    return {{left, top, z, 1, color, 0, 0},     {right, top, z, 1, color, 1, 0},   {left, bottom, z, 1, color, 0, 1},
            {right, top, z, 1, color, 1, 0},    {right, bottom, z, 1, color, 1, 1}, {left, bottom, z, 1, color, 0, 1}};
}

void GlDeviceTest::ExpectFrame(const Frame& frame, const std::function<uint32_t(UINT, UINT)>& expected,
                               int tolerance) {
    ASSERT_FALSE(frame.pixels.empty());
    int wrong = 0;
    for (UINT y = 0; y < frame.height; ++y) {
        for (UINT x = 0; x < frame.width; ++x) {
            uint32_t got = frame.At(x, y), want = expected(x, y);
            bool close = true;
            for (int shift = 0; shift < 32; shift += 8) {
                close &= std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) <= tolerance;
            }
            // Only the first four wrong pixels are printed in full; the map below shows the rest.
            if (!close && ++wrong <= 4) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": 0x" << std::hex << got << " instead of 0x" << want;
            }
        }
    }
    std::string map;
    for (UINT y = 0; y < frame.height && wrong != 0; ++y) {
        for (UINT x = 0; x < frame.width; ++x) {
            uint32_t p = frame.At(x, y);
            // The digit packs two bits of red, one of green and one of blue: pure red gives c,
            // green 2, blue 1. Alpha is left out, and the dot needs exact equality, so a pixel
            // within tolerance can still show a digit.
            map += p == expected(x, y) ? '.' : "0123456789abcdef"[((p >> 20) & 0xC) | ((p >> 14) & 0x2) | ((p >> 7) & 1)];
        }
        map += '\n';
    }
    EXPECT_EQ(wrong, 0) << "pixels differ from the reference image:\n" << map;
}

std::string GlDeviceTest::Violations() const {
    std::string text;
    for (const Violation& v : backend->Rules().Violations()) text += std::string(RuleName(v.rule)) + ": " + v.detail + "\n";
    return text;
}

}  // namespace d3d9::testing
