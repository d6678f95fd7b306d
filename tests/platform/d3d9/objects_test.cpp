// Reference counts, 32-bit handles, memory layouts and the adapter queries
// of the recording back end.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/d3d9_handles.h"
#include "tests/platform/d3d9/recording_fixture.h"

namespace d3d9 {
namespace {

using testing::RecordingTest;

// Checks how the back end's objects live, what their memory looks like and what the adapters
// report. The Objects tests run on the fixture's device and follow an object from creation through
// binding to its last release, with LookupHandle telling whether it is still alive. Layout tests
// lock levels and compare pitches, offsets and contents with values worked out by hand. The
// Adapters test builds its own backend from an edited configuration, and the Formats test needs no
// device at all. Counts are exact, so an added or dropped reference shifts the numbers that follow
// it.
class Objects : public RecordingTest {};

// The count runs 1 after creation, 2 with the binding and 3 with the level surface, whose AddRef
// and Release act on the texture's count. Each AddRef made to read the count is undone at once.
TEST_F(Objects, BindingsHoldCountsAndSurfacesShareTheirTexture) {
    IDirect3DTexture9* texture = nullptr;
    // Asking for 0 levels makes the full chain, here 16, 8, 4, 2 and 1, so that level 1 exists
    // below.
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 2u);
    EXPECT_EQ(texture->Release(), 1u);

    ASSERT_EQ(device->SetTexture(3, texture), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 3u);  // the binding counts
    texture->Release();

    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    EXPECT_EQ(level->AddRef(), 4u);  // the texture's own count
    level->Release();
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(level->Release(), 2u);

