// Block compression and decoding: known blocks decode to known texels,
// encoded blocks follow the layout rules, whole images round-trip within a
// bounded error, and flips of compressed images mirror the decoded pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/imageoperate/filters/dxtcompress/dxt_encode.h"
#include "engine/imageoperate/filters/dxtcompress/dxt_image_movers.h"
#include "engine/imageoperate/filters/dxtcompress/dxtcompress.h"
#include "engine/imageoperate/filters/flip/flip.h"
#include "engine/imageoperate/movers/dxt/dxt_block_decode.h"
#include "engine/imageoperate/movers/dxt/dxt_movers.h"
#include "tests/engine/imageoperate/filters/filter_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics::imageoperate;

// Drives the DXT code from both ends: hand-made blocks go through the decoders to check palettes
// and code order, and pixels go through the encoder to check the stored bytes. The `Dxt` fixture
// joins the two, with `Compressed` producing a block image and `Decoded` turning one back into
// A8R8G8B8, so a round trip is one nested call. Images come from the base fixture and live until
// its teardown, which is why the helpers can hand out references. `Word` packs a colour as
// 0xAARRGGBB, the form in which decoded texels are compared.
uint32_t Word(const DxtColor& c) { return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

TEST(DxtDecode, ColorPalettes) {
    DxtColor p[4];
    const uint8_t equal[8] = {0x42, 0x10, 0x42, 0x10};  // c0 = c1 = 0x1042: r 2, g 2, b 2 in 5:6:5
    DecodeDxtColorPalette(p, equal);
    const DxtColor e = ColorFrom565(0x1042);
    EXPECT_EQ(255, p[3].a);  // four-colour mode: code 3 is opaque
    // Each third is truncated by itself before the sum, so a mix of two equal ends can fall below
    // them: a channel of 16 gives 32 / 3 + 16 / 3 = 10 + 5 = 15. The expectation repeats that
    // order of operations; a single division at the end would give 16.
    EXPECT_EQ(static_cast<uint8_t>((2 * e.r) / 3 + e.r / 3), p[2].r);
    EXPECT_EQ(static_cast<uint8_t>(e.r / 3 + (2 * e.r) / 3), p[3].r);

    // End points are stored low byte first, so the last two bytes read as 0xF800, full red. c0
    // below c1 selects the three-colour mode, where code 2 is the midpoint and code 3 is
    // transparent black.
    const uint8_t three[8] = {0x00, 0x00, 0x00, 0xF8};  // c0 black < c1 red
    DecodeDxtColorPalette(p, three);
    EXPECT_EQ(0xFF7F0000u, Word(p[2]));  // (0 >> 1) + (255 >> 1)
    EXPECT_EQ(0u, Word(p[3]));
}

TEST(DxtDecode, AlphaPalettes) {
    uint8_t p[8];
    // The first end above the second selects eight points: entry 2 is (6 x 200 + 100 + 3) / 7 =
    // 186 and entry 7 is (200 + 6 x 100 + 3) / 7 = 114.
    const uint8_t eight[8] = {200, 100};
    DecodeDxtAlphaPalette(p, eight);
    EXPECT_EQ(186, p[2]);
    EXPECT_EQ(114, p[7]);
    // With the ends in rising order there are four mixes in steps of a fifth, (4 x 100 + 200) / 5
    // = 120 being the first, and the last two entries are the constants 0 and 255.
    const uint8_t six[8] = {100, 200};
    DecodeDxtAlphaPalette(p, six);
    EXPECT_EQ(120, p[2]);
    EXPECT_EQ(0, p[6]);
    EXPECT_EQ(255, p[7]);
}

class Dxt : public zqtest::FilterTest {
  protected:
    // Asks the filter for its output descriptor before making the destination, because `Apply`
    // refuses an image that doesn't match it. The checks are EXPECT, since gtest's ASSERT can't be
    // used in a function that returns a value.
    Image& Compressed(const Image& source, uint32_t format) {
        DxtCompress compress;
        compress.SetDxtFormat(static_cast<int32_t>(format));
        Image::Descriptor d;
        EXPECT_EQ(0, compress.GetOutputDescriptor(&d, source));
        Image& out = MakeFrom(d);
        EXPECT_EQ(0, compress.Apply(out, source));
        return out;
    }
    // The level count is taken over from the block image, so that the mover finds a destination
    // for the smaller levels too.
    Image& Decoded(const Image& block, int (*mover)(const qv::Resource&, Image&, const Image&)) {
        Image& out = MakeWith(block.GetWidth(), block.GetHeight(), Image::FORMAT_A8R8G8B8, [&](Image::Descriptor& d) {
            d.SetNumMipmapLevels(block.GetNumMipmapLevels());
        });
        EXPECT_EQ(0, mover(qv::Resource(), out, block));
        return out;
    }
    // Returns a copy of the leading bytes, which stays as it was when a later call changes the
    // image in place.
    std::vector<uint8_t> Block(const Image& image, uint32_t bytes) {
        return std::vector<uint8_t>(image.GetPixelBuffer(), image.GetPixelBuffer() + bytes);
    }
    static uint32_t Gradient(uint32_t x, uint32_t y) {
        // Colours along one line of colour space, as a block can hold them.
        const uint32_t t = x + y;
        // Channels stay within a byte up to t = 42, where red is 252; at 43 it would be 258 and
        // spill into the alpha bits. The largest image here, 13 x 7, reaches t = 18.
        return 0xFF000000u | (6 * t) << 16 | (3 * t + 40) << 8 | (200 - 4 * t);
    }
    Image& GradientImage(uint32_t w, uint32_t h) {
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) pixels.push_back(Gradient(x, y));
        return MakeArgb(w, h, pixels);
    }
};

