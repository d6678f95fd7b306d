// Psnr: how close two images of one format are, as a peak signal-to-noise
// ratio in decibels over all four channels of their common top-left area,
// capped at 128 dB (identical images).
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class Psnr {
  public:
    static const IFilterAbout& GetAbout();
    // Writes the ratio only on success.
    int Apply(const Image& first, const Image& second, double* outPsnr) const;
};

// 20 log10(255 / sqrt(sum / count)), with the mean squared error floored
// so that the result stays within [0, 128].
double PsnrFromError(double sum, double count);

}  // namespace qv::graphics::imageoperate
