/*
 * Checks a source and destination pair, then cuts each surface of the source into 4 x 4 blocks and
 * has each one encoded. Apply is the guarded way in: it compares the destination with what
 * GetOutputDescriptor predicts and looks up the block size before it calls A8R8G8B8_to_DXT, which
 * relies on those checks. The chosen format is the only state, so SetDxtFormat has to run before
 * Apply unless the default DXT1 is wanted.
 */
#include "engine/imageoperate/filters/dxtcompress/dxtcompress.h"

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8};
class DxtCompressAbout final : public FormatListFilterAbout {
  public:
    DxtCompressAbout() : FormatListFilterAbout(kFormats, 1, false, true, 1) {}
};
const DxtCompressAbout sAbout;
}  // namespace

// The result 0 doubles as the test for "not a target format", both in SetDxtFormat and in Apply,
// so a new target must be added here first.
uint32_t DxtBlockBytes(uint32_t format) {
    switch (format) {
        case Image::FORMAT_DXT1:
        case Image::FORMAT_DXT1_SWAPPED: return 8;
        case Image::FORMAT_DXN:
        case Image::FORMAT_DXT2:
        case Image::FORMAT_DXT2_SWAPPED:
        case Image::FORMAT_DXT3:
        case Image::FORMAT_DXT3_SWAPPED:
        case Image::FORMAT_DXT4:
        case Image::FORMAT_DXT4_SWAPPED:
        case Image::FORMAT_DXT5:
        case Image::FORMAT_DXT5_SWAPPED: return 16;
        default: return 0;
    }
}

void DxtCompress::SetDxtFormat(int32_t dxtFormat) {
    QV_ASSERT_MSG(DxtBlockBytes(static_cast<uint32_t>(dxtFormat)) != 0, "Unknown image format specified: %d.",
                  dxtFormat);
    // Stored even where the assertion lets execution go on, which is why Apply looks the block
    // size up again.
    mDxtFormat = dxtFormat;
}

const IFilterAbout& DxtCompress::GetAbout() { return sAbout; }

int DxtCompress::GetOutputDescriptor(Image::Descriptor* out, const Image& source) const {
    if (out == nullptr) return FILTER_BAD_ARGUMENT;
    if (!sAbout.IsSupported(source.GetFormat())) return FILTER_UNSUPPORTED_INPUT;
    *out = source.GetDescriptor();
    // The source's pitch counts rows of 4-byte pixels and would be wrong for rows of blocks.
    out->SetPitch(0);
    out->SetFormat(static_cast<uint32_t>(mDxtFormat));
    return 0;
}

int DxtCompress::Apply(Image& destination, const Image& source) const {
    if (!source.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to compress a non existent source image");
    if (!destination.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_OUTPUT, "Attempt to compress into a non existent destination image");
    if (source.GetFormat() != Image::FORMAT_A8R8G8B8)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to compress from an unsupported image format");
    Image::Descriptor expected;
    // The destination must already be described as the compressed image; Apply neither reformats
    // nor reallocates it.
    if (GetOutputDescriptor(&expected, source) < 0 || destination.GetDescriptor() != expected)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "Attempt to compress into an unsupported image");
    const uint32_t blockBytes = DxtBlockBytes(static_cast<uint32_t>(mDxtFormat));
    if (blockBytes == 0) {
        QV_ASSERT_MSG(0, "Unknown image format specified: %d.", mDxtFormat);
        return FILTER_BAD_ARGUMENT;
    }
    // The encoder writes every level the source has.
    if (destination.GetNumMipmapLevels() < source.GetNumMipmapLevels() ||
        destination.GetPixelBufferSize() < Image::GetPixelBufferSize(expected))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "Attempt to compress into an unsupported image");
    return A8R8G8B8_to_DXT(destination, source, {static_cast<uint32_t>(mDxtFormat), blockBytes});
}

int A8R8G8B8_to_DXT(Image& destination, const Image& source, DxtTargetFormat target) {
    ARGB8 scratch[16];
    // Four pixels of 4 bytes each, so the scratch block is tightly packed.
    const int32_t scratchPitch = 16;
    for (uint32_t level = 0; level < source.GetNumMipmapLevels(); ++level) {
        Image::LockInfo src, dst;
        int result = source.Lock(Image::LOCK_READ, src, level, 0);
        QV_ASSERT(result >= 0);
        if (result < 0) continue;
        result = destination.Lock(Image::LOCK_WRITE, dst, level, 0);
        QV_ASSERT(result >= 0);
        if (result < 0) {
            // The source level is already locked at this point and has to be released before the
            // level is skipped.
            source.Unlock(src);
            continue;
        }
        const uint32_t w = source.GetWidth(level), h = source.GetHeight(level);
        // Taking the smaller count keeps both slice pointers within what was locked.
        const uint32_t slices = src.numSlices < dst.numSlices ? src.numSlices : dst.numSlices;
        for (uint32_t j = 0; j < slices; ++j) {
            const uint8_t* srcSlice = src.pixelData + static_cast<intptr_t>(j) * src.slicePitch;
            uint8_t* dstSlice = dst.pixelData + static_cast<intptr_t>(j) * dst.slicePitch;
            // Rounds up so that a partial last row of blocks is still encoded. With h = 10 there
            // are 3 block rows, and at by = 2 the rows left are 10 - 8 = 2. Since by stays below
            // the rounded-up count, h - 4 * by is at least 1 and the unsigned subtraction cannot
            // wrap.
            for (uint32_t by = 0; by < (h + 3) / 4; ++by) {
                const uint32_t rows = h - 4 * by < 4 ? h - 4 * by : 4;
                // One step of by covers four pixel rows in the source but a single pitch in the
                // destination, whose pitch spans a row of blocks.
                const uint8_t* srcRow = srcSlice + static_cast<size_t>(4 * by) * src.pitch;
                uint8_t* out = dstSlice + static_cast<size_t>(by) * dst.pitch;
                for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx, out += target.blockBytes) {
                    const uint32_t columns = w - 4 * bx < 4 ? w - 4 * bx : 4;
                    const ARGB8* corner = reinterpret_cast<const ARGB8*>(srcRow + 16 * bx);
                    // Only a full block may be read straight from the source; at the right or
                    // bottom edge the encoder would read pixels outside the surface. A 1 x 1 level
                    // therefore goes through scratch with one row and one column.
                    if (rows == 4 && columns == 4) {
                        QvDxtCompress(target, out, corner, static_cast<int32_t>(src.pitch));
                    } else {
                        QvDxtExpandToBlockSize(scratch, scratchPitch, corner, static_cast<int32_t>(src.pitch), columns,
                                               rows);
                        QvDxtCompress(target, out, scratch, scratchPitch);
                    }
                }
            }
        }
        destination.Unlock(dst);
        source.Unlock(src);
    }
    return 0;
}

}  // namespace qv::graphics::imageoperate
