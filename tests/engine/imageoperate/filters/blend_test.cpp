// Blend: placement and clipping, the pixel arithmetic of each mode in both
// row tables, row conversion through intermediate formats, and refusals.
#include "engine/imageoperate/filters/blend/blend.h"

#include <gtest/gtest.h>

#include "tests/engine/imageoperate/filters/filter_fixture.h"

namespace {

using namespace qv::graphics::imageoperate;

// Both helpers return the base after one Blend over 1 x 1 images. Base and detail share a format
// there, so an empty Resource is enough and the result is pure mode arithmetic with no row
// conversion in it.
class BlendTest : public zqtest::FilterTest {
  protected:
    // Blends one detail pixel onto one base pixel in the given mode.
    uint32_t BlendOne(int32_t mode, uint32_t base, uint32_t detail) {
        Image& b = MakeArgb(1, 1, {base});
        Image& d = MakeArgb(1, 1, {detail});
        Blend blend;
        blend.SetDetailImage(d);
        blend.SetBlendMode(mode);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // compile only in functions returning void.
        EXPECT_EQ(0, blend.Apply(b, qv::Resource()));
        return Argb(b, 0, 0);
    }
    std::vector<float> BlendFloat(int32_t mode, std::vector<float> base, std::vector<float> detail) {
        Image& b = MakeFloat(1, 1, base);
        Image& d = MakeFloat(1, 1, detail);
        Blend blend;
        blend.SetDetailImage(d);
        blend.SetBlendMode(mode);
        EXPECT_EQ(0, blend.Apply(b, qv::Resource()));
        const float* p = Row<float>(b, 0);
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(BlendTest, ModesOn32BitPixels) {
    struct Case {
        int32_t mode;
        uint32_t base, detail, expected;
    };
    // The expected values pin down where alpha comes from. COPY and a passing ALPHATEST write the
    // detail alpha, while COLOR, ALPHABLEND, NORMALIZE and MODULATE keep the base alpha (0x11 or
    // 0x7F here). The alpha test passes at 0x80 and fails at 0x7F, leaving the whole base pixel as
    // it was. MODULATE by 0xFF must return 0x80 exactly, so its scaling may not lose a step at
    // full white.
    const Case cases[] = {
        {Blend::BLENDMODE_COPY, 0x11223344, 0x00AABBCC, 0x00AABBCC},
        {Blend::BLENDMODE_ALPHATEST, 0x11223344, 0x80AABBCC, 0x80AABBCC},
        {Blend::BLENDMODE_ALPHATEST, 0x11223344, 0x7FAABBCC, 0x11223344},
        {Blend::BLENDMODE_COLOR, 0x11223344, 0x00AABBCC, 0x11AABBCC},
        {Blend::BLENDMODE_ALPHABLEND, 0x11223344, 0xFFAABBCC, 0x11AABBCC},
        {Blend::BLENDMODE_ALPHABLEND, 0x11223344, 0x00AABBCC, 0x11223344},
        {Blend::BLENDMODE_OVER, 0x00223344, 0x00AABBCC, 0x00223344},
        {Blend::BLENDMODE_OVER, 0x40223344, 0xFFAABBCC, 0xFFAABBCC},
        {Blend::BLENDMODE_NORMALIZE, 0x7F000000, 0xFF00FF00, 0x7F00FF00},
        {Blend::BLENDMODE_MODULATE, 0x7F808080, 0x00FFFFFF, 0x7F808080},
        {Blend::BLENDMODE_MODULATE, 0x7F808080, 0x00000000, 0x7F000000},
    };
    // Several rows share a mode, so the message adds the detail value to tell them apart. The mode
    // is streamed before std::hex and stays decimal.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, BlendOne(c.mode, c.base, c.detail)) << "mode " << c.mode << " detail " << std::hex
                                                                   << c.detail;
}

TEST_F(BlendTest, ModesOnFloatPixels) {
    // The float threshold is inclusive: alpha 0.5 passes and all four lanes are copied, alpha
    // included.
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f, 0.5f}),
              BlendFloat(Blend::BLENDMODE_ALPHATEST, {1, 1, 1, 1}, {0.1f, 0.2f, 0.3f, 0.5f}));
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}),
              BlendFloat(Blend::BLENDMODE_ALPHATEST, {1, 1, 1, 1}, {0.1f, 0.2f, 0.3f, 0.49f}));
    // Detail alpha 0.5 weights both sides: red is 0 x 0.5 + 1 x 0.5 = 0.5. Alpha stays at the
    // base's 0.25 and is not blended.
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.5f, 0.25f}),
              BlendFloat(Blend::BLENDMODE_ALPHABLEND, {1, 0, 0.5f, 0.25f}, {0, 1, 0.5f, 0.5f}));
    // OVER also composes alpha: 0.5 + 1 x (1 - 0.5) = 1. The detail colour is weighted by its own
    // alpha, so green 1 contributes 0.5.
    const std::vector<float> over = BlendFloat(Blend::BLENDMODE_OVER, {1, 0, 0, 1}, {0, 1, 0, 0.5f});
    EXPECT_FLOAT_EQ(1.0f, over[3]);
    EXPECT_FLOAT_EQ(0.5f, over[0]);
    EXPECT_FLOAT_EQ(0.5f, over[1]);
    // The vector (0.3, 0.4, 0) has length 0.5, and dividing by it gives (0.6, 0.8, 0).
    const std::vector<float> unit = BlendFloat(Blend::BLENDMODE_NORMALIZE, {0, 0, 0, 1}, {0.3f, 0.4f, 0, 1});
    EXPECT_FLOAT_EQ(0.6f, unit[0]);
    EXPECT_FLOAT_EQ(0.8f, unit[1]);
}

