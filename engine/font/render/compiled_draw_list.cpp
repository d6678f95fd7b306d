// Compiled draw lists (batches by page and colour) and the font states.
#include "engine/font/render/compiled_draw_list.h"

#include <cstring>
#include <new>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/core/debug/assert.h"
#include "engine/font/font_globals.h"
#include "engine/font/render/font_renderer.h"
#include "engine/font/render/font_state_arena.h"
#include "engine/font/render/glyph_blit.h"
#include "engine/font/render/raster_texture.h"
#include "engine/font/text_draw_list.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/direct_dispatch.h"
#include "engine/graphics/embedded_state.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics::font {

namespace {

// Regroups a text's glyph records into batches that share a page texture and a colour, then draws
// those batches through direct dispatch. Compile packs headers, glyph floats and two pointer
// tables into one allocation, and Dispatch and GetBatch walk that block from its start, because
// batches differ in length. Each batch also carries the font state for its page's raster format,
// which CompiledStateMgr loads on first request and keeps in static tables shared by every list.
// Dispatch needs a FontRenderer inside a BatchStart/BatchEnd pair and a matrix from
// ComputeFontMatrix. CompiledStateMgr::Release drops the states, so lists compiled earlier must
// not be dispatched after it.
const char kCompileTag[] = "qv::graphics::font::CompiledDrawList::Compile";
const char kCopyTag[] = "qv::graphics::font::CompiledDrawList::CompiledDrawList";

// Starts each batch in the glyph block and is followed at once by count glyphs. It is copied in
// and out with memcpy, so its size must stay equal to kHeaderBytes, which the walks use as their
// step.
struct Header {
    uint32_t texture;  // index into the texture table
    uint32_t state;    // index into the state table
    uint32_t color;
    uint32_t count;
};
static_assert(sizeof(Header) == CompiledDrawList::kHeaderBytes);

// Compile's working record for one batch to be. It lives only in the temporary table and carries
// real pointers, which the header replaces with slots.
struct Entry {
    ITexture* texture;
    CompiledState* state;
    uint32_t color;
};

// The downcast relies on each page texture handed to the font renderer being a
// RasterTextureTables. The result is null when the state for that format could not be loaded, and
// Dispatch then skips the batch.
CompiledState* StateOf(ITexture* texture) {
    return CompiledStateMgr::GetCompiledState(static_cast<RasterTextureTables*>(texture)->GetRasterFormat());
}

// Points the direct dispatch at locked vertex room.
struct VertexIterator {
    FontVertex* data = nullptr;
    uint32_t GetStride() const { return sizeof(FontVertex); }
    void SetData(void* address) { data = static_cast<FontVertex*>(address); }
};

// Made on demand by GetVertexFormat and embedded by the states of both mappings, so it has to
// outlive their arenas.
VertexDescriptor* sFontVertexDescriptor = nullptr;
// The images the font arenas were loaded from, by mapping.
FontArenaImage sImages[CompiledStateMgr::QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS];

}  // namespace

// --- Compiled draw lists ---------------------------------------------------------------

CompiledDrawList::CompiledDrawList(const RenderInfo* records, int32_t count) { Compile(records, count); }

CompiledDrawList::~CompiledDrawList() {
    if (mGlyphs) FreeFontMem(mGlyphs);
    mGlyphs = nullptr;
}

