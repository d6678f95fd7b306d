/*
 * Blends a detail image onto level 0 of a base image at a given position, within the area where
 * the two overlap. Formats that the row functions cannot take directly are converted one row at a
 * time: detail and base rows go into a memory pool, are blended there, and the base row is
 * converted back. GetMemoryPoolDescriptor gives the size of that pool and Apply uses it, so both
 * must choose the same intermediate formats and the same layout, detail row first. The detail
 * image, position and mode are members that must be set before Apply.
 */
#include "engine/imageoperate/filters/blend/blend.h"

#include "engine/core/memory/align.h"
#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/filters/blend/blend_rows.h"
#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/filters/rectangle/rectangle.h"
#include "engine/imageoperate/image_format_info.h"
#include "engine/imageoperate/texel_iterator.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8, Image::FORMAT_A8B8G8R8, Image::FORMAT_A32R32G32B32F,
                                 Image::FORMAT_A32B32G32R32F};
class BlendAbout final : public FormatListFilterAbout {
  public:
    // The 4 is the length of kFormats and has to change with it.
    BlendAbout() : FormatListFilterAbout(kFormats, 4, true, false, 0) {}
};
const BlendAbout sAbout;

uint32_t Bits(uint32_t format) { return ImageFormatInfo::GetDepth(format); }
bool HasPixelMover(uint32_t source, uint32_t destination) { return GetPixelMover(source, destination) != nullptr; }

// The two base movers are set together or not at all. The row pointers lead into the memory pool,
// and each row overwrites the one before.
struct RowConversion {
    PixelMoverFunction fromDetail;  // detail -> detail intermediate, or none
    PixelMoverFunction fromBase;    // base -> base intermediate, or none
    PixelMoverFunction toBase;      // base intermediate -> base, or none
    uint8_t* detailRow;
    uint8_t* baseRow;
};

void BlendDetailRows(const Rectangle& rect, uint8_t* base, uint32_t basePitch, const uint8_t* detail,
                     uint32_t detailPitch, BlendFunction blend, uint32_t userData) {
    ForEachRectangleRow(rect, base, basePitch, detail, detailPitch, blend, userData);
}

void BlendDetailRowsConvert(const Rectangle& rect, uint8_t* base, uint32_t basePitch, const uint8_t* detail,
                            uint32_t detailPitch, BlendFunction blend, uint32_t userData, const RowConversion& c) {
    QV_ASSERT_MSG((c.fromBase == nullptr) == (c.toBase == nullptr), "Both or neither of the base converters must be defined");
    QV_ASSERT_MSG(c.fromDetail == nullptr || c.detailRow != nullptr,
                  "Detail conversion requested, must provide temporary memory pool");
    QV_ASSERT_MSG(c.fromBase == nullptr || c.baseRow != nullptr,
                  "Base conversion requested, must provide temporary memory pool");
    // Takes the same arguments as a blend function, so ForEachRectangleRow drives it the same way.
    auto row = [&c, blend](uint8_t* base, const uint8_t* detail, uint32_t width, uint32_t userData) {
        const void* detailRow = detail;
        void* baseRow = base;
        if (c.fromDetail != nullptr) {
            c.fromDetail(c.detailRow, detail, width);
            detailRow = c.detailRow;
        }
        // The base row is converted before blending as well as after, since the blend combines the
        // detail with what the base already holds.
        if (c.fromBase != nullptr) {
            c.fromBase(c.baseRow, base, width);
            baseRow = c.baseRow;
        }
        blend(baseRow, detailRow, width, userData);
        if (c.toBase != nullptr) c.toBase(base, c.baseRow, width);
    };
    ForEachRectangleRow(rect, base, basePitch, detail, detailPitch, row, userData);
}
}  // namespace

const IFilterAbout& Blend::GetAbout() { return sAbout; }

// Custom functions get exactly the two formats they were set up with. Built-in modes need both
// images in one format out of four: two A8B8G8R8 images blend directly, while A8R8G8B8 over
// A8B8G8R8 is converted.
bool Blend::NeedsConversion(const Image& base) const {
    const uint32_t d = mDetailImage.GetFormat();
    const uint32_t b = base.GetFormat();
    if (mBlendMode == BLENDMODE_CUSTOM) return !(d == mCustomDetailFormat && b == mCustomBaseFormat);
    if (d != b) return true;
    return !(b == Image::FORMAT_A8R8G8B8 || b == Image::FORMAT_A8B8G8R8 || b == Image::FORMAT_A32B32G32R32F ||
             b == Image::FORMAT_A32R32G32B32F);
}

