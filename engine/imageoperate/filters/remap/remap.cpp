/*
 * Replaces every pixel of an A8R8G8B8 image by the index of its nearest palette entry, in place,
 * and spreads the rounding error to neighbours that are still to come. Remap::Apply picks one
 * quantizer and one kernel, then visits each level, slice and row in alternating directions. For
 * each pixel the quantizer writes the index and the error, and DiffuseError adds shares of that
 * error to later pixels. Visited pixels hold indices and unvisited ones colours, so the diffusion
 * must never reach back.
 */
#include "engine/imageoperate/filters/remap/remap.h"

#include <cstdlib>

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8};
class RemapAbout final : public FormatListFilterAbout {
  public:
    RemapAbout() : FormatListFilterAbout(kFormats, 1, false, false, 0) {}
};
const RemapAbout sAbout;

// The weights are stored row by row, and only the first columns * rows of them are read; 15 is
// enough for the largest kernel, 5 x 3.
struct DitherKernel {
    int32_t columns;
    int32_t rows;
    int32_t offset;  // of the first column from the current pixel, zero or negative
    float weights[15];
};

// Row 0 is the current scan line; its entries at and behind the pixel are 0.
const DitherKernel kNone = {1, 1, 0, {0}};
// The columns stand for x - 1, x and x + 1: 7/16 goes to the next pixel, and 3/16, 5/16 and 1/16
// go to the row below. The weights add up to 1, as they do in the two kernels that follow.
const DitherKernel kFloydSteinberg = {3, 2, -1, {0, 0, 7 / 16.f, 3 / 16.f, 5 / 16.f, 1 / 16.f}};
const DitherKernel kBurkes = {5, 2, -2, {0, 0, 0, 8 / 32.f, 4 / 32.f, 2 / 32.f, 4 / 32.f, 8 / 32.f, 4 / 32.f, 2 / 32.f}};
const DitherKernel kStucki = {5,
                              3,
                              -2,
                              {0, 0, 0, 8 / 42.f, 4 / 42.f, 2 / 42.f, 4 / 42.f, 8 / 42.f, 4 / 42.f, 2 / 42.f, 1 / 42.f,
                               2 / 42.f, 4 / 42.f, 2 / 42.f, 1 / 42.f}};

using QuantizeFunction = int (*)(uint32_t*, RemapError*, const uint32_t*, uint32_t, const uint32_t*);

// Channels alpha, red, green, blue of a packed pixel.
void Channels(uint32_t argb, int32_t out[4]) {
    out[0] = static_cast<int32_t>(argb >> 24);
    out[1] = static_cast<int32_t>((argb >> 16) & 255);
    out[2] = static_cast<int32_t>((argb >> 8) & 255);
    out[3] = static_cast<int32_t>(argb & 255);
}

// Squared distance over lanes [from, 4); the error takes colour - entry.
template <int kFrom, bool kOpaqueOnly>
int QuantizeSquared(uint32_t* out, RemapError* error, const uint32_t* palette, uint32_t entries, const uint32_t* color) {
    QV_ASSERT(out != NULL);
    QV_ASSERT(error != NULL);
    int32_t c[4];
    // The colour is unpacked before out is written, because Remap::Apply passes the same word for
    // both.
    Channels(*color, c);
    const bool opaque = kOpaqueOnly && c[0] > 252;
    // Fallback for an opaque pixel when the palette has no entry with alpha above 252: it gets
    // index 0, and the error keeps the caller's value.
    if (kOpaqueOnly) *out = 0;
    // Above the largest possible distance, 4 * 255 * 255 = 260100, so the first entry compared is
    // always taken.
    float best = 300000.0f;
    for (uint32_t i = 0; i < entries; ++i) {
        int32_t e[4];
        Channels(palette[i], e);
        if (opaque && e[0] <= 252) continue;
        float d = 0.0f;
        // Lanes before kFrom stay 0, so the RGB variant neither compares alpha nor passes on an
        // alpha error.
        float diff[4] = {0, 0, 0, 0};
        for (int k = kFrom; k < 4; ++k) {
            diff[k] = static_cast<float>(c[k] - e[k]);
            d += diff[k] * diff[k];
        }
        // The strict comparison keeps the lowest index among equally close entries.
        if (d < best) {
            *out = i;
            for (int k = 0; k < 4; ++k) error->lanes[k] = diff[k];
            best = d;
        }
    }
    return 0;
}

