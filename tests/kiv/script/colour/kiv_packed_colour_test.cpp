// Packed colours: channel order, float conversion with its truncation and
// wrap-around, and colour transforms built from floats and values.
#include "kiv/script/colour/kiv_packed_colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The product is cut off, not rounded: 0.5 * 255 is 127.5 and becomes 0x7F. Channel 0 lands in
// bits 24 to 31 and channel 3 in the lowest byte, which gives 0xFF7F00FF.
TEST(PackedColour, SetFloatsPacksChannelZeroHighest) {
    KivPackedColour colour;
    EXPECT_EQ(colour.GetValue(), 0u);
    const float in[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    colour.SetFloats(in);
    EXPECT_EQ(colour.GetValue(), 0xFF7F00FFu);
    EXPECT_EQ(colour.GetChannel(0), 0xFFu);
    EXPECT_EQ(colour.GetChannel(1), 0x7Fu);
    EXPECT_FLOAT_EQ(colour.GetChannelFloat(1), 127.0f / 255.0f);
    float out[4];
    colour.GetFloats(out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
}

TEST(PackedColour, ChannelsKeepTheLowBitsOfTheTruncatedValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float f;
        uint32_t byte;
    };
    const Case cases[] = {
        {2.0f, 254},         // 510
        {-0.5f, 0x81},       // -127
        {0.999f, 254},       // 254.7 truncates
        {-0.001f, 0},        // -0.255 truncates to 0
        {1.0f / 255, 1},
        {1e10f, 0},          // far beyond any integer channel: its low bits
        {nan, 0},
        {inf, 0},
    };
    for (const Case& c : cases) {
        // Starting from a colour without a zero byte shows that SetFloats replaces old bits: 0x44
        // in channel 3 must become 0, and an out-of-range channel 1 must not spill into channels 0
        // and 2. For -0.5 the product -127.5 truncates to -127, whose low eight bits are 0x81.
        KivPackedColour colour(0x11223344u);
        const float in[4] = {0.5f, c.f, 0.25f, 0.0f};
        colour.SetFloats(in);
        EXPECT_EQ(colour.GetChannel(1), c.byte) << c.f;
        EXPECT_EQ(colour.GetChannel(0), 127u) << "neighbours are untouched";
        EXPECT_EQ(colour.GetChannel(2), 63u);
        EXPECT_EQ(colour.GetChannel(3), 0u);
    }
    KivPackedColour colour(0x01020304u);
    EXPECT_EQ(colour.GetChannel(4), 0u);  // reported
    EXPECT_EQ(colour.GetChannel(3), 4u);
}

TEST(ColourTransform, BuiltFromFloatsValuesOrAnother) {
    const float floats[8] = {1, 1, 1, 1, 0, 0.5f, 0, 0};
    // The first four floats fill mMultiply and the last four mAdd, so the 0.5 is channel 1 of mAdd
    // and gives 0x007F0000.
    KivCXForm fromFloats(floats);
    EXPECT_EQ(fromFloats.mMultiply.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(fromFloats.mAdd.GetValue(), 0x007F0000u);

    const uint32_t values[2] = {0x80808080u, 0x01020304u};
    KivCXForm fromValues(values);
    EXPECT_EQ(fromValues.mMultiply.GetValue(), 0x80808080u);
    EXPECT_EQ(fromValues.mAdd.GetValue(), 0x01020304u);

    KivCXForm copy(&fromValues);
    EXPECT_EQ(copy.mAdd.GetValue(), 0x01020304u);

    // The null pointers are typed because a bare nullptr would be ambiguous between the pointer
    // constructors. Each null leaves both colours at zero, as default construction does.
    const KivCXForm* noTransform = nullptr;
    const float* noFloats = nullptr;
    const uint32_t* noValues = nullptr;
    for (const KivCXForm& empty : {KivCXForm(noTransform), KivCXForm(noFloats), KivCXForm(noValues), KivCXForm()}) {
        EXPECT_EQ(empty.mMultiply.GetValue(), 0u);
        EXPECT_EQ(empty.mAdd.GetValue(), 0u);
    }
    // Unlike the constructors, the setters keep the present colours when given null, so the copied
    // 0x80808080 stays.
    copy.SetFloats(nullptr);
    copy.SetValues(nullptr);
    EXPECT_EQ(copy.mMultiply.GetValue(), 0x80808080u);
    copy.SetValues(values + 0);
    copy.SetFloats(floats);
    EXPECT_EQ(copy.mAdd.GetValue(), 0x007F0000u);
}

}  // namespace
