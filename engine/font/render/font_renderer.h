// The font renderer: draws text draw lists on the graphics device through
// direct dispatch, page texture by page texture, with the two font states,
// and compiles lists into CompiledDrawLists. A process-wide singleton made
// by the host's start-up; creating it initialises the font library and
// registers it as the library's renderer. Render thread only, no lock.
#pragma once

#include <cstdint>

#include "engine/font/font_globals.h"
#include "engine/math/matrix.h"

namespace qv::graphics {
class Camera;
class CompiledState;
namespace imageoperate {
class Image;
}
}  // namespace qv::graphics

namespace qv::graphics::font {

struct RenderInfo;
struct ITexture;

// One vertex of all text drawing: 24 bytes.
struct FontVertex {
    float x, y, z;
    uint32_t color;  // D3DCOLOR: alpha in the top byte, then red, green, blue
    float u, v;
};
static_assert(sizeof(FontVertex) == 24, "the font vertex format");

// Colours of the library are bytes red, green, blue, alpha.
inline uint32_t ToD3DColor(uint32_t rgba) {
    const uint32_t r = rgba & 0xFF, g = (rgba >> 8) & 0xFF, b = (rgba >> 16) & 0xFF, a = rgba >> 24;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The matrix handed to the font states for a transform and render space:
// the text transform times the screen transform (row vectors). False when
// no camera is current for a space that needs one.
bool ComputeFontMatrix(const math::Matrix44Affine& transform, int32_t renderSpace, float out[4][4]);
// The quad of a record, one pixel wider to the right and below than the
// glyph: positions top left, bottom left, bottom right, top right, and the
// texture rectangle left, top, right, bottom reaching half a texel beyond.
void GlyphQuad(const RenderInfo& record, float inverseWidth, float inverseHeight, float positions[8],
               float texture[4]);
// Writes the two triangles of a quad: 1 2 3, 4 1 3.
void WriteGlyphQuad(FontVertex* out, const float positions[8], const float texture[4], uint32_t d3dColor);

class FontRenderer : public IFontRenderer {
  public:
    static FontRenderer* GetInstance();
    static void ReleaseInstance(bool releaseStates);

    ~FontRenderer() override;
    CompiledDrawList* CompileDrawList(const RenderInfo* records, int32_t count) override;
    CompiledDrawList* CloneDrawList(const CompiledDrawList* drawList) override;
    void ReleaseDrawList(CompiledDrawList* drawList) override;
    void Render(const TextDrawList* drawList) override;
    void Render(const RenderInfo* records, int32_t count, const math::Matrix44Affine& transform, uint32_t color,
                int32_t renderSpace, int32_t depthCompare);
    // Draws into an A8R8G8B8 image by the records' top-left corners.
    void RenderToImage(const RenderInfo* records, int32_t count, const math::Matrix44Affine& transform,
                       uint32_t color, imageoperate::Image& image);
    void RenderToImage(const TextDrawList* drawList, imageoperate::Image& image);

    // Draws a whole page texture as one quad at (x, y) in pixels (debugging).
    void DrawTexture(ITexture* texture, float x, float y, uint32_t color, float scale);

    void BatchStart();
    void BatchEnd() { mInBatch = false; }
    bool InBatch() const { return mInBatch; }
    static void GetCameraRasterSize(const Camera* camera, uint32_t* width, uint32_t* height);

    // A block of at least n bytes, kept between calls.
    void* GetScratchBuffer(uint32_t n);
    uint32_t GetFrameNumber() const { return mFrameNumber; }
    bool IsDoubleBuffered() const { return mDoubleBuffered; }
    void SetDoubleBuffered(bool on) { mDoubleBuffered = on; }

  private:
    FontRenderer() = default;
    // Uploads the matrix, tint and depth function into a font state.
    static void UploadState(CompiledState* state, const float matrix[4][4], uint32_t color, int32_t depthCompare);

    void* mScratch = nullptr;
    uint32_t mScratchSize = 0;
    uint32_t mFrameNumber = 0;
    bool mInBatch = false;
    bool mDoubleBuffered = false;

    static inline FontRenderer* sInstance = nullptr;
    friend class CompiledDrawList;
};

}  // namespace qv::graphics::font
