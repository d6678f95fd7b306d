// The working memory (samples, a gap, one bucket byte per sample) is one
// block from the image library's allocator, alive only during Apply; the
// quantiser keeps no state between calls, so reductions may run at once.
#include "engine/imageoperate/filters/colorreduce/colorreduce.h"

#include <cstring>

#include "engine/imageoperate/filters/colorreduce/pq_quantizer.h"
#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/manager.h"
#include "engine/imageoperate/movers/colour_types.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8};
class ColorReduceAbout final : public FormatListFilterAbout {
  public:
    ColorReduceAbout() : FormatListFilterAbout(kFormats, 1, true, true, 2) {}
};
const ColorReduceAbout sAbout;

// Floor for the sample capacity, so even an empty image list gets a working block, of 8192 * 5 +
// 240 = 41200 bytes.
constexpr uint32_t kMinimumSamples = 8192;
constexpr uint32_t kGapBytes = 240;

// Counts the pixels CopyImage may append, level by level: a 4 x 4 image with three levels and one
// surface in each gives 16 + 4 + 1 = 21. The width is widened first so the product is formed in 64
// bits.
uint64_t PixelCount(const Image& image) {
    uint64_t pixels = 0;
    for (uint32_t level = 0; level < image.GetNumMipmapLevels(); ++level)
        pixels += static_cast<uint64_t>(image.GetWidth(level)) * image.GetHeight(level) *
                  image.GetDescriptor().GetSurfacesAtLevel(level);
    return pixels;
}

// Appends every pixel of every level and slice as red, green, blue, alpha.
uint8_t* CopyImage(const Image& image, uint8_t* out) {
    for (uint32_t level = 0; level < image.GetNumMipmapLevels(); ++level) {
        Image::LockInfo lock;
        const int result = image.Lock(Image::LOCK_READ, lock, level, 0);
        QV_ASSERT_MSG(result >= 0, "(QV_SUCCEEDED(result))");
        // A level that cannot be locked is left out; the returned end pointer then simply advances
        // less, and the caller derives its count from that pointer.
        if (result < 0) continue;
        const uint32_t w = image.GetWidth(level), h = image.GetHeight(level);
        for (uint32_t s = 0; s < lock.numSlices; ++s) {
            const uint8_t* row = lock.pixelData + static_cast<intptr_t>(s) * lock.slicePitch;
            for (uint32_t y = 0; y < h; ++y, row += lock.pitch) {
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t* p = row + 4 * x;  // blue, green, red, alpha
                    *out++ = p[2];
                    *out++ = p[1];
                    *out++ = p[0];
                    *out++ = p[3];
                }
            }
        }
        image.Unlock(lock);
    }
    return out;
}

// Works in two passes, first sizing the block and then copying the pixels into it. Both passes
// must skip the same images, or the copy could run past the capacity computed here.
int QuantizeToPalette(ARGB8* palette, int32_t paletteSize, const ImageList& images) {
    uint64_t bufferBytes = 0;
    uint64_t pixels = 0;
    for (const Image* image = images.Begin(); image != images.End(); ++image) {
        // Pixels are read four bytes at a time: other formats would be read past their rows.
        QV_ASSERT_MSG(image->GetFormat() == Image::FORMAT_A8R8G8B8, "Colour reduction reads A8R8G8B8 images only");
        if (image->GetFormat() != Image::FORMAT_A8R8G8B8 || !image->IsValid()) continue;
        bufferBytes += image->GetPixelBufferSize();
        pixels += PixelCount(*image);
    }
    uint64_t capacity = bufferBytes / 4 > kMinimumSamples ? bufferBytes / 4 : kMinimumSamples;
    capacity = capacity > pixels ? capacity : pixels;
    // Each sample takes four bytes plus one bucket byte, hence the factor 5. The limit also holds
    // capacity below 2^30, so the sample count fits the int32_t used further down.
    if (capacity * 5 + kGapBytes > 0xFFFFFFFFu)
        return QV_FILTER_REFUSE(FILTER_NO_MEMORY_POOL, "Too many pixels to reduce");
    qv::IResourceAllocator* allocator = Manager::GetAllocator();
    uint8_t* memory = allocator != nullptr ? static_cast<uint8_t*>(allocator->AllocWithAlignment(
                                                 static_cast<size_t>(capacity * 5 + kGapBytes), 1, kAllocationTag))
                                           : nullptr;
    // A missing allocator and a failed allocation both end here, before anything needs freeing.
    if (memory == nullptr) return QV_FILTER_REFUSE(FILTER_NO_MEMORY_POOL, "No memory for colour reduction");
    uint8_t* samples = memory;
    uint8_t* buckets = memory + capacity * 4 + kGapBytes;
    // Clears the gap and the bucket bytes in one go, since they are adjacent. The sample area is
    // left as it is because only the part CopyImage fills is counted.
    std::memset(samples + capacity * 4, 0, kGapBytes + capacity);

    uint8_t* end = samples;
    for (const Image* image = images.Begin(); image != images.End(); ++image)
        if (image->GetFormat() == Image::FORMAT_A8R8G8B8 && image->IsValid()) end = CopyImage(*image, end);
    const int32_t count = static_cast<int32_t>((end - samples) / 4);

    PqCluster clusters[ColorReduce::kMaxClusters];
    std::memset(clusters, 0, sizeof clusters);
    // A palette longer than kMaxClusters still asks for no more than that many colours, the size
    // of the array above.
    const int32_t wanted = paletteSize < ColorReduce::kMaxClusters ? paletteSize : ColorReduce::kMaxClusters;
    const int32_t made = QuantizeSamples(samples, buckets, count, clusters, wanted);
    // The quantiser reports how many clusters it made, and only those are written. Samples were
    // stored red, green, blue, alpha, so index 3 goes first to supply the leading alpha of ARGB8.
    for (int32_t i = 0; i < made && i < paletteSize; ++i)
        palette[i] = ARGB8(clusters[i].color[3], clusters[i].color[0], clusters[i].color[1], clusters[i].color[2]);
    // There is no return between the allocation and this point, so the block is released exactly
    // once.
    allocator->Free(memory);
    return 0;
}
}  // namespace

