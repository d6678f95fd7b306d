// Frames drawn on the OpenGL back end, read back and compared with reference
// images the tests compute from the input.
#include <cstring>

#include "gl_fixture.h"

namespace d3d9::testing {
namespace {

constexpr D3DCOLOR kBlue = 0xFF0000FFu;
constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kGreen = 0xFF00FF00u;

using Frames = GlDeviceTest;

TEST_F(Frames, ClearFillsTheViewportOrTheRectanglesWithin) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x80204060u, 1.0f, 0), D3D_OK);
    ExpectFrame(ReadTarget(), [](UINT, UINT) { return 0x80204060u; });

    // A smaller viewport limits the clear; rectangles are cut to the viewport.
    D3DVIEWPORT9 viewport{4, 2, 8, 8, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    const D3DRECT rect{0, 0, 6, 4};
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
    ExpectFrame(ReadTarget(), [](UINT x, UINT y) {
        bool inViewport = x >= 4 && x < 12 && y >= 2 && y < 10;
        if (!inViewport) return 0x80204060u;
        return x < 6 && y < 4 ? kGreen : kRed;
    });
}

TEST_F(Frames, ScreenTriangleCoversThePixelsWhoseCentresItHolds) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, 3);  // SELECTARG2: the diffuse colour
    device->SetTextureStageState(0, D3DTSS_COLORARG2, 0);
    // Clockwise on the screen, so the default culling keeps it. The long edge
    // x + y = 15 passes between pixel centres.
    DrawScreenTriangles({{-0.5f, -0.5f, 0.5f, 1, kRed, 0, 0},
                         {15.5f, -0.5f, 0.5f, 1, kRed, 0, 0},
                         {-0.5f, 15.5f, 0.5f, 1, kRed, 0, 0}});
    // The same triangle counter-clockwise, shifted: culled.
    DrawScreenTriangles({{15.5f, 15.5f, 0.5f, 1, kGreen, 0, 0},
                         {15.5f, 0.5f, 0.5f, 1, kGreen, 0, 0},
                         {0.5f, 15.5f, 0.5f, 1, kGreen, 0, 0}});
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ExpectFrame(ReadTarget(), [](UINT x, UINT y) { return x + y <= 14 ? kRed : kBlue; });
}

TEST_F(Frames, TransformedTrianglesFollowTheMatricesAndTheCullMode) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), D3D_OK);
    struct Vertex {
        float x, y, z;
        D3DCOLOR color;
    };
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // A square in the left half, moved right by the world matrix to the right
    // half, as two triangles: one clockwise, one counter-clockwise. Its edges
    // lie half a pixel off the pixel centres (1/16 of the clip range).
    const float l = -1.0625f, r = -0.0625f, t = 1.0625f, b = -0.9375f;
    const Vertex vertices[] = {{l, t, 0.5f, kRed},   {r, t, 0.5f, kRed},   {l, b, 0.5f, kRed},
                               {r, t, 0.5f, kGreen}, {l, b, 0.5f, kGreen}, {r, b, 0.5f, kGreen}};
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, sizeof vertices);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    D3DMATRIX world{};
    for (int i = 0; i < 4; ++i) world.m[i][i] = 1.0f;
    world.m[3][0] = 1.0f;  // row vectors: the translation is the last row
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, 3);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, 0);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // The red triangle (clockwise) stays; the green one is culled.
    ExpectFrame(ReadTarget(), [](UINT x, UINT y) { return x >= 8 && 2 * x + y <= 30 ? kRed : kBlue; });

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ExpectFrame(ReadTarget(), [](UINT x, UINT y) {
        if (x < 8) return kBlue;
        return 2 * x + y <= 30 ? kRed : kGreen;
    });
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    declaration->Release();
}