TEST_F(Dxt, DecodesKnownBlocks) {
    Image& dxt1 = Make(4, 4, Image::FORMAT_DXT1);
    // 0x1B is 00 01 10 11 in binary, and the lowest two bits belong to the leftmost texel, which
    // is why the codes read backwards.
    const uint8_t block[8] = {0x00, 0x00, 0x00, 0xF8, 0x1B, 0, 0, 0};  // row 0 codes 3, 2, 1, 0
    std::memcpy(dxt1.GetPixelBuffer(), block, 8);
    Image& out = Decoded(dxt1, ImageMover_DXT1_to_A8R8G8B8);
    EXPECT_EQ(0u, Argb(out, 0, 0));
    EXPECT_EQ(0xFF7F0000u, Argb(out, 1, 0));
    EXPECT_EQ(0xFFFF0000u, Argb(out, 2, 0));
    EXPECT_EQ(0xFF000000u, Argb(out, 3, 0));
    EXPECT_EQ(Image::FORMAT_A8R8G8B8, out.GetFormat());

    Image& dxt3 = Make(4, 4, Image::FORMAT_DXT3);
    // The alpha nibbles fill the first eight bytes, low nibble first, so 0xF1 gives texel 0 the
    // value 1, widened to 0x11, and texel 1 the value 15. The colour half again has c0 below c1,
    // but its code 3 must not clear the alpha here.
    uint8_t b3[16] = {0xF1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0xF8, 0x03, 0, 0, 0};
    std::memcpy(dxt3.GetPixelBuffer(), b3, 16);
    Image& out3 = Decoded(dxt3, ImageMover_DXT3_to_A8R8G8B8);
    EXPECT_EQ(0x11000000u, Argb(out3, 0, 0));  // nibble 1, code 3: black with its alpha
    EXPECT_EQ(0xFF000000u, Argb(out3, 1, 0));  // nibble 15

    // A 2 x 2 DXT5 image writes only the texels inside it.
    Image& dxt5 = Make(2, 2, Image::FORMAT_DXT5);
    uint8_t b5[16] = {200, 100, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    // Codes are three bits wide and texel n starts at bit 3n after the two end points. Numbering
    // follows the 4 x 4 block even for a 2 x 2 image, so pixel (0, 1) is texel 4, not texel 2.
    b5[2] = 2 | (3 << 3);  // texels 0 and 1
    b5[3] = 4 << 4;  // texel 4 at bits 12-14; texel 5 code 0
    std::memcpy(dxt5.GetPixelBuffer(), b5, 16);
    Image& out5 = Decoded(dxt5, ImageMover_DXT5_to_A8R8G8B8);
    EXPECT_EQ(186u, Argb(out5, 0, 0) >> 24);
    EXPECT_EQ(171u, Argb(out5, 1, 0) >> 24);  // (5 x 200 + 2 x 100 + 3) / 7
    // (4 x 200 + 3 x 100 + 3) / 7 = 157.
    EXPECT_EQ(157u, Argb(out5, 0, 1) >> 24);  // entry 4
    EXPECT_EQ(200u, Argb(out5, 1, 1) >> 24);
}

TEST_F(Dxt, DecodesDxnChannels) {
    Image& dxn = Make(4, 4, Image::FORMAT_DXN);
    // The bytes 0x49, 0x92, 0x24 hold the three-bit code 1 eight times over, so the first channel
    // is 255 for all texels. The second has codes 0 and gives its first end, 77 or 0x4D. The
    // decoder puts the first channel in red and blue and the second in alpha and green.
    uint8_t block[16] = {0, 255, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 77, 10, 0, 0, 0, 0, 0, 0};
    std::memcpy(dxn.GetPixelBuffer(), block, 16);
    Image& out = Decoded(dxn, ImageMover_DXN_to_A8R8G8B8);
    for (uint32_t v : AllArgb(out)) EXPECT_EQ(0x4DFF4DFFu, v);
}

TEST_F(Dxt, EncodedBlockRules) {
    struct Case {
        const char* name;
        uint32_t format;
        std::vector<uint32_t> pixels;  // one value for all 16, or 16 values
        std::function<void(const uint8_t*)> check;
    };
    const Case cases[] = {
        {"black", Image::FORMAT_DXT1, {0xFF000000},
         [](const uint8_t* b) {
             // c0 is 0x0000 and c1 is 0x0001, so the block is in three-colour mode. Codes 0 pick
             // c0, which is opaque black there; code 3 would be transparent.
             EXPECT_EQ((std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0, 0}), std::vector<uint8_t>(b, b + 8));
         }},
        {"alpha 127 opaque", Image::FORMAT_DXT1, {0x7F808080},
         [](const uint8_t* b) { EXPECT_LT(b[0] | b[1] << 8, b[2] | b[3] << 8); }},
        {"dxt3 nibbles", Image::FORMAT_DXT3, {0x17FFFFFF, 0xFFFFFFFF},
         [](const uint8_t* b) { EXPECT_EQ(0xF1, b[0]); }},
        {"dxt5 six point only", Image::FORMAT_DXT5, {0x00000000, 0xFF000000},
         [](const uint8_t* b) {
             // Alphas 0 and 255 are covered by the fixed entries 6 and 7 of the six-point palette.
             // The end points have nothing left to describe and stay 0, and being equal they keep
             // the block in six-point mode.
             EXPECT_EQ(0, b[0]);
             EXPECT_EQ(0, b[1]);
             EXPECT_EQ(6u, DxtAlphaCode(b, 0));
             EXPECT_EQ(7u, DxtAlphaCode(b, 1));
         }},
        {"dxt5 constant", Image::FORMAT_DXT5, {0x80123456},
         [](const uint8_t* b) {
             EXPECT_EQ(128, b[0]);
             EXPECT_EQ(128, b[1]);
             // Both ends are 128, so code 0 would decode to the same alpha; the check pins code 1
             // as the encoder's choice.
             for (uint32_t p = 0; p < 16; ++p) EXPECT_EQ(1u, DxtAlphaCode(b, p));
         }},
        {"dxt5 zero seed", Image::FORMAT_DXT5, {0x00000000, 0x64000000, 0xC8000000, 0x96000000},
         [](const uint8_t* b) {
             // The alphas are 0, 100, 200 and then 150. Unlike in the 0 and 255 case, the smallest
             // value becomes an end point itself, and 0 below 200 makes the block six-point.
             EXPECT_EQ(0, b[0]);
             EXPECT_EQ(200, b[1]);
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels(16);
        // A list shorter than 16 is filled up with its last value: two values give texel 0 the
        // first and the other 15 the second, and four values repeat the fourth from texel 3 on.
        for (size_t i = 0; i < 16; ++i) pixels[i] = c.pixels[i < c.pixels.size() ? i : c.pixels.size() - 1];
        if (c.pixels.size() == 2) pixels[1] = c.pixels[1];
        Image& source = MakeArgb(4, 4, pixels);
        Image& block = Compressed(source, c.format);
        SCOPED_TRACE(c.name);
        c.check(block.GetPixelBuffer());
    }
}

TEST_F(Dxt, EqualColoursDecodeToTheirTruncatedColour) {
    Image& source = MakeArgb(4, 4, std::vector<uint32_t>(16, 0xFF8040C0));
    for (uint32_t format : {Image::FORMAT_DXT1, Image::FORMAT_DXT3, Image::FORMAT_DXT5}) {
        Image& block = Compressed(source, format);
        auto mover = format == Image::FORMAT_DXT1   ? ImageMover_DXT1_to_A8R8G8B8
                     : format == Image::FORMAT_DXT3 ? ImageMover_DXT3_to_A8R8G8B8
                                                    : ImageMover_DXT5_to_A8R8G8B8;
        Image& out = Decoded(block, mover);
        // The low bits are cut off, not rounded: 0x80, 0x40 and 0xC0 become 16, 16 and 24, packed
        // as 0x8218. The exact comparison also requires codes that select an end point, since a
        // mix of thirds could come out lower through truncation.
        const DxtColor expected = ColorFrom565(static_cast<uint16_t>((0x80 >> 3) << 11 | (0x40 >> 2) << 5 | (0xC0 >> 3)));
        for (uint32_t v : AllArgb(out)) EXPECT_EQ(Word(expected), v) << std::hex << format;
    }
}

TEST_F(Dxt, TransparentTexelsInDxt1) {
    std::vector<uint32_t> pixels(16, 0xFF20C040);
    // Alpha 0x7E is 126, low enough for the encoder to treat the texel as transparent. Texel 5 is
    // pixel (1, 1).
    pixels[5] = 0x7E20C040;
    Image& source = MakeArgb(4, 4, pixels);
    Image& out = Decoded(Compressed(source, Image::FORMAT_DXT1), ImageMover_DXT1_to_A8R8G8B8);
    // The whole word is 0, so the green of the source is lost along with the alpha: DXT1's
    // transparent code has no colour of its own.
    EXPECT_EQ(0u, Argb(out, 1, 1));
    EXPECT_EQ(0xFFu, Argb(out, 0, 0) >> 24);
}

TEST_F(Dxt, RoundTripsStayWithinBoundedError) {
    // 13 is three blocks and one column, 7 is one block and three rows, so the partial blocks have
    // both a width of 1 and a height of 3.
    Image& source = GradientImage(13, 7);  // full, right-edge, bottom and corner blocks
    struct Case {
        uint32_t format;
        int (*mover)(const qv::Resource&, Image&, const Image&);
    };
    // DXT2 is read back by the DXT3 mover and DXT4_SWAPPED by the DXT5_SWAPPED one, since the
    // pairs share a block layout. Swapped formats need their own movers for the byte order.
    const Case cases[] = {
        {Image::FORMAT_DXT1, ImageMover_DXT1_to_A8R8G8B8},
        {Image::FORMAT_DXT1_SWAPPED, ImageMover_DXT1_SWAPPED_to_A8R8G8B8},
        {Image::FORMAT_DXT2, ImageMover_DXT3_to_A8R8G8B8},
        {Image::FORMAT_DXT3_SWAPPED, ImageMover_DXT3_SWAPPED_to_A8R8G8B8},
        {Image::FORMAT_DXT5, ImageMover_DXT5_to_A8R8G8B8},
        {Image::FORMAT_DXT4_SWAPPED, ImageMover_DXT5_SWAPPED_to_A8R8G8B8},
    };
    for (const Case& c : cases) {
        Image& out = Decoded(Compressed(source, c.format), c.mover);
        // Keeps the largest difference over 91 texels and four channels, so a bad format reports
        // one number instead of hundreds of failures.
        int worst = 0;
        for (uint32_t y = 0; y < 7; ++y)
            for (uint32_t x = 0; x < 13; ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((Argb(out, x, y) >> shift) & 255) -
                                                     int((Gradient(x, y) >> shift) & 255)));
        EXPECT_LE(worst, 12) << std::hex << c.format;
    }
}

TEST_F(Dxt, DxnKeepsRedAndAlpha) {
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 16; ++i) pixels.push_back((i * 16) << 24 | (255 - i * 10) << 16);
    Image& source = MakeArgb(4, 4, pixels);
    Image& out = Decoded(Compressed(source, Image::FORMAT_DXN), ImageMover_DXN_to_A8R8G8B8);
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t v = Argb(out, i % 4, i / 4);
        // Red runs from 255 down to 105. Eight evenly spread points over 150 lie about 21 apart,
        // so the nearest is within 11.
        EXPECT_NEAR(int(255 - i * 10), int((v >> 16) & 255), 12);
        EXPECT_EQ((v >> 16) & 255, v & 255);  // red and blue from one channel
        // Six points over 240 are 48 apart, and half of that is the tolerance of 24.
        EXPECT_NEAR(int(i * 16), int(v >> 24), 24);  // six points over 0..240
    }
}

