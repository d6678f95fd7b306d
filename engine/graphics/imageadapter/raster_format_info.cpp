// The format table and its lookups. Rows follow the image library's own
// order of format codes, so the "about" object can walk the two together.
#include "engine/graphics/imageadapter/raster_format_info.h"

#include "engine/core/debug/assert.h"
#include "engine/graphics/device.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/image_format_info.h"
#include "platform/d3d9/d3d9_types.h"

namespace qv::graphics {

namespace {

using imageoperate::Image;

// Columns are the image format, the Direct3D format that holds the same pixels, and an alternate
// target. NO_TARGET marks an empty column, and the int32_t casts let it share a field with the
// Direct3D codes. FORMAT_DXT1 has a device format while FORMAT_DXT1_SWAPPED has none, so such an
// image must be converted before it can become a raster. Only FORMAT_A8R8G8B8 has an alternate. A
// Direct3D format stands on one row at most, which keeps the reverse lookup unambiguous.
constexpr RasterFormatInfo::Row kRows[] = {
    {Image::FORMAT_A16B16G16R16, int32_t(d3d9::D3DFMT_A16B16G16R16), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A16B16G16R16F, int32_t(d3d9::D3DFMT_A16B16G16R16F), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A16L16, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A16R16G16B16, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A1B5G5R5, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A1R5G5B5, int32_t(d3d9::D3DFMT_A1R5G5B5), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A2B10G10R10, int32_t(d3d9::D3DFMT_A2B10G10R10), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A2R10G10B10, int32_t(d3d9::D3DFMT_A2R10G10B10), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A2W10V10U10, int32_t(d3d9::D3DFMT_A2W10V10U10), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A32B32G32R32F, int32_t(d3d9::D3DFMT_A32B32G32R32F), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A32R32G32B32F, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A4L4, int32_t(d3d9::D3DFMT_A4L4), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A4R4G4B4, int32_t(d3d9::D3DFMT_A4R4G4B4), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A8, int32_t(d3d9::D3DFMT_A8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A8B8G8R8, int32_t(d3d9::D3DFMT_A8B8G8R8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A8L8, int32_t(d3d9::D3DFMT_A8L8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A8P8, int32_t(d3d9::D3DFMT_A8P8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A8R3G3B2, int32_t(d3d9::D3DFMT_A8R3G3B2), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_A8R8G8B8, int32_t(d3d9::D3DFMT_A8R8G8B8), 1},
    {Image::FORMAT_B8G8R8, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_B8G8R8A8, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_CTX1, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_CxV8U8, int32_t(d3d9::D3DFMT_CxV8U8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_D15S1, int32_t(d3d9::D3DFMT_D15S1), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_D16, int32_t(d3d9::D3DFMT_D16), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_D24FS8, int32_t(d3d9::D3DFMT_D24FS8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_D24S8, int32_t(d3d9::D3DFMT_D24S8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_D24X4S4, int32_t(d3d9::D3DFMT_D24X4S4), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_D24X8, int32_t(d3d9::D3DFMT_D24X8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_D32, int32_t(d3d9::D3DFMT_D32), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXN, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT1, int32_t(d3d9::D3DFMT_DXT1), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT1_SWAPPED, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT2, int32_t(d3d9::D3DFMT_DXT2), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT2_SWAPPED, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT3, int32_t(d3d9::D3DFMT_DXT3), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT3_SWAPPED, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT3A, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT3A_1111, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT4, int32_t(d3d9::D3DFMT_DXT4), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT4_SWAPPED, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT5, int32_t(d3d9::D3DFMT_DXT5), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT5_SWAPPED, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_DXT5A, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_F16, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_F24S8, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_G16R16, int32_t(d3d9::D3DFMT_G16R16), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_G16R16F, int32_t(d3d9::D3DFMT_G16R16F), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_G32R32F, int32_t(d3d9::D3DFMT_G32R32F), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_G8B8, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_G8R8, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_G8R8_G8B8, int32_t(d3d9::D3DFMT_G8R8_G8B8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_INDEX16, int32_t(d3d9::D3DFMT_INDEX16), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_INDEX32, int32_t(d3d9::D3DFMT_INDEX32), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_L1, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_L16, int32_t(d3d9::D3DFMT_L16), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_L4, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_L6V5U5, int32_t(d3d9::D3DFMT_L6V5U5), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_L8, int32_t(d3d9::D3DFMT_L8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_MULTI2_ARGB8, int32_t(d3d9::D3DFMT_MULTI2_ARGB8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_P4, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_P4HH, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_P4HL, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_P8, int32_t(d3d9::D3DFMT_P8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_P8H, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_Q16W16V16U16, int32_t(d3d9::D3DFMT_Q16W16V16U16), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_Q4W4V4U4, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_Q8W8V8U8, int32_t(d3d9::D3DFMT_Q8W8V8U8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_R16F, int32_t(d3d9::D3DFMT_R16F), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_R32F, int32_t(d3d9::D3DFMT_R32F), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_R3G3B2, int32_t(d3d9::D3DFMT_R3G3B2), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_R4G4B4, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_R4G4B4A4, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_R5G5B5A1, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_R5G6B5, int32_t(d3d9::D3DFMT_R5G6B5), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_R6G5B5, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_R8B8, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_R8G8_B8G8, int32_t(d3d9::D3DFMT_R8G8_B8G8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_R8G8B8, int32_t(d3d9::D3DFMT_R8G8B8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_R8G8B8A8, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_UYVY, int32_t(d3d9::D3DFMT_UYVY), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_V16U16, int32_t(d3d9::D3DFMT_V16U16), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_V8U8, int32_t(d3d9::D3DFMT_V8U8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_X1R5G5B5, int32_t(d3d9::D3DFMT_X1R5G5B5), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_X4R4G4B4, int32_t(d3d9::D3DFMT_X4R4G4B4), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_X8B8G8R8, int32_t(d3d9::D3DFMT_X8B8G8R8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_X8L8V8U8, int32_t(d3d9::D3DFMT_X8L8V8U8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_X8R8G8B8, int32_t(d3d9::D3DFMT_X8R8G8B8), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_YUY2, int32_t(d3d9::D3DFMT_YUY2), RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_YV12, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_Z16, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_Z24, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
    {Image::FORMAT_Z32, RasterFormatInfo::NO_TARGET, RasterFormatInfo::NO_TARGET},
};
// Catches a forgotten or surplus row but not a misplaced one: two swapped rows still count 93, so
// the order has to be checked by hand when a format is added.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 93, "one row per image format code");

}  // namespace

// Taken from the array itself, so it follows the table; valid row indices run from 0 to 92.
uint32_t RasterFormatInfo::GetNumRows() { return sizeof(kRows) / sizeof(kRows[0]); }

// Returns a reference, so there must be a row to refer to even for a bad index. An index of 93 is
// reported and then reads row 0, FORMAT_A16B16G16R16, which looks like a real answer; callers
// should stay below GetNumRows.
const RasterFormatInfo::Row& RasterFormatInfo::GetRow(uint32_t index) {
    QV_ASSERT(index < GetNumRows());
    return kRows[index < GetNumRows() ? index : 0];
}

// Linear search that the lookups by image format are built on. The pointer leads into the constant
// table, so it stays valid and is not the caller's to free. Null means that the format has no row,
// which differs from a row whose targets are NO_TARGET.
const RasterFormatInfo::Row* RasterFormatInfo::FindImageFormat(uint32_t imageFormat) {
    if (imageFormat == Image::FORMAT_NA) return nullptr;
    for (const Row& row : kRows)
        if (row.imageFormat == imageFormat) return &row;
    return nullptr;
}

// Reverse lookup from a Direct3D format code, used by the image adapter to describe a raster as an
// image. A code that no row lists gives FORMAT_NA.
uint32_t RasterFormatInfo::GetImageFormat(int32_t rasterFormat) {
    // Many rows hold NO_TARGET in this column, so a search for it would succeed wrongly: it would
    // stop at the third row and return FORMAT_A16L16.
    if (rasterFormat == NO_TARGET) return Image::FORMAT_NA;
    for (const Row& row : kRows)
        if (row.rasterFormat == rasterFormat) return row.imageFormat;
    return Image::FORMAT_NA;
}

// Answers from the table alone without asking the device, so a format returned here may still be
// refused by HasTargetRasterFormat.
int32_t RasterFormatInfo::GetTargetRasterFormat(uint32_t imageFormat, uint32_t kind) {
    const Row* row = FindImageFormat(imageFormat);
    if (row == nullptr) return NO_TARGET;
    // Both texture kinds share the one raster column. Another kind gets NO_TARGET even when the
    // row has a format.
    return (kind == TARGET_KIND_TEXTURE || kind == TARGET_KIND_BOUND_TEXTURE) ? row->rasterFormat : NO_TARGET;
}

// Needs two things: a Direct3D format in the table and the device's consent to use it as a
// texture. The result can therefore differ between devices, while the table stays the same.
bool RasterFormatInfo::HasTargetRasterFormat(uint32_t imageFormat) {
    const Row* row = FindImageFormat(imageFormat);
    // Settles unknown and unmapped formats first, so that NO_TARGET is not passed to the device as
    // if it were a format code.
    if (row == nullptr || row->rasterFormat == NO_TARGET) return false;
    return Device::D3D9CheckTextureFormatSupported(d3d9::D3DFORMAT(uint32_t(row->rasterFormat)), false,
                                                   d3d9::D3DFORMAT(0));
}

// Gives 1 for FORMAT_A8R8G8B8 and NO_TARGET for the rest, whether a format has an empty column or
// no row at all.
int32_t RasterFormatInfo::GetAlternateTargetFormat(uint32_t imageFormat) {
    const Row* row = FindImageFormat(imageFormat);
    return row == nullptr ? NO_TARGET : row->alternateTarget;
}

// Looks at the table only; unlike HasTargetRasterFormat it does not consult the device.
bool RasterFormatInfo::HasAlternateTargetFormat(uint32_t imageFormat) {
    return GetAlternateTargetFormat(imageFormat) != NO_TARGET;
}

// Inverse of GetAlternateTargetFormat: 1 leads back to FORMAT_A8R8G8B8, and a value found in no
// row gives FORMAT_NA.
uint32_t RasterFormatInfo::GetAlternateImageFormat(int32_t alternateTarget) {
    // Without this test the very first row would match, since its alternate column is empty, and
    // FORMAT_A16B16G16R16 would be returned.
    if (alternateTarget == NO_TARGET) return Image::FORMAT_NA;
    for (const Row& row : kRows)
        if (row.alternateTarget == alternateTarget) return row.imageFormat;
    return Image::FORMAT_NA;
}

// Asks the device on every call, whereas the count below is remembered.
bool RasterCompatibleSupportedFormats::IsSupported(const uint32_t& format) const {
    return RasterFormatInfo::HasTargetRasterFormat(format);
}

int RasterCompatibleSupportedFormats::GetNumImageTypes() const {
    // A negative count means not counted yet. The first call counts and stores the result, so the
    // device's answers at that moment fix the number for the life of the object. A count of 0 is a
    // valid result and is not taken again.
    if (m_numImageTypes < 0) {
        int count = 0;
        // Walks the image library's list instead of kRows. GetImageType walks the same list with
        // the same test, which is what makes indices from 0 to count - 1 line up with it.
        for (uint32_t i = 0; i < imageoperate::ImageFormatInfo::GetNumFormats(); ++i)
            if (RasterFormatInfo::HasTargetRasterFormat(imageoperate::ImageFormatInfo::GetFormatByIndex(i))) ++count;
        m_numImageTypes = count;
    }
    return m_numImageTypes;
}

// The index counts supported formats only, not positions in the library's list. If the list's
// formats 0, 1 and 3 are supported and 2 is not, index 2 skips format 2 and returns format 3. The
// walk starts over on each call and queries the device along the way, so looping over all indices
// costs quadratic time.
uint32_t RasterCompatibleSupportedFormats::GetImageType(int index) const {
    QV_ASSERT(index >= 0 && index < GetNumImageTypes());
    // Repeats the assert's condition so that a bad index yields FORMAT_NA; the negative case is
    // tested first.
    if (index < 0 || index >= GetNumImageTypes()) return Image::FORMAT_NA;
    int seen = 0;
    for (uint32_t i = 0; i < imageoperate::ImageFormatInfo::GetNumFormats(); ++i) {
        const uint32_t format = imageoperate::ImageFormatInfo::GetFormatByIndex(i);
        if (!RasterFormatInfo::HasTargetRasterFormat(format)) continue;
        // Compared before seen is raised, so index 0 returns the first supported format.
        if (seen == index) return format;
        ++seen;
    }
    // Reached when the device now accepts fewer formats than it did when the count was stored, so
    // an index within the count can still find nothing.
    return Image::FORMAT_NA;
}

const RasterCompatibleSupportedFormats& GetRasterCompatibleSupportedFormats() {
    // Built on the first call and shared from then on, so callers of this function also share one
    // stored count. The reference stays valid until the program's static objects are destroyed.
    static const RasterCompatibleSupportedFormats instance;
    return instance;
}

}  // namespace qv::graphics
