// Stencil and colour masks, and cube and volume textures, on the OpenGL back end.
#include <cstring>

#include "gl_fixture.h"

namespace d3d9::testing {
namespace {

// Draws quads through a Direct3D 9 device, reads the render target back and compares its pixels
// with a colour worked out from their column. The stencil test draws twice in one scene, and the
// render states set for the first draw stay in force for the second unless changed. The texture
// tests share a fixture that adds a vertex declaration with a three-component coordinate and
// paints two-column strips, one per face or slice. Each test clears, draws between BeginScene and
// EndScene, and only then reads the target.
constexpr D3DCOLOR kBlue = 0xFF0000FFu;
constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kGreen = 0xFF00FF00u;

using States = GlDeviceTest;

TEST_F(States, StencilMarksWhereLaterDrawsLand) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBlue, 1.0f, 0), D3D_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, 3);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Mark the left half in the stencil (value 1) without touching colour or depth.
    device->SetRenderState(D3DRS_STENCILENABLE, 1);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // The reference value stays 1 for the second draw, where the EQUAL test compares it with the
    // stencil.
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_STENCILPASS, 3);  // D3DSTENCILOP_REPLACE
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    // Depth stays at the cleared 1.0, so the second quad, also at 0.5, does not depend on how
    // equal depths compare.
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    DrawScreenTriangles(Quad(0, 0, 8, kSize, 0.5f, kGreen));
    // Only where the stencil holds 1, and only the red channel.
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILPASS, 1);  // D3DSTENCILOP_KEEP
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 1);
    DrawScreenTriangles(Quad(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFFu));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // White written through the red mask over blue 0xFF0000FF gives 0xFFFF00FF on the left. Any
    // green would mean the marking quad had leaked colour.
    ExpectFrame(ReadTarget(), [](UINT x, UINT) { return x < 8 ? 0xFFFF00FFu : kBlue; });
}

// Pre-transformed vertices with a three-component texture coordinate.
struct DirectionVertex {
    // The layout must match the declaration built in SetUp: four floats fill bytes 0 to 15, the
    // coordinate starts at byte 16, and the stride is 28.
    float x, y, z, rhw;
    float u, v, w;
};

class DirectionTextures : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it is
        // tested here before the device is used.
        if (IsSkipped() || HasFatalFailure()) return;
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
            {0, 16, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END(),
        };
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    }
    void TearDown() override {
        // The declaration is still null if SetUp returned early; otherwise it is released while
        // the base fixture has yet to tear down.
        if (declaration != nullptr) declaration->Release();
        GlDeviceTest::TearDown();
    }

    // Fills the columns [left, left + 2) with a quad whose every corner samples `direction`.
    void DrawColumns(UINT left, const float direction[3]) {
        // Direct3D 9 puts pixel centres at whole coordinates, so edges lie half a pixel before
        // them. For left = 2 the quad runs from 1.5 to 3.5 and covers columns 2 and 3.
        float l = float(left) - 0.5f, r = l + 2.0f, t = -0.5f, b = float(kSize) - 0.5f;
        const float u = direction[0], v = direction[1], w = direction[2];
        const DirectionVertex vertices[6] = {{l, t, 0.5f, 1, u, v, w}, {r, t, 0.5f, 1, u, v, w}, {l, b, 0.5f, 1, u, v, w},
                                             {r, t, 0.5f, 1, u, v, w}, {r, b, 0.5f, 1, u, v, w}, {l, b, 0.5f, 1, u, v, w}};
        IDirect3DVertexBuffer9* buffer = nullptr;
        ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, 0, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, vertices, sizeof vertices);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
        device->SetVertexDeclaration(declaration);
        device->SetStreamSource(0, buffer, 0, sizeof(DirectionVertex));
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK) << Violations();
        // The stream is unbound before the buffer's reference is given up.
        device->SetStreamSource(0, nullptr, 0, 0);
        buffer->Release();
    }

    IDirect3DVertexDeclaration9* declaration = nullptr;
};

TEST_F(DirectionTextures, CubeFacesAreSampledInDirect3DOrder) {
    const D3DCOLOR faceColors[6] = {kRed, kGreen, kBlue, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < 2; ++y) {
            // Rows are stepped in bytes by Pitch, which may be larger than the 8 bytes that two
            // texels take.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            row[0] = row[1] = faceColors[face];
        }
        ASSERT_EQ(cube->UnlockRect(D3DCUBEMAP_FACES(face), 0), D3D_OK);
    }
    device->SetTexture(0, cube);
    device->SetTextureStageState(0, D3DTSS_COLOROP, 2);  // the texture alone
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The component of largest magnitude picks the face, so these run +X, -X, +Y, -Y, +Z, -Z, the
    // order of the face indices used for filling.
    const float directions[6][3] = {{1, 0.1f, 0.1f}, {-1, 0.1f, 0.1f}, {0.1f, 1, 0.1f},
                                    {0.1f, -1, 0.1f}, {0.1f, 0.1f, 1}, {0.1f, 0.1f, -1}};
    for (UINT face = 0; face < 6; ++face) DrawColumns(face * 2, directions[face]);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Column 5 belongs to face 5 / 2 = 2 and must be blue; columns from 12 on keep the cleared 0.
    ExpectFrame(ReadTarget(), [&faceColors](UINT x, UINT) { return x < 12 ? faceColors[x / 2] : 0u; });
    device->SetTexture(0, nullptr);
    cube->Release();
}

TEST_F(DirectionTextures, VolumeSlicesAreSampledByDepth) {
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(1, 1, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume), D3D_OK);
    D3DLOCKED_BOX locked{};
    ASSERT_EQ(volume->LockBox(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<uint32_t*>(locked.pBits) = kRed;
    *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + locked.SlicePitch) = kGreen;
    ASSERT_EQ(volume->UnlockBox(0), D3D_OK);
    device->SetTexture(0, volume);
    device->SetTextureStageState(0, D3DTSS_COLOROP, 2);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // With two slices, depths 0.25 and 0.75 are the slice centres, so even linear filtering would
    // not mix red and green.
    const float front[3] = {0.5f, 0.5f, 0.25f}, back[3] = {0.5f, 0.5f, 0.75f};
    DrawColumns(0, front);
    DrawColumns(2, back);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ExpectFrame(ReadTarget(), [](UINT x, UINT) { return x < 2 ? kRed : x < 4 ? kGreen : 0u; });
    device->SetTexture(0, nullptr);
    volume->Release();
}

}  // namespace
}  // namespace d3d9::testing