uint32_t Blend::DetailIntermediate(const Image& base) const {
    if (mBlendMode == BLENDMODE_CUSTOM) return mCustomDetailFormat;
    // The base's depth decides, not the detail's, and BaseIntermediate makes the same choice, so a
    // built-in blend sees both rows in one format. A 64-bit base leads to A32B32G32R32F, a 32-bit
    // one to A8R8G8B8.
    return Bits(base.GetFormat()) > 32 ? Image::FORMAT_A32B32G32R32F : Image::FORMAT_A8R8G8B8;
}

uint32_t Blend::BaseIntermediate(const Image& base) const {
    if (mBlendMode == BLENDMODE_CUSTOM) return mCustomBaseFormat;
    return Bits(base.GetFormat()) > 32 ? Image::FORMAT_A32B32G32R32F : Image::FORMAT_A8R8G8B8;
}

int Blend::GetMemoryPoolDescriptor(ResourceDescriptor* out, const Image& base) const {
    if (out == nullptr) return QV_FILTER_REFUSE(FILTER_BAD_ARGUMENT, "Desc must point to a valid image descriptor.");
    if (!mDetailImage.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "The detail image has not been set to a valid image.");
    if (!NeedsConversion(base)) {
        *out = ResourceDescriptor(0, 1);
        return 0;
    }
    const uint32_t alignment = base.GetAlignment();
    uint32_t size = 0;
    int result = 0;
    const uint32_t detailInter = DetailIntermediate(base);
    const uint32_t baseInter = BaseIntermediate(base);
    if (mDetailImage.GetFormat() != detailInter) {
        if (HasPixelMover(mDetailImage.GetFormat(), detailInter)) {
            // Room for one full row. A detail image 100 pixels wide in a 32-bit intermediate takes
            // 400 bytes, rounded up to 512 when the alignment is 128.
            size += SizeAlign(mDetailImage.GetWidth() * Bits(detailInter) / 8, alignment);
        } else {
            // The descriptor is still written after a failure here, with the size counted so far,
            // so callers must look at the result.
            QV_PRINT(nullptr, "Failed to convert detail image to intermediate format.");
            result = FILTER_BAD_ARGUMENT;
        }
    }
    if (base.GetFormat() != baseInter) {
        // The base needs movers both ways, because its blended row is written back in its own
        // format.
        if (HasPixelMover(base.GetFormat(), baseInter) && HasPixelMover(baseInter, base.GetFormat())) {
            size += SizeAlign(base.GetWidth() * Bits(baseInter) / 8, alignment);
        } else {
            QV_PRINT(nullptr, "Failed to convert base image to intermediate format.");
            result = FILTER_BAD_ARGUMENT;
        }
    }
    *out = ResourceDescriptor(size, alignment);
    return result;
}