void DiffuseError(uint8_t* rowStart, const RemapError& error, int32_t x, int32_t y, uint32_t pitch, int32_t width,
                  int32_t height, bool forward, const DitherKernel& kernel) {
    // On backward rows the kernel is mirrored. With x = 5 and offset -1, forward rows cover 4, 5,
    // 6 and backward rows 6, 5, 4, so the 7/16 share goes to the next pixel visited either way.
    const int32_t origin = forward ? x + kernel.offset : x - kernel.offset;
    const float* weight = kernel.weights;
    for (int32_t i = 0; i < kernel.rows; ++i) {
        for (int32_t j = 0; j < kernel.columns; ++j, ++weight) {
            // These positions already hold indices, or are the current pixel, and adding error
            // would corrupt them. The loop header still advances the weight.
            if (i == 0 && j <= -kernel.offset) {
                QV_ASSERT(*weight == 0.0f);
                continue;
            }
            const int32_t tx = forward ? origin + j : origin - j;
            const int32_t ty = y + i;
            // Shares that fall outside the slice are dropped, not handed to other neighbours.
            if (tx < 0 || tx >= width || ty >= height) continue;
            // rowStart is already row y, so only i is scaled by the pitch; ty serves the bounds
            // test alone.
            uint8_t* pixel = rowStart + static_cast<size_t>(i) * pitch + 4 * static_cast<size_t>(tx);
            // Bytes in memory: blue, green, red, alpha; lanes alpha, red, green, blue.
            static const int kByteOfLane[4] = {3, 2, 1, 0};
            for (int k = 0; k < 4; ++k) {
                // The cast truncates each share towards zero: an error of 10 under Floyd-Steinberg
                // spreads as 4, 1, 3 and 0.
                int32_t v = pixel[kByteOfLane[k]] + static_cast<int32_t>(error.lanes[k] * *weight);
                // Without the clamp the byte cast below would wrap, turning 260 into 4.
                v = v < 0 ? 0 : (v > 255 ? 255 : v);
                pixel[kByteOfLane[k]] = static_cast<uint8_t>(v);
            }
        }
    }
}
}  // namespace

int QuantizeColor_ARGB(uint32_t* out, RemapError* error, const uint32_t* palette, uint32_t entries,
                       const uint32_t* color) {
    return QuantizeSquared<0, false>(out, error, palette, entries, color);
}

int QuantizeColor_ARGB_PRESERVE_OPAQUE(uint32_t* out, RemapError* error, const uint32_t* palette, uint32_t entries,
                                       const uint32_t* color) {
    return QuantizeSquared<0, true>(out, error, palette, entries, color);
}

int QuantizeColor_RGB(uint32_t* out, RemapError* error, const uint32_t* palette, uint32_t entries,
                      const uint32_t* color) {
    return QuantizeSquared<1, false>(out, error, palette, entries, color);
}

int QuantizeColor_ARGB_L1(uint32_t* out, RemapError* error, const uint32_t* palette, uint32_t entries,
                          const uint32_t* color) {
    QV_ASSERT(out != NULL);
    QV_ASSERT(error != NULL);
    int32_t c[4];
    Channels(*color, c);
    // Just above the largest sum, 4 * 255 = 1020, so the first entry always wins at the start.
    uint32_t best = 1024;
    for (uint32_t i = 0; i < entries; ++i) {
        int32_t e[4];
        Channels(palette[i], e);
        uint32_t d = 0;
        // Ranks entries differently from the squared distance: a difference of 10 in one channel
        // (10 against 100 squared) beats 3 in all four (12 against 36 squared).
        for (int k = 0; k < 4; ++k) d += static_cast<uint32_t>(std::abs(c[k] - e[k]));
        if (d < best) {
            *out = i;
            for (int k = 0; k < 4; ++k) error->lanes[k] = static_cast<float>(c[k] - e[k]);
            best = d;
        }
    }
    return 0;
}

const IFilterAbout& Remap::GetAbout() { return sAbout; }

