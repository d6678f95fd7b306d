// An OpenGL device drawing a small back buffer headless, with helpers that
// read a frame back through the Direct3D interface and compare it with an
// image the test computes itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9gl/gl_backend.h"
#include "platform/d3d9gl/gl_renderer.h"

namespace d3d9::testing {

constexpr UINT kSize = 16;

// A frame as 0xAARRGGBB words, row by row from the top.
struct Frame {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(UINT x, UINT y) const { return pixels[size_t(y) * width + x]; }
};

// Pre-transformed vertex: screen position, 1/w, colour, one texture coordinate.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    D3DPRESENT_PARAMETERS Parameters(UINT width, UINT height) const;
    // What render target 0 holds now.
    Frame ReadTarget();
    // Draws a triangle list of screen vertices from a managed vertex buffer.
    void DrawScreenTriangles(const std::vector<ScreenVertex>& vertices);
    // A quad over [left, right) x [top, bottom) in pixels, at depth z.
    static std::vector<ScreenVertex> Quad(float left, float top, float right, float bottom, float z, D3DCOLOR color);
    // Every pixel within `tolerance` per channel of `expected(x, y)`.
    void ExpectFrame(const Frame& frame, const std::function<uint32_t(UINT, UINT)>& expected, int tolerance = 0);
    std::string Violations() const;

    std::unique_ptr<GlBackend> backend;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexDeclaration9* screenDeclaration = nullptr;
};

}  // namespace d3d9::testing
