/*
 * Measures the difference between two images as a squared error per channel and turns the mean
 * into decibels. Psnr::Apply checks the pair, walks the rows of both in step and adds integer
 * terms, directly for byte channels and through FloatTerm for float ones. PsnrFromError then
 * converts the total, so both kinds of format share one scale of 0 to 255.
 */
#include "engine/imageoperate/filters/psnr/psnr.h"

#include <cmath>

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/filters/common/linear_iterator.h"
#include "engine/imageoperate/movers/colour_space.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8, Image::FORMAT_A32B32G32R32F, Image::FORMAT_A32R32G32B32F};
class PsnrAbout final : public FormatListFilterAbout {
  public:
    PsnrAbout() : FormatListFilterAbout(kFormats, 3, false, false, 0) {}
};
const PsnrAbout sAbout;

uint64_t FloatTerm(float a, float b) {
    a = Clamp(a, 0.0f, 1.0f);
    b = Clamp(b, 0.0f, 1.0f);
    // Differences below 2^-16 count as equal.
    if (std::fabs(a - b) < 1.52587890625e-05f) return 0;
    const float d = a * 255.0f - b * 255.0f;
    // The square is truncated to an integer: 0.5 against 0.25 gives d = 63.75 and adds 4064, while
    // a d of 0.9 adds nothing.
    return static_cast<uint64_t>(d * d);
}
}  // namespace

double PsnrFromError(double sum, double count) {
    // The mean squared error that corresponds to exactly 128 dB. Raising smaller values to it
    // keeps the logarithm away from zero when the images are equal.
    const double floor = std::pow(255.0 / std::pow(10.0, 128.0 / 20.0), 2.0);
    double mse = sum / count;
    if (floor > mse) mse = floor;
    // The last factor is 1 / ln(10), which turns the natural logarithm into a decimal one. A mean
    // of 650.25 has root 25.5, a tenth of 255, and gives 20 dB.
    const double psnr = std::log(std::sqrt(mse) / 255.0) * -20.0 * 0.4342944819032518;
    return psnr < 0.0 ? 0.0 : (psnr > 128.0 ? 128.0 : psnr);
}

const IFilterAbout& Psnr::GetAbout() { return sAbout; }

int Psnr::Apply(const Image& first, const Image& second, double* outPsnr) const {
    if (!first.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to compare a non-existent image one");
    if (!second.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to compare a non-existent image two");
    if (first.GetFormat() != second.GetFormat())
        return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to compare two images with differing image formats");
    // A shared buffer needs no comparison. The test precedes the format support check, so such a
    // pair succeeds in any format.
    if (first.GetPixelBuffer() == second.GetPixelBuffer()) {
        if (outPsnr != nullptr) *outPsnr = 128.0;
        return 0;
    }
    if (!sAbout.IsSupported(first.GetFormat()))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to perform PSNR on an unsupported image format");
    const uint32_t width = first.GetWidth() < second.GetWidth() ? first.GetWidth() : second.GetWidth();
    const uint32_t height = first.GetHeight() < second.GetHeight() ? first.GetHeight() : second.GetHeight();
    const bool bytes = first.GetFormat() == Image::FORMAT_A8R8G8B8;

    uint64_t sum = 0;
    {
        const uint32_t walk = TexelBlock::WALK_ROWS | TexelBlock::WALK_FACES;
        TexelBlock::LinearIterator a(&first, walk);
        TexelBlock::LinearIterator b(&second, walk);
        // The common height bounds the walk, and it also stops as soon as either iterator has no
        // more data.
        for (uint32_t y = 0; y < height && a.GetPixelData() != nullptr && b.GetPixelData() != nullptr; ++y, ++a, ++b) {
            if (bytes) {
                const uint8_t* p = a.GetPixelData();
                const uint8_t* q = b.GetPixelData();
                // Each supported format has four channels per texel, and both images have the same
                // format, so channel order does not matter.
                for (uint32_t i = 0; i < 4 * width; ++i) {
                    const int32_t d = static_cast<int32_t>(p[i]) - q[i];
                    sum += static_cast<uint64_t>(d * d);
                }
            } else {
                const float* p = reinterpret_cast<const float*>(a.GetPixelData());
                const float* q = reinterpret_cast<const float*>(b.GetPixelData());
                for (uint32_t i = 0; i < 4 * width; ++i) sum += FloatTerm(p[i], q[i]);
            }
        }
    }
    // A null outPsnr is accepted and only drops the result. The width is converted first, so the
    // channel count is multiplied in double and cannot wrap at 32 bits.
    if (outPsnr != nullptr)
        *outPsnr = PsnrFromError(static_cast<double>(sum), static_cast<double>(width) * height * 4.0);
    return 0;
}

}  // namespace qv::graphics::imageoperate