TEST_F(Dxt, LevelsAndTinyImages) {
    // Level 0 is 2 x 1 and level 1 is 1 x 1, both smaller than a block, yet each takes a block of
    // its own. The different colours show a level that was read or written at the wrong offset.
    Image& source = MakeWith(2, 1, Image::FORMAT_A8R8G8B8, [](Image::Descriptor& d) { d.SetNumMipmapLevels(2); });
    SetArgb(source, 0, 0, 0xFF0000FF);
    SetArgb(source, 1, 0, 0xFF0000FF);
    SetArgb(source, 0, 0, 0xFFFF0000, 1);
    Image& out = Decoded(Compressed(source, Image::FORMAT_DXT1), ImageMover_DXT1_to_A8R8G8B8);
    EXPECT_EQ(0xFF0000FFu, Argb(out, 1, 0));
    EXPECT_EQ(0xFFFF0000u, Argb(out, 0, 0, 1));
}

TEST_F(Dxt, ExpandPadsWithTheMeanColour) {
    ARGB8 block[16];
    const uint32_t corner[2] = {0x10203040, 0x30405060};
    // The mean is taken per channel, alpha included: 0x10 and 0x30 give 0x20, and so on. Texel 2
    // lies to the right of the 2 x 1 corner and texel 15 below it, so both directions of padding
    // are covered.
    QvDxtExpandToBlockSize(block, 16, reinterpret_cast<const ARGB8*>(corner), 8, 2, 1);
    EXPECT_EQ(0x10203040u, block[0].ToUInt32());
    EXPECT_EQ(0x20304050u, block[2].ToUInt32());
    EXPECT_EQ(0x20304050u, block[15].ToUInt32());
}

