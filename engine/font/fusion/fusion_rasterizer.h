// The vector-font rasterizer: turns characters of TrueType and other vector
// font data held in memory into 8-bit coverage glyph images, and measures
// line metrics and kerning. The font engine behind it is FreeType, whose
// memory comes from the font allocator through the library's engine hooks.
// The font data must stay in memory from Create to Release. One thread at a
// time; typeface enumeration keeps its state in statics (not re-entrant).
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/font/rasterizer.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_MemoryRec_;

namespace qv::graphics::font {

struct Angle;
struct GlyphImage;

class FusionRasterizer : public IRasterizer {
  public:
    // Font-type codes: kFontTypeDetect lets the engine tell from the data.
    static constexpr int16_t kFontTypeDetect = -1;
    static constexpr int16_t kFontTypeTrueType = 1;
    static constexpr int16_t kFontTypeCFF = 2;
    static constexpr int16_t kFontTypeOther = 3;
    static constexpr uint16_t kDefaultRenderCommand = 594;
    static constexpr uint8_t kDefaultGreyScaleLevel = 3;  // 0: 1-bit rendering

    using TypefaceCallback = void (*)(const char16_t* name);

    static ResourceDescriptor GetResourceDescriptor(const void* fontData, uint32_t size, int16_t fontType,
                                                    const char16_t* typefaceName, float slantDegrees, float unused,
                                                    int32_t dpiX, int32_t dpiY, int32_t padding) {
        return ResourceDescriptor(sizeof(FusionRasterizer),
                                  alignof(FusionRasterizer) > 4 ? alignof(FusionRasterizer) : 4);
    }
    // A null typeface name selects the first typeface of the file. Failures
    // are reported; the rasterizer then delivers no glyphs.
    static FusionRasterizer* Create(void* memory, const void* fontData, uint32_t size, int16_t fontType,
                                    const char16_t* typefaceName, float slantDegrees, float unused, int32_t dpiX,
                                    int32_t dpiY, int32_t padding);
    // Frees the engine objects and the typeface name; may be repeated.
    static void Release(FusionRasterizer* rasterizer);
    // Calls back once per typeface with its name (valid during the call).
    static void EnumerateTypefaces(const void* fontData, uint32_t size, TypefaceCallback callback, int16_t fontType);

    void SetRenderSettings(uint8_t greyScaleLevel, uint16_t renderCommand) {
        mGreyScaleLevel = greyScaleLevel;
        mRenderCommand = renderCommand;
    }
    const char16_t* GetTypefaceName() const { return mTypefaceName; }
    bool IsUsable() const { return mFontClass != nullptr; }

    // Table entries.
    static bool GetKernThis(IRasterizer* self, uint16_t left, uint16_t right, float* x, float* y);
    static float GetAscentThis(IRasterizer* self, float size);
    static float GetDescentThis(IRasterizer* self, float size);
    static float GetLeadingDistanceThis(IRasterizer* self, float size);
    static const char16_t* GetTypefaceNameThis(IRasterizer* self);
    static GlyphImage* RasterizeThis(IRasterizer* self, uint16_t character, float widthScale, float size,
                                     const Angle& angle, int32_t* status);

  private:
    FusionRasterizer() = default;
    bool SetTransformation(float size, const double matrix[4]);

    const uint8_t* mFontData = nullptr;
    uint32_t mFontSize = 0;
    char16_t* mTypefaceName = nullptr;
    int32_t mDpiX = 72;
    int32_t mDpiY = 72;
    FT_MemoryRec_* mMemoryHandler = nullptr;
    FT_LibraryRec_* mLibrary = nullptr;  // the engine instance over the memory handler
    FT_FaceRec_* mFontClass = nullptr;   // one typeface, also the scaler
    int32_t mAscent = 0;  // whole pixels at 24 points
    int32_t mDescent = 0;
    int32_t mLeadingDistance = 0;
    int32_t mPadding = 0;
    float mSlant = 0.0f;  // radians
    uint16_t mRenderCommand = kDefaultRenderCommand;
    uint8_t mGreyScaleLevel = kDefaultGreyScaleLevel;
};

}  // namespace qv::graphics::font
