// Crop: cuts a window of any position and size out of a source image into a
// new image of the window's size. Where the window leaves the source, each
// axis' address mode decides: border colour, clamped edge, repeat or mirror.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/movers/colour_types.h"

namespace qv::graphics::imageoperate {

class Crop {
  public:
    enum AddressMode : int32_t { ADDRESS_BORDER = 0, ADDRESS_CLAMP = 1, ADDRESS_WRAP = 2, ADDRESS_MIRROR = 3 };

    Crop() : mBorderColor(255, 0, 0, 0) {}
    Crop(const Crop&) = default;
    Crop& operator=(const Crop&) = default;
    ~Crop() = default;

    int SetX(int32_t x) { return mX = x, 0; }
    int SetY(int32_t y) { return mY = y, 0; }
    int SetWidth(int32_t w) { return mWidth = w, 0; }
    int SetHeight(int32_t h) { return mHeight = h, 0; }
    int SetBorderColor(const ARGB8& color) { return mBorderColor = color, 0; }
    // Stored unchecked; Apply refuses values outside 0..3.
    int SetAddressModeX(const int32_t& mode) { return mModeX = mode, 0; }
    int SetAddressModeY(const int32_t& mode) { return mModeY = mode, 0; }

    int32_t GetX() const { return mX; }
    int32_t GetY() const { return mY; }
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    const ARGB8& GetBorderColor() const { return mBorderColor; }
    const int32_t& GetAddressModeX() const { return mModeX; }
    const int32_t& GetAddressModeY() const { return mModeY; }

    static const IFilterAbout& GetAbout();
    int GetOutputDescriptor(Image::Descriptor* out, const Image& source) const;
    int Apply(Image& destination, const Image& source) const;

  private:
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    ARGB8 mBorderColor;
    int32_t mModeX = ADDRESS_BORDER;
    int32_t mModeY = ADDRESS_BORDER;
};

}  // namespace qv::graphics::imageoperate