TEST_F(Frames, Dxt1TextureIsDecodedOnAQuad) {
    // One 4x4 block: colour 0 red, colour 1 blue; column i uses index i, so the
    // columns are red, blue, and the two thirds between (red above blue).
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};  // indices 0,1,2,3 per row
    std::memcpy(locked.pBits, block, sizeof block);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    device->SetTexture(0, texture);  // the default stage modulates the texture with the white diffuse
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawScreenTriangles(Quad(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFFu));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const uint32_t columns[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu};
    ExpectFrame(ReadTarget(), [&columns](UINT x, UINT) { return columns[x / 4]; }, 3);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Frames, TextureFormatsSampleAsDirect3DDefinesThem) {
    struct Case {
        D3DFORMAT format;
        std::vector<uint8_t> texel;  // one texel, or one 4x4 block for DXT formats
        uint32_t expected;           // the sampled colour as A8R8G8B8
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0x20, 0x40, 0xFF, 0x80}, 0x80FF4020u},
        {D3DFMT_X8R8G8B8, {0x20, 0x40, 0xFF, 0x00}, 0xFFFF4020u},
        {D3DFMT_A8B8G8R8, {0x20, 0x40, 0xFF, 0x80}, 0x802040FFu},
        {D3DFMT_R5G6B5, {0xE0, 0x07}, 0xFF00FF00u},
        {D3DFMT_A1R5G5B5, {0x1F, 0x80}, 0xFF0000FFu},
        {D3DFMT_X1R5G5B5, {0x00, 0x7C}, 0xFFFF0000u},
        {D3DFMT_A4R4G4B4, {0x00, 0x8F}, 0x88FF0000u},
        {D3DFMT_A8, {0x40}, 0x40000000u},
        {D3DFMT_L8, {0x80}, 0xFF808080u},
        {D3DFMT_A8L8, {0xC0, 0x40}, 0x40C0C0C0u},
        {D3DFMT_R32F, {0x00, 0x00, 0x00, 0x3F}, 0xFF80FFFFu},
        // Four bits of alpha per texel, then a colour block of red.
        {D3DFMT_DXT3, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0}, 0x88FF0000u},
        // Two alpha end points with every index on the first, then red.
        {D3DFMT_DXT5, {0x80, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0}, 0x80FF0000u},
    };
    device->SetTextureStageState(0, D3DTSS_COLOROP, 2);  // SELECTARG1: the texture, alpha too
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        bool block = c.format == D3DFMT_DXT3 || c.format == D3DFMT_DXT5;
        for (UINT y = 0; y < (block ? 1u : 4u); ++y) {
            for (UINT x = 0; x < (block ? 1u : 4u); ++x) {
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * c.texel.size(), c.texel.data(),
                            c.texel.size());
            }
        }
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0u, 1.0f, 0), D3D_OK);
        device->SetTexture(0, texture);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        DrawScreenTriangles(Quad(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFFu));
        ASSERT_EQ(device->EndScene(), D3D_OK);
        ExpectFrame(ReadTarget(), [&c](UINT, UINT) { return c.expected; }, 1);
        device->SetTexture(0, nullptr);
        texture->Release();
    }
}

TEST_F(Frames, AlphaBlendingMixesWithTheTarget) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), D3D_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, 3);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, 0);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, 3);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawScreenTriangles(Quad(0, 0, 8, kSize, 0.5f, 0x80FF0000u));
    // Additive on the right half.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawScreenTriangles(Quad(8, 0, kSize, kSize, 0.5f, 0x00FF0000u));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ExpectFrame(ReadTarget(), [](UINT x, UINT) {
        // Destination alpha: 0x80 * 0x80/255 + 0xFF * 0x7F/255 on the left.
        return x < 8 ? 0xBF80007Fu : 0xFFFF00FFu;
    }, 1);
}

TEST_F(Frames, DepthTestKeepsTheNearestSurface) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, 3);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawScreenTriangles(Quad(0, 0, kSize, kSize, 0.5f, kRed));
    DrawScreenTriangles(Quad(0, 0, 8, kSize, 0.7f, kGreen));  // behind: hidden
    DrawScreenTriangles(Quad(0, 0, kSize, 8, 0.3f, kBlue));   // in front: shown
    // Without depth writes a nearer quad is drawn but leaves the depth as it was.
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    DrawScreenTriangles(Quad(12, 12, kSize, kSize, 0.1f, kGreen));
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    DrawScreenTriangles(Quad(12, 12, kSize, kSize, 0.2f, kBlue));
    // With the depth test off, everything lands.
    device->SetRenderState(D3DRS_ZENABLE, 0);
    DrawScreenTriangles(Quad(0, 14, 2, kSize, 0.9f, kGreen));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ExpectFrame(ReadTarget(), [](UINT x, UINT y) {
        if (x < 2 && y >= 14) return kGreen;
        if (x >= 12 && y >= 12) return kBlue;
        return y < 8 ? kBlue : kRed;
    });
}

TEST_F(Frames, AlphaTestDiscardsPixels) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), D3D_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, 3);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, 0);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, 3);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, 0);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawScreenTriangles(Quad(0, 0, 8, kSize, 0.5f, 0x7FFF0000u));   // below the reference: dropped
    DrawScreenTriangles(Quad(8, 0, kSize, kSize, 0.5f, 0x80FF0000u));  // at it: kept
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ExpectFrame(ReadTarget(), [](UINT x, UINT) { return x < 8 ? kBlue : 0x80FF0000u; });
}

}  // namespace
}  // namespace d3d9::testing