// Can be called again on the same object: the old block is freed and the counts are cleared first,
// so every early return leaves an empty list that Dispatch ignores. The records are only read
// during the call, but the texture pointers are kept, so the textures must outlive the list.
void CompiledDrawList::Compile(const RenderInfo* glyphs, int32_t count) {
    if (mGlyphs) FreeFontMem(mGlyphs);
    mGlyphs = nullptr;
    mNumBatches = 0;
    mGlyphBytes = 0;
    QV_ASSERT_MSG(glyphs != 0, "Cannot compile a null draw list.");
    if (glyphs == nullptr || count <= 0) return;
    int32_t n = 0;
    // Records without a texture have nothing to draw and are left out. The count n also bounds the
    // number of entries, since a glyph adds at most one, so the temporary table cannot overflow.
    for (int32_t i = 0; i < count; ++i) n += glyphs[i].texture != nullptr;
    if (n == 0) return;

    // One entry per distinct page and colour, in order of first appearance.
    auto* tabulator = static_cast<Entry*>(AllocateFontMem(sizeof(Entry) * size_t(n), 8, kCompileTag));
    QV_ASSERT_MSG(tabulator != 0, "Memory allocation failure.");
    if (tabulator == nullptr) return;
    int32_t entries = 0;
    for (int32_t i = 0; i < count; ++i) {
        const RenderInfo& r = glyphs[i];
        if (r.texture == nullptr) continue;
        bool known = false;
        for (int32_t e = 0; e < entries && !known; ++e)
            known = tabulator[e].texture == r.texture && tabulator[e].color == r.color;
        if (!known) tabulator[entries++] = Entry{r.texture, StateOf(r.texture), r.color};
    }
    // Entries of one state become neighbours (by address, then texture).
    if (entries > 2) {
        // Bubble sort that stops after a pass without a swap. Two entries need no sorting, because
        // equal states are neighbours already.
        for (int32_t length = entries; length > 1; --length) {
            bool swapped = false;
            for (int32_t e = 0; e + 1 < length; ++e) {
                Entry& a = tabulator[e];
                Entry& b = tabulator[e + 1];
                // Texture is the second key so that batches of one page in different colours also
                // sit together; Dispatch can then draw them without binding the raster again.
                const bool after = reinterpret_cast<uintptr_t>(a.state) > reinterpret_cast<uintptr_t>(b.state) ||
                                   (a.state == b.state && reinterpret_cast<uintptr_t>(a.texture) >
                                                              reinterpret_cast<uintptr_t>(b.texture));
                if (after) {
                    const Entry t = a;
                    a = b;
                    b = t;
                    swapped = true;
                }
            }
            if (!swapped) break;
        }
    }

    // Two batches with five glyphs in all take 2 * 16 + 5 * 48 = 272 bytes. That sum is a multiple
    // of 16, so the pointer tables placed right after it are aligned as the block itself is.
    const uint32_t bytes = uint32_t(entries) * kHeaderBytes + uint32_t(n) * kGlyphBytes;
    const uint32_t tables = uint32_t(entries) * (sizeof(ITexture*) + sizeof(CompiledState*));
    mGlyphs = static_cast<uint8_t*>(AllocateFontMem(bytes + tables, 8, kCompileTag));
    QV_ASSERT_MSG(mGlyphs != 0, "Memory allocation failure.");
    if (mGlyphs == nullptr) {
        FreeFontMem(tabulator);
        return;
    }
    mGlyphBytes = bytes;
    mTextures = reinterpret_cast<ITexture**>(mGlyphs + bytes);
    mStates = reinterpret_cast<CompiledState**>(mGlyphs + bytes + entries * sizeof(ITexture*));
    uint8_t* out = mGlyphs;
    for (int32_t e = 0; e < entries; ++e) {
        const Entry& entry = tabulator[e];
        mTextures[e] = entry.texture;
        mStates[e] = entry.state;
        // Slot and batch number are the same here, as the tables are filled in batch order. The
        // count starts at 0 and the header is written only after its glyphs have been counted.
        Header header{uint32_t(e), uint32_t(e), entry.color, 0};
        uint8_t* headerAt = out;
        out += kHeaderBytes;
        const float w = float(entry.texture->GetWidth()), h = float(entry.texture->GetHeight());
        // Scanning all records again for each entry keeps the glyphs of a batch in their original
        // order.
        for (int32_t i = 0; i < count; ++i) {
            const RenderInfo& r = glyphs[i];
            if (r.texture != entry.texture || r.color != entry.color) continue;
            // The corners of a record run top left, top right, bottom left, bottom right, hence
            // the index order 0, 2, 3, 1. The right and bottom edges grow by 1 and the texture
            // rectangle by half a texel on each side, which keeps the two sizes equal: corners 20
            // and 28 give a quad 9 wide, and texels 10 to 18 give 9.5 to 18.5, also 9 wide.
            // GlyphQuad computes the same values for uncompiled records, so the two must change
            // together.
            const float glyph[12] = {r.cornerX[0],       r.cornerY[0],       r.cornerX[2],       r.cornerY[2] + 1,
                                     r.cornerX[3] + 1,   r.cornerY[3] + 1,   r.cornerX[1] + 1,   r.cornerY[1],
                                     (r.texLeft - 0.5f) / w, (r.texTop - 0.5f) / h, (r.texRight + 0.5f) / w,
                                     (r.texBottom + 0.5f) / h};
            std::memcpy(out, glyph, kGlyphBytes);
            out += kGlyphBytes;
            ++header.count;
        }
        std::memcpy(headerAt, &header, sizeof header);
    }
    mNumBatches = entries;
    FreeFontMem(tabulator);
}