int Remap::Apply(Image& image) const {
    if (image.GetPixelBuffer() == nullptr) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to remap NULL pixel data");
    if (image.GetFormat() != Image::FORMAT_A8R8G8B8)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to remap from an unsupported image format");
    if (mPalette.GetPixelBuffer() == nullptr)
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "Attempt to remap to a NULL palette");
    // The palette is read below as a single run of words, with its width as the number of entries.
    if (mPalette.GetHeight() != 1)
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "Palette image has a height that is not one pixel");
    if (mPalette.GetFormat() != Image::FORMAT_A8R8G8B8)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to remap from an unsupported palette format");
    const DitherKernel* kernel = nullptr;
    switch (mDither) {
        case DITHER_NONE: kernel = &kNone; break;
        case DITHER_FLOYD_STEINBERG: kernel = &kFloydSteinberg; break;
        case DITHER_BURKES: kernel = &kBurkes; break;
        case DITHER_STUCKI: kernel = &kStucki; break;
        default:
            QV_ASSERT_MSG(0, "Invalid dithering technique");
            return FILTER_INVALID_PARAMETER;
    }
    QuantizeFunction quantize = nullptr;
    switch (mQuantize) {
        case QUANTIZE_ARGB: quantize = QuantizeColor_ARGB; break;
        case QUANTIZE_ARGB_PRESERVE_OPAQUE: quantize = QuantizeColor_ARGB_PRESERVE_OPAQUE; break;
        case QUANTIZE_ARGB_L1: quantize = QuantizeColor_ARGB_L1; break;
        case QUANTIZE_RGB: quantize = QuantizeColor_RGB; break;
        default:
            QV_ASSERT_MSG(0, "Technique not implemented");
            return FILTER_INVALID_PARAMETER;
    }
    const uint32_t entries = mPalette.GetWidth();

    // Each level and slice is dithered on its own, as DiffuseError stops at the height passed to
    // it.
    for (uint32_t level = 0; level < image.GetNumMipmapLevels(); ++level) {
        Image::LockInfo lock;
        int result = image.Lock(Image::LOCK_READ | Image::LOCK_WRITE, lock, level, 0);
        if (result < 0) return result;
        Image::LockInfo paletteLock;
        result = mPalette.Lock(Image::LOCK_READ, paletteLock, 0, 0);
        if (result < 0) {
            // The image is already locked at this point and must be released before returning.
            image.Unlock(lock);
            return result;
        }
        const uint32_t* palette = reinterpret_cast<const uint32_t*>(paletteLock.pixelData);
        const int32_t w = static_cast<int32_t>(image.GetWidth(level));
        const int32_t h = static_cast<int32_t>(image.GetHeight(level));
        for (uint32_t s = 0; s < lock.numSlices; ++s) {
            uint8_t* row = lock.pixelData + static_cast<intptr_t>(s) * lock.slicePitch;
            for (int32_t y = 0; y < h; ++y, row += lock.pitch) {
                // Even rows run left to right and odd rows right to left, so the error does not
                // always drift to the same side.
                const bool forward = (y & 1) == 0;
                for (int32_t n = 0; n < w; ++n) {
                    const int32_t x = forward ? n : w - 1 - n;
                    uint32_t* word = reinterpret_cast<uint32_t*>(row) + x;
                    // Starts at zero so that a quantizer that accepts no entry spreads nothing.
                    RemapError error = {{0, 0, 0, 0}};
                    // The word is both input and output: after this call it holds an index, so the
                    // diffusion that follows must use the error and not the pixel.
                    quantize(word, &error, palette, entries, word);
                    DiffuseError(row, error, x, y, lock.pitch, w, h, forward, *kernel);
                }
            }
        }
        mPalette.Unlock(paletteLock);
        image.Unlock(lock);
    }
    QV_ASSERT(image.GetPalette() != NULL);
    // The format changes only after all levels are done, because the loop depends on the words
    // being colours. A second Apply on the same image is then refused, as its format is no longer
    // A8R8G8B8.
    Image::Descriptor& d = image.GetMutableDescriptor();
    d.SetNumPaletteEntries(entries);
    d.SetPaletteFormat(mPalette.GetFormat());
    d.SetFormat(Image::FORMAT_INDEX32);
    image.SetPalette(mPalette.GetPixelBuffer());
    return 0;
}

}  // namespace qv::graphics::imageoperate
