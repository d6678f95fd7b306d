// Resources on the OpenGL back end: render-target textures, dynamic and
// index buffers, compiled shaders with their constants, Reset and queries.
#include <cstring>

#include "gl_fixture.h"
#include "platform/d3dx/d3dx_shader.h"

namespace d3d9::testing {
namespace {

constexpr D3DCOLOR kBlue = 0xFF0000FFu;
constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kGreen = 0xFF00FF00u;

using Resources = GlDeviceTest;

// Shows the vertex colour alone: operation 3 selects argument 2, and argument 0 is the diffuse
// colour. The alpha operation is untouched, and the setting stays on the device until a test
// changes it.
void SelectDiffuse(IDirect3DDevice9* device) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, 3);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, 0);
}

// OpenGL counts framebuffer rows from the bottom and Direct3D from the top. The picture differs
// between top and bottom and between left and right, so a flip handled in drawing but not in
// sampling, or the reverse, shows up.
TEST_F(Resources, RenderTargetTextureKeepsItsRowsWhenSampled) {
    IDirect3DTexture9* texture = nullptr;
    // The texture is as large as the back buffer, so the automatic depth buffer, which stays bound
    // when the target changes, still fits it.
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    // GetRenderTarget adds a reference. The pointer is kept so that the back buffer can be bound
    // again after drawing into the texture.
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);

    // Top half red, bottom half green, with a blue quad in the top-left corner.
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    const D3DRECT top{0, 0, LONG(kSize), LONG(kSize / 2)}, bottom{0, LONG(kSize / 2), LONG(kSize), LONG(kSize)};
    // Each clear resets depth only inside its rectangle; the two halves together bring the whole
    // depth buffer to 1.0, so the quad at 0.5 passes the depth test.
    ASSERT_EQ(device->Clear(1, &top, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kRed, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Clear(1, &bottom, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGreen, 1.0f, 0), D3D_OK);
    SelectDiffuse(device);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawScreenTriangles(Quad(0, 0, 4, 4, 0.5f, kBlue));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    auto expected = [](UINT x, UINT y) {
        if (x < 4 && y < 4) return kBlue;
        return y < kSize / 2 ? kRed : kGreen;
    };
    ExpectFrame(ReadTarget(), expected);

    // Drawn one to one onto the back buffer, the picture comes out the same way up.
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    // Black is not among the expected colours, so a pixel the textured quad misses cannot pass for
    // a correct one.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, 2);  // SELECTARG1: the texture
    device->SetTexture(0, texture);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The quad and the texture are both 16 by 16, so each pixel samples one texel centre and the
    // comparison can be exact. The white vertex colour plays no part, as the stage selects the
    // texture.
    DrawScreenTriangles(Quad(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFFu));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ExpectFrame(ReadTarget(), expected);

    device->SetTexture(0, nullptr);
    backBuffer->Release();
    level->Release();
    texture->Release();
}