TEST_F(Dxt, SwapMoversAreTheirOwnInverse) {
    Image& source = GradientImage(8, 8);
    Image& dxt5 = Compressed(source, Image::FORMAT_DXT5);
    const std::vector<uint8_t> before = Block(dxt5, dxt5.GetPixelBufferSize());
    // Source and destination are the same image, so the swap has to work in place. The bytes were
    // saved beforehand because this call overwrites them.
    ASSERT_EQ(0, ImageMover_DXT_to_DXT_SWAPPED<Image::FORMAT_DXT5_SWAPPED>(qv::Resource(), dxt5, dxt5));
    EXPECT_EQ(Image::FORMAT_DXT5_SWAPPED, dxt5.GetFormat());
    EXPECT_EQ(before[1], dxt5.GetPixelBuffer()[0]);
    Image& back = Make(8, 8, Image::FORMAT_DXT5);
    // The second swap writes to a separate image, which covers the copying case as well as the
    // inverse.
    ASSERT_EQ(0, ImageMover_DXT_to_DXT_SWAPPED<Image::FORMAT_DXT5>(qv::Resource(), back, dxt5));
    EXPECT_EQ(before, Block(back, back.GetPixelBufferSize()));

    Image& viaMover = Make(8, 8, Image::FORMAT_A8R8G8B8);
    // The destination starts as A8R8G8B8 and the mover changes its format. Its 256 bytes are more
    // than the 64 that four DXT5 blocks need, so just the leading part is compared.
    ASSERT_EQ(0, ImageMover_A8R8G8B8_to_DXT<Image::FORMAT_DXT5>(qv::Resource(), viaMover, source));
    EXPECT_EQ(Image::FORMAT_DXT5, viaMover.GetFormat());
    EXPECT_EQ(before, Block(viaMover, before.size()));
}