    // Released by the application but still bound: alive until unbound.
    const uint32_t handle = texture->GetHandle();
    // The remaining count belongs to stage 3. It alone keeps the pointer usable for the next
    // check, and unbinding the stage destroys the texture.
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(LookupHandle(handle), static_cast<IUnknown*>(texture));
    ASSERT_EQ(device->SetTexture(3, nullptr), D3D_OK);
    EXPECT_EQ(LookupHandle(handle), nullptr);
}

TEST_F(Objects, HandlesAreDistinctNonZeroAndGoStale) {
    // Seeded with the device and the factory, so the buffers must differ from these handles as
    // well as from one another.
    std::set<uint32_t> seen = {device->GetHandle(), d3d->GetHandle()};
    IDirect3DVertexBuffer9* buffers[8] = {};
    // Taken by reference, because the loop fills the array that the later steps release.
    for (IDirect3DVertexBuffer9*& buffer : buffers) {
        ASSERT_EQ(device->CreateVertexBuffer(16, 0, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
        EXPECT_NE(buffer->GetHandle(), kNullHandle);
        EXPECT_TRUE(seen.insert(buffer->GetHandle()).second);
        EXPECT_EQ(LookupHandle(buffer->GetHandle()), static_cast<IUnknown*>(buffer));
    }
    // The value is copied out first, since the buffer is gone after its release.
    const uint32_t stale = buffers[0]->GetHandle();
    buffers[0]->Release();
    EXPECT_EQ(LookupHandle(stale), nullptr);
    // The slot is used again under a new handle; the old one stays stale.
    ASSERT_EQ(device->CreateVertexBuffer(16, 0, 0, D3DPOOL_MANAGED, &buffers[0]), D3D_OK);
    EXPECT_NE(buffers[0]->GetHandle(), stale);
    EXPECT_EQ(LookupHandle(stale), nullptr);
    for (IDirect3DVertexBuffer9* buffer : buffers) buffer->Release();
    EXPECT_EQ(LookupHandle(kNullHandle), nullptr);
}

TEST_F(Objects, LevelsHaveDirect3DPitchesAndBlockRows) {
    // For DXT formats, rows counts rows of 4x4 blocks and pitch is the bytes in one such row; for
    // the others both refer to pixel rows.
    struct Case {
        const char* name;
        D3DFORMAT format;
        UINT width, height, level;
        INT pitch;
        UINT rows;
    };
    // Level 2 of 20x12 is 5x3, so its pitch is 5 * 4 = 20. DXT1 at 64x32 has 16 blocks of 8 bytes
    // across and 8 block rows; DXT5 blocks take 16 bytes. Level 5 of that texture is 2x1, which
    // still occupies one whole block. The 13-byte pitch shows that rows are not padded by default.
    const Case cases[] = {
        {"argb", D3DFMT_A8R8G8B8, 20, 12, 0, 80, 12},
        {"argb level 2", D3DFMT_A8R8G8B8, 20, 12, 2, 20, 3},
        {"dxt1", D3DFMT_DXT1, 64, 32, 0, 128, 8},
        {"dxt5", D3DFMT_DXT5, 64, 32, 0, 256, 8},
        {"dxt5 tail 2x1", D3DFMT_DXT5, 64, 32, 5, 16, 1},
        {"l8 odd", D3DFMT_L8, 13, 5, 0, 13, 5},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(c.width, c.height, 0, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK)
            << c.name;
        D3DLOCKED_RECT whole{};
        ASSERT_EQ(texture->LockRect(c.level, &whole, nullptr, 0), D3D_OK) << c.name;
        EXPECT_EQ(whole.Pitch, c.pitch) << c.name;
        // The last row of the level is writable (an overrun shows under the sanitizers).
        std::memset(static_cast<uint8_t*>(whole.pBits) + size_t(c.rows - 1) * size_t(c.pitch), 0xEE, size_t(c.pitch));
        texture->UnlockRect(c.level);
        texture->Release();
    }

    // A locked rectangle starts at its corner; DXT rectangles at a block.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT whole{}, part{};
    // Locked and released at once just to learn where the level starts; the comparison below needs
    // that address to stay the same for the next lock.
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    texture->UnlockRect(0);
    const RECT block = {4, 8, 8, 12};
    ASSERT_EQ(texture->LockRect(0, &part, &block, 0), D3D_OK);
    // At 16 pixels wide a DXT1 row has 4 blocks of 8 bytes, so the pitch is 32. Top 8 is block row
    // 2 and left 4 is block column 1, hence 2 * 32 + 8 = 72 bytes.
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 2 * 32 + 8);
    texture->UnlockRect(0);
    const RECT unaligned = {2, 0, 6, 4};
    // The rectangle is one block in size, but its left edge at 2 is not a multiple of 4.
    EXPECT_EQ(texture->LockRect(0, &part, &unaligned, 0), D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(Objects, PitchAlignmentAndVolumeSlices) {
    backend->Config().rowPitchAlignment = 64;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(10, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Ten pixels of 4 bytes make 40, rounded up to the alignment of 64.
    EXPECT_EQ(locked.Pitch, 64);
    texture->UnlockRect(0);
    texture->Release();

    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(8, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume), D3D_OK);
    // The largest side sets the chain: widths 8, 4, 2 and 1 give four levels.
    EXPECT_EQ(volume->GetLevelCount(), 4u);
    D3DLOCKED_BOX box{};
    ASSERT_EQ(volume->LockBox(1, &box, nullptr, 0), D3D_OK);
    EXPECT_EQ(box.RowPitch, 64);
    // Level 1 is 4x2x2. Its 16-byte rows are padded to 64, so a slice takes 128 bytes, and the
    // fill below covers both slices.
    EXPECT_EQ(box.SlicePitch, 64 * 2);
    std::memset(box.pBits, 1, size_t(box.SlicePitch) * 2);
    volume->UnlockBox(1);
    D3DVOLUME_DESC desc{};
    volume->GetLevelDesc(3, &desc);
    EXPECT_EQ(desc.Width, 1u);
    // Depth 4 halved three times would be 0; each side stops at 1.
    EXPECT_EQ(desc.Depth, 1u);
    volume->Release();
}

TEST_F(Objects, RenderTargetDataComesBackThroughSystemMemory) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x11223344, 1.0f, 0), D3D_OK);
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    // Size and format match the back buffer, as GetRenderTargetData requires.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(640, 480, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy), D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t pixel = 0;
    // Reads the last pixel, row 479 and column 639, so a clear or a copy that stopped early would
    // show.
    std::memcpy(&pixel, static_cast<uint8_t*>(locked.pBits) + 479 * locked.Pitch + 639 * 4, 4);
    EXPECT_EQ(pixel, 0x11223344u);
    copy->UnlockRect();

    IDirect3DSurface9* wrongPool = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(640, 480, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH, &wrongPool), D3D_OK);
    // This surface differs from the accepted one in its pool alone, so the pool must be the cause.
    EXPECT_EQ(device->GetRenderTargetData(target, wrongPool), D3DERR_INVALIDCALL);
    wrongPool->Release();
    copy->Release();
    target->Release();
}

