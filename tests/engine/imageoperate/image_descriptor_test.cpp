// The image descriptor's construction, copying and the setters its header
// defines, read back through a stand-in that exposes the stored record.
#include "engine/imageoperate/image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::graphics::imageoperate::Image;

struct DescriptorView : Image::Descriptor {
    using Image::Descriptor::Descriptor;
    uint32_t Format() const { return mFormat; }
    uint32_t PaletteFormat() const { return mPaletteFormat; }
    uint32_t Pitch() const { return mPitch; }
    uint16_t Width() const { return mWidth; }
    uint16_t Height() const { return mHeight; }
    uint16_t Slices() const { return mNumVolumeSlices; }
    uint16_t PaletteEntries() const { return mNumPaletteEntries; }
    uint16_t Palettes() const { return mNumPalettes; }
    uint8_t Type() const { return mType; }
    uint8_t MipLevels() const { return mNumMipLevels; }
    uint8_t Flags() const { return mFlags; }
    void SetFlags(uint8_t flags) { mFlags = flags; }
};

struct ImageStandIn : Image {
    explicit ImageStandIn(const Descriptor& d) : Image(d) {}
};

TEST(ImageDescriptor, ConstructorGivesAPlainLittleEndianImage) {
    zqtest::DispatchCapture capture;
    const DescriptorView d(640, 480, 21);
    EXPECT_EQ(d.Width(), 640);
    EXPECT_EQ(d.Height(), 480);
    EXPECT_EQ(d.Format(), 21u);
    EXPECT_EQ(d.PaletteFormat(), 0u);
    EXPECT_EQ(d.GetMipLevelAlignment(), 128u);
    EXPECT_EQ(d.Pitch(), 0u);
    EXPECT_EQ(d.Slices(), 1);
    EXPECT_EQ(d.PaletteEntries(), 0);
    EXPECT_EQ(d.Palettes(), 1);
    EXPECT_EQ(d.Type(), Image::NORMAL);
    EXPECT_EQ(d.MipLevels(), 1);
    EXPECT_EQ(d.Flags(), 0);
    EXPECT_TRUE(capture.asserts.empty());
}

TEST(ImageDescriptor, EndiannessKeepsOnlyBitZero) {
    struct Case {
        uint8_t flagsBefore;
        uint32_t endianness;
        uint8_t flagsAfter;
        bool reported;
    };
    const Case cases[] = {
        {0x00, Image::ENDIAN_BIG, 0x01, false},
        {0x01, Image::ENDIAN_LITTLE, 0x00, false},
        {0x01, 0, 0x00, false},                   // 0 to 3: the target's order, little-endian
        {0x01, Image::ENDIAN_TARGET, 0x00, false},
        {0x00, Image::ENDIAN_SWAP, 0x01, false},  // swap turns the current order over
        {0x01, Image::ENDIAN_SWAP, 0x00, false},
        {0x01, 7, 0x00, true},                    // invalid: reported, little-endian
        {0x81, Image::ENDIAN_LITTLE, 0x80, false},  // other flag bits stay
    };
    for (const Case& c : cases) {
        zqtest::DispatchCapture capture;
        DescriptorView d(4, 4, 21);
        d.SetFlags(c.flagsBefore);
        d.SetEndianness(c.endianness);
        EXPECT_EQ(d.Flags(), c.flagsAfter) << c.endianness << " from " << int(c.flagsBefore);
        if (zqtest::kDebugChecksCompiled) {
            EXPECT_EQ(capture.ReportedMessage("Endianness parameter is invalid"), c.reported) << c.endianness;
        }
    }
}

TEST(ImageDescriptor, PaletteEntriesAreSixteenBits) {
    zqtest::DispatchCapture capture;
    DescriptorView d(4, 4, 21);
    d.SetNumPaletteEntries(256);
    EXPECT_EQ(d.PaletteEntries(), 256);
    EXPECT_TRUE(capture.asserts.empty());
    d.SetNumPaletteEntries(0xFFFF);
    EXPECT_EQ(d.PaletteEntries(), 0xFFFF);
    d.SetNumPaletteEntries(65536);  // reported, and the low half (0) is kept
    EXPECT_EQ(d.PaletteEntries(), 0);
    ASSERT_EQ(capture.asserts.size(), zqtest::WhereChecked(1u));
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(capture.asserts[0].expression, "(numEntries & 0xFFFF0000) == 0");
    }
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(capture.asserts[0].message, "Invalid palette size, out of range");
    }
}

TEST(ImageDescriptor, AssignmentCopiesEveryField) {
    DescriptorView source(32, 16, 50);
    source.SetPaletteFormat(21);
    source.SetNumPaletteEntries(16);
    source.SetEndianness(Image::ENDIAN_BIG);
    DescriptorView target(1, 1, 1);
    target = source;
    EXPECT_EQ(std::memcmp(&target, &source, sizeof(Image::Descriptor)), 0);
    EXPECT_EQ(target.PaletteFormat(), 21u);
    EXPECT_EQ(target.Flags(), 0x01);

    Image::Descriptor& self = target;
    self = self;  // assigning to itself changes nothing
    EXPECT_EQ(std::memcmp(&target, &source, sizeof(Image::Descriptor)), 0);
}

TEST(Image, GivesItsDescriptor) {
    const DescriptorView d(8, 2, 21);
    const ImageStandIn image(d);
    EXPECT_EQ(std::memcmp(&image.GetDescriptor(), &d, sizeof(Image::Descriptor)), 0);
}

}  // namespace
