// One text and everything needed to draw it: its characters, and once laid
// out one positioned quad per glyph (a RenderInfo record) that points into
// a glyph-cache page. The three buffers hold mBufferLength entries each,
// terminator included. Built in caller memory aligned to 16 bytes; Destroy
// releases what the list owns before the owner frees that memory.
// States: open (Append), closed (laid out), compiled (handed to the
// renderer, final). Used on the font library's update thread, no lock.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_descriptor.h"
#include "engine/font/geometry.h"
#include "engine/font/glyph_cache.h"
#include "engine/math/matrix.h"

namespace qv::graphics::font {

class Baseline;
class CompiledDrawList;
class Font;
class Layout;
struct ITexture;

// The glyph a character holds a cache reference on.
struct CacheInfo {
    Font* font = nullptr;  // null: empty, or the glyph was not found
    float size = 0.0f;
    int32_t slot = -1;     // -1: no reference held
};

// One positioned glyph quad; a public layout that the UI runtime edits.
// Corners: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
struct RenderInfo {
    float cornerX[4];
    float cornerY[4];
    uint16_t texLeft;
    uint16_t texRight;
    uint16_t texTop;
    uint16_t texBottom;
    ITexture* texture;  // null: nothing to draw
    uint32_t color;     // bytes red, green, blue, alpha
};

// Work record of a layout, one per character.
struct GlyphProperty {
    FloatPair position{0.0f, 0.0f};  // pen position of the glyph's origin
    Angle angle;
    float scale = 1.0f;  // requested size / delivered size
    float verticalKern = 0.0f;
    uint8_t lineStart = 0;
};

struct LayoutResult {
    float box[4];  // minimum x, maximum x, minimum y, maximum y
    uint16_t numLines;
    uint16_t numHardBreaks;
    uint16_t numSoftBreaks;
    uint8_t boundsValid;
};

class alignas(16) TextDrawList {
  public:
    TextDrawList() = default;
    TextDrawList(const TextDrawList&) = delete;
    TextDrawList& operator=(const TextDrawList&) = delete;

    static ResourceDescriptor GetResourceDescriptor(int32_t maxStringLength) {
        return ResourceDescriptor(sizeof(TextDrawList), 16);
    }
    // An empty open list of up to maxStringLength characters.
    static TextDrawList* Initialize(void* memory, int32_t maxStringLength);
    // A compiled list of exactly the text.
    static TextDrawList* Initialize(void* memory, Baseline* baseline, Layout* layout, Font* font, float size,
                                    uint32_t color, const char* text);
    static TextDrawList* Initialize(void* memory, Baseline* baseline, Layout* layout, Font* font, float size,
                                    uint32_t color, const char16_t* text);
    static TextDrawList* Initialize(void* memory, const TextDrawList& other);