TEST_F(Objects, ViewportAndRenderTargetsFollowDirect3D) {
    D3DVIEWPORT9 inside = {10, 10, 100, 100, 0.0f, 1.0f};
    D3DVIEWPORT9 outside = {600, 0, 100, 100, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&inside), D3D_OK);
    // Left 600 plus width 100 ends at 700, beyond the 640 of the target. The refused call leaves
    // the first viewport in place, as the next check shows.
    EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
    EXPECT_EQ(recording->Viewport().X, 10u);

    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(128, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    IDirect3DSurface9* original = nullptr;
    // Keeps a reference to the back buffer so that it can be bound again after the texture.
    ASSERT_EQ(device->GetRenderTarget(0, &original), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    EXPECT_EQ(recording->Viewport().Width, 128u);  // setting target 0 resets the viewport
    EXPECT_EQ(recording->RenderTargetHandle(0), surface->GetHandle());
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(4, surface), D3DERR_INVALIDCALL);
    // Binding the back buffer again drops the device's hold on the texture; otherwise the final
    // release below could not return 0.
    ASSERT_EQ(device->SetRenderTarget(0, original), D3D_OK);
    original->Release();
    surface->Release();
    EXPECT_EQ(target->Release(), 0u);

    IDirect3DSurface9* depth = nullptr;
    // This reference keeps the depth surface alive while it is unbound, so the test can put it
    // back at the end.
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    EXPECT_EQ(device->GetDepthStencilSurface(&surface), D3DERR_NOTFOUND);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetDepthStencilSurface(depth), D3D_OK);
    depth->Release();
}

TEST_F(Objects, ShadersAndDeclarationsKeepWhatTheyWereMadeFrom) {
    // The value 0x0000FFFF appears both as the third word and as the last. The size must still
    // come out as all eight words, 32 bytes, so stopping at its first appearance would cut the
    // code short at 12.
    const DWORD code[] = {D3DVS_VERSION(2, 0), 0x0002FFFE, 0x0000FFFF, 0x12345678, 0x02000001, 0x800F0000,
                          0x90E40000, 0x0000FFFF};
    IDirect3DVertexShader9* shader = nullptr;
    ASSERT_EQ(device->CreateVertexShader(code, &shader), D3D_OK);
    UINT size = 0;
    // A null buffer asks for the size alone; the second call then passes that size back together
    // with the memory.
    ASSERT_EQ(shader->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, sizeof code);
    DWORD copy[8] = {};
    ASSERT_EQ(shader->GetFunction(copy, &size), D3D_OK);
    EXPECT_EQ(std::memcmp(copy, code, sizeof code), 0);
    ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
    EXPECT_EQ(recording->VertexShaderHandle(), shader->GetHandle());
    IDirect3DPixelShader9* wrongKind = nullptr;
    // The first word names a vertex shader version, so the same code is refused as a pixel shader.
    EXPECT_EQ(device->CreatePixelShader(code, &wrongKind), D3DERR_INVALIDCALL);
    device->SetVertexShader(nullptr);
    shader->Release();

    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_FLOAT16_2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    UINT count = 0;
    declaration->GetDeclaration(nullptr, &count);
    // The end marker is counted with the two elements.
    EXPECT_EQ(count, 3u);
    declaration->Release();
    // The offsets differ, but both elements claim position with usage index 0, and a declaration
    // may name such a pair once.
    const D3DVERTEXELEMENT9 twice[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
        D3DDECL_END(),
    };
    EXPECT_EQ(device->CreateVertexDeclaration(twice, &declaration), D3DERR_INVALIDCALL);
}

