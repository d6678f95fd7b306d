// Flip, CopyRectangle and Crop: filters that move pixels or blocks without
// changing their values.
#include <gtest/gtest.h>

#include "engine/imageoperate/filters/copyrectangle/copyrectangle.h"
#include "engine/imageoperate/filters/crop/crop.h"
#include "engine/imageoperate/filters/flip/flip.h"
#include "tests/engine/imageoperate/filters/filter_fixture.h"

namespace {

using namespace qv::graphics::imageoperate;

// Pixels carry their own coordinates, x in the low byte and y in the next one, so a check on a
// moved pixel also names its origin. This is unambiguous for sizes up to 256 x 256.
class BlockCopy : public zqtest::FilterTest {
  protected:
    Image& Numbered(uint32_t w, uint32_t h) {
        std::vector<uint32_t> pixels;
        // The shift binds tighter than the bitwise or. For w = 3, i = 5 gives y = 1 and x = 2,
        // stored as 0xFF000102, the same value At(2, 1) returns.
        for (uint32_t i = 0; i < w * h; ++i) pixels.push_back(0xFF000000u | (i / w) << 8 | (i % w));
        return MakeArgb(w, h, pixels);
    }
    static uint32_t At(uint32_t x, uint32_t y) { return 0xFF000000u | y << 8 | x; }
};

TEST_F(BlockCopy, FlipMirrorsPlainPixels) {
    Image& image = Numbered(3, 3);
    Flip flip;
    flip.SetFlipHorizontal(true);
    ASSERT_EQ(0, flip.Apply(image));
    EXPECT_EQ(At(2, 0), Argb(image, 0, 0));
    EXPECT_EQ(At(1, 1), Argb(image, 1, 1));  // the middle column stays
    // Flip works in place, so this second pass starts from the mirrored image. The expected values
    // after it combine both flips: (0, 0) holds At(2, 2).
    flip.SetFlipHorizontal(false);
    flip.SetFlipVertical(true);
    ASSERT_EQ(0, flip.Apply(image));
    EXPECT_EQ(At(2, 2), Argb(image, 0, 0));
    EXPECT_EQ(At(0, 1), Argb(image, 2, 1));  // the middle row stays

    // With a width of one there is no column to swap, and a horizontal flip must leave the image
    // alone.
    Image& column = Numbered(1, 2);
    flip.SetFlipHorizontal(true);
    flip.SetFlipVertical(false);
    ASSERT_EQ(0, flip.Apply(column));
    EXPECT_EQ(At(0, 0), Argb(column, 0, 0));
}

TEST_F(BlockCopy, FlipMovesPackedTexelPairsWhole) {
    Image& image = MakeWith(4, 1, Image::FORMAT_P4, [](Image::Descriptor& d) {
        d.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
        d.SetNumPaletteEntries(16);
    });
    // P4 packs two 4-bit texels into a byte. Flip swaps whole bytes and keeps the order inside
    // them, giving 0x34 0x12, whereas a mirror by single texels would give 0x43 0x21.
    image.GetPixelBuffer()[0] = 0x12;
    image.GetPixelBuffer()[1] = 0x34;
    Flip flip;
    flip.SetFlipHorizontal(true);
    ASSERT_EQ(0, flip.Apply(image));
    EXPECT_EQ(0x34, image.GetPixelBuffer()[0]);
    EXPECT_EQ(0x12, image.GetPixelBuffer()[1]);
    Image invalid;
    EXPECT_EQ(-3000, flip.Apply(invalid));
}

TEST_F(BlockCopy, FlipCoversEveryLevel) {
    Image& image = MakeWith(4, 2, Image::FORMAT_A8R8G8B8, [](Image::Descriptor& d) { d.SetNumMipmapLevels(2); });
    // Level 1 of a 4 x 2 image is 2 x 1. The marker 7 is written at x = 0 of that level and must
    // move to x = 1, while the vertical flip has only one row there and changes nothing.
    SetArgb(image, 0, 0, 7, 1);
    Flip flip;
    flip.SetFlipHorizontal(true);
    flip.SetFlipVertical(true);
    ASSERT_EQ(0, flip.Apply(image));
    EXPECT_EQ(7u, Argb(image, 1, 0, 1));
}

TEST_F(BlockCopy, CopyRectangleClipsEachSideToItsImage) {
    Image& source = Numbered(8, 4);
    Image& destination = Make(4, 4, Image::FORMAT_A8R8G8B8);
    CopyRectangle copy;
    copy.SetSourceImage(source);
    copy.SetSourceX(2);
    copy.SetSourceY(1);
    // The two rectangles are clipped independently. The source keeps columns 2..7 and the
    // destination columns 0..3, then their top left corners are paired over the smaller size. The
    // four columns cut off at the left do not advance the source start, so destination column 0
    // reads source column 2, not 6. This differs from the way Blend treats a negative position.
    copy.SetDestinationX(-4);
    copy.SetWidth(8);
    copy.SetHeight(2);
    ASSERT_EQ(0, copy.Apply(destination));
    // Destination columns 0..3 get the left part of the source rectangle.
    EXPECT_EQ(At(2, 1), Argb(destination, 0, 0));
    // Three columns and one row further on: source (2 + 3, 1 + 1).
    EXPECT_EQ(At(5, 2), Argb(destination, 3, 1));
    // The height of 2 ends the copy before row 2.
    EXPECT_EQ(0u, Argb(destination, 0, 2));

    copy.SetDestinationX(100);  // clips to nothing: no lock, no change
    ASSERT_EQ(0, copy.Apply(destination));
}

TEST_F(BlockCopy, CopyRectangleMovesCompressedBlocksUnchanged) {
    Image& source = Make(8, 8, Image::FORMAT_DXT5);
    Image& destination = Make(8, 8, Image::FORMAT_DXT5);
    // The byte index as content makes each 16-byte DXT5 block distinct, so a copy from the wrong
    // block fails the comparison.
    for (uint32_t i = 0; i < source.GetPixelBufferSize(); ++i) source.GetPixelBuffer()[i] = static_cast<uint8_t>(i);
    CopyRectangle copy;
    copy.SetSourceImage(source);
    // Coordinates are in pixels, and 4 pixels are one block. The rectangle therefore covers
    // exactly one block on each side.
    copy.SetSourceX(4);
    copy.SetDestinationY(4);
    copy.SetWidth(4);
    copy.SetHeight(4);
    ASSERT_EQ(0, copy.Apply(destination));
    // Block (1, 0) of the source lands as block (0, 1) of the destination.
    EXPECT_EQ(0, std::memcmp(source.GetPixelBuffer() + 16, destination.GetPixelBuffer() + destination.GetPitch(0), 16));
    // A rectangle on block boundaries must not trigger an assertion either.
    EXPECT_TRUE(capture.asserts.empty());
}

TEST_F(BlockCopy, CopyRectangleRefusals) {
    Image& destination = Make(4, 4, Image::FORMAT_A8R8G8B8);
    CopyRectangle copy;
    EXPECT_EQ(-3040, copy.Apply(destination));
    // Size and rectangle fit here, so the refusal comes from the differing formats: copying does
    // not convert.
    copy.SetSourceImage(Make(4, 4, Image::FORMAT_L8));
    copy.SetWidth(4);
    copy.SetHeight(4);
    EXPECT_EQ(-3040, copy.Apply(destination));
    Image none;
    // The unusable L8 source is still set, yet the result is -3000, so the destination's validity
    // is checked first.
    EXPECT_EQ(-3000, copy.Apply(none));
}

TEST_F(BlockCopy, CropAddressModesFillTheFrame) {
    Image& source = Numbered(4, 3);
    struct Case {
        int32_t mode;
        uint32_t left0, left1, right0, right1;  // output columns 0, 1, w + 2, w + 3 of source row 0
    };
    // The test sets no border colour, so this is the default one, opaque black.
    const uint32_t border = 0xFF000000u;
    // Output columns 0, 1, 6 and 7 stand for source columns -2, -1, 4 and 5. WRAP takes them
    // modulo 4, giving 2, 3, 0 and 1. MIRROR repeats the edge pixel before turning back, so -1
    // reads 0, -2 reads 1, 4 reads 3 and 5 reads 2.
    const Case cases[] = {
        {Crop::ADDRESS_BORDER, border, border, border, border},
        {Crop::ADDRESS_CLAMP, At(0, 0), At(0, 0), At(3, 0), At(3, 0)},
        {Crop::ADDRESS_WRAP, At(2, 0), At(3, 0), At(0, 0), At(1, 0)},
        {Crop::ADDRESS_MIRROR, At(1, 0), At(0, 0), At(3, 0), At(2, 0)},
    };
    for (const Case& c : cases) {
        Crop crop;
        crop.SetX(-2);
        crop.SetY(-2);
        crop.SetWidth(8);
        crop.SetHeight(7);
        crop.SetAddressModeX(c.mode);
        // Clamping in Y fills output row 0 from source row 0, so that row shows the X mode alone.
        crop.SetAddressModeY(Crop::ADDRESS_CLAMP);
        Image::Descriptor d;
        // The output has to be built from this descriptor, because Apply refuses an image whose
        // size does not match the crop.
        ASSERT_EQ(0, crop.GetOutputDescriptor(&d, source));
        Image& out = MakeFrom(d);
        ASSERT_EQ(0, crop.Apply(out, source));
        EXPECT_EQ(c.left0, Argb(out, 0, 0)) << c.mode;
        EXPECT_EQ(c.left1, Argb(out, 1, 0)) << c.mode;
        EXPECT_EQ(c.right0, Argb(out, 6, 0)) << c.mode;
        EXPECT_EQ(c.right1, Argb(out, 7, 0)) << c.mode;
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(At(x, y), Argb(out, x + 2, y + 2));
    }
}

TEST_F(BlockCopy, CropWrapAndMirrorRepeatFarAway) {
    Image& source = Numbered(4, 1);
    // Both offsets are three whole source widths, so the result equals the source. The negative
    // one matters because % keeps the sign in C++: column -11 must map to 1, not to -3.
    for (int32_t x : {-12, 12}) {
        Crop crop;
        crop.SetX(x);
        crop.SetWidth(4);
        crop.SetHeight(1);
        crop.SetAddressModeX(Crop::ADDRESS_WRAP);
        Image::Descriptor d;
        ASSERT_EQ(0, crop.GetOutputDescriptor(&d, source));
        Image& out = MakeFrom(d);
        ASSERT_EQ(0, crop.Apply(out, source));
        EXPECT_EQ(AllArgb(source), AllArgb(out));
    }
}

TEST_F(BlockCopy, CropFloatBorderAndRefusals) {
    Image& source = MakeFloat(1, 1, {0.25f, 0.5f, 0.75f, 1.0f});
    Crop crop;
    crop.SetX(-1);
    crop.SetWidth(2);
    crop.SetHeight(1);
    // The 8-bit border colour is converted for float images. Opaque red becomes 1, 0, 0, 1 in the
    // first output pixel, and the source pixel follows from p[4] on.
    crop.SetBorderColor(ARGB8(255, 255, 0, 0));
    Image::Descriptor d;
    ASSERT_EQ(0, crop.GetOutputDescriptor(&d, source));
    Image& out = MakeFrom(d);
    ASSERT_EQ(0, crop.Apply(out, source));
    const float* p = Row<float>(out, 0);
    EXPECT_FLOAT_EQ(1.0f, p[0]);
    EXPECT_FLOAT_EQ(0.0f, p[1]);
    EXPECT_FLOAT_EQ(1.0f, p[3]);
    EXPECT_FLOAT_EQ(0.25f, p[4]);

    crop.SetAddressModeY(4);
    // Two pixels of 16 bytes each. A refused call must not have written to the output.
    std::vector<uint8_t> before(out.GetPixelBuffer(), out.GetPixelBuffer() + 32);
    EXPECT_EQ(-3040, crop.Apply(out, source));
    EXPECT_EQ(0, std::memcmp(before.data(), out.GetPixelBuffer(), 32));

    Image& l8 = Make(2, 2, Image::FORMAT_L8);
    // The descriptor query accepts L8 and only Apply rejects it, so a successful query does not
    // promise that Apply will work. The bad Y mode is still set as well, which places the format
    // check ahead of the mode check.
    EXPECT_EQ(0, crop.GetOutputDescriptor(&d, l8));
    EXPECT_EQ(-3020, crop.Apply(out, l8));
    Image& narrow = Make(1, 1, Image::FORMAT_A32B32G32R32F);
    // The mode is made valid again so that the 1 x 1 output, too narrow for a crop of width 2, is
    // the only thing left to refuse.
    crop.SetAddressModeY(0);
    EXPECT_EQ(-3030, crop.Apply(narrow, source));
    EXPECT_EQ(-1, crop.GetOutputDescriptor(nullptr, source));
}

}  // namespace