int Blend::Apply(Image& base, const Resource& memoryPool) const {
    if (!base.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to blend to a non-existent base image");
    if (!mDetailImage.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "Attempt to blend from a non-existent detail image");
    // Blending writes the base while it reads the detail, so one buffer for both would feed
    // blended pixels back in.
    if (mDetailImage.GetPixelBuffer() == base.GetPixelBuffer())
        return QV_FILTER_REFUSE(FILTER_INVALID_OUTPUT, "Can't use the base image pixel data as the detail image");
    if (mBlendMode < 0 || mBlendMode >= BLENDMODE_INTERNALNUMMODES)
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "Invalid blending mode");
    if (mBlendMode == BLENDMODE_CUSTOM && mCustomFunction == nullptr)
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER,
                                "A custom blend mode was specified, but the custom blend function wasn't provided");

    const bool convert = NeedsConversion(base);
    const uint32_t detailInter = DetailIntermediate(base);
    const uint32_t baseInter = BaseIntermediate(base);
    RowConversion conversion = {nullptr, nullptr, nullptr, nullptr, nullptr};
    if (convert) {
        if (memoryPool.GetMainMemory() == nullptr)
            return QV_FILTER_REFUSE(FILTER_NO_MEMORY_POOL,
                                    "Memory pool is NULL, but is needed for temporary conversion memory");
        if (mDetailImage.GetFormat() != detailInter) {
            conversion.fromDetail = GetPixelMover(mDetailImage.GetFormat(), detailInter);
            if (conversion.fromDetail == nullptr)
                return QV_FILTER_REFUSE(FILTER_NO_PIXEL_MOVER, "No pixel mover from detail image format");
        }
        if (base.GetFormat() != baseInter) {
            conversion.fromBase = GetPixelMover(base.GetFormat(), baseInter);
            conversion.toBase = GetPixelMover(baseInter, base.GetFormat());
            if (conversion.fromBase == nullptr || conversion.toBase == nullptr)
                return QV_FILTER_REFUSE(FILTER_NO_PIXEL_MOVER, "No conversions to intermediate format and back");
        }
    }

    const int32_t baseWidth = static_cast<int32_t>(base.GetWidth());
    const int32_t baseHeight = static_cast<int32_t>(base.GetHeight());
    Rectangle detailRect(0, 0, static_cast<int32_t>(mDetailImage.GetWidth()),
                         static_cast<int32_t>(mDetailImage.GetHeight()));
    // A detail image 64 wide at position -10 over a base 100 wide keeps its columns 10 to 63, and
    // the starting point x is clipped from -10 to 0.
    detailRect.ClipToRectangle(Rectangle(-mPositionX, -mPositionY, baseWidth, baseHeight));
    int32_t x = mPositionX;
    int32_t y = mPositionY;
    Rectangle(0, 0, baseWidth, baseHeight).ClipPoint(x, y);

    Image::LockInfo baseLock;
    int result = base.Lock(Image::LOCK_READ | Image::LOCK_WRITE, baseLock, 0, 0);
    if (result < 0) return result;
    Image::LockInfo detailLock;
    result = mDetailImage.Lock(Image::LOCK_READ, detailLock, 0, 0);
    if (result < 0) {
        // The base is locked by now and has to be given back.
        base.Unlock(baseLock);
        return result;
    }
    const uint32_t slices = baseLock.numSlices < detailLock.numSlices ? baseLock.numSlices : detailLock.numSlices;

    QV_ASSERT(mBlendMode >= 0 && mBlendMode < BLENDMODE_INTERNALNUMMODES);
    BlendFunction blend = mCustomFunction;
    if (mBlendMode != BLENDMODE_CUSTOM) {
        // The intermediate format counts here when rows are converted, since that is what the
        // blend sees. The result is 32 or 128 bits, which picks the table.
        const uint32_t rowBits = Bits(convert ? baseInter : base.GetFormat());
        blend = rowBits == 128 ? kBlendRows128[mBlendMode] : kBlendRows32[mBlendMode];
    }

    if (convert) {
        uint8_t* pool = static_cast<uint8_t*>(memoryPool.GetMainMemory());
        uint32_t detailBytes = 0;
        // The clipped width cannot exceed the full width the pool was sized for. For 54 pixels of
        // 32 bits this is 216 bytes, so at an alignment of 128 the base row starts at 256; with no
        // detail conversion it starts at the pool itself.
        if (conversion.fromDetail != nullptr) {
            conversion.detailRow = pool;
            detailBytes = static_cast<uint32_t>(detailRect.Width()) * Bits(detailInter) / 8;
        }
        conversion.baseRow = pool + SizeAlign(detailBytes, base.GetAlignment());
    }
    const uint32_t baseBits = Bits(base.GetFormat());
    const uint32_t detailBits = Bits(mDetailImage.GetFormat());
    // With no overlap nothing is drawn, but both images are still unlocked below.
    if (detailRect.Width() > 0 && detailRect.Height() > 0) {
        for (uint32_t i = 0; i < slices; ++i) {
            // Offsets use each image's own depth, as the rows are still unconverted here: x = 10
            // in a 32-bit base is 40 bytes in.
            uint8_t* baseRow = baseLock.pixelData + static_cast<size_t>(y) * baseLock.pitch +
                               static_cast<size_t>(x) * baseBits / 8 + static_cast<intptr_t>(i) * baseLock.slicePitch;
            const uint8_t* detailRow = detailLock.pixelData + static_cast<size_t>(detailRect.Top()) * detailLock.pitch +
                                       static_cast<size_t>(detailRect.Left()) * detailBits / 8 +
                                       static_cast<intptr_t>(i) * detailLock.slicePitch;
            if (convert)
                BlendDetailRowsConvert(detailRect, baseRow, baseLock.pitch, detailRow, detailLock.pitch, blend,
                                       mCustomUserData, conversion);
            else
                BlendDetailRows(detailRect, baseRow, baseLock.pitch, detailRow, detailLock.pitch, blend,
                                mCustomUserData);
        }
    }
    base.Unlock(baseLock);
    return mDetailImage.Unlock(detailLock);
}

}  // namespace qv::graphics::imageoperate
