// Compiled draw lists and the two font states. A compiled draw list holds
// a text's glyph quads regrouped into batches by page texture and colour,
// texture coordinates already normalised, so drawing only writes vertices.
// The font states (one for L8 pages, one for A4R4G4B4 and every other
// format) are assembled on first use and kept until Release.
#pragma once

#include <cstdint>

#include "engine/math/matrix.h"

namespace qv::graphics {
class CompiledState;
}

namespace qv::graphics::font {

struct RenderInfo;
struct ITexture;

class CompiledDrawList {
  public:
    // Header of a batch (16 bytes on every target: the texture and state
    // are kept as 32-bit slots in the glyph block). Each glyph that follows
    // is twelve floats: four corners (top left, bottom left, bottom right,
    // top right) and the texture rectangle left, top, right, bottom.
    static constexpr uint32_t kHeaderBytes = 16;
    static constexpr uint32_t kGlyphBytes = 48;

    CompiledDrawList(const RenderInfo* records, int32_t count);
    CompiledDrawList(const CompiledDrawList& other);
    CompiledDrawList& operator=(const CompiledDrawList&) = delete;
    virtual ~CompiledDrawList();

    void Compile(const RenderInfo* records, int32_t count);
    void Dispatch(const math::Matrix44Affine& transform, uint32_t color, int32_t renderSpace, int32_t depthCompare);

    int32_t GetNumBatches() const { return mNumBatches; }
    // Batch i's texture, state, colour and glyph count (for inspection).
    bool GetBatch(int32_t index, ITexture** texture, CompiledState** state, uint32_t* color, uint32_t* count,
                  const float** glyphs) const;

  private:
    uint8_t* mGlyphs = nullptr;
    int32_t mNumBatches = 0;
    uint32_t mGlyphBytes = 0;  // size of the block
    // Texture and state objects of the batches, indexed by the 32-bit slots
    // of the headers (pointers do not fit a 32-bit field here).
    ITexture** mTextures = nullptr;
    CompiledState** mStates = nullptr;
};

class CompiledStateMgr {
  public:
    static constexpr uint32_t QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS = 2;

    static void Initialize();
    static void Release();
    // The font state for a page's raster format: L8 pages use mapping 0,
    // every other format mapping 1. Null when it cannot be built.
    static CompiledState* GetCompiledState(uint32_t rasterFormat);
    static uint32_t GetMapping(uint32_t rasterFormat);
    // The shader each mapping's state is built with (0: none); the shader
    // library registers its font shaders here before first use.
    static void SetShaderId(uint32_t mapping, uint32_t shaderId);
    static bool IsInitialized() { return sInitialized; }

  private:
    static CompiledState* Build(uint32_t mapping);
    static inline CompiledState* sStates[QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS] = {};
    static inline uint32_t sShaderIds[QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS] = {};
    static inline bool sInitialized = false;
};

}  // namespace qv::graphics::font