// Three quads share one buffer that is written and drawn in turns within a scene. The final
// picture shows whether a later lock damaged data that an earlier draw still needed.
TEST_F(Resources, DynamicBufferAppendsAndIndexedDrawsUseTheBaseVertex) {
    IDirect3DVertexBuffer9* vertices = nullptr;
    UINT quadBytes = UINT(6 * sizeof(ScreenVertex));
    // Room for three quads of six 28-byte vertices: 3 * 168 = 504 bytes.
    ASSERT_EQ(device->CreateVertexBuffer(3 * quadBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                         &vertices),
              D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), D3D_OK);
    SelectDiffuse(device);
    device->SetVertexDeclaration(screenDeclaration);
    device->SetStreamSource(0, vertices, 0, sizeof(ScreenVertex));
    ASSERT_EQ(device->BeginScene(), D3D_OK);

    // A frame's first quad after DISCARD, the next ones appended without overwriting.
    const std::vector<ScreenVertex> quads[3] = {Quad(0, 0, 8, 8, 0.5f, kRed), Quad(8, 0, 16, 8, 0.5f, kGreen),
                                                Quad(0, 8, 8, 16, 0.5f, 0xFFFFFF00u)};
    for (UINT i = 0; i < 2; ++i) {
        void* data = nullptr;
        // The first pass discards and writes bytes 0 to 167. The second promises not to touch data
        // in use and writes bytes 168 to 335, which the draw below reads from vertex 1 * 6 = 6.
        ASSERT_EQ(vertices->Lock(i * quadBytes, quadBytes, &data, i == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE), D3D_OK);
        std::memcpy(data, quads[i].data(), quadBytes);
        ASSERT_EQ(vertices->Unlock(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, i * 6, 2), D3D_OK);
    }
    // The third quad through 16-bit indices 0..5 shifted by the base vertex.
    void* data = nullptr;
    ASSERT_EQ(vertices->Lock(2 * quadBytes, quadBytes, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
    std::memcpy(data, quads[2].data(), quadBytes);
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(6 * sizeof(uint16_t), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    // Offset 0 with size 0 locks the whole buffer.
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    const uint16_t list[6] = {0, 1, 2, 3, 4, 5};
    std::memcpy(data, list, sizeof list);
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    device->SetIndices(indices);
    // Base vertex 12 turns indices 0 to 5 into vertices 12 to 17, the third quad. If it were
    // ignored, the red quad would be drawn again and the lower left would stay blue. The range 0,
    // 6 counts before the base is added.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 12, 0, 6, 0, 2), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);

    ExpectFrame(ReadTarget(), [](UINT x, UINT y) {
        if (y < 8) return x < 8 ? kRed : kGreen;
        // No quad covers the lower right, so the clear colour must survive there.
        return x < 8 ? 0xFFFFFF00u : kBlue;
    });
    device->SetIndices(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    indices->Release();
    vertices->Release();
}

// Compiles a shader with the compiler stand-in; the bytecode carries GLSL.
std::vector<DWORD> Compile(const char* source, const char* profile) {
    // An empty result means the compilation failed, so callers assert that the vector is not empty
    // before creating a shader from it.
    d3dx::ID3DXBuffer* shader = nullptr;
    d3dx::ID3DXBuffer* errors = nullptr;
    HRESULT hr = d3dx::D3DXCompileShader(source, UINT(std::strlen(source)), nullptr, nullptr, "main", profile, 0,
                                         &shader, &errors, nullptr);
    std::vector<DWORD> tokens;
    // ADD_FAILURE records the messages without stopping, so a filled error buffer fails the test
    // even when the call itself succeeded.
    if (errors != nullptr) {
        ADD_FAILURE() << static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    if (FAILED(hr) || shader == nullptr) return tokens;
    const DWORD* words = static_cast<const DWORD*>(shader->GetBufferPointer());
    // The size is in bytes, hence the division. The tokens are copied because the buffer is
    // released next.
    tokens.assign(words, words + shader->GetBufferSize() / sizeof(DWORD));
    shader->Release();
    return tokens;
}

// Both stages use register c0 for different values, an offset and a tint. If the stages shared
// their registers, the quad would land elsewhere or take the wrong colour.
TEST_F(Resources, ShadersReadTheirOwnConstantRegistersAndSamplers) {
    const char* vertexSource =
        "extern uniform float4 Offset : register(c0);\n"
        "struct VS_IN { float4 position : POSITION0; float2 uv : TEXCOORD0; };\n"
        "struct VS_OUT { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
        "VS_OUT main(VS_IN input)\n{\n    VS_OUT output;\n"
        "    output.position = input.position + Offset;\n    output.uv = input.uv;\n    return output;\n}\n";
    const char* pixelSource =
        "extern uniform float4 Tint : register(c0);\n"
        "sampler2D Image : register(s0);\n"
        "float4 main(float2 uv : TEXCOORD0) : COLOR0\n{\n    return tex2D(Image, uv) * Tint;\n}\n";
    std::vector<DWORD> vertexCode = Compile(vertexSource, "vs_3_0");
    std::vector<DWORD> pixelCode = Compile(pixelSource, "ps_3_0");
    ASSERT_FALSE(vertexCode.empty());
    ASSERT_FALSE(pixelCode.empty());
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vertexCode.data(), &vertexShader), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(pixelCode.data(), &pixelShader), D3D_OK);

    // A 2x1 texture: white on the left, half grey on the right.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint32_t texels[2] = {0xFFFFFFFFu, 0xFF808080u};
    // With a single row the pitch does not matter, so the two texels can be copied in one go.
    std::memcpy(locked.pBits, texels, sizeof texels);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

    struct Vertex {
        float x, y, z, u, v;
    };
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // The left half of the clip square, half a pixel off the centres; the
    // vertex constant moves it to the right half.
    const float l = -1.0625f, r = -0.0625f, t = 1.0625f, b = -0.9375f;
    // One pixel is 2/16 = 0.125 of the clip range, so half a pixel is 0.0625. Moved by +1, the
    // quad runs from -0.0625 to 0.9375, which is 7.5 to 15.5 in pixels and covers columns 8 to 15.
    // Both triangles are clockwise, so default culling keeps them.
    const Vertex quad[6] = {{l, t, 0.5f, 0, 0}, {r, t, 0.5f, 1, 0}, {l, b, 0.5f, 0, 1},
                            {r, t, 0.5f, 1, 0}, {r, b, 0.5f, 1, 1}, {l, b, 0.5f, 0, 1}};
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, 0, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, quad, sizeof quad);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);

    // The stream gives three position components and w is filled in as 1. The offset's last
    // component must be 0 to keep w at 1.
    const float offset[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    const float tint[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // The last argument counts registers of four floats, not single floats.
    device->SetVertexShaderConstantF(0, offset, 1);
    device->SetPixelShaderConstantF(0, tint, 1);
    device->SetVertexShader(vertexShader);
    device->SetPixelShader(pixelShader);
    device->SetTexture(0, texture);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // The quad is 8 pixels wide: column 11 samples u = 3.5 / 8 = 0.4375, the left texel, and
    // column 12 samples 4.5 / 8 = 0.5625, the right one. The tint keeps only green, so white
    // becomes full green and 0x80 grey becomes 0x80 green.
    ExpectFrame(ReadTarget(), [](UINT x, UINT) {
        if (x < 8) return kBlue;
        return x < 12 ? kGreen : 0xFF008000u;  // the texture's right texel is half grey
    }, 1);

    // The same vertex stage before the fixed pixel stage, which modulates the
    // texture with a diffuse colour that the vertex stage does not write.
    device->SetPixelShader(nullptr);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // The texels come out unchanged only if the missing diffuse colour counts as opaque white;
    // zero would turn the right half black. This test leaves the texture stage at its defaults,
    // and the modulation depends on that.
    ExpectFrame(ReadTarget(), [](UINT x, UINT) {
        if (x < 8) return kBlue;
        return x < 12 ? 0xFFFFFFFFu : 0xFF808080u;
    });

    // The bindings are cleared before the references are given back, because TearDown expects the
    // device to reach 0 with no live objects.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetTexture(0, nullptr);
    buffer->Release();
    declaration->Release();
    texture->Release();
    pixelShader->Release();
    vertexShader->Release();
}

// Covers two conventions at once: the layout of a matrix in constant registers and the channel
// order of a packed vertex colour.
TEST_F(Resources, MatrixConstantsAreColumnRegistersAndVertexColoursArrive) {
    // The generators' way: a row-vector product with a matrix whose columns
    // fill c0..c3, and a D3DCOLOR diffuse passed on to the pixel stage.
    const char* vertexSource =
        "extern uniform float4x4 WorldViewProjection : register(c0);\n"
        "struct VS_IN { float4 position : POSITION0; float4 color : COLOR0; };\n"
        "struct VS_OUT { float4 position : POSITION; float4 diffuse : COLOR0; };\n"
        "VS_OUT main(VS_IN In)\n{\n    VS_OUT Out;\n"
        "    Out.position = mul(In.position, WorldViewProjection);\n    Out.diffuse = In.color;\n    return Out;\n}\n";
    const char* pixelSource =
        "float4 main(float4 diffuse : COLOR0) : COLOR0\n{\n    return diffuse;\n}\n";
    std::vector<DWORD> vertexCode = Compile(vertexSource, "vs_2_0");
    std::vector<DWORD> pixelCode = Compile(pixelSource, "ps_2_0");
    ASSERT_FALSE(vertexCode.empty());
    ASSERT_FALSE(pixelCode.empty());
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vertexCode.data(), &vertexShader), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(pixelCode.data(), &pixelShader), D3D_OK);

    struct Vertex {
        float x, y, z;
        D3DCOLOR color;
    };
    // A D3DCOLOR lies in memory as blue, green, red, alpha. If red and blue were swapped on the
    // way, the quad would come out blue like the background and the check would fail.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    const float l = -1.0625f, r = -0.0625f, t = 1.0625f, b = -0.9375f;
    const Vertex quad[6] = {{l, t, 0.5f, kRed}, {r, t, 0.5f, kRed}, {l, b, 0.5f, kRed},
                            {r, t, 0.5f, kRed}, {r, b, 0.5f, kRed}, {l, b, 0.5f, kRed}};
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, 0, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, quad, sizeof quad);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);

    // A translation by +1 in x: its last row (1, 0, 0, 1) makes column 0 (1, 0, 0, 1).
    const float columns[16] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With c0 = (1, 0, 0, 1) the left edge becomes -1.0625 + 1 = -0.0625. Taken as rows, the same
    // numbers would leave x alone and put x + 1 into w, so the quad would miss its place.
    device->SetVertexShaderConstantF(0, columns, 4);
    device->SetVertexShader(vertexShader);
    device->SetPixelShader(pixelShader);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ExpectFrame(ReadTarget(), [](UINT x, UINT) { return x < 8 ? kBlue : kRed; });

    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    buffer->Release();
    declaration->Release();
    pixelShader->Release();
    vertexShader->Release();
}