// Makes a deep copy of the block but shares the textures and states it names. An empty source, or
// a failed allocation, gives an empty list.
CompiledDrawList::CompiledDrawList(const CompiledDrawList& other) : mNumBatches(other.mNumBatches) {
    if (other.mGlyphs == nullptr) {
        mNumBatches = 0;
        return;
    }
    const uint32_t tables = uint32_t(other.mNumBatches) * (sizeof(ITexture*) + sizeof(CompiledState*));
    mGlyphs = static_cast<uint8_t*>(AllocateFontMem(other.mGlyphBytes + tables, 8, kCopyTag));
    QV_ASSERT_MSG(mGlyphs != 0, "Memory allocation failure.");
    if (mGlyphs == nullptr) {
        mNumBatches = 0;
        return;
    }
    // One copy covers headers, glyphs and both tables, because headers refer to the tables by slot
    // and not by address. Only the two table pointers must be worked out again for the new block.
    std::memcpy(mGlyphs, other.mGlyphs, other.mGlyphBytes + tables);
    mGlyphBytes = other.mGlyphBytes;
    mTextures = reinterpret_cast<ITexture**>(mGlyphs + mGlyphBytes);
    mStates = reinterpret_cast<CompiledState**>(mGlyphs + mGlyphBytes + mNumBatches * sizeof(ITexture*));
}

// Walks the headers up to the index, so the cost grows with it. On false the outputs are left
// untouched. The glyph pointer leads into the list's own block and dies with it or with the next
// Compile.
bool CompiledDrawList::GetBatch(int32_t index, ITexture** texture, CompiledState** state, uint32_t* color,
                                uint32_t* count, const float** glyphs) const {
    if (mGlyphs == nullptr || index < 0 || index >= mNumBatches) return false;
    const uint8_t* at = mGlyphs;
    Header header;
    for (int32_t b = 0;; ++b) {
        std::memcpy(&header, at, sizeof header);
        if (b == index) break;
        at += kHeaderBytes + header.count * kGlyphBytes;
    }
    *texture = mTextures[header.texture];
    *state = mStates[header.state];
    *color = header.color;
    *count = header.count;
    *glyphs = reinterpret_cast<const float*>(at + kHeaderBytes);
    return true;
}

