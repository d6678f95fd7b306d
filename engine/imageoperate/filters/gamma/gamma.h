// Gamma: raises each channel to its own power, in place, on A8R8G8B8 (bytes
// through [0, 1]) and A32B32G32R32F (floats as they are).
#pragma once

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class Gamma {
  public:
    Gamma() = default;
    Gamma(float alpha, float red, float green, float blue) : mAlpha(alpha), mRed(red), mGreen(green), mBlue(blue) {}
    Gamma(const Gamma&) = default;
    Gamma& operator=(const Gamma&) = default;
    ~Gamma() = default;

    void SetAlphaGamma(float g) { mAlpha = g; }
    void SetRedGamma(float g) { mRed = g; }
    void SetGreenGamma(float g) { mGreen = g; }
    void SetBlueGamma(float g) { mBlue = g; }
    float GetAlphaGamma() const { return mAlpha; }
    float GetRedGamma() const { return mRed; }
    float GetGreenGamma() const { return mGreen; }
    float GetBlueGamma() const { return mBlue; }

    static const IFilterAbout& GetAbout();
    int Apply(Image& image) const;

  private:
    float mAlpha = 1.0f;
    float mRed = 1.0f;
    float mGreen = 1.0f;
    float mBlue = 1.0f;
};

}  // namespace qv::graphics::imageoperate