// The first Reset must fail while a default pool texture is alive, and the second must succeed
// once it is gone. The fixture's vertex declaration lives through both and is used again for
// drawing.
TEST_F(Resources, ResetNeedsDefaultPoolObjectsReleasedAndResizesTheBackBuffer) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    D3DPRESENT_PARAMETERS p = Parameters(8, 4);
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_TRUE(backend->Rules().HasViolation(Rule::ResetWithDefaultPoolResource));
    target->Release();
    // The violation was provoked on purpose. Clearing it leaves the message of the next Reset with
    // new ones only.
    backend->Rules().ClearViolations();

    p = Parameters(8, 4);
    // Direct3D refuses to lock a back buffer created without this flag, and the locks further down
    // need it.
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(device->Reset(&p), D3D_OK) << Violations();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGreen, 1.0f, 0), D3D_OK);
    // A successful Reset puts device state back to its defaults, so the stage has to be set after
    // it.
    SelectDiffuse(device);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawScreenTriangles(Quad(0, 0, 2, 4, 0.5f, kRed));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Both the read-back and the lock come after Present, so the test expects this back end to
    // keep the picture in the back buffer.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Frame frame = ReadTarget();
    // The size comes from the surface itself, so these checks show that the 16 by 16 buffer was
    // really replaced.
    EXPECT_EQ(frame.width, 8u);
    EXPECT_EQ(frame.height, 4u);
    ExpectFrame(frame, [](UINT x, UINT) { return x < 2 ? kRed : kGreen; });

    // A lockable back buffer shows the frame to a lock as well.
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch counts bytes, so the step to row 3, the last one, is made on a byte pointer before the
    // cast to pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + 3 * locked.Pitch);
    EXPECT_EQ(row[1], kRed);
    EXPECT_EQ(row[7], kGreen);
    EXPECT_EQ(backBuffer->UnlockRect(), D3D_OK);
    // What a lock writes there is what the next frame starts from.
    ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3D_OK);
    static_cast<uint32_t*>(locked.pBits)[0] = kBlue;
    EXPECT_EQ(backBuffer->UnlockRect(), D3D_OK);
    // ReadTarget copies from the render target, so it sees the blue pixel only if the unlock
    // passed the write on. The red neighbour shows that the rest of the frame was kept.
    frame = ReadTarget();
    EXPECT_EQ(frame.At(0, 0), kBlue);
    EXPECT_EQ(frame.At(1, 0), kRed);
    backBuffer->Release();
}

TEST_F(Resources, EventQueryCompletesAfterTheDraws) {
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    HRESULT hr = S_FALSE;
    BOOL done = 0;
    // S_FALSE means the result is still pending, and the flush flag gets the queued commands
    // submitted so that waiting can end. An error code leaves the loop at once, and the limit
    // turns a query that never completes into a failure instead of a hang.
    for (int polls = 0; polls < 100000 && hr == S_FALSE; ++polls) hr = query->GetData(&done, sizeof done, D3DGETDATA_FLUSH);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(done, 1);
    query->Release();
}

}  // namespace
}  // namespace d3d9::testing