void CompiledDrawList::Dispatch(const math::Matrix44Affine& transform, uint32_t color, int32_t renderSpace,
                                int32_t depthCompare) {
    FontRenderer* renderer = FontRenderer::GetInstance();
    QV_ASSERT_MSG(renderer == nullptr || renderer->InBatch(),
                  "Must be inside a BatchStart/BatchEnd pair in order to render.");
    if (mNumBatches <= 0 || renderer == nullptr) return;
    QV_ASSERT_MSG(mGlyphs != 0, "Cannot dispatch an uncompiled CompiledDrawList.");
    if (mGlyphs == nullptr) return;
    float matrix[4][4];
    // One matrix serves all batches. There is none for pixel-space text without a current camera,
    // and nothing is drawn then.
    if (!ComputeFontMatrix(transform, renderSpace, matrix)) return;

    Raster* currentRaster = nullptr;
    CompiledState* currentState = nullptr;
    bool open = false;
    const uint8_t* at = mGlyphs;
    for (int32_t b = 0; b < mNumBatches; ++b) {
        Header header;
        std::memcpy(&header, at, sizeof header);
        const float* glyph = reinterpret_cast<const float*>(at + kHeaderBytes);
        // Moves on to the next header before anything can skip this batch, so a continue below
        // still lands on the right place.
        at += kHeaderBytes + header.count * kGlyphBytes;
        auto* texture = static_cast<RasterTextureTables*>(mTextures[header.texture]);
        CompiledState* state = mStates[header.state];
        Raster* raster = texture->GetRaster();
        if (raster == nullptr || state == nullptr) continue;
        if (raster != currentRaster) {
            texture->SyncRaster();
            if (open) DirectDispatch::End();
            open = false;
        }
        if (state != currentState) {
            FontRenderer::UploadState(state, matrix, color, depthCompare);
            currentState = state;
            // Forgetting the raster forces it to be set again, since SetRaster works on the state
            // object and the new state has not been given this one.
            currentRaster = nullptr;
            if (open) DirectDispatch::End();
            open = false;
        }
        if (raster != currentRaster || !open) {
            static_cast<EmbeddedState*>(state)->SetRaster(raster);
            DirectDispatch::Begin(state);
            open = true;
            currentRaster = raster;
        }
        // A glyph is two triangles, six vertices. With room for 1000 vertices perBatch is 166, so
        // 400 glyphs go out as 166, 166 and 68.
        const uint32_t perBatch = DirectDispatch::GetMaxVerticesBatch(state) / 6;
        if (perBatch == 0) break;  // the device cannot take one glyph
        const uint32_t d3dColor = ToD3DColor(header.color);
        uint32_t remaining = header.count;
        while (remaining > 0) {
            const uint32_t n = remaining < perBatch ? remaining : perBatch;
            VertexIterator it;
            if (!DirectDispatch::BeginBatch(6 * n, it)) {
                // Gives up the rest of this batch only; the next one starts from its own header.
                remaining = 0;
                break;
            }
            // Glyphs are twelve floats apart: eight for the corners, then four for the texture
            // rectangle at glyph + 8.
            for (uint32_t g = 0; g < n; ++g, glyph += 12) WriteGlyphQuad(it.data + 6 * g, glyph, glyph + 8, d3dColor);
            DirectDispatch::EndBatch();
            remaining -= n;
        }
    }
    if (open) DirectDispatch::End();
}

// --- Font states --------------------------------------------------------------------------

void CompiledStateMgr::Initialize() {
    // A repeated call must not clear the tables, or loaded arenas would be lost without being
    // released. The shader ids are left alone, so they may be set before this runs.
    if (sInitialized) return;
    sStates[0] = sStates[1] = nullptr;
    sLoadFailed[0] = sLoadFailed[1] = false;
    sArenas[0] = sArenas[1] = nullptr;
    m_numArenasUsed = 0;
    sInitialized = true;
}

void CompiledStateMgr::SetShaderId(uint32_t mapping, uint32_t shaderId) {
    // Takes effect when the mapping is next loaded; a state already loaded keeps its shader until
    // Release. Mappings out of range are ignored.
    if (mapping < QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS) sShaderIds[mapping] = shaderId;
}

uint32_t CompiledStateMgr::GetMapping(uint32_t rasterFormat) { return rasterFormat == kD3DFormatL8 ? 0 : 1; }

