// The format table against the image library's codes and the device's
// texture formats.
#include <gtest/gtest.h>

#include <set>

#include "engine/graphics/imageadapter/raster_format_info.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/image_format_info.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::graphics::RasterCompatibleSupportedFormats;
using qv::graphics::RasterFormatInfo;
using qv::graphics::imageoperate::Image;
namespace info = qv::graphics::imageoperate::ImageFormatInfo;

// Row i must describe the format the image library lists at index i. A format added to the library
// therefore needs a row at the same position in this table.
TEST(RasterFormatTable, OneRowPerImageFormatInTheLibrarysOrder) {
    ASSERT_EQ(RasterFormatInfo::GetNumRows(), info::GetNumFormats());
    std::set<int32_t> deviceFormats;
    int mapped = 0;
    for (uint32_t i = 0; i < RasterFormatInfo::GetNumRows(); ++i) {
        const RasterFormatInfo::Row& row = RasterFormatInfo::GetRow(i);
        EXPECT_EQ(row.imageFormat, info::GetFormatByIndex(i)) << "row " << i;
        if (row.rasterFormat == RasterFormatInfo::NO_TARGET) continue;
        ++mapped;
        // The insert fails if a device format occurs in two rows. Such a duplicate would make the
        // lookup from device format to image format ambiguous.
        EXPECT_TRUE(deviceFormats.insert(row.rasterFormat).second) << info::GetFormatName(row.imageFormat);
        // Both lookups lead back to the same row.
        EXPECT_EQ(RasterFormatInfo::GetImageFormat(row.rasterFormat), row.imageFormat);
        EXPECT_EQ(RasterFormatInfo::GetTargetRasterFormat(row.imageFormat, 3), row.rasterFormat);
    }
    // Pins the number of rows with a device format, so one that falls back to NO_TARGET is noticed
    // although the loop skips it.
    EXPECT_EQ(mapped, 56);
}

TEST(RasterFormatTable, Lookups) {
    struct Case {
        uint32_t imageFormat;
        // Kinds 2 and 3 find the device format of A8R8G8B8 while 1 and 4 do not; the two that
        // succeed share the bit of value 2.
        uint32_t kind;
        // A value of -1 means no device format, for an unknown image code as well as for a known
        // format without a counterpart.
        int32_t expected;
    } cases[] = {
        {Image::FORMAT_A8R8G8B8, 3, int32_t(d3d9::D3DFMT_A8R8G8B8)},
        {Image::FORMAT_A8R8G8B8, 2, int32_t(d3d9::D3DFMT_A8R8G8B8)},
        {Image::FORMAT_A8R8G8B8, 1, -1},
        {Image::FORMAT_A8R8G8B8, 4, -1},
        {Image::FORMAT_DXT1_SWAPPED, 2, -1},
        {Image::FORMAT_DXT1_SWAPPED, 3, -1},
        {Image::FORMAT_B8G8R8, 3, -1},
        {Image::FORMAT_NA, 3, -1},
        {0x12345678, 3, -1},
        {Image::FORMAT_MULTI2_ARGB8, 3, int32_t(d3d9::D3DFMT_MULTI2_ARGB8)},
        {Image::FORMAT_G8R8_G8B8, 3, int32_t(d3d9::D3DFMT_G8R8_G8B8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RasterFormatInfo::GetTargetRasterFormat(c.imageFormat, c.kind), c.expected)
            << std::hex << c.imageFormat << " kind " << c.kind;

    EXPECT_EQ(RasterFormatInfo::GetImageFormat(int32_t(d3d9::D3DFMT_DXT5)), uint32_t(Image::FORMAT_DXT5));
    // D16_LOCKABLE is a real device format that the table does not map, and 0 stands for no image
    // format.
    EXPECT_EQ(RasterFormatInfo::GetImageFormat(int32_t(d3d9::D3DFMT_D16_LOCKABLE)), 0u);
    // The lookup above uses -1 for no format, so passing it back must give 0 and not the first row
    // that lacks a device format.
    EXPECT_EQ(RasterFormatInfo::GetImageFormat(-1), 0u);

    EXPECT_EQ(RasterFormatInfo::GetAlternateTargetFormat(Image::FORMAT_A8R8G8B8), 1);
    EXPECT_TRUE(RasterFormatInfo::HasAlternateTargetFormat(Image::FORMAT_A8R8G8B8));
    EXPECT_FALSE(RasterFormatInfo::HasAlternateTargetFormat(Image::FORMAT_X8R8G8B8));
    // The alternate lookups form a pair: A8R8G8B8 leads to 1, and 1 leads back to A8R8G8B8. An
    // index of -1 gives 0, like the main lookup.
    EXPECT_EQ(RasterFormatInfo::GetAlternateImageFormat(1), uint32_t(Image::FORMAT_A8R8G8B8));
    EXPECT_EQ(RasterFormatInfo::GetAlternateImageFormat(-1), 0u);
}

class SupportedFormats : public zqtest::GraphicsDeviceTest {};

TEST_F(SupportedFormats, OnlyFormatsTheDeviceTakesAsTextures) {
    EXPECT_FALSE(RasterFormatInfo::HasTargetRasterFormat(Image::FORMAT_NA));
    EXPECT_TRUE(RasterFormatInfo::HasTargetRasterFormat(Image::FORMAT_A8R8G8B8));
    EXPECT_FALSE(RasterFormatInfo::HasTargetRasterFormat(Image::FORMAT_B8G8R8));  // no device format
    // A device format of the table that this device refuses as a texture.
    backend->Config().adapters[0].textureFormats = {d3d9::D3DFMT_A8R8G8B8, d3d9::D3DFMT_DXT1};
    // R5G6B5 has a device format in the table, so the refusal comes from the device's shortened
    // list. The change to the adapter is seen at once, without a new device.
    EXPECT_FALSE(RasterFormatInfo::HasTargetRasterFormat(Image::FORMAT_R5G6B5));

    // The list walks the library's order and keeps its first count.
    RasterCompatibleSupportedFormats formats;
    ASSERT_EQ(formats.GetNumImageTypes(), 2);
    // The order follows the image library and not the order in which the device lists its formats.
    EXPECT_EQ(formats.GetImageType(0), uint32_t(Image::FORMAT_A8R8G8B8));
    EXPECT_EQ(formats.GetImageType(1), uint32_t(Image::FORMAT_DXT1));
    EXPECT_TRUE(formats.IsSupported(Image::FORMAT_DXT1));
    EXPECT_FALSE(formats.IsSupported(Image::FORMAT_DXT5));
    // The count was fixed by the first GetNumImageTypes call, so a format the device gains later
    // is not added to this object.
    backend->Config().adapters[0].textureFormats.push_back(d3d9::D3DFMT_DXT5);
    EXPECT_EQ(formats.GetNumImageTypes(), 2);
    {
        zqtest::DispatchCapture capture;
        // Index 2 is one past the last entry. It yields 0 in every build, while the assertion is
        // reported only where debug checks are compiled in.
        EXPECT_EQ(formats.GetImageType(2), 0u);
        if (zqtest::kDebugChecksCompiled) {
            EXPECT_TRUE(capture.Reported("index >= 0 && index < GetNumImageTypes()"));
        }
    }
    // Two calls return the same object, so all users share one list and its stored count.
    EXPECT_EQ(&qv::graphics::GetRasterCompatibleSupportedFormats(), &qv::graphics::GetRasterCompatibleSupportedFormats());
}

}  // namespace
