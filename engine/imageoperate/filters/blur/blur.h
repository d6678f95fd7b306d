// Blur: convolves an A8R8G8B8 or A32B32G32R32F image with a caller's kernel
// of floats into a second image of the same size (edge pixels repeat). The
// kernel array is the caller's and must outlive every Apply. Static makers
// fill Gaussian, binomial and sharpening kernels.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class Blur {
  public:
    Blur() = default;
    Blur(const Blur&) = default;
    Blur& operator=(const Blur&) = default;
    ~Blur() = default;

    void SetKernel(const float* kernel) { mKernel = kernel; }
    void SetKernel(const float* kernel, int32_t width, int32_t height) {
        mKernel = kernel;
        mKernelWidth = width;
        mKernelHeight = height;
    }
    void SetKernelWidth(int32_t width) { mKernelWidth = width; }
    void SetKernelHeight(int32_t height) { mKernelHeight = height; }
    const float* GetKernel() const { return mKernel; }
    int32_t GetKernelWidth() const { return mKernelWidth; }
    int32_t GetKernelHeight() const { return mKernelHeight; }

    static const IFilterAbout& GetAbout();
    int GetOutputDescriptor(Image::Descriptor* out, const Image& input) const;
    int Apply(Image& output, const Image& input) const;

    // n x n entries with n = trunc(2.5 sigma + 3); sigma <= 0 writes nothing.
    static void MakeGaussianKernel2D(float* outKernel, float sigma);
    // Row n - 1 of Pascal's triangle over 2^(n - 1); n at most 31.
    static void MakeSeparatedGaussianKernel1D(float* outKernel, uint32_t n);
    static float* MakeSharpenKernel3x3(float* outKernel);
    static float* MakeSuperSharpenKernel3x3(float* outKernel);

  private:
    const float* mKernel = nullptr;
    int32_t mKernelWidth = 0;
    int32_t mKernelHeight = 0;
};

}  // namespace qv::graphics::imageoperate
