/*
 * Scales level 0 of one image into another, surface by surface, at the ratio of the two images'
 * own sizes; the configured width and height only shape the descriptor from GetOutputDescriptor.
 * Apply checks and locks both images, picks a storage type from the bit depth and a sampler from
 * the mode, and unlocks on the way out. Point and Bilinear write straight to the output, while
 * Convolve filters rows into an intermediate image and then columns into the output, using
 * contribution tables. The samplers share one Locked view and treat a pixel as plain lanes, so
 * channel order does not matter to them.
 */
#include "engine/imageoperate/filters/resize/resize.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/filters/resize/resize_contributions.h"
#include "engine/imageoperate/manager.h"
#include "engine/imageoperate/movers/colour_space.h"

namespace qv::graphics::imageoperate {
namespace {
// Apply chooses the lane type by bit depth, so a format added here with a depth other than 8, 32
// or 128 would end in its failing last branch.
constexpr uint32_t kFormats[] = {Image::FORMAT_A32B32G32R32F, Image::FORMAT_A32R32G32B32F, Image::FORMAT_A8,
                                 Image::FORMAT_A8B8G8R8,      Image::FORMAT_A8R8G8B8,      Image::FORMAT_B8G8R8A8,
                                 Image::FORMAT_INDEX32,       Image::FORMAT_L8,            Image::FORMAT_P8,
                                 Image::FORMAT_R8G8B8A8,      Image::FORMAT_X8B8G8R8,      Image::FORMAT_X8R8G8B8};
class ResizeAbout final : public FormatListFilterAbout {
  public:
    // The count must equal the number of entries in kFormats.
    ResizeAbout() : FormatListFilterAbout(kFormats, 12, false, true, 0) {}
};
const ResizeAbout sAbout;

// Both images locked at level 0: every surface (slice or face) of each.
struct Locked {
    Image::LockInfo in, out;
    int32_t inWidth, inHeight, outWidth, outHeight;
    uint32_t surfaces;
    // Byte address of row y on surface s. Both factors are widened before they are multiplied, so
    // large volumes do not overflow 32-bit arithmetic on a 64-bit build. Nothing is range-checked
    // here: callers clamp y and keep s below surfaces.
    const uint8_t* InRow(uint32_t s, int32_t y) const {
        return in.pixelData + static_cast<intptr_t>(s) * in.slicePitch + static_cast<size_t>(y) * in.pitch;
    }
    uint8_t* OutRow(uint32_t s, int32_t y) const {
        return out.pixelData + static_cast<intptr_t>(s) * out.slicePitch + static_cast<size_t>(y) * out.pitch;
    }
};

// Channel storage of a layout: C lanes of type T.
template <class T, int C>
struct Texel {
    // The lanes have no padding, so a Texel is exactly as large as a pixel and a row can be
    // indexed as an array of them.
    T c[C];
};

// Mean of the stored and the new value. Integers are summed in 64 bits because two uint32_t lanes
// can exceed 32 bits; the half is dropped, so 3 and 4 give 3.
template <class T>
T Average(T oldValue, T newValue) {
    if constexpr (std::is_floating_point_v<T>) {
        return (oldValue + newValue) * static_cast<T>(0.5);
    } else {
        return static_cast<T>((static_cast<uint64_t>(oldValue) + newValue) / 2);
    }
}

// The result is a valid index only if n is at least 1.
inline int32_t ClampIndex(int32_t v, int32_t n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); }

// Each output pixel takes the source pixel under its left and top edge. Two pixels enlarged to
// four step by 0.5 and read 0, 0, 1, 1; four reduced to two step by 2 and read 0 and 2.
template <class T, int C>
void Point(const Locked& l, bool average) {
    using Px = Texel<T, C>;
    const float xstep = static_cast<float>(l.inWidth) / static_cast<float>(l.outWidth);
    const float ystep = static_cast<float>(l.inHeight) / static_cast<float>(l.outHeight);
    for (uint32_t s = 0; s < l.surfaces; ++s) {
        float py = 0.0f;
        for (int32_t y = 0; y < l.outHeight; ++y, py += ystep) {
            // The position is a running float sum, so rounding can carry it onto the far edge; the
            // clamp keeps the read inside the image.
            const Px* in = reinterpret_cast<const Px*>(l.InRow(s, ClampIndex(static_cast<int32_t>(std::floor(py)), l.inHeight)));
            Px* out = reinterpret_cast<Px*>(l.OutRow(s, y));
            float px = 0.0f;
            for (int32_t x = 0; x < l.outWidth; ++x, px += xstep) {
                const Px& src = in[ClampIndex(static_cast<int32_t>(std::floor(px)), l.inWidth)];
                for (int k = 0; k < C; ++k) out[x].c[k] = average ? Average(out[x].c[k], src.c[k]) : src.c[k];
            }
        }
    }
}

// Blends the four source pixels around a position half a pixel before the one Point uses. Two
// pixels enlarged to four are sampled at -0.5, 0, 0.5 and 1, giving the first pixel twice, then
// the mean, then the second. No more than four source pixels are read at any ratio, so strong
// reductions skip some.
template <class T, int C>
void Bilinear(const Locked& l, bool average) {
    using Px = Texel<T, C>;
    const float xstep = static_cast<float>(l.inWidth) / static_cast<float>(l.outWidth);
    const float ystep = static_cast<float>(l.inHeight) / static_cast<float>(l.outHeight);
    for (uint32_t s = 0; s < l.surfaces; ++s) {
        float py = 0.0f;
        for (int32_t y = 0; y < l.outHeight; ++y, py += ystep) {
            const float v = py - 0.5f;
            // Floor rather than truncation, so that -0.5 gives index -1 and fraction 0.5. The
            // fraction is taken before clamping and stays within 0 to 1; past the border both rows
            // clamp to the same one.
            const float fy0 = std::floor(v);
            const float fy = v - fy0;
            const int32_t y0 = static_cast<int32_t>(fy0);
            const Px* r0 = reinterpret_cast<const Px*>(l.InRow(s, ClampIndex(y0, l.inHeight)));
            const Px* r1 = reinterpret_cast<const Px*>(l.InRow(s, ClampIndex(y0 + 1, l.inHeight)));
            Px* out = reinterpret_cast<Px*>(l.OutRow(s, y));
            float u = -0.5f;
            for (int32_t x = 0; x < l.outWidth; ++x, u += xstep) {
                const float fx0 = std::floor(u);
                const float fx = u - fx0;
                const int32_t x0 = ClampIndex(static_cast<int32_t>(fx0), l.inWidth);
                const int32_t x1 = ClampIndex(static_cast<int32_t>(fx0) + 1, l.inWidth);
                for (int k = 0; k < C; ++k) {
                    const float value = static_cast<float>(r0[x0].c[k]) * (1.0f - fx) * (1.0f - fy) +
                                        static_cast<float>(r0[x1].c[k]) * fx * (1.0f - fy) +
                                        static_cast<float>(r1[x0].c[k]) * fy * (1.0f - fx) +
                                        static_cast<float>(r1[x1].c[k]) * fx * fy;
                    T result;
                    if constexpr (std::is_floating_point_v<T>) {
                        result = value;
                    } else {
                        // Bytes are truncated here: a blend of 127.5 is stored as 127, where
                        // Convolve would round it to 128.
                        result = static_cast<T>(static_cast<int32_t>(Clamp(value, 0.0f, 255.0f)));
                    }
                    out[x].c[k] = average ? Average(out[x].c[k], result) : result;
                }
            }
        }
    }
}

// Rounds to nearest and saturates. Kernels with negative weights can push a sum past either end,
// so both limits are needed: 127.5 gives 128, -3 gives 0 and 260 gives 255.
inline uint8_t ByteFromFloat(float value) {
    const int32_t v = static_cast<int32_t>(value + 0.5f);
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Floats pass unclamped, so values below 0 or above 1 survive in float images.
template <class T>
T FromSum(float value) {
    if constexpr (std::is_floating_point_v<T>) {
        return value;
    } else {
        return ByteFromFloat(value);
    }
}

// s and t of one list over a strided run of texels; value = s / t.
template <class T, int C>
void Weigh(const ContributionList& list, const uint8_t* base, size_t stride, float* values) {
    float s[C] = {};
    float t = 0.0f;
    for (int32_t e = 0; e < list.count; ++e) {
        const Contribution& c = list.entries[e];
        const Texel<T, C>& px = *reinterpret_cast<const Texel<T, C>*>(base + static_cast<size_t>(c.sourceIndex) * stride);
        for (int k = 0; k < C; ++k) s[k] += c.weight * static_cast<float>(px.c[k]);
        t += c.weight;
    }
    // Dividing by the total weight keeps a flat area flat even when the weights do not add up to
    // exactly 1. A total of zero, as from an empty list, gives zero lanes instead of a division by
    // zero.
    const float inv = t != 0.0f ? 1.0f / t : 0.0f;
    for (int k = 0; k < C; ++k) values[k] = s[k] * inv;
}

// Resizes in two passes through an intermediate of output width and input height: 640x480 to
// 320x240 goes through 320x480. The work per pixel thus grows with the sum of the two kernel
// widths, not their product. The intermediate stores lanes of type T, so bytes are rounded and
// clamped between the passes as well. The kernel must exist for the mode, or the tables come back
// null and the call reports a memory failure.
template <class T, int C>
int Convolve(const Locked& l, int32_t mode, int32_t edgeMode, bool average, uint32_t intermediateFormat,
             const Image& input, const char* name) {
    using Px = Texel<T, C>;
    const ResizeKernel kernel = GetFilterKernel(mode);
    Image intermediate;
    Image::Descriptor d(static_cast<uint32_t>(l.outWidth), static_cast<uint32_t>(l.inHeight), intermediateFormat);
    // The intermediate needs a surface for each one the loop below visits: faces for a cube map,
    // slices for a volume.
    if (input.GetType() == Image::CUBEMAP) d.SetNumCubeFaces(6);
    else if (l.surfaces > 1) d.SetNumVolumeSlices(l.surfaces);
    intermediate.SetImageDescriptor(d);
    if (intermediate.CreateBuffers() < 0) return FILTER_NO_MEMORY_POOL;
    Image::LockInfo mid;
    // Locked for both directions because the second pass reads what the first one wrote.
    intermediate.Lock(Image::LOCK_READ | Image::LOCK_WRITE, mid, 0, 0);

    // One list per output position on each axis, shared by all rows or columns and all surfaces,
    // so the weights are computed once per call.
    ContributionList* xs = PreComputeContribX(l.inWidth, l.outWidth, mode, edgeMode, kernel);
    ContributionList* ys = PreComputeContribY(l.inHeight, l.outHeight, mode, edgeMode, kernel);
    qv::IResourceAllocator* allocator = Manager::GetAllocator();
    Px* column = static_cast<Px*>(allocator->AllocWithAlignment(sizeof(Px) * static_cast<size_t>(l.inHeight), 16, name));
    int result = 0;
    // Any of the three may be null; the release code below accepts that, so whatever was obtained
    // is still freed.
    if (xs == nullptr || ys == nullptr || column == nullptr) {
        result = FILTER_NO_MEMORY_POOL;
    } else {
        float values[C];
        for (uint32_t s = 0; s < l.surfaces; ++s) {
            uint8_t* midSurface = mid.pixelData + static_cast<intptr_t>(s) * mid.slicePitch;
            for (int32_t y = 0; y < l.inHeight; ++y) {
                Px* out = reinterpret_cast<Px*>(midSurface + static_cast<size_t>(y) * mid.pitch);
                for (int32_t x = 0; x < l.outWidth; ++x) {
                    // Horizontal pass: neighbours lie one pixel apart in the source row.
                    Weigh<T, C>(xs[x], l.InRow(s, y), sizeof(Px), values);
                    for (int k = 0; k < C; ++k) out[x].c[k] = FromSum<T>(values[k]);
                }
            }
            // Vertical pass. Each column is first gathered into a contiguous run, so its outputs
            // weigh neighbouring texels instead of stepping a whole row pitch for every
            // contribution.
            for (int32_t x = 0; x < l.outWidth; ++x) {
                for (int32_t y = 0; y < l.inHeight; ++y)
                    column[y] = reinterpret_cast<const Px*>(midSurface + static_cast<size_t>(y) * mid.pitch)[x];
                for (int32_t y = 0; y < l.outHeight; ++y) {
                    Weigh<T, C>(ys[y], reinterpret_cast<const uint8_t*>(column), sizeof(Px), values);
                    Px& out = reinterpret_cast<Px*>(l.OutRow(s, y))[x];
                    for (int k = 0; k < C; ++k) {
                        const T v = FromSum<T>(values[k]);
                        if constexpr (std::is_floating_point_v<T>) {
                            out.c[k] = average ? (out.c[k] + v) / 2 : v;
                        } else {
                            // The operands are promoted to int, so 200 + 250 does not wrap before
                            // the shift and gives 225.
                            out.c[k] = average ? static_cast<T>((out.c[k] + v) >> 1) : v;
                        }
                    }
                }
            }
        }
    }
    // Failures arrive here too; the buffer is unlocked before it is destroyed.
    intermediate.Unlock(mid);
    intermediate.DestroyBuffers();
    if (column != nullptr) allocator->Free(column);
    FreeContributions(xs, l.outWidth);
    FreeContributions(ys, l.outHeight);
    return result;
}

// Called from an assertion alone; the attribute prevents an unused-function warning if that
// assertion expands to nothing.
[[maybe_unused]] bool IsFourByte(uint32_t format) {
    return format == Image::FORMAT_A8B8G8R8 || format == Image::FORMAT_A8R8G8B8 || format == Image::FORMAT_B8G8R8A8 ||
           format == Image::FORMAT_R8G8B8A8 || format == Image::FORMAT_X8B8G8R8 || format == Image::FORMAT_X8R8G8B8;
}

}  // namespace

const IFilterAbout& Resize::GetAbout() { return sAbout; }

int Resize::GetOutputDescriptor(Image::Descriptor* out, const Image& input) const {
    if (out == nullptr) return FILTER_BAD_ARGUMENT;
    // Tested before the casts below, which would turn a width of -1 into a huge unsigned one.
    if (mWidth < 1 || mHeight < 1) return FILTER_INVALID_PARAMETER;
    if (!sAbout.IsSupported(input.GetFormat())) return FILTER_UNSUPPORTED_INPUT;
    *out = input.GetDescriptor();
    out->SetWidth(static_cast<uint32_t>(mWidth));
    out->SetHeight(static_cast<uint32_t>(mHeight));
    // The copied pitch belongs to the input's width and the mipmap count to its chain, so both are
    // reset; Apply fills level 0 only.
    out->SetPitch(0);
    out->SetNumMipmapLevels(1);
    return 0;
}

// Validity is tested before the format, depth and alignment are used, and the refusals above the
// locks need no clean-up. Each assertion is paired with a return, so the error code is delivered
// even where assertions do not stop the program.
int Resize::Apply(Image& output, const Image& input) const {
    QV_ASSERT_MSG(input.IsValid(), "Attempt to resize from a non existent image");
    if (!input.IsValid()) return FILTER_INVALID_INPUT;
    QV_ASSERT_MSG(output.IsValid(), "Attempt to resize into a non existent image");
    if (!output.IsValid()) return FILTER_INVALID_OUTPUT;
    QV_ASSERT_MSG(sAbout.IsSupported(input.GetFormat()), "Attempt to resize an unsupported image format");
    if (!sAbout.IsSupported(input.GetFormat())) return FILTER_UNSUPPORTED_INPUT;
    const uint32_t formatDepth = input.GetDepth();
    // The rule concerns 128-bit pixels only. The mask accepts 16, 32 and also 0, but not 8.
    const bool aligned = formatDepth != 128 || ((input.GetAlignment() & 0xF) == 0 && (output.GetAlignment() & 0xF) == 0);
    QV_ASSERT_MSG(aligned, "Floating point images must have an alignment that is a multiple of 16");
    if (!aligned) return FILTER_UNSUPPORTED_OUTPUT;
    // The output must hold the input's layout: reading one from the other
    // would run past the output's rows.
    if (output.GetDepth() != formatDepth) return FILTER_UNSUPPORTED_OUTPUT;
    const bool palettised = input.GetFormat() == Image::FORMAT_INDEX32 || input.GetFormat() == Image::FORMAT_P8;
    // An index is a label, not a quantity: interpolating between entries 2 and 4 could select
    // entry 3, whatever its colour.
    const int32_t mode = palettised ? SAMPLE_POINT : mSampleMode;
    if (mode < SAMPLE_POINT || mode > SAMPLE_LANCZOS3) {
        QV_FAIL_MSG("Unknown sampling mode");
        return FILTER_INVALID_PARAMETER;
    }
    if (formatDepth == 32 && !palettised) {
        QV_ASSERT(IsFourByte(input.GetFormat()));
    }

    Locked l;
    int result = input.Lock(Image::LOCK_READ, l.in, 0, 0);
    if (result < 0) return result;
    result = output.Lock(Image::LOCK_WRITE, l.out, 0, 0);
    if (result < 0) {
        // The input is already locked at this point and must be released before leaving.
        input.Unlock(l.in);
        return result;
    }
    l.inWidth = static_cast<int32_t>(input.GetWidth());
    l.inHeight = static_cast<int32_t>(input.GetHeight());
    l.outWidth = static_cast<int32_t>(output.GetWidth());
    l.outHeight = static_cast<int32_t>(output.GetHeight());
    // The smaller count keeps s valid in both images; extra surfaces of the larger one are not
    // touched.
    l.surfaces = l.in.numSlices < l.out.numSlices ? l.in.numSlices : l.out.numSlices;
    // Any value other than 1 means overwrite.
    const bool average = mAverage == 1;

    // Tested before the depth, because INDEX32 and P8 would otherwise match the 32-bit and 8-bit
    // colour branches. An INDEX32 pixel moves as one uint32_t, not as four bytes.
    if (palettised) {
        if (formatDepth == 32) Point<uint32_t, 1>(l, average);
        else Point<uint8_t, 1>(l, average);
        // The sizes are expected to match; if they do not and execution continues, the smaller one
        // bounds the copy so that neither palette is overrun.
        QV_ASSERT(input.GetPaletteSize() == output.GetPaletteSize());
        if (input.GetPalette() != nullptr && output.GetPalette() != nullptr) {
            const uint32_t bytes = input.GetPaletteSize() < output.GetPaletteSize() ? input.GetPaletteSize()
                                                                                    : output.GetPaletteSize();
            std::memmove(output.GetPalette(), input.GetPalette(), bytes);
        }
    } else if (formatDepth == 8) {
        // FORMAT_L8 serves the intermediate as one-byte storage, for A8 input as well.
        if (mode == SAMPLE_POINT) Point<uint8_t, 1>(l, average);
        else if (mode == SAMPLE_BILINEAR) Bilinear<uint8_t, 1>(l, average);
        else result = Convolve<uint8_t, 1>(l, mode, mEdgeMode, average, Image::FORMAT_L8, input,
                                          "qv::graphics::imageoperate::ApplyConvolutionOne8BitUInt");
    } else if (formatDepth == 32) {
        // The six four-byte formats share this path, since each lane is filtered by itself and
        // written back to the same position.
        if (mode == SAMPLE_POINT) Point<uint8_t, 4>(l, average);
        else if (mode == SAMPLE_BILINEAR) Bilinear<uint8_t, 4>(l, average);
        else result = Convolve<uint8_t, 4>(l, mode, mEdgeMode, average, Image::FORMAT_A8R8G8B8, input,
                                          "qv::graphics::imageoperate::ApplyConvolutionFour8BitUInt");
    } else if (formatDepth == 128) {
        if (mode == SAMPLE_POINT) Point<float, 4>(l, average);
        else if (mode == SAMPLE_BILINEAR) Bilinear<float, 4>(l, average);
        else result = Convolve<float, 4>(l, mode, mEdgeMode, average, Image::FORMAT_A32R32G32B32F, input,
                                        "qv::graphics::imageoperate::ApplyConvolutionFour32BitFloat");
    } else {
        QV_FAIL_MSG("Invalid image format");
        result = FILTER_BAD_ARGUMENT;
    }
    // Every branch ends here, so a failed convolution still unlocks both images before its code is
    // returned.
    output.Unlock(l.out);
    input.Unlock(l.in);
    return result;
}

}  // namespace qv::graphics::imageoperate
