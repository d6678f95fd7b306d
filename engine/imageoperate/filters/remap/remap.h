// Remap: turns an A8R8G8B8 image in place into an INDEX32 image over a
// one-row A8R8G8B8 palette: each pixel takes the index of the entry one of
// four nearest-colour rules picks, and its error is spread onto the pixels
// not yet visited by an error-diffusion kernel, in a serpentine scan.
// Afterwards the image's palette pointer is the palette image's pixels.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class Remap {
  public:
    enum QuantizeTechnique : int32_t {
        QUANTIZE_ARGB = 0,
        QUANTIZE_ARGB_PRESERVE_OPAQUE = 1,
        QUANTIZE_ARGB_L1 = 2,
        QUANTIZE_RGB = 3,
    };
    enum DitherTechnique : int32_t {
        DITHER_NONE = 0,
        DITHER_FLOYD_STEINBERG = 1,
        DITHER_BURKES = 2,
        DITHER_STUCKI = 3,
    };

    Remap() = default;
    Remap(const Remap&) = default;
    Remap& operator=(const Remap&) = default;
    ~Remap() = default;

    // A view of the caller's palette image; its pixels stay the caller's.
    int SetPalette(const Image& palette) { return mPalette = palette, 0; }
    int SetQuantizeTechnique(const int32_t& technique) { return mQuantize = technique, 0; }
    int SetDitherTechnique(const int32_t& technique) { return mDither = technique, 0; }
    const Image& GetPalette() const { return mPalette; }
    const int32_t& GetQuantizeTechnique() const { return mQuantize; }
    const int32_t& GetDitherTechnique() const { return mDither; }

    static const IFilterAbout& GetAbout();
    int Apply(Image& image) const;

  private:
    Image mPalette;
    int32_t mQuantize = QUANTIZE_RGB;
    int32_t mDither = DITHER_NONE;
};

// The error of a colour: colour minus chosen entry, lanes alpha, red, green, blue.
struct RemapError {
    float lanes[4];
};

// The rules: write the index of the chosen entry and the error; the colour
// is read whole before the index is written, so both may share storage.
int QuantizeColor_ARGB(uint32_t* out, RemapError* error, const uint32_t* palette, uint32_t entries,
                       const uint32_t* color);
int QuantizeColor_ARGB_PRESERVE_OPAQUE(uint32_t* out, RemapError* error, const uint32_t* palette, uint32_t entries,
                                       const uint32_t* color);
int QuantizeColor_ARGB_L1(uint32_t* out, RemapError* error, const uint32_t* palette, uint32_t entries,
                          const uint32_t* color);
int QuantizeColor_RGB(uint32_t* out, RemapError* error, const uint32_t* palette, uint32_t entries,
                      const uint32_t* color);

}  // namespace qv::graphics::imageoperate
