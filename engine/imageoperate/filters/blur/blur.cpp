/*
 * Filters level 0 of one image into another by summing weighted neighbours for every output pixel.
 * A caller gets the output's shape from GetOutputDescriptor, creates that image, sets a kernel and
 * calls Apply, which checks the output against the same descriptor. Apply locks both images and
 * runs Convolve on each slice with the texel type that fits the format. Source pixels are read
 * again after nearby outputs are written, so the two images must not share pixels. The static
 * makers only fill arrays; they take effect once passed to SetKernel.
 */
#include "engine/imageoperate/filters/blur/blur.h"

#include <cmath>

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/movers/colour_space.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8, Image::FORMAT_A32B32G32R32F};
class BlurAbout final : public FormatListFilterAbout {
  public:
    BlurAbout() : FormatListFilterAbout(kFormats, 2, false, true, 1) {}
};
const BlurAbout sAbout;

// One slice of both images. The pointers come from the locks and hold only while those last;
// pitches are in bytes, and the single width and height serve both sides.
struct Surface {
    const uint8_t* source;
    uint8_t* destination;
    uint32_t sourcePitch, destinationPitch;
    int32_t width, height;
};

// Sums weight x texel over the kernel around every output pixel, clamping
// source coordinates to the edge; Store writes the four sums.
template <class Texel, class Store>
void Convolve(const Surface& s, const float* kernel, int32_t kw, int32_t kh, Store store) {
    // Position of the kernel entry that lies on the output pixel. A width of 3 reaches one texel
    // to each side; a width of 4 also gives 1, reaching one to the left and two to the right.
    const int32_t left = (kw - 1) / 2;
    const int32_t up = (kh - 1) / 2;
    for (int32_t y = 0; y < s.height; ++y) {
        Texel* out = reinterpret_cast<Texel*>(s.destination + static_cast<size_t>(y) * s.destinationPitch);
        for (int32_t x = 0; x < s.width; ++x) {
            float sums[4] = {0, 0, 0, 0};
            for (int32_t ky = 0; ky < kh; ++ky) {
                // The kernel is laid over the image without being mirrored: entry (kx, ky) weights
                // the texel at offset (kx - left, ky - up), which matters for asymmetric kernels.
                int32_t t = y + ky - up;
                // Keeps the row inside the slice. For y = 0 and a kernel 3 high, t runs -1, 0, 1
                // and becomes 0, 0, 1, so the edge row counts twice.
                t = t < 0 ? 0 : (t >= s.height ? s.height - 1 : t);
                const Texel* row = reinterpret_cast<const Texel*>(s.source + static_cast<size_t>(t) * s.sourcePitch);
                for (int32_t kx = 0; kx < kw; ++kx) {
                    int32_t u = x + kx - left;
                    u = u < 0 ? 0 : (u >= s.width ? s.width - 1 : u);
                    const float w = kernel[ky * kw + kx];
                    for (int c = 0; c < 4; ++c) sums[c] += w * static_cast<float>(row[u].c[c]);
                }
            }
            // The sums are stored without dividing by the kernel's total, so weights that do not
            // add up to 1 brighten or darken the image. Alpha is filtered like the colours.
            store(out[x], sums);
        }
    }
}

struct Byte4 {
    uint8_t c[4];
};
struct Float4Texel {
    float c[4];
};
}  // namespace

const IFilterAbout& Blur::GetAbout() { return sAbout; }

int Blur::GetOutputDescriptor(Image::Descriptor* out, const Image& input) const {
    if (out == nullptr) return FILTER_BAD_ARGUMENT;
    if (!sAbout.IsSupported(input.GetFormat())) return FILTER_UNSUPPORTED_INPUT;
    *out = input.GetDescriptor();
    out->SetFormat(input.GetFormat() == Image::FORMAT_A8R8G8B8 ? Image::FORMAT_A8R8G8B8
                                                               : Image::FORMAT_A32B32G32R32F);
    // The input's pitch and level count are not carried over; Apply writes level 0 only.
    out->SetPitch(0);
    out->SetNumMipmapLevels(1);
    return 0;
}