    void Destroy();
    // A deep copy; each list holds its own cache references.
    void Copy(const TextDrawList& other);
    void SetBaseline(Baseline* baseline);
    void SetLayout(Layout* layout);
    void Reset();
    bool Open();
    // Lays the text out; both outputs may be null.
    void Close(LayoutResult* result, GlyphProperty* properties);
    void Compile();
    int32_t Append(Font* font, float size, uint32_t color, const char16_t* text);
    int32_t Append(Font* font, float size, uint32_t color, const char* text);
    int32_t AppendV(Font* font, float size, uint32_t color, const char* format, va_list args);
    int32_t AppendF(Font* font, float size, uint32_t color, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // A 16-bit format string ('s' takes 16-bit text, 'S' 8-bit text).
    int32_t AppendV(Font* font, float size, uint32_t color, const char16_t* format, va_list args);
    int32_t AppendF(Font* font, float size, uint32_t color, const char16_t* format, ...);

  private:
    template <typename Char, typename Print>
    int32_t AppendPrinted(Font* font, float size, uint32_t color, Print print);

  public:
    void GetBoundingBox(float box[4]) const;

    // Measuring and placing steps of the right and centred passes.
    void GetAllGlyphProperties(int32_t count, GlyphProperty* properties, GlyphInfo* infos);
    void ReleaseAllGlyphProperties(int32_t count, GlyphInfo* infos);
    void FinalizeLayout(int32_t count, GlyphProperty* properties, GlyphInfo* infos);

    // Characters before the terminator; a buffer without one counts as full
    // (its length less the terminator's place). A list whose buffers are
    // missing is reported and counts none.
    int32_t GetLength() const {
        QV_ASSERT_MSG(mCacheInfo != 0, "Missing cache info buffer.");
        if (mString == nullptr || mBufferLength <= 0) return 0;
        const int32_t limit = mBufferLength - 1;
        int32_t length = 0;
        while (length < limit && mString[length] != 0) ++length;
        return length;
    }
    // The glyph records; null once the list is compiled.
    RenderInfo* GetRenderInfo() const { return mRenderInfo; }
    const char16_t* GetString() const { return mString; }
    const CacheInfo* GetCacheInfo() const { return mCacheInfo; }
    CompiledDrawList* GetCompiledDrawList() const { return mCompiledDrawList; }

    bool IsClosed() const { return mClosed; }
    bool IsCompiled() const { return mCompiled; }
    bool IsDirty() const { return mDirty; }
    const math::Matrix44Affine& GetTransform() const { return mTransform; }
    uint32_t GetColor() const { return mColor; }
    int8_t GetRenderSpace() const { return mRenderSpace; }
    bool GetAtNearPlane() const { return mAtNearPlane; }
    int8_t GetDepthCompare() const { return mDepthCompare; }
    void SetTransform(const math::Matrix44Affine& transform) {
        mTransform = transform;
        mAtNearPlane = false;
    }
    void SetColor(uint32_t color) { mColor = color; }
    void SetRenderSpace(int8_t value) { mRenderSpace = value; }
    void SetDepthCompare(int8_t value) { mDepthCompare = value; }

  protected:
    friend struct TextLayout;

    bool HasBuffers() const { return mString != nullptr && mCacheInfo != nullptr && mRenderInfo != nullptr; }
    void ReleaseHeldSlots();
    void ReleaseSlot(int32_t index);
    void ClearEntries(int32_t from);

    math::Matrix44Affine mTransform;
    Baseline* mBaseline = nullptr;
    Layout* mLayout = nullptr;
    int32_t mBufferLength = 0;  // entries per buffer, terminator included
    char16_t* mString = nullptr;
    CacheInfo* mCacheInfo = nullptr;
    RenderInfo* mRenderInfo = nullptr;
    CompiledDrawList* mCompiledDrawList = nullptr;  // what the renderer made of the records
    uint32_t mColor = 0xFFFFFFFFu;
    int8_t mRenderSpace = 1;
    bool mAtNearPlane = true;
    bool mDirty = false;
    bool mCompiled = false;
    bool mClosed = false;
    int8_t mDepthCompare = 3;
};

// The layout passes that Close runs; each returns the index at which the
// line ends. GetWrapPoint asks the list's word-wrap rule for an absolute
// break index.
struct TextLayout {
    static int32_t LayoutSubstringLeftJustified(TextDrawList* list, Baseline* baseline, GlyphProperty* properties,
                                                int32_t start, int32_t end);
    static int32_t LayoutSubstringRightJustified(TextDrawList* list, Baseline* baseline, GlyphProperty* properties,
                                                 GlyphInfo* infos, int32_t start, int32_t end,
                                                 bool skipTrailingBlanks);
    static int32_t LayoutSubstringCenterJustified(TextDrawList* list, Baseline* baseline, GlyphProperty* properties,
                                                  GlyphInfo* infos, int32_t start, int32_t end,
                                                  bool skipTrailingBlanks);
    static void LayoutLeftJustified(TextDrawList* list, Baseline* baseline, LayoutResult* result,
                                    GlyphProperty* properties);
    static void LayoutRightJustified(TextDrawList* list, Baseline* baseline, LayoutResult* result,
                                     GlyphProperty* properties, GlyphInfo* infos);
    static void LayoutCenterJustified(TextDrawList* list, Baseline* baseline, LayoutResult* result,
                                      GlyphProperty* properties, GlyphInfo* infos);
    static int32_t GetWrapPoint(const TextDrawList* list, int32_t start, int32_t index);

    // Corners of a glyph quad: the glyph's offsets and size, the vertical
    // kern turned by kernAngle, scaled by s and rotated by rotation radians
    // about the pen.
    static void QuadCorners(const GlyphInfo& glyph, const FloatPair& pen, float s, float verticalKern,
                            const Angle& kernAngle, float rotation, float cornerX[4], float cornerY[4]);
    // The kern between two neighbouring characters in whole pixels; zero
    // unless both share a font and their sizes differ by less than 1.
    static void PairKern(const TextDrawList* list, int32_t left, int32_t right, float* x, float* y);
};

}  // namespace qv::graphics::font
