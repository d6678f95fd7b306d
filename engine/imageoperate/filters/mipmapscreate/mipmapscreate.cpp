/*
 * Builds the smaller levels of an image out of a larger one. MipmapsCreate holds the settings and
 * checks the images; its two-image Apply first copies the existing levels and the palette, and
 * both Apply forms end in GenerateMipmaps. That function walks faces, levels and slices and passes
 * each pair of sub-images to HalfsizeMipmaps or to Resize. Level order matters wherever a level is
 * made from the one just written, and slice order matters for volumes, where the second slice of a
 * pair is averaged into the first.
 */
#include "engine/imageoperate/filters/mipmapscreate/mipmapscreate.h"

#include <cstring>
#include <type_traits>

#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/filters/resize/resize.h"

namespace qv::graphics::imageoperate {
namespace {

// A side of 1 does not count, so in half-size mode an image that is one pixel wide or high goes
// through Resize. Otherwise v & (v - 1) clears the lowest set bit: 8 leaves 0, 6 leaves 4.
bool IsPowerOfTwo(uint32_t v) { return v > 1 && (v & (v - 1)) == 0; }

bool IsPalettised(uint32_t format) { return format == Image::FORMAT_INDEX32 || format == Image::FORMAT_P8; }

// Averages of the existing texels of each 2 x 2 group, lane by lane.
template <class T, int C>
void Halve(const Image::LockInfo& dst, uint32_t dw, uint32_t dh, const Image::LockInfo& src, uint32_t sw,
           uint32_t sh, bool blend) {
    // C is the number of lanes of type T per pixel. Row 2 * y and column 2 * x must exist in the
    // source for every destination pixel, so the destination may be at most half the source size,
    // rounded up.
    for (uint32_t y = 0; y < dh; ++y) {
        T* out = reinterpret_cast<T*>(dst.pixelData + static_cast<size_t>(y) * dst.pitch);
        // For a source one row high this is 1, so that row is averaged alone. With 5 rows going to
        // 2, rows 0 to 3 are used and the last one does not contribute.
        const uint32_t rows = (2 * y + 1 < sh) ? 2 : 1;
        for (uint32_t x = 0; x < dw; ++x) {
            const uint32_t columns = (2 * x + 1 < sw) ? 2 : 1;
            for (int k = 0; k < C; ++k) {
                double sum = 0;
                uint32_t sumInt = 0;
                for (uint32_t r = 0; r < rows; ++r) {
                    const T* in = reinterpret_cast<const T*>(src.pixelData + static_cast<size_t>(2 * y + r) * src.pitch);
                    for (uint32_t c = 0; c < columns; ++c) {
                        sum += static_cast<double>(in[(2 * x + c) * C + k]);
                        sumInt += static_cast<uint32_t>(in[(2 * x + c) * C + k]);
                    }
                }
                T& o = out[x * C + k];
                if constexpr (std::is_floating_point_v<T>) {
                    const float average = static_cast<float>(sum * (1.0 / (rows * columns)));
                    // With blend the destination must already hold the result of the first slice
                    // of the pair.
                    o = blend ? (o + average) * 0.5f : average;
                } else {
                    // Integer averages round down: 1, 2, 3 and 5 sum to 11 and give 2. The shift
                    // covers the full group; the division covers groups of one or two texels.
                    const uint32_t average = rows * columns == 4 ? sumInt >> 2 : sumInt / (rows * columns);
                    o = static_cast<T>(blend ? (o + average) >> 1 : average);
                }
            }
        }
    }
}

}  // namespace

void MipmapsCreate::SetStartLevel(uint32_t level) {
    // The assertion only reports; a stored 0 is later turned down by GetOutputDescriptor, and so
    // by both Apply forms. This matters because Apply computes mStartLevel - 1, which would wrap
    // around.
    QV_ASSERT_MSG(level >= 1, "Starting level must be at least 1");
    mStartLevel = level;
}

void MipmapsCreate::SetNumMipLevels(uint32_t levels) {
    QV_ASSERT_MSG(levels >= 1, "Number of mipmap levels must be at least 1");
    mNumLevels = levels;
}

void MipmapsCreate::SetLevelsFromImage(const Image& image, uint32_t maxLevels, uint32_t minWidth, uint32_t minHeight,
                                       bool keepLevels) {
    uint32_t count = 1;
    uint32_t w = image.GetWidth();
    uint32_t h = image.GetHeight();
    uint32_t m = w > h ? w : h;
    // Counts the base level plus each halving that respects the limits. 256 x 64 with both
    // minimums 1 and no maximum stops at 4 x 1 with 7 levels. With minimums of 0 the test on the
    // longer side m ends the loop instead, after 9 levels.
    while ((maxLevels == 0 || count < maxLevels) && w / 2 >= minWidth && h / 2 >= minHeight && m / 2 >= 1) {
        ++count;
        w /= 2;
        h /= 2;
        m /= 2;
    }
    mNumLevels = count;
    // With keepLevels the image's present levels are all retained and generation goes on from the
    // last of them.
    mStartLevel = keepLevels ? image.GetNumMipmapLevels() : 1;
}

const IAbout& MipmapsCreate::GetAbout() { return Resize().GetAbout(); }

// Describes the destination that Apply demands: the source's descriptor with the pitch cleared and
// the level count replaced. Apply compares entire descriptors, so a difference in any compared
// property is refused. out is written only after the checks have passed.
int MipmapsCreate::GetOutputDescriptor(Image::Descriptor* out, const Image& source) const {
    if (out == nullptr) return FILTER_BAD_ARGUMENT;
    if (mStartLevel == 0 || mNumLevels == 0) return FILTER_INVALID_PARAMETER;
    if (!GetAbout().IsSupported(source.GetFormat())) return FILTER_UNSUPPORTED_INPUT;
    *out = source.GetDescriptor();
    out->SetPitch(0);
    out->SetNumMipmapLevels(mNumLevels);
    return 0;
}

int MipmapsCreate::Apply(Image& destination, const Image& source) const {
    if (!source.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to create mipmaps from a non existent image");
    if (!destination.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_OUTPUT, "Attempt to create mipmaps into a non existent image");
    if (!GetAbout().IsSupported(source.GetFormat()))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to create mipmaps from an unsupported image format");
    Image::Descriptor expected;
    if (GetOutputDescriptor(&expected, source) < 0 || destination.GetDescriptor() != expected)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "Attempt to create mipmaps into an unsupported image");
    // Has to precede GenerateMipmaps, which reads level mStartLevel - 1 from the destination. With
    // start level 1 and 4 levels, level 0 is copied and levels 1 to 3 are generated from it.
    CopyMipmapLevels(source, destination, 0, mStartLevel - 1);
    if (source.GetPalette() != nullptr) {
        QV_ASSERT(destination.GetPalette() != NULL);
        if (destination.GetPalette() != nullptr) {
            // The smaller of the two sizes bounds the copy, so neither palette is overrun.
            const uint32_t bytes = destination.GetPaletteSize() < source.GetPaletteSize() ? destination.GetPaletteSize()
                                                                                          : source.GetPaletteSize();
            std::memmove(destination.GetPalette(), source.GetPalette(), bytes);
        }
    }
    return GenerateMipmaps(destination, mSampleMode, mEdgeMode, mStartLevel - 1, mStartLevel, mNumLevels - 1);
}

int MipmapsCreate::Apply(Image& image) const {
    if (!image.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to create mipmaps from a non existent image");
    if (!GetAbout().IsSupported(image.GetFormat()))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to create mipmaps from an unsupported image format");
    Image::Descriptor expected;
    // In place the image must already have room for all mNumLevels levels; this filter fills
    // levels but does not add them.
    if (GetOutputDescriptor(&expected, image) < 0 || image.GetDescriptor() != expected)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "Attempt to create mipmaps into an unsupported image");
    return GenerateMipmaps(image, mSampleMode, mEdgeMode, mStartLevel - 1, mStartLevel, mNumLevels - 1);
}

void CopyMipmapLevels(const Image& source, Image& destination, uint32_t firstLevel, uint32_t lastLevel) {
    QV_ASSERT(firstLevel < source.GetNumMipmapLevels());
    QV_ASSERT(lastLevel < source.GetNumMipmapLevels());
    QV_ASSERT(firstLevel < destination.GetNumMipmapLevels());
    QV_ASSERT(lastLevel < destination.GetNumMipmapLevels());
    QV_ASSERT(firstLevel <= lastLevel);
    for (uint32_t level = firstLevel; level <= lastLevel; ++level) {
        // Repeats the asserted limits at run time, so the copy ends at the first level that either
        // image lacks.
        if (level >= source.GetNumMipmapLevels() || level >= destination.GetNumMipmapLevels()) break;
        const uint32_t size = source.GetMipmapLevelSize(level);
        QV_ASSERT(size == destination.GetMipmapLevelSize(level));
        const uint32_t bytes = size < destination.GetMipmapLevelSize(level) ? size : destination.GetMipmapLevelSize(level);
        std::memmove(destination.GetPixelBuffer() + destination.GetDescriptor().GetLevelOffset(level),
                     source.GetPixelBuffer() + source.GetDescriptor().GetLevelOffset(level), bytes);
    }
}

int HalfsizeMipmaps(Image& destination, const Image& source, bool blend) {
    const uint32_t depth = source.GetDepth();
    // Only layouts that Halve can treat as equal lanes are accepted: one byte, four bytes or four
    // floats per pixel. Checking before the locks means there is nothing to release on this path.
    if (depth != 8 && depth != 32 && depth != 128) {
        QV_FAIL_MSG("Invalid image format");
        return FILTER_BAD_ARGUMENT;
    }
    Image::LockInfo src;
    int result = source.Lock(Image::LOCK_READ, src, 0, 0);
    if (result < 0) return result;
    Image::LockInfo dst;
    // Read access is for blend, which averages with the pixels already in the destination.
    result = destination.Lock(Image::LOCK_READ | Image::LOCK_WRITE, dst, 0, 0);
    if (result < 0) {
        source.Unlock(src);
        return result;
    }
    const uint32_t sw = source.GetWidth(), sh = source.GetHeight();
    const uint32_t dw = destination.GetWidth(), dh = destination.GetHeight();
    if (depth == 8) Halve<uint8_t, 1>(dst, dw, dh, src, sw, sh, blend);
    else if (depth == 32) Halve<uint8_t, 4>(dst, dw, dh, src, sw, sh, blend);
    else Halve<float, 4>(dst, dw, dh, src, sw, sh, blend);
    destination.Unlock(dst);
    source.Unlock(src);
    return 0;
}

// Chooses between box halving and Resize once, for all faces and levels. Half-size mode is a
// request: palettised images and sides that are not powers of two fall back to Resize.
int GenerateMipmaps(Image& image, int32_t samplingMode, int32_t edgeMode, uint32_t sourceMipmapLevel,
                    uint32_t firstLevel, uint32_t lastLevel) {
    const uint32_t levels = image.GetNumMipmapLevels();
    QV_ASSERT(sourceMipmapLevel < levels);
    QV_ASSERT(firstLevel >= 1);
    QV_ASSERT(firstLevel < levels);
    QV_ASSERT(lastLevel < levels);
    QV_ASSERT(firstLevel <= lastLevel);
    if (sourceMipmapLevel >= levels || firstLevel < 1) return 0;

    Resize resize;
    resize.SetEdgeMode(edgeMode);
    bool halfsize = true;
    int32_t mode = samplingMode;
    const uint32_t format = image.GetFormat();
    if (samplingMode != MipmapsCreate::kSampleHalfsize) {
        halfsize = false;
        QV_ASSERT_MSG(!IsPalettised(format) || samplingMode == 0,
                      "Cannot use current resize sampling method on palettized image, please use point");
    } else if (IsPalettised(format)) {
        // Pixels here are palette indices, and the average of two indices would name an unrelated
        // colour, so texels are picked instead of mixed.
        halfsize = false;
        mode = Resize::SAMPLE_POINT;
    } else if (!IsPowerOfTwo(image.GetWidth()) || !IsPowerOfTwo(image.GetHeight())) {
        halfsize = false;
        mode = image.GetDepth() == 128 ? Resize::SAMPLE_CUBIC : Resize::SAMPLE_MITCHELL;
    }
    resize.SetSampleMode(mode);
    const bool volume = image.GetType() == Image::VOLUME;

    int result = 0;
    for (uint32_t face = 0; face < image.GetNumCubeFaces(); ++face) {
        // Reset for each face, since the previous face may have moved it down to its last level.
        uint32_t from = sourceMipmapLevel;
        for (uint32_t level = firstLevel; level <= lastLevel && level < levels; ++level) {
            for (uint32_t slice = 0; slice < image.GetNumVolumeSlices(from); ++slice) {
                Image source;
                image.GetSubrectangle(&source, 0, 0, image.GetWidth(from), image.GetHeight(from), from, slice, face);
                uint32_t destinationSlice = slice;
                bool blend = false;
                if (volume) {
                    // Slices 0 and 1 go to 0, slices 2 and 3 to 1. The even slice overwrites the
                    // destination and the odd one is averaged with it, so slices must be processed
                    // in ascending order.
                    destinationSlice = slice / 2;
                    blend = (slice & 1) != 0;
                    QV_ASSERT(from == level - 1);
                }
                Image destination;
                image.GetSubrectangle(&destination, 0, 0, image.GetWidth(level), image.GetHeight(level), level,
                                      destinationSlice, face);
                if (halfsize) {
                    result = HalfsizeMipmaps(destination, source, blend);
                } else {
                    // The target size changes with every level, and SetAverage asks Resize for the
                    // same folding that blend gives in HalfsizeMipmaps.
                    resize.SetWidth(static_cast<int32_t>(image.GetWidth(level)))
                        .SetHeight(static_cast<int32_t>(image.GetHeight(level)))
                        .SetAverage(blend ? 1 : 0);
                    result = resize.Apply(destination, source);
                }
            }
            // Box halving only spans one level, and slice pairing needs neighbouring levels too,
            // so both chain 0 to 1, 1 to 2, 2 to 3. Other images are resampled from the source
            // level each time, 0 to 1, 0 to 2, 0 to 3, which avoids filtering filtered data again.
            if (halfsize || volume) from = level;
        }
    }
    return result;
}

}  // namespace qv::graphics::imageoperate