int Blur::Apply(Image& output, const Image& input) const {
    if (!input.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to blur a non existent source image");
    if (!output.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_OUTPUT, "Attempt to blur into a non existent destination image");
    if (!sAbout.IsSupported(input.GetFormat()))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to blur from an unsupported image format");
    // The output has to match because Convolve takes its width and height from the input alone.
    Image::Descriptor expected;
    if (GetOutputDescriptor(&expected, input) < 0 || output.GetDescriptor() != expected)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "Attempt to blur into an unsupported image");
    if (mKernel == nullptr) return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "No kernel to use for blending");
    // SetKernel with only a pointer leaves the sizes as they were, initially 0, which is refused
    // here. The array must hold width x height floats; that cannot be checked.
    if (mKernelWidth <= 0 || mKernelHeight <= 0)
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "Kernel must be at least 1 x 1 entries large");

    Image::LockInfo srcLock;
    int result = input.Lock(Image::LOCK_READ, srcLock, 0, 0);
    if (result < 0) return result;
    Image::LockInfo dstLock;
    result = output.Lock(Image::LOCK_WRITE, dstLock, 0, 0);
    if (result < 0) {
        // The input is already locked, so it has to be released before leaving.
        input.Unlock(srcLock);
        return result;
    }
    QV_ASSERT(srcLock.numSlices == dstLock.numSlices);
    // Where the assertion is compiled out, the smaller count still keeps the loop within both
    // locks.
    const uint32_t slices = srcLock.numSlices < dstLock.numSlices ? srcLock.numSlices : dstLock.numSlices;
    for (uint32_t i = 0; i < slices; ++i) {
        const Surface s = {srcLock.pixelData + static_cast<intptr_t>(i) * srcLock.slicePitch,
                           dstLock.pixelData + static_cast<intptr_t>(i) * dstLock.slicePitch,
                           srcLock.pitch,
                           dstLock.pitch,
                           static_cast<int32_t>(input.GetWidth()),
                           static_cast<int32_t>(input.GetHeight())};
        if (input.GetFormat() == Image::FORMAT_A8R8G8B8) {
            Convolve<Byte4>(s, mKernel, mKernelWidth, mKernelHeight, [](Byte4& out, const float* sums) {
                // Negative weights, as in the sharpening kernels, can push sums outside the byte
                // range: -12 becomes 0 and 299 becomes 255. The rest is truncated.
                for (int c = 0; c < 4; ++c) out.c[c] = static_cast<uint8_t>(Clamp(sums[c], 0.0f, 255.0f));
            });
        } else {
            Convolve<Float4Texel>(s, mKernel, mKernelWidth, mKernelHeight, [](Float4Texel& out, const float* sums) {
                for (int c = 0; c < 4; ++c) out.c[c] = sums[c];
            });
        }
    }
    output.Unlock(dstLock);
    input.Unlock(srcLock);
    return 0;
}

void Blur::MakeGaussianKernel2D(float* outKernel, float sigma) {
    QV_ASSERT(outKernel != NULL);
    if (outKernel == nullptr || sigma <= 0.0f) return;
    // The caller's array must hold n * n floats: sigma 1 gives n = 5, so 25. Sigma 2 gives an even
    // n = 8 with its peak at index 3, the same centre Convolve uses.
    const int32_t n = static_cast<int32_t>(static_cast<double>(sigma) * 2.5 + 3.0);
    const int32_t c = (n - 1) / 2;
    const float v = sigma * sigma;
    const float pi = 3.14159265f;
    auto g = [&](int32_t dx, int32_t dy) {
        return static_cast<float>(std::exp(-static_cast<float>(dx * dx + dy * dy) * 0.5f / v) * (1.0f / (pi * 2.0f * v)));
    };
    // The total is needed before any entry is written. Dividing by it makes the weights add up to
    // 1 although the tails are cut off, and cancels the constant factor in g.
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) sum += g(j - c, i - c);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) outKernel[i * n + j] = g(j - c, i - c) / sum;
}

void Blur::MakeSeparatedGaussianKernel1D(float* outKernel, uint32_t n) {
    QV_ASSERT(outKernel != NULL);
    QV_ASSERT_MSG(n <= 31, "The divisor 2^(n - 1) must fit a signed 32-bit value");
    if (outKernel == nullptr || n == 0) return;
    outKernel[0] = 1.0f;
    for (uint32_t i = 1; i < n; ++i) {
        outKernel[i] = 1.0f;
        // Builds the next row of the triangle in place. Running downwards keeps outKernel[j - 1]
        // at its previous value until it has been added: 1 2 1 becomes 1 3 3 1, which for n = 4 is
        // then divided by 8.
        for (uint32_t j = i - 1; j >= 1; --j) outKernel[j] = outKernel[j] + outKernel[j - 1];
    }
    if (n >= 2) {
        const int32_t divisor = static_cast<int32_t>(1u << (n - 1));
        for (uint32_t i = 0; i < n; ++i) outKernel[i] /= static_cast<float>(divisor);
    }
}

float* Blur::MakeSharpenKernel3x3(float* outKernel) {
    QV_ASSERT(outKernel != NULL);
    // The weights add up to 1, so flat areas keep their value while differences from the four
    // direct neighbours are amplified.
    static const float kSharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    if (outKernel != nullptr)
        for (int i = 0; i < 9; ++i) outKernel[i] = kSharpen[i];
    return outKernel;
}

float* Blur::MakeSuperSharpenKernel3x3(float* outKernel) {
    QV_ASSERT(outKernel != NULL);
    // Also adds up to 1 (13 - 12), but draws on all eight neighbours for a stronger effect.
    static const float kSuper[9] = {-1, -2, -1, -2, 13, -2, -1, -2, -1};
    if (outKernel != nullptr)
        for (int i = 0; i < 9; ++i) outKernel[i] = kSuper[i];
    return outKernel;
}

}  // namespace qv::graphics::imageoperate