// The other device has the same factory, window and parameters, so the refused objects are valid
// in themselves and only their owner is wrong.
TEST_F(Objects, ObjectsOfAnotherDeviceAreRefused) {
    D3DPRESENT_PARAMETERS p = testing::WindowedParameters();
    IDirect3DDevice9* other = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, testing::TestWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                &other),
              D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(other->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(other->GetRenderTarget(0, &target), D3D_OK);
    EXPECT_EQ(device->SetTexture(0, texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetStreamSource(0, buffer, 0, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(0, target), D3DERR_INVALIDCALL);
    EXPECT_EQ(recording->TextureHandle(0), 0u);
    target->Release();
    texture->Release();
    buffer->Release();
    // Objects hold a count on their device, so 0 is reached here only because the three above were
    // released first.
    EXPECT_EQ(other->Release(), 0u);
}

TEST(Adapters, ModesFormatsAndIdentifiersComeFromTheConfiguration) {
    RecordingConfig config = MakeRecordingConfig(CapsPreset::Full, 2);
    // Makes the second adapter fail its identifier query while it is still counted and still has a
    // monitor.
    config.adapters[1].identifiable = false;
    RecordingBackend backend(std::move(config));
    IDirect3D9* d3d = backend.CreateDirect3D9();
    ASSERT_EQ(d3d->GetAdapterCount(), 2u);

    const UINT modes = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    EXPECT_EQ(modes, 14u * 3u) << "every size at 60, 75 and 85 Hz";
    D3DDISPLAYMODE mode{};
    // Modes are numbered from 0, so index 41 of the 42 is the last, and index 42 is refused below.
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, modes - 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1920u);
    EXPECT_EQ(mode.Height, 1200u);
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, modes, &mode), D3DERR_INVALIDCALL);
    // A format with alpha is not a display format, so it has no modes; that is an answer of 0 and
    // not an error.
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);

    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "Recording Adapter 0");
    EXPECT_NE(d3d->GetAdapterIdentifier(1, 0, &id), D3D_OK);
    EXPECT_NE(d3d->GetAdapterMonitor(1), nullptr);
    EXPECT_EQ(d3d->GetAdapterMonitor(2), nullptr);

    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 1), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A2R10G10B10, D3DFMT_A2R10G10B10, 1),
              D3DERR_NOTAVAILABLE);  // full screen only
    // The same formats as in the refused call before; only the windowed argument changes from 1 to
    // 0.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A2R10G10B10, D3DFMT_A2R10G10B10, 0), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormatConversion(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormatConversion(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3D_OK);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24FS8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D16),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                     D3DFMT_DXT1),
              D3DERR_NOTAVAILABLE);
    // Only the two calls just above count; the conversion, device type and depth match queries are
    // not logged under this name.
    EXPECT_EQ(backend.Log().Count(Call::CheckDeviceFormat), 2u);

    // Automatic mipmaps: a success code that says "not for this format".
    backend.Config().adapters[0].halCaps.Caps2 &= ~DWORD(D3DCAPS2_CANAUTOGENMIPMAP);
    // The capability bit was cleared after the factory was made, so the answer follows the current
    // configuration. D3DOK_NOAUTOGEN passes a SUCCEEDED test, so a caller has to compare for it.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE,
                                     D3DFMT_A8R8G8B8),
              D3DOK_NOAUTOGEN);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST(Formats, ListAndLayouts) {
    size_t count = 0;
    const D3DFORMAT* formats = TextureFormatList(&count);
    ASSERT_EQ(count, 59u);
    // Pins the list by its length and by its first, 33rd and last entries, so an insertion or a
    // change of order in between is likely to show.
    EXPECT_EQ(formats[0], D3DFMT_R8G8B8);
    EXPECT_EQ(formats[32], D3DFMT_DXT1);
    EXPECT_EQ(formats[58], D3DFMT_CxV8U8);
    EXPECT_EQ(D3DFMT_DXT1, 0x31545844u);
    EXPECT_EQ(FullMipChainLength(256, 1, 1), 9u);
    // The larger side decides, and halving rounds down: 300, 150, 75, 37, 18, 9, 4, 2, 1 makes
    // nine levels, the same number as for 256.
    EXPECT_EQ(FullMipChainLength(300, 20, 1), 9u);
    FormatInfo info{};
    EXPECT_FALSE(DescribeFormat(D3DFMT_MULTI2_ARGB8, &info));
    ASSERT_TRUE(DescribeFormat(D3DFMT_D24S8, &info));
    EXPECT_TRUE(info.depth && info.stencil);
}

}  // namespace
}  // namespace d3d9