CompiledState* CompiledStateMgr::GetCompiledState(uint32_t rasterFormat) {
    const uint32_t mapping = GetMapping(rasterFormat);
    // Building and loading the arena again at every use would not make it
    // work and would report the failure once a glyph.
    if (sStates[mapping] == nullptr && !sLoadFailed[mapping]) {
        sStates[mapping] = Load(mapping);
        sLoadFailed[mapping] = sStates[mapping] == nullptr;
        if (sLoadFailed[mapping]) QV_PRINT(nullptr, "The font state of mapping %d cannot be loaded\n", int(mapping));
    }
    return sStates[mapping];
}

VertexDescriptor* CompiledStateMgr::GetVertexFormat() {
    if (sFontVertexDescriptor == nullptr) sFontVertexDescriptor = qvg_D3D9ImCreateVertexDescriptor(3, false);
    QV_ASSERT_MSG(sFontVertexDescriptor != 0, "Memory allocation failure.");
    return sFontVertexDescriptor;
}

CompiledState* CompiledStateMgr::Load(uint32_t mapping) {
    VertexDescriptor* vertexFormat = GetVertexFormat();
    if (vertexFormat == nullptr) return nullptr;
    FontArenaImage image = MakeFontStateArenaImage(mapping, sShaderIds[mapping], vertexFormat);
    if (image.bytes == nullptr) return nullptr;
    CompiledState* state = Dx9InitializeArena(image.bytes, image.size);
    if (state == nullptr) FreeFontArenaImage(image);
    // The arena is used in place inside these bytes, so they have to stay allocated as long as the
    // state is in use.
    sImages[mapping] = image;
    return state;
}

CompiledState* CompiledStateMgr::Dx9InitializeArena(void* image, uint64_t size) {
    using core::arena::Arena;
    core::arena::ArenaGroup* group = core::arena::GetDefaultArenaGroup();
    Arena* arena = image != nullptr ? Arena::InitializeFromMemoryDump(image, size, nullptr, group) : nullptr;
    if (arena == nullptr) {
        QV_PRINT(nullptr, "The font arena cannot be loaded\n");
        return nullptr;
    }
    // From here on sArenas is what keeps track of the arena, and Release lets it go.
    if (group != nullptr) group->RemoveArena(arena);
    QV_ASSERT_MSG(m_numArenasUsed < QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS,
                  "Exceeded the maximum number of arenas available (%d)", int(QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS));
    if (m_numArenasUsed >= QV_GRAPHICS_FONT_NUM_SHADER_MAPPINGS) {
        arena->Release();
        return nullptr;
    }
    CompiledState* compiledState = nullptr;
    core::arena::ExportedObject object;
    // Stops at the first compiled state, at the end of the exported objects, or at an entry with
    // type 0.
    for (uint32_t i = 0; compiledState == nullptr && arena->GetExportedObjectByIndex(i, &object); ++i) {
        if (object.typeId == 0) break;
        if (object.typeId == QVGOBJECTTYPE_COMPILEDSTATE) compiledState = static_cast<CompiledState*>(object.object);
    }
    QV_ASSERT_MSG(compiledState, "Could not find CompiledState in font arena");
    if (compiledState == nullptr) {
        arena->Release();
        return nullptr;
    }
    // Slots follow the order of loading, not the mapping: if mapping 1 is loaded first, its arena
    // is in slot 0.
    sArenas[m_numArenasUsed++] = arena;
    return compiledState;
}

// The order matters: arenas go first because they live inside the images, and the vertex
// descriptor goes last because the states embed it. Clearing sLoadFailed lets a failed mapping be
// tried again, while the shader ids survive.
void CompiledStateMgr::Release() {
    for (core::arena::Arena*& arena : sArenas) {
        if (arena != nullptr) arena->Release();
        arena = nullptr;
    }
    for (FontArenaImage& image : sImages) FreeFontArenaImage(image);
    sStates[0] = sStates[1] = nullptr;
    sLoadFailed[0] = sLoadFailed[1] = false;
    m_numArenasUsed = 0;
    if (sFontVertexDescriptor) qvg_D3D9ImDestroyVertexDescriptor(sFontVertexDescriptor);
    sFontVertexDescriptor = nullptr;
    sInitialized = false;
}

}  // namespace qv::graphics::font