// Zero is refused and the earlier size stays. A negative size is stored, and is refused later by
// GetOutputDescriptor and Apply.
int ColorReduce::SetPaletteSize(int32_t size) {
    if (size == 0) return FILTER_BAD_ARGUMENT;
    mPaletteSize = size;
    return 0;
}

int ColorReduce::SetPaletteFormat(const uint32_t& format) {
    if (format != Image::FORMAT_A8R8G8B8) return QV_FILTER_REFUSE(FILTER_BAD_ARGUMENT, "Unsupported palette format");
    mPaletteFormat = format;
    return 0;
}

const IFilterAbout& ColorReduce::GetAbout() { return sAbout; }

// Asks for no scratch memory: Apply ignores its pool argument and QuantizeToPalette allocates its
// own block.
int ColorReduce::GetMemoryPoolDescriptor(ResourceDescriptor* out, const Image&) const {
    if (out == nullptr) return QV_FILTER_REFUSE(FILTER_BAD_ARGUMENT, "Desc must point to a valid image descriptor.");
    QV_ASSERT_MSG(mTechnique == TECHNIQUE_PQ, "Unknown quantization technique");
    *out = ResourceDescriptor(0, 1);
    return 0;
}

// Describes the palette as a single row with one pixel per entry, the shape Apply expects.
int ColorReduce::GetOutputDescriptor(Image::Descriptor* out, const Image&) const {
    if (out == nullptr) return FILTER_BAD_ARGUMENT;
    if (mPaletteSize <= 0 || mPaletteFormat == Image::FORMAT_NA) return FILTER_INVALID_PARAMETER;
    *out = Image::Descriptor(static_cast<uint32_t>(mPaletteSize), 1, mPaletteFormat);
    return 0;
}

int ColorReduce::Apply(Image& palette, const ImageList& images, const Resource&) const {
    if (palette.GetPixelBuffer() == nullptr) return QV_FILTER_REFUSE(FILTER_INVALID_OUTPUT, "Attempt to fill null palette");
    // The sign is tested first because a negative size cast to uint32_t would turn into a huge
    // width. A palette wider than the wanted size is accepted, while the height must be exactly 1.
    if (mPaletteSize < 0 || palette.GetWidth() < static_cast<uint32_t>(mPaletteSize) || palette.GetHeight() != 1)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT,
                                "Output image dimensions to not match that of the desired palette");
    if (palette.GetFormat() != mPaletteFormat)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT,
                                "Output image format does not match that of the desired palette");
    if (mPaletteSize == 0) return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "Invalid palette size");
    if (mPaletteFormat != Image::FORMAT_A8R8G8B8)
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "Only A8R8G8B8 palette format is currently supported");
    palette.SetCubeFace(0);
    Image::LockInfo lock;
    int result = palette.Lock(Image::LOCK_WRITE, lock, 0, 0);
    if (result < 0) return result;
    if (mTechnique != TECHNIQUE_PQ) {
        // The technique is checked with the palette already locked, so this exit has to unlock it
        // too.
        palette.Unlock(lock);
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "Unsupported quantization technique");
    }
    // With a height of 1 the locked row can be treated as a plain array of colours, and the pitch
    // is not needed.
    result = QuantizeToPalette(reinterpret_cast<ARGB8*>(lock.pixelData), mPaletteSize, images);
    palette.Unlock(lock);
    return result;
}

}  // namespace qv::graphics::imageoperate
