// Compiled draw lists and the two font states. A compiled draw list holds
// a text's glyph quads regrouped into batches by page texture and colour,
// texture coordinates already normalised, so drawing only writes vertices.
// The font states (one for L8 pages, one for A4R4G4B4 and every other
// format) are loaded from their arenas on first use and kept until Release.
#pragma once

#include <cstdint>

#include "engine/math/matrix.h"

namespace qv::core::arena {
class Arena;
}

namespace qv::graphics {
class CompiledState;
class VertexDescriptor;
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
    // Releases the loaded arenas and forgets the states.
    static void Release();
    // The font state for a page's raster format: L8 pages use mapping 0,
    // every other format mapping 1. Loaded from the mapping's arena on
    // first use; null when it cannot be had. A mapping whose state failed
    // to load is reported once and not tried again until Release.
    static CompiledState* GetCompiledState(uint32_t rasterFormat);
    static uint32_t GetMapping(uint32_t rasterFormat);
    // The shader each mapping's state is built with (0: the font shaders).
    static void SetShaderId(uint32_t mapping, uint32_t shaderId);
    static bool IsInitialized() { return sInitialized; }
    // The font vertex format the states embed, made on first use; null
    // when it cannot be made (reported).
    static VertexDescriptor* GetVertexFormat();

    // Loads an arena image in place, takes the arena out of the default
    // group, keeps it in the next free slot and returns its first compiled
    // state. Null (reported) when the image is refused, both slots are used
    // or the arena holds no compiled state; the arena is released then.
    static CompiledState* Dx9InitializeArena(void* image, uint64_t size);
    static uint32_t GetNumArenasUsed() { return m_numArenasUsed; }
    static core::arena::Arena* GetArena(uint32_t slot) {
        return slot < QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS ? sArenas[slot] : nullptr;
    }

  private:
    static CompiledState* Load(uint32_t mapping);
    static inline CompiledState* sStates[QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS] = {};
    static inline bool sLoadFailed[QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS] = {};
    static inline uint32_t sShaderIds[QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS] = {};
    static inline core::arena::Arena* sArenas[QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS] = {};
    static inline uint32_t m_numArenasUsed = 0;
    static inline bool sInitialized = false;
};

}  // namespace qv::graphics::font
