// The render path down to the device: batches of the render manager drawn
// through direct dispatch on the recording back end, mask operations as
// stencil states, and raw textures as rasters.
#include <cstring>

#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/direct_dispatch.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/immediate_mode.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/raster.h"
#include "engine/graphics/shader.h"
#include "engine/imageoperate/filters/registration/filter_movers.h"
#include "engine/imageoperate/manager.h"
#include "kivaux/core/asset_interfaces.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/qv_device_render.h"
#include "kivaux/qv45/qv_render_manager.h"
#include "kivaux/qv45/qv_texture.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/kivaux/support/kivaux_fixture.h"
#include "tests/support/dispatch_capture.h"

#include "tests/support/needs_assertions.h"
#include "tools/kivasm/kiv_raw_texture.h"

namespace {

using namespace Vy::kivaux::runtime;
using namespace qv::graphics;
using d3d9::Call;

// Serves a byte vector as an asset. The vector belongs to the asset, so the pointer from GetData()
// is good only while the asset lives; the const_cast is there because the interface returns
// writable bytes from a const method.
class BytesAsset final : public IAsset {
  public:
    explicit BytesAsset(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
    uint32_t GetSize() const override { return static_cast<uint32_t>(mBytes.size()); }
    uint8_t* GetData() const override { return const_cast<uint8_t*>(mBytes.data()); }
    int32_t GetId() const override { return 3; }
    IAssetPackage* GetPackage() const override { return nullptr; }

  private:
    std::vector<uint8_t> mBytes;
};

// Builds a raw texture: a 128-byte header, then w x h x 4 bytes of pixels. `source` fills both
// source dimensions and `reduced` is the size they were scaled down to, so 512 and 384 stand for a
// scale of 0.75.
std::vector<uint8_t> RawTexture(uint16_t source, uint16_t reduced, uint16_t w, uint16_t h, uint32_t imageFormat,
                                uint32_t paletteFormat = 0) {
    std::vector<uint8_t> b(128 + w * h * 4, 0);
    const uint16_t u16[5] = {source, source, reduced, w, h};
    std::memcpy(&b[0], u16, 10);
    const uint32_t u32[6] = {imageFormat, kRasterFormatA8R8G8B8, paletteFormat, uint32_t(w * h * 4), 0, 0};
    // The six 32-bit fields start at byte 10, right after the five 16-bit ones, which is not a
    // multiple of four; memcpy avoids an unaligned write.
    std::memcpy(&b[10], u32, 24);
    for (size_t i = 128; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i);
    return b;
}

class DeviceRenderTest : public zqtest::GraphicsDeviceTest {
  protected:
    // Shared by the three shaders. It touches neither argument, so the shaders set no states of
    // their own and the tests see those of the render path.
    static bool Dispatched(Shader*, const Mesh*) { return true; }
    void SetUp() override {
        GraphicsDeviceTest::SetUp();
        ASSERT_TRUE(qv::graphics::imageoperate::Manager::Initialize());
        qv::graphics::imageoperate::RegisterFilterMovers();  // the block-compressed formats' movers
        // Registers the fixture's own game object, which has to stay alive until UnregisterGame()
        // in TearDown.
        Core::RegisterGame(&game);
        shaders[0].Initialize(0x80000001, Dispatched);
        shaders[1].Initialize(0x80000003, Dispatched);
        shaders[2].Initialize(0x80000006, Dispatched);
        ASSERT_TRUE(ImmediateMode::Initialize());
        DirectDispatch::Initialize();
        ASSERT_TRUE(Device::SceneBegin());
        KivMath::LoadIdentityEntry(entry);
        // The params refer to `entry`, so both are fixture members and live equally long.
        params.Set(&entry, 0, 0, false);
    }
    void TearDown() override {
        // The device keeps the last texture bound until told otherwise.
        GlobalState::D3D9SetRaster(0, nullptr);
        // Carries the null raster through to the device while the scene is still open.
        GlobalState::D3D9FlushPending();
        Device::SceneEnd();
        ImmediateMode::Release();
        for (Shader& s : shaders) s.Release();
        // The active state would otherwise keep pointers to a descriptor and a shader that end
        // with this test, and the next test would start from them.
        ActiveState::SetVertexDescriptor(nullptr);
        D3D9ActiveState::m_shader = nullptr;
        Core::UnregisterGame();
        qv::graphics::imageoperate::Manager::Release();
        // Checked after the game is unregistered and the image manager released, so that whatever
        // they held is already given back. A texture or asset a test forgets to delete shows up
        // here.
        EXPECT_EQ(game.allocator.Live(), 0);
        GraphicsDeviceTest::TearDown();
    }
    zqtest::TestGame game;
    Shader shaders[3];
    KivTransformEntry entry;
    BaseRenderParams params;
};

TEST_F(DeviceRenderTest, QuadsReachTheDeviceAsOneDrawPerBatch) {
    QvStateManager states(nullptr);
    QvgBatchVertexSubmitter submitter;
    {
        QvRenderManager manager(&states, &submitter, 256);
        manager.BeginFrame(false, nullptr);
        // Draws are counted from here, so earlier ones do not matter.
        const uint32_t draws = Count(Call::DrawPrimitive);
        for (int quad = 0; quad < 2; ++quad) {
            // Both quads ask for the same primitive type, textures and params, so the second joins
            // the first's batch: 12 vertices, 4 triangles, one draw. The line list below differs
            // in type and closes that batch.
            QvVertexXYZUVRGBA* v = manager.GetVertexBuffer(QvPrimitive_TriangleList, nullptr, params, 6, 0xFFFFFFFF);
            ASSERT_NE(v, nullptr);
            for (int i = 0; i < 6; ++i) v[i] = {float(i), float(quad), 0, 1, 0, 0, 0xFF0000FFu, 0};
        }
        QvVertexXYZUVRGBA* line = manager.GetVertexBuffer(QvPrimitive_LineList, nullptr, params, 2, 0xFFFFFFFF);
        ASSERT_NE(line, nullptr);
        line[0] = line[1] = {0, 0, 0, 1, 0, 0, 0xFFFFFFFFu, 0};
        // The line is still waiting in its batch; ending the frame sends it, which makes it the
        // last draw, with 2 vertices forming 1 primitive.
        manager.EndFrame();
        EXPECT_EQ(Count(Call::DrawPrimitive), draws + 2);  // both quads in one draw, then the line
        EXPECT_EQ(Mesh::D3D9GetLastPrimitiveCount(), 1u);
    }
}

TEST_F(DeviceRenderTest, MaskOperationsBecomeStencilStates) {
    QvStateManager states(nullptr);
    states.Begin(false, nullptr);
    struct Case {
        int32_t op, level;
        uint32_t enable, func, ref, readMask, writeMask;
    };
    // Setting and clearing write only the level's own bit: level 0 gives 1 << 0 = 1, level 2 gives
    // 1 << 2 = 4. Drawing at level 2 writes nothing and compares the bits of all lower levels: (1
    // << 2) - 1 = 3 as both reference and read mask.
    const Case cases[] = {
        {1, 0, 1, 1, 255, 0, 1},     // write bit 0, no colour
        {-1, 2, 1, 1, 0, 0, 4},      // clear bit 2
        {0, 2, 1, 3, 3, 3, 0},       // draw inside masks 0 and 1
    };
    for (const Case& c : cases) {
        // Gives each row its own label: 10, -8 and 2.
        SCOPED_TRACE(c.op * 10 + c.level);
        states.SetMaskState(c.op, c.level);
        EXPECT_EQ(GlobalState::GetDeviceState(52), c.enable);
        EXPECT_EQ(GlobalState::GetDeviceState(56), c.func);
        EXPECT_EQ(GlobalState::GetDeviceState(57), c.ref);
        EXPECT_EQ(GlobalState::GetDeviceState(58), c.readMask);
        EXPECT_EQ(GlobalState::GetDeviceState(59), c.writeMask);
        EXPECT_EQ(GlobalState::GetDeviceState(14), 0u);  // no depth writes
    }
    // Drawing at level 0 is inside no mask, so there are no bits to compare and the stencil test
    // goes off.
    states.SetMaskState(0, 0);
    EXPECT_EQ(GlobalState::GetDeviceState(52), 0u);
    states.End();
}

TEST_F(DeviceRenderTest, RawTexturesBecomeRastersWithTheirScale) {
    zqtest::DispatchCapture capture;
    QvTextureFactory factory(qv::GetDefaultAllocator());
    // The asset is handed over to the factory: the test keeps no pointer to it and later deletes
    // only the texture.
    ITexture* texture = factory.CreateTexture(CoreNew<BytesAsset>("asset", RawTexture(512, 384, 4, 2, kImageFormatA8R8G8B8)));
    ASSERT_NE(texture, nullptr);
    auto* qv = static_cast<QvTexture*>(texture);
    ASSERT_NE(qv->GetRaster(), nullptr);
    EXPECT_EQ(texture->GetWidth(), 4);
    EXPECT_EQ(texture->GetHeight(), 2);
    // 384 / 512 = 0.75. Width and height above are those of the stored pixels, 4 x 2, not of the
    // 512 source.
    EXPECT_FLOAT_EQ(texture->GetScaleU(), 0.75f);
    EXPECT_FLOAT_EQ(texture->GetScaleV(), 0.75f);
    // 4 x 2 texels of 4 bytes; the header is not counted.
    EXPECT_EQ(texture->GetSize(), 32u);
    EXPECT_TRUE(capture.asserts.empty()) << (capture.asserts.empty() ? "" : capture.asserts[0].expression + ": " + capture.asserts[0].message);

    // The texture draws with its own compiled state.
    QvStateManager states(nullptr);
    QvgBatchVertexSubmitter submitter;
    {
        // The manager lives in an inner block so that it is gone before the texture it batched is
        // deleted.
        QvRenderManager manager(&states, &submitter, 256);
        TextureSet set;
        set.Set(0, texture);
        const uint32_t draws = Count(Call::DrawPrimitive);
        QvVertexXYZUVRGBA* v = manager.GetVertexBuffer(QvPrimitive_TriangleList, &set, params, 3, 0xFFFFFFFF);
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < 3; ++i) v[i] = {float(i), 0, 0, 1, 0.5f, 0.5f, 0xFFFFFFFFu, 0};
        manager.Flush();
        EXPECT_EQ(Count(Call::DrawPrimitive), draws + 1);
        EXPECT_NE(qv->GetCompiledState(PRIMITIVETYPE_TRIANGLES), nullptr);
    }
    CoreDelete(texture);