TEST_F(BlendTest, DetailIsClippedToTheBase) {
    std::vector<uint32_t> detailPixels;
    // Pixel i sits at (i % 4, i / 4), so the low byte of a blended pixel tells which detail pixel
    // it came from.
    for (uint32_t i = 0; i < 16; ++i) detailPixels.push_back(0xFF000000u | i);
    Image& detail = MakeArgb(4, 4, detailPixels);
    Image& base = MakeArgb(4, 4, {});
    Blend blend;
    blend.SetDetailImage(detail);
    // A negative position skips detail columns and rows instead of moving the detail to the edge.
    // Base (0, 0) therefore reads detail (2, 3), index 3 x 4 + 2 = 14 = 0x0E.
    blend.SetPositionX(-2);
    blend.SetPositionY(-3);
    ASSERT_EQ(0, blend.Apply(base, qv::Resource()));
    EXPECT_EQ(0xFF00000Eu, Argb(base, 0, 0));  // detail (2, 3)
    EXPECT_EQ(0xFF00000Fu, Argb(base, 1, 0));
    // Base (2, 0) would need detail column 4 and base (0, 1) detail row 4. Both lie outside the 4
    // x 4 detail, so the base keeps its zeros.
    EXPECT_EQ(0u, Argb(base, 2, 0));
    EXPECT_EQ(0u, Argb(base, 0, 1));

    Image& untouched = MakeArgb(4, 4, {});
    // X equal to the base width leaves no common column, although the rows still overlap. An empty
    // intersection counts as success, not as an error.
    blend.SetPositionX(4);
    blend.SetPositionY(1);
    ASSERT_EQ(0, blend.Apply(untouched, qv::Resource()));
    for (uint32_t v : AllArgb(untouched)) EXPECT_EQ(0u, v);
}

TEST_F(BlendTest, OtherFormatsConvertRowsThroughTheScratchPool) {
    Image& base = Make(2, 1, Image::FORMAT_R5G6B5);
    Row<uint16_t>(base, 0)[0] = 0x001F;  // blue
    Row<uint16_t>(base, 0)[1] = 0xF800;  // red
    Image& detail = MakeArgb(1, 1, {0xFF00FF00});
    Blend blend;
    blend.SetDetailImage(detail);
    // The detail covers column 1 only, so the blue pixel in column 0 must come out unchanged.
    blend.SetPositionX(1);
    qv::ResourceDescriptor d;
    // The pool size depends on the base passed in, and the detail has to be set first, since the
    // query fails with -3040 without one.
    ASSERT_EQ(0, blend.GetMemoryPoolDescriptor(&d, base));
    EXPECT_EQ(base.GetAlignment(), d.GetAlignment());
    EXPECT_EQ(128u, d.GetSize());  // SizeAlign(2 x 4, 128)
    // The rows need converting here, so an empty Resource is refused with -3050. The same call
    // succeeds once a pool of the reported size is given.
    EXPECT_EQ(-3050, blend.Apply(base, qv::Resource()));
    std::vector<uint8_t> pool(d.GetSize());
    ASSERT_EQ(0, blend.Apply(base, qv::Resource(pool.data())));
    EXPECT_EQ(0x001F, Row<uint16_t>(base, 0)[0]);
    // Opaque green 0xFF00FF00 becomes 0x07E0, the six green bits of R5G6B5.
    EXPECT_EQ(0x07E0, Row<uint16_t>(base, 0)[1]);

    // With the base in the detail's own format no scratch row is needed, which is reported as size
    // 0 with alignment 1.
    Image& matching = Make(2, 1, Image::FORMAT_A8R8G8B8);
    ASSERT_EQ(0, blend.GetMemoryPoolDescriptor(&d, matching));
    EXPECT_EQ(0u, d.GetSize());
    EXPECT_EQ(1u, d.GetAlignment());
}

