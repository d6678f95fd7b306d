// MipmapsCreate: box reduction, the fall-back to Resize kernels, volume
// slices folding together, cube faces, level copying and the level chain.
#include "engine/imageoperate/filters/mipmapscreate/mipmapscreate.h"

#include <gtest/gtest.h>

#include "tests/engine/imageoperate/filters/filter_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics::imageoperate;

// Builds small images whose texel values are simple enough to average by hand, runs a
// MipmapsCreate on them and reads single texels back from the generated levels. An image must be
// created with room for its levels, and the filter is told separately how many to fill, so most
// tests state the level count twice. Apply works either in place on one image or from a source
// into an output shaped by GetOutputDescriptor. Return codes are compared exactly, and the
// inherited capture shows whether an assertion was reported along the way.
class Mipmaps : public zqtest::FilterTest {
  protected:
    // The level count goes through the descriptor callback because it decides the buffer layout,
    // so it has to be known before the image is built.
    Image& WithLevels(uint32_t w, uint32_t h, uint32_t format, uint32_t levels) {
        return MakeWith(w, h, format, [levels](Image::Descriptor& d) { d.SetNumMipmapLevels(levels); });
    }
};

// Two reductions run in a row, so the second also proves that level 2 is built from level 1.
TEST_F(Mipmaps, BoxReductionAveragesEachByte) {
    Image& image = WithLevels(4, 4, Image::FORMAT_A8R8G8B8, 3);
    const uint32_t top[4] = {0x04080C10, 0x00000000, 0xFEFEFEFE, 0xFEFEFEFE};
    // Gives each 2 x 2 block one colour and adds 1 to the low byte in odd columns. The largest low
    // byte is 0xFE, so the addition cannot carry into the next channel. The low byte of the first
    // block sums to 16 + 17 + 16 + 17 = 66, and 66 >> 2 = 16, which shows that the average
    // truncates.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) SetArgb(image, x, y, top[(y / 2) * 2 + (x / 2)] + (x & 1));
    MipmapsCreate mip;
    mip.SetNumMipLevels(3);
    ASSERT_EQ(0, mip.Apply(image));
    // Four texels of 0x04080C10 and 0x04080C11: the low byte averages to 0x10.
    EXPECT_EQ(0x04080C10u, Argb(image, 0, 0, 1));
    EXPECT_EQ(0x00000000u, Argb(image, 1, 0, 1));
    EXPECT_EQ(0xFEFEFEFEu, Argb(image, 0, 1, 1));
    // (0x04 + 0 + 0xFE + 0xFE) >> 2 = 0x80 and so on.
    EXPECT_EQ(0x80818283u, Argb(image, 0, 0, 2));
    EXPECT_TRUE(capture.asserts.empty());
}

// With start level 2, levels 0 and 1 are taken from the source and generation begins at level 2.
TEST_F(Mipmaps, CopiesLevelsAboveTheStartLevel) {
    Image& source = WithLevels(8, 8, Image::FORMAT_L8, 4);
    for (uint32_t i = 0; i < source.GetPixelBufferSize(); ++i) source.GetPixelBuffer()[i] = 40;
    // Level 1 now disagrees with level 0, whose reduction would give 40. Reading 200 in the output
    // therefore proves a copy, and level 2 must come out as (200 + 120) >> 2 = 80.
    Row<uint8_t>(source, 0, 1)[0] = 200;
    MipmapsCreate mip;
    mip.SetStartLevel(2);
    mip.SetNumMipLevels(4);
    Image::Descriptor d;
    // The filter has to be configured first, since the descriptor call checks the start level and
    // fails when it is 0.
    ASSERT_EQ(0, mip.GetOutputDescriptor(&d, source));
    Image& out = MakeFrom(d);
    ASSERT_EQ(0, mip.Apply(out, source));
    EXPECT_EQ(40, Row<uint8_t>(out, 0, 0)[0]);
    EXPECT_EQ(200, Row<uint8_t>(out, 0, 1)[0]);
    EXPECT_EQ((200 + 40 * 3) >> 2, Row<uint8_t>(out, 0, 2)[0]);  // level 2 from copied level 1
    EXPECT_EQ(40, Row<uint8_t>(out, 0, 2)[1]);
}

// A width of 6 is not a power of two, so level 1 is 3 x 2. On a constant image any kernel with
// normalised weights returns the constant, so the expected 90 does not depend on which kernel is
// used.
TEST_F(Mipmaps, NonPowerOfTwoFallsBackToKernels) {
    Image& image = WithLevels(6, 4, Image::FORMAT_L8, 2);
    std::memset(image.GetPixelBuffer(), 90, image.GetMipmapLevelSize(0));
    MipmapsCreate mip;
    mip.SetNumMipLevels(2);
    ASSERT_EQ(0, mip.Apply(image));
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(90, Row<uint8_t>(image, 0, 1)[x]);
}

// Depth halves together with width and height: four 2 x 2 slices become two 1 x 1 slices. Slices 0
// and 1 give (10 + 30) / 2 = 20, slices 2 and 3 give (100 + 200) / 2 = 150.
TEST_F(Mipmaps, VolumeSlicesFoldInPairs) {
    Image& volume = MakeWith(2, 2, Image::FORMAT_L8, [](Image::Descriptor& d) {
        d.SetNumVolumeSlices(4);
        d.SetNumMipmapLevels(2);
    });
    uint8_t* slices = volume.GetPixelBuffer();
    const uint32_t slicePitch = volume.GetPitch(0) * 2;
    const uint8_t values[4] = {10, 30, 100, 200};
    for (int s = 0; s < 4; ++s)
        for (uint32_t y = 0; y < 2; ++y) std::memset(slices + s * slicePitch + y * volume.GetPitch(0), values[s], 2);
    MipmapsCreate mip;
    mip.SetNumMipLevels(2);
    ASSERT_EQ(0, mip.Apply(volume));
    const uint8_t* level1 = volume.GetPixelBuffer() + volume.GetDescriptor().GetLevelOffset(1);
    EXPECT_EQ(20, level1[0]);
    // A level 1 slice is a single row high, so the second slice starts one pitch after the first.
    EXPECT_EQ(150, level1[volume.GetPitch(1)]);
}