TEST_F(Dxt, Refusals) {
    ZQ_NEEDS_ASSERTIONS();
    DxtCompress compress;
    Image& source = GradientImage(4, 4);
    Image& wrong = Make(4, 4, Image::FORMAT_DXT5);
    Image none;
    // Where several things are wrong the first check wins: an empty source is reported although
    // the destination doesn't fit either, and an unsupported source format before a destination
    // mismatch.
    EXPECT_EQ(-3000, compress.Apply(wrong, none));
    EXPECT_EQ(-3010, compress.Apply(none, source));
    EXPECT_EQ(-3020, compress.Apply(wrong, wrong));
    const std::vector<uint8_t> before = Block(wrong, 16);
    EXPECT_EQ(-3030, compress.Apply(wrong, source));
    // A refusal must come before the first write, so the destination keeps its bytes.
    EXPECT_EQ(before, Block(wrong, 16));
    compress.SetDxtFormat(Image::FORMAT_A8R8G8B8);
    // The count covers the whole test: the unsupported format raises one assertion, and the
    // refused calls above add none.
    EXPECT_EQ(1u, capture.asserts.size());
}

TEST_F(Dxt, FlipMirrorsDecodedPixels) {
    Image& source = GradientImage(8, 4);
    for (uint32_t format : {Image::FORMAT_DXT1, Image::FORMAT_DXT3, Image::FORMAT_DXT5}) {
        auto mover = format == Image::FORMAT_DXT1   ? ImageMover_DXT1_to_A8R8G8B8
                     : format == Image::FORMAT_DXT3 ? ImageMover_DXT3_to_A8R8G8B8
                                                    : ImageMover_DXT5_to_A8R8G8B8;
        Image& block = Compressed(source, format);
        // `AllArgb` copies the pixels, so `plain` survives the flip that changes `block` in place.
        const std::vector<uint32_t> plain = AllArgb(Decoded(block, mover));
        Flip flip;
        flip.SetFlipHorizontal(true);
        flip.SetFlipVertical(true);
        ASSERT_EQ(0, flip.Apply(block));
        const std::vector<uint32_t> turned = AllArgb(Decoded(block, mover));
        // Flipping both ways is a half turn, which sends texel i of 32 to 31 - i. Equality is
        // exact because a flip may rearrange the codes of a block but must not fit its colours
        // again.
        for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(plain[i], turned[31 - i]) << std::hex << format << " " << i;
        // The vertical flip stays switched on, so the two calls below are vertical flips that must
        // cancel out, byte for byte.
        flip.SetFlipHorizontal(false);
        const std::vector<uint8_t> once = Block(block, block.GetPixelBufferSize());
        ASSERT_EQ(0, flip.Apply(block));
        ASSERT_EQ(0, flip.Apply(block));
        EXPECT_EQ(once, Block(block, block.GetPixelBufferSize()));
    }
}

}  // namespace