TEST_F(BlendTest, WideBaseFormatsBlendInFloat) {
    Image& base = Make(1, 1, Image::FORMAT_A32R32G32B32F);
    Image& detail = MakeArgb(1, 1, {0xFF0000FF});
    Blend blend;
    blend.SetDetailImage(detail);
    qv::ResourceDescriptor d;
    ASSERT_EQ(0, blend.GetMemoryPoolDescriptor(&d, base));
    // A32R32G32B32F has movers to and from A32B32G32R32F, A8R8G8B8 to it.
    std::vector<uint8_t> pool(d.GetSize() + 16);
    ASSERT_EQ(0, blend.Apply(base, qv::Resource(pool.data())));
    const float* p = Row<float>(base, 0);
    // The detail 0xFF0000FF has full alpha and full blue. Blue must end in lane 0 and lane 2 must
    // stay 0, so a red and blue swap lost on the way through the intermediate format would show up
    // here.
    EXPECT_FLOAT_EQ(1.0f, p[3]);  // alpha
    EXPECT_FLOAT_EQ(1.0f, p[0]);  // blue lane of A32R32G32B32F
    EXPECT_FLOAT_EQ(0.0f, p[2]);
}

// Works on bytes in little-endian order, where byte 0 of an A8R8G8B8 pixel is blue and byte 2 is
// red. The count is in pixels, hence the stride of 4. Bytes 1 and 3 of the base are left alone.
int SwapRedBlue(void* base, const void* detail, uint32_t count, uint32_t userData) {
    uint8_t* b = static_cast<uint8_t*>(base);
    const uint8_t* d = static_cast<const uint8_t*>(detail);
    for (uint32_t i = 0; i < count; ++i) {
        b[4 * i] = d[4 * i + 2];
        b[4 * i + 2] = static_cast<uint8_t>(userData);
    }
    return 0;
}

TEST_F(BlendTest, CustomFunctionRunsOnRawRows) {
    Image& base = MakeArgb(1, 1, {0});
    Image& detail = MakeArgb(1, 1, {0x00AB0000});
    Blend blend;
    blend.SetDetailImage(detail);
    blend.SetBlendMode(Blend::BLENDMODE_CUSTOM);
    // Custom mode without a function is refused before any row is touched.
    EXPECT_EQ(-3040, blend.Apply(base, qv::Resource()));
    blend.SetCustomBlendFunction(SwapRedBlue);
    blend.SetCustomBlendUserData(0x42);
    ASSERT_EQ(0, blend.Apply(base, qv::Resource()));
    // Red 0xAB of the detail lands in blue, and red receives the user data 0x42, which shows that
    // both the rows and the user value reach the callback.
    EXPECT_EQ(0x004200ABu, Argb(base, 0, 0));
    // A8B8G8R8 differs from the format of both images, so conversion and therefore a pool become
    // necessary, and the empty Resource now fails with -3050.
    blend.SetCustomBlendFormats(Image::FORMAT_A8R8G8B8, Image::FORMAT_A8B8G8R8);
    EXPECT_EQ(-3050, blend.Apply(base, qv::Resource()));
}

TEST_F(BlendTest, Refusals) {
    Image& base = MakeArgb(2, 2, {});
    Blend blend;
    EXPECT_EQ(-3040, blend.Apply(base, qv::Resource()));
    qv::ResourceDescriptor d;
    EXPECT_EQ(-3040, blend.GetMemoryPoolDescriptor(&d, base));
    // No detail is set at this point either, so getting -1 instead of -3040 shows that the null
    // descriptor is tested first.
    EXPECT_EQ(-1, blend.GetMemoryPoolDescriptor(nullptr, base));
    // An image may not be blended onto itself.
    blend.SetDetailImage(base);
    EXPECT_EQ(-3010, blend.Apply(base, qv::Resource()));
    blend.SetDetailImage(MakeArgb(1, 1, {}));
    blend.SetBlendMode(8);
    EXPECT_EQ(-3040, blend.Apply(base, qv::Resource()));
    Image none;
    // The bad mode 8 is still set, so -3000 shows that the base image is checked before the mode.
    EXPECT_EQ(-3000, blend.Apply(none, qv::Resource()));
    // Back to a valid mode, so that the next refusal can only come from the format.
    blend.SetBlendMode(0);
    Image& l16 = Make(1, 1, Image::FORMAT_L16);  // no mover to A8R8G8B8 and back
    // A pool is supplied to get past the -3050 check and reach the missing conversion, -3060.
    std::vector<uint8_t> pool(256);
    EXPECT_EQ(-3060, blend.Apply(l16, qv::Resource(pool.data())));
    EXPECT_EQ(-1, blend.GetMemoryPoolDescriptor(&d, l16));
}

}  // namespace