    // Four bytes cannot hold the header. The caller still gets a texture object, only without a
    // raster, so GetRaster() has to be checked before use.
    ITexture* tiny = factory.CreateTexture(CoreNew<BytesAsset>("asset", std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(static_cast<QvTexture*>(tiny)->GetRaster(), nullptr);
    CoreDelete(tiny);

    ITexture* indexed = factory.CreateTexture(
        CoreNew<BytesAsset>("asset", RawTexture(8, 8, 2, 2, 0x11000008, kImageFormatA8R8G8B8)));
    // The message is expected only in builds with debug checks; in others the same line requires
    // that it is absent.
    EXPECT_EQ(capture.ReportedMessage("Palettes not supported on this platform!"), zqtest::kDebugChecksCompiled);
    CoreDelete(indexed);

    // A header announcing more pixels than the asset holds makes no copy.
    std::vector<uint8_t> cut = RawTexture(4, 4, 4, 4, kImageFormatA8R8G8B8);
    // Leaves 140 - 128 = 12 bytes of pixels where the header announces 4 x 4 x 4 = 64.
    cut.resize(140);
    ITexture* shortTexture = factory.CreateTexture(CoreNew<BytesAsset>("asset", cut));
    EXPECT_EQ(static_cast<QvTexture*>(shortTexture)->GetRaster(), nullptr);
    CoreDelete(shortTexture);
}

// Reads four bytes at a texel's place, stepping rows by the locked pitch because rows may be
// padded. The texture must have a raster. A failed lock returns a marker that none of the expected
// colours equals, so the comparison fails instead of reading a null pointer.
uint32_t RasterTexel(QvTexture* texture, uint32_t x, uint32_t y) {
    LockedRaster locked;
    uint32_t texel = 0;
    if (texture->GetRaster()->Lock(QVGRASTERLOCK_READ, 0, locked) == nullptr) return 0xDEADBEEF;
    std::memcpy(&texel, static_cast<uint8_t*>(locked.pixels) + y * locked.rowPitch + x * 4, 4);
    texture->GetRaster()->Unlock(locked);
    return texel;
}

TEST_F(DeviceRenderTest, RawTexturesOfOtherFormatsAreConvertedIntoTheirRaster) {
    zqtest::DispatchCapture capture;
    QvTextureFactory factory(qv::GetDefaultAllocator());
    constexpr uint32_t kR5G6B5 = kKivImageR5G6B5, kDXT1 = kKivImageDXT1, kRasterR5G6B5 = kKivRasterR5G6B5;
    // R5G6B5 red, green, blue, white into an A8R8G8B8 raster.
    auto* converted = static_cast<QvTexture*>(factory.CreateTexture(CoreNew<BytesAsset>(
        "asset", KivRawTexture(2, 2, kR5G6B5, kRasterFormatA8R8G8B8, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}))));
    ASSERT_NE(converted->GetRaster(), nullptr);
    // The bytes 00 F8 are the little-endian word 0xF800, with all five red bits set. They widen to
    // 0xFF, and alpha, which the source format lacks, is filled with 0xFF.
    EXPECT_EQ(RasterTexel(converted, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(RasterTexel(converted, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(RasterTexel(converted, 0, 1), 0xFF0000FFu);
    EXPECT_EQ(RasterTexel(converted, 1, 1), 0xFFFFFFFFu);
    CoreDelete(converted);

    // The same format as the raster: copied as it is.
    auto* same = static_cast<QvTexture*>(factory.CreateTexture(CoreNew<BytesAsset>(
        "asset", KivRawTexture(2, 2, kR5G6B5, kRasterR5G6B5, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}))));
    ASSERT_NE(same->GetRaster(), nullptr);
    // Texels are two bytes here, so the four-byte read also picks up the green neighbour in its
    // upper half; the mask keeps the first texel. This reader suits such rasters only at x = 0.
    EXPECT_EQ(RasterTexel(same, 0, 0) & 0xFFFFu, 0xF800u);
    CoreDelete(same);

    // One DXT1 block of a single colour (both ends pure red, every index 0).
    auto* block = static_cast<QvTexture*>(factory.CreateTexture(CoreNew<BytesAsset>(
        "asset", KivRawTexture(4, 4, kDXT1, kRasterFormatA8R8G8B8, {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}))));
    ASSERT_NE(block->GetRaster(), nullptr);
    // The far corner shows that the 8-byte block was expanded over all 16 texels; index 0 selects
    // the first end colour, 0xF800.
    EXPECT_EQ(RasterTexel(block, 3, 3), 0xFFFF0000u);
    CoreDelete(block);
    EXPECT_TRUE(capture.asserts.empty()) << (capture.asserts.empty() ? "" : capture.asserts[0].message);
}

TEST_F(DeviceRenderTest, TheManipulatorMakesBlankTexturesAndLocksTheirPixels) {
    QvTextureManipulator manipulator(qv::GetDefaultAllocator(), kRasterFormatA8R8G8B8, QVGRASTERLOCK_WRITE);
    ITexture* texture = manipulator.Create(8, 4);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 8);
    uint32_t pitch = 0;
    void* record = nullptr;
    // A null texture yields no pixels and leaves the record null, so there is nothing to unlock.
    EXPECT_EQ(manipulator.Lock(nullptr, &pitch, &record), nullptr);
    EXPECT_EQ(record, nullptr);
    uint8_t* pixels = manipulator.Lock(texture, &pitch, &record);
    ASSERT_NE(pixels, nullptr);
    // At least 8 texels x 4 bytes; the device may pad rows further.
    EXPECT_GE(pitch, 32u);
    pixels[0] = 0x7F;
    // Unlock needs the record that the matching Lock filled in, so the two calls must share it.
    manipulator.Unlock(texture, record);
    CoreDelete(texture);
}

}  // namespace
