/*
 * Runs the two frame converters on tiny hand-written pictures and compares the resulting texture
 * bytes. A FrameRecord carries the source planes, target textures, size and flip flag; Convert
 * locks each target through the manipulator, which hands out the texture's own vector, and the
 * test then reads that vector back. The expected values pin down the colour table, the byte order,
 * the handling of row pairs and the bottom-up order.
 */
#include <cstring>
#include <vector>

#include "kivaux/core/core_memory.h"
#include "kivaux/core/movie/frame_converter.h"
#include "tests/kivaux/support/kivaux_fixture.h"

namespace {

using namespace Vy::kivaux::runtime;

// Every byte starts as 0xEE, so a pixel that still reads 0xEEEEEEEE was never written.
class MemoryTexture final : public ITexture {
  public:
    MemoryTexture(uint16_t w, uint16_t h, uint32_t bytesPerPixel)
        : mW(w), mH(h), pitch(w * bytesPerPixel), pixels(size_t(pitch) * h, 0xEE) {}
    int32_t GetId() const override { return 0; }
    uint32_t GetSize() const override { return 0; }
    uint16_t GetWidth() const override { return mW; }
    uint16_t GetHeight() const override { return mH; }
    float GetScaleU() const override { return 1; }
    float GetScaleV() const override { return 1; }
    // Meant for textures with 4 bytes per pixel. In a texture 4 wide the pitch is 16, so Pixel(3,
    // 1) reads the four bytes at offset 28.
    uint32_t Pixel(uint32_t x, uint32_t y) const {
        uint32_t v;
        std::memcpy(&v, &pixels[size_t(y) * pitch + x * 4], 4);
        return v;
    }
    uint16_t mW, mH;
    // Must stay declared before `pixels`: members are initialised in declaration order, and the
    // buffer's size is computed from the pitch.
    uint32_t pitch;
    std::vector<uint8_t> pixels;
};

class MemoryManipulator final : public ITextureManipulator {
  public:
    ITexture* Create(uint16_t w, uint16_t h) override { return nullptr; }
    uint8_t* Lock(ITexture* texture, uint32_t* pitch, void** record) override {
        // A null texture leaves pitch and record untouched and is not counted as a lock.
        if (texture == nullptr) return nullptr;
        auto* t = static_cast<MemoryTexture*>(texture);
        *pitch = t->pitch;
        *record = t;
        ++locks;
        return t->pixels.data();
    }
    void Unlock(ITexture*, void* record) override {
        // Only a record filled in by Lock counts, so the two counters agree when each successful
        // lock is given back.
        if (record != nullptr) ++unlocks;
    }
    int locks = 0, unlocks = 0;
};

class FrameConverterTest : public ::testing::Test {
  protected:
    void SetUp() override { Core::RegisterGame(&game); }
    void TearDown() override { Core::UnregisterGame(); }
    zqtest::TestGame game;
    MemoryManipulator manipulator;
};

TEST_F(FrameConverterTest, TheYuvTableMatchesTheReferencePixels) {
    FrameYuvConverter converter(&manipulator, 0);
    struct Case {
        uint8_t y, cb, cr;
        uint32_t rgba;
    };
    // With neutral chroma (128) the result is grey: luma 16 gives black and 254 full white. The
    // last case has chroma 0, which pushes green up to 0x88 while red and blue stay at 0.
    const Case cases[] = {
        {16, 128, 128, 0xFF000000u}, {235, 128, 128, 0xFFFEFEFEu}, {254, 128, 128, 0xFFFFFFFFu}, {0, 0, 0, 0xFF008800u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.y));
        EXPECT_EQ(converter.Lookup(c.y, c.cb, c.cr), c.rgba);
    }
    FrameYuvConverter other(&manipulator, 3);
    // The same colour as the last case in another output order: alpha moves from the top byte to
    // the lowest, and green from bits 8-15 to bits 16-23.
    EXPECT_EQ(other.Lookup(0, 0, 0), 0x008800FFu);
}

TEST_F(FrameConverterTest, AFrameConvertsInRowPairsAndFlipsBottomUp) {
    FrameYuvConverter converter(&manipulator, 0);
    // Rows 0 and 1 are black on the left and white on the right; row 2 is all white, so it would
    // show if it were converted. The single chroma row serves the first two rows together.
    const uint8_t y[4 * 3] = {16, 16, 254, 254, 16, 16, 254, 254, 254, 254, 254, 254};
    const uint8_t cb[2 * 1] = {128, 128};
    const uint8_t cr[2 * 1] = {128, 128};
    MemoryTexture texture(4, 3, 4);
    FrameRecord frame;
    frame.planes[0] = y;
    frame.planes[1] = cb;
    frame.planes[2] = cr;
    frame.textures[0] = &texture;
    frame.width = 4;
    frame.height = 3;
    converter.Convert(frame);
    EXPECT_EQ(texture.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(texture.Pixel(3, 1), 0xFFFFFFFFu);
    EXPECT_EQ(texture.Pixel(0, 2), 0xEEEEEEEEu);  // the odd last row is not written
    frame.flip = 1;
    converter.Convert(frame);
    // Flipped, source row 0 lands in the last texture row, the one the first pass left alone, and
    // its left pixel is black.
    EXPECT_EQ(texture.Pixel(0, 2), 0xFF000000u);
    EXPECT_EQ(manipulator.locks, manipulator.unlocks);
}

TEST_F(FrameConverterTest, PackedCopiesReorderBytesAndPlanarCopiesFlip) {
    const uint32_t source[2] = {0x44332211u, 0x88776655u};
    MemoryTexture packed(2, 1, 4);
    FrameRecord frame;
    frame.planes[0] = reinterpret_cast<const uint8_t*>(source);
    frame.textures[0] = &packed;
    frame.width = 2;
    frame.height = 1;
    FrameCopier reverse(&manipulator, 23, false, 0);
    reverse.Convert(frame);
    EXPECT_EQ(packed.Pixel(0, 0), 0x11223344u);
    // The last argument is combined into each pixel: 0x88776655 with 0xFF000000 comes out as
    // 0xFF776655, a way to force alpha to opaque. The target is the same texture, so this copy
    // overwrites the reversed one.
    FrameCopier same(&manipulator, 0, false, 0xFF000000u);
    same.Convert(frame);
    EXPECT_EQ(packed.Pixel(1, 0), 0xFF776655u);

    const uint8_t luma[4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t u[2] = {9, 10};
    const uint8_t v[2] = {11, 12};
    // One byte per pixel, so the checks read `pixels` directly; Pixel() would take four neighbours
    // at once.
    MemoryTexture ty(4, 2, 1), tu(2, 1, 1), tv(2, 1, 1);
    FrameRecord planar;
    planar.planes[0] = luma;
    planar.planes[1] = u;
    planar.planes[2] = v;
    planar.textures[0] = &ty;
    planar.textures[1] = &tu;
    planar.textures[2] = &tv;
    planar.width = 4;
    planar.height = 2;
    planar.flip = 1;
    FrameCopier copier(&manipulator, false);
    copier.Convert(planar);
    EXPECT_EQ(ty.pixels[0], 5);  // bottom-up: the second source row lands first
    EXPECT_EQ(ty.pixels[4], 1);
    EXPECT_EQ(tv.pixels[1], 12);
}

}  // namespace
