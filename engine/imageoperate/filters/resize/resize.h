// Resize: scales an image to the filter's width and height into a second
// image, by point or bilinear sampling or by a separable two-pass kernel
// convolution (modes 2 to 9). Layouts: one byte, four bytes (handled
// position by position), four floats. Palettised inputs (P8, INDEX32) are
// always point-sampled and their palette copied. With the average flag at 1
// each output pixel becomes the mean of its old and its new value, which is
// how mipmap generation folds two volume slices into one.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class Resize {
  public:
    enum SampleMode : int32_t {
        SAMPLE_POINT = 0,
        SAMPLE_BILINEAR = 1,
        SAMPLE_BOX = 2,
        SAMPLE_TRIANGLE = 3,
        SAMPLE_CUBIC = 4,
        SAMPLE_QUADRATIC = 5,
        SAMPLE_BELL = 6,
        SAMPLE_BSPLINE = 7,
        SAMPLE_MITCHELL = 8,
        SAMPLE_LANCZOS3 = 9,
    };

    Resize() = default;
    Resize(const Resize&) = default;
    Resize& operator=(const Resize&) = default;
    ~Resize() = default;

    Resize& SetWidth(int32_t width) { return mWidth = width, *this; }
    Resize& SetHeight(int32_t height) { return mHeight = height, *this; }
    Resize& SetSampleMode(int32_t mode) { return mSampleMode = mode, *this; }
    Resize& SetEdgeMode(int32_t mode) { return mEdgeMode = mode, *this; }
    Resize& SetAverage(int32_t average) { return mAverage = average, *this; }
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    int32_t GetSampleMode() const { return mSampleMode; }
    int32_t GetEdgeMode() const { return mEdgeMode; }
    int32_t GetAverage() const { return mAverage; }

    static const IFilterAbout& GetAbout();
    int GetOutputDescriptor(Image::Descriptor* out, const Image& input) const;
    // Refuses invalid images (-3000, -3010), unsupported formats (-3020),
    // float images not aligned to 16 bytes (-3030) and unknown sampling modes
    // (-3040); -1 for a bit depth other than 8, 32 or 128.
    int Apply(Image& output, const Image& input) const;

  private:
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mSampleMode = 0;
    int32_t mEdgeMode = 0;
    int32_t mAverage = 0;
};

}  // namespace qv::graphics::imageoperate