// Faces are stored one after another like slices but must not be mixed. Folding them in pairs
// would turn the first two into 15 instead of 10 and 20.
TEST_F(Mipmaps, CubeFacesAreReducedSeparately) {
    Image& cube = MakeWith(2, 2, Image::FORMAT_L8, [](Image::Descriptor& d) {
        d.SetNumCubeFaces(6);
        d.SetNumMipmapLevels(2);
    });
    const uint32_t facePitch = cube.GetPitch(0) * 2;
    for (int f = 0; f < 6; ++f)
        for (uint32_t y = 0; y < 2; ++y)
            std::memset(cube.GetPixelBuffer() + f * facePitch + y * cube.GetPitch(0), 10 * (f + 1), 2);
    MipmapsCreate mip;
    mip.SetNumMipLevels(2);
    ASSERT_EQ(0, mip.Apply(cube));
    const uint8_t* level1 = cube.GetPixelBuffer() + cube.GetDescriptor().GetLevelOffset(1);
    for (int f = 0; f < 6; ++f) EXPECT_EQ(10 * (f + 1), level1[f * cube.GetPitch(1)]) << f;
}

// Level 2 has only two source texels, so the divisor must be two: (10 + 30) / 2 = 20. Dividing by
// four would give 10.
TEST_F(Mipmaps, ThinLevelsAverageOnlyExistingTexels) {
    // 4 x 2 -> 2 x 1 -> 1 x 1: the last group has one row.
    Image& image = WithLevels(4, 2, Image::FORMAT_L8, 3);
    for (uint32_t y = 0; y < 2; ++y) std::memcpy(Row<uint8_t>(image, y), "\x0A\x0A\x1E\x1E", 4);
    MipmapsCreate mip;
    mip.SetNumMipLevels(3);
    ASSERT_EQ(0, mip.Apply(image));
    EXPECT_EQ(10, Row<uint8_t>(image, 0, 1)[0]);
    EXPECT_EQ(30, Row<uint8_t>(image, 0, 1)[1]);
    EXPECT_EQ(20, Row<uint8_t>(image, 0, 2)[0]);
}

// Palette indices have no meaningful average, so the reduced texel must be an index that exists in
// the source, here the top left one.
TEST_F(Mipmaps, PalettisedImagesUsePointSampling) {
    Image& image = MakeWith(4, 4, Image::FORMAT_P8, [](Image::Descriptor& d) {
        d.SetNumMipmapLevels(2);
        d.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
        d.SetNumPaletteEntries(4);
    });
    Row<uint8_t>(image, 0)[0] = 3;
    Row<uint8_t>(image, 0)[1] = 1;
    MipmapsCreate mip;
    mip.SetNumMipLevels(2);
    ASSERT_EQ(0, mip.Apply(image));
    EXPECT_EQ(3, Row<uint8_t>(image, 0, 1)[0]);
    EXPECT_TRUE(capture.asserts.empty());
    // Asking for a filtering mode on indices still succeeds but is reported, once, in builds where
    // assertions are active.
    mip.SetSampleMode(3);
    ASSERT_EQ(0, mip.Apply(image));
    EXPECT_EQ(zqtest::WhereChecked(1u), capture.asserts.size());
}

// The chain is counted on the larger side: 256 halves down to 1 in nine levels. With a minimum of
// 16 x 16 it stops after 256 x 64, 128 x 32 and 64 x 16, because the next height would be 8. An
// explicit count of 4 is taken as it is.
TEST_F(Mipmaps, LevelChainFromAnImage) {
    Image& image = Make(256, 64, Image::FORMAT_A8R8G8B8);
    MipmapsCreate mip;
    mip.SetLevelsFromImage(image, 0, 0, 0, false);
    EXPECT_EQ(9u, mip.GetNumMipLevels());
    mip.SetLevelsFromImage(image, 0, 16, 16, false);
    EXPECT_EQ(3u, mip.GetNumMipLevels());
    mip.SetLevelsFromImage(image, 4, 0, 0, true);
    EXPECT_EQ(4u, mip.GetNumMipLevels());
    EXPECT_EQ(1u, mip.GetStartLevel());
}

TEST_F(Mipmaps, Refusals) {
    ZQ_NEEDS_ASSERTIONS();
    MipmapsCreate mip;
    Image none;
    Image& image = WithLevels(4, 4, Image::FORMAT_A8R8G8B8, 1);
    EXPECT_EQ(-3000, mip.Apply(none));
    EXPECT_EQ(-3020, mip.Apply(Make(4, 4, Image::FORMAT_R5G6B5)));
    EXPECT_EQ(-3010, mip.Apply(none, image));
    // Level 0 is the source of the chain and cannot be generated. Apply and GetOutputDescriptor
    // both refuse this start level, with different codes.
    mip.SetStartLevel(0);
    EXPECT_EQ(-3030, mip.Apply(image));
    Image::Descriptor d;
    EXPECT_EQ(-3040, mip.GetOutputDescriptor(&d, image));
    mip.SetStartLevel(1);
    // Drops what the refusals above may have reported, so the final check sees only the assertion
    // of the last Apply.
    capture.Clear();
    EXPECT_EQ(0, mip.Apply(image));  // defaults: nothing to generate, reported
    EXPECT_FALSE(capture.asserts.empty());
}

}  // namespace
