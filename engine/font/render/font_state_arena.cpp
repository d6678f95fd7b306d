/*
 * Builds a font state arena in scratch memory and turns it into a saved image.
 * MakeFontStateArenaImage opens a ScratchArena, places shader code first, then the shader object
 * made from it, and last the state that refers to both shaders. SaveArena then streams the
 * finished arena through ImageWriter into one block of font memory. A failure at any of these
 * steps gives an empty image, and the scratch arena's destructor clears away what was already
 * made. A successful image belongs to the caller, who returns it through FreeFontArenaImage.
 */
#include "engine/font/render/font_state_arena.h"

#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/core/debug/assert.h"
#include "engine/font/font_globals.h"
#include "engine/font/render/font_shaders.h"
#include "engine/font/render/raster_texture.h"
#include "engine/graphics/build_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/shader_code.h"
#include "engine/graphics/shaders/shader_state_mapping.h"
#include "platform/d3dx/d3dx_shader.h"

namespace qv::graphics::font {
namespace {

const char kFontArenaTag[] = "qv::graphics::font::CompiledStateMgr::Arena";

// The types declared in the arena's sections block. PlaceShader and PlaceFontState add objects of
// the last four.
constexpr uint32_t kFontArenaTypes[] = {core::arena::QVOBJECTTYPE_RAW, QVGOBJECTTYPE_SHADERCODE,
                                        QVGOBJECTTYPE_VERTEXSHADER, QVGOBJECTTYPE_PIXELSHADER,
                                        QVGOBJECTTYPE_COMPILEDSTATE};
constexpr uint32_t kFontArenaNumTypes = sizeof kFontArenaTypes / sizeof kFontArenaTypes[0];
// Room for both shaders' code and tables, the state and its blocks.
constexpr uint32_t kFontArenaPoolSize = 32768;
// Dictionary entries, one per added object. The fullest arena adds five: two code objects, two
// shaders and one state.
constexpr uint32_t kFontArenaDictSize = 16;

// The scratch arena the objects are assembled in, with its memory.
struct ScratchArena {
    // Sized for exactly kFontArenaNumTypes types, so it grows with the list above. Open fills it
    // before the arena is measured.
    alignas(16) uint8_t sections[core::arena::ArenaSectionsBlockSize(kFontArenaNumTypes, 0)];
    Resource memory;
    core::arena::Arena* arena = nullptr;
    // Set by MakeFontStateArenaImage as soon as each shader is placed, so that an early return
    // still lets the destructor forget its handles. Both stay null when the state uses a shader of
    // its own.
    void* vertexShader = nullptr;
    void* pixelShader = nullptr;

    // Allocates and initialises the arena. On false the object may hold memory without an arena;
    // the destructor tests the two separately, so the caller needs no cleanup.
    bool Open(uint32_t arenaId) {
        IResourceAllocator* allocator = GetAllocator();
        if (allocator == nullptr) return false;
        core::arena::WriteArenaSectionsBlock(sections, arenaId, kFontArenaTypes, kFontArenaNumTypes, nullptr, 0);
        const ResourceDescriptor pool(kFontArenaPoolSize, 16);
        // The size is computed from the same dictionary size, id, sections and pool that
        // Initialize gets below. Change them together, or the block no longer fits the arena laid
        // out in it.
        const ResourceDescriptor descriptor =
            core::arena::Arena::GetResourceDescriptor(kFontArenaDictSize, false, arenaId, sections, pool);
        memory = allocator->Allocate(descriptor, kFontArenaTag);
        if (memory.GetMainMemory() == nullptr) return false;
        arena = core::arena::Arena::Initialize(memory, kFontArenaDictSize, false, arenaId, sections, pool, nullptr);
        return arena != nullptr;
    }

    // Room in the arena for an object that `place` builds there; null when
    // either fails.
    template <typename Build>
    void* Place(uint32_t type, const ResourceDescriptor& descriptor, Build build) {
        // Three steps that can each fail: take room, build in it, enter the object in the
        // dictionary. Room taken before a failure is not handed back singly; the callers give up
        // the whole arena instead.
        const Resource room = arena->Allocate(descriptor);
        void* object = room.GetMainMemory() != nullptr ? build(room) : nullptr;
        if (object == nullptr) return nullptr;
        return arena->AddObject(room, type, descriptor) != core::arena::kInvalidEntryIndex ? object : nullptr;
    }

    // The order matters: handles first, then the arena, then the block that the arena and its
    // objects live in.
    ~ScratchArena() {
        // The shader objects have no destruct of their own; the handles the
        // state took for them go before their memory does.
        if (vertexShader != nullptr) ObjectRef::Forget(vertexShader);
        if (pixelShader != nullptr) ObjectRef::Forget(pixelShader);
        if (arena != nullptr) arena->Release();
        if (memory.GetMainMemory() != nullptr) GetAllocator()->Free(memory);
    }
};

// Compiled code and its shader object, in the scratch arena.
template <typename T>
T* PlaceShader(ScratchArena& scratch, ::d3dx::ID3DXBuffer* bytecode, uint32_t codeType, uint32_t objectType,
               uint32_t numItems, const ShaderStateMapping::BuildItem* items) {
    // A failed compile arrives here as null, so callers can pass the compiler's result straight
    // in. Otherwise this function takes over the buffer and releases it on every path.
    if (bytecode == nullptr) return nullptr;
    const auto* tokens = static_cast<const uint32_t*>(bytecode->GetBufferPointer());
    const uint32_t size = bytecode->GetBufferSize();
    auto* code = static_cast<ShaderCode*>(
        scratch.Place(QVGOBJECTTYPE_SHADERCODE, ShaderCode::GetResourceDescriptor(tokens, codeType, size),
                      [&](const Resource& r) { return ShaderCode::Initialize(r, tokens, codeType, size); }));
    // Released only now because tokens points into the buffer and is read while the code object is
    // measured and built.
    bytecode->Release();
    if (code == nullptr) return nullptr;
    return static_cast<T*>(scratch.Place(objectType, T::GetResourceDescriptor(numItems, items), [&](const Resource& r) {
        return T::Initialize(r, code, 0, numItems, items);
    }));
}

// The device state both font states set (the mapping picks the fixed
// stages' colour operation where no shader runs).
void SetFontDeviceState(BuildState* bs, uint32_t mapping, VertexDescriptor* vertexFormat) {
    using B = BuildState;
    bs->D3D9SetRenderState(8, 3);    // FILLMODE solid
    bs->D3D9SetRenderState(22, 1);   // CULLMODE none
    bs->D3D9SetRenderState(15, 1);   // ALPHATESTENABLE: pixels with alpha 0 are dropped
    bs->D3D9SetRenderState(24, 0);   // ALPHAREF
    // With the reference value 0, "greater" keeps alpha 1 and above and drops only fully
    // transparent pixels.
    bs->D3D9SetRenderState(25, 5);   // ALPHAFUNC greater
    bs->D3D9SetRenderState(27, 1);   // ALPHABLENDENABLE
    // The result is source * alpha + target * (1 - alpha). At alpha 0.25, a quarter of the text
    // colour is laid over three quarters of what was there.
    bs->D3D9SetRenderState(19, 5);   // SRCBLEND source alpha
    bs->D3D9SetRenderState(20, 6);   // DESTBLEND inverse source alpha
    bs->D3D9SetRenderState(23, 4, B::BEHAVIOUR_DYNAMIC);  // ZFUNC less-or-equal, replaced per draw
    bs->D3D9SetSamplerState(0, 5, 2);  // MAGFILTER linear
    bs->D3D9SetSamplerState(0, 6, 2);  // MINFILTER linear
    bs->D3D9SetSamplerState(0, 7, 0);  // no mipmaps
    // The page texture differs from draw to draw, so the state starts with none and leaves the
    // slot dynamic.
    bs->D3D9SetRaster(0, nullptr, B::BEHAVIOUR_DYNAMIC);
    bs->D3D9SetUVMapping(0, 1, B::BEHAVIOUR_DYNAMIC);
    // Operation 3 selects the second argument, the diffuse colour, so an L8 page's luminance does
    // not darken the text. This matches the luminance pixel shader; operation 4 matches the colour
    // one.
    bs->D3D9SetTextureStageState(0, 1, mapping == 0 ? 3 : 4);  // COLOROP: diffuse, or modulate
    bs->D3D9SetTextureStageState(0, 2, 2);                     // COLORARG1 texture
    bs->D3D9SetTextureStageState(0, 3, 0);                     // COLORARG2 diffuse
    bs->D3D9SetTextureStageState(0, 4, 4);                     // ALPHAOP modulate
    // Alpha takes the same two arguments as colour, texture and diffuse, and multiplies them for
    // both mappings, so page alpha scales the text's own.
    bs->D3D9SetTextureStageState(0, 5, 2);
    bs->D3D9SetTextureStageState(0, 6, 0);
    bs->D3D9SetTextureStageState(1, 1, 1);  // stage 1 off
    bs->D3D9SetTextureStageState(1, 4, 1);
    alignas(16) static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static const float white[4] = {1, 1, 1, 1};
    // Four registers of 16 bytes make the 64 bytes that kFontVertexShaderItems lists for data 300;
    // data 301 is one register of 16. Identity and white are neutral starting values.
    bs->D3D9SetShaderData(300, identity, sizeof identity, 16, 4, B::BEHAVIOUR_DYNAMIC);  // "WorldViewProjection"
    bs->D3D9SetShaderData(301, white, sizeof white, 16, 1, B::BEHAVIOUR_DYNAMIC);        // "Diffuse"
    bs->D3D9SetPrimitiveType(PRIMITIVETYPE_TRIANGLES);
    bs->D3D9SetVertexDescriptor(vertexFormat);
}

// The compiled state in the scratch arena, with the shaders when given.
CompiledState* PlaceFontState(ScratchArena& scratch, uint32_t mapping, uint32_t shaderId, VertexShader* vertex,
                              PixelShader* pixel, VertexDescriptor* vertexFormat) {
    IResourceAllocator* allocator = GetAllocator();
    // Counts the shader data entries set on the build state: 300 and 301, plus the two shader
    // references when the font shaders are used. Another D3D9SetShaderData call with a new id
    // needs this raised.
    const uint32_t slots = vertex != nullptr ? 4 : 2;
    const ResourceDescriptor bsDescriptor = BuildState::GetResourceDescriptor(shaderId, slots);
    void* bsMemory = AllocateFontMem(bsDescriptor.GetSize(), bsDescriptor.GetAlignment(), kFontArenaTag);
    if (bsMemory == nullptr) return nullptr;
    BuildState* bs = BuildState::Initialize(Resource(bsMemory), shaderId, slots, allocator);
    SetFontDeviceState(bs, mapping, vertexFormat);
    if (vertex != nullptr) {
        // The default shader binds these and uploads their constants.
        bs->D3D9SetShaderData(Shader::kVertexShaderDataId, vertex, 4, 4, 0, BuildState::BEHAVIOUR_REFERENCE);
        bs->D3D9SetShaderData(Shader::kPixelShaderDataId, pixel, 4, 4, 0, BuildState::BEHAVIOUR_REFERENCE);
    }
    // The compiled state is both measured and built from bs, so every setting has to be made
    // before this point.
    auto* state = static_cast<CompiledState*>(scratch.Place(
        QVGOBJECTTYPE_COMPILEDSTATE, CompiledState::D3D9GetResourceDescriptor(bs, bs),
        [bs](const Resource& r) { return CompiledState::D3D9Initialize(r, bs, bs); }));
    // The build state lives inside bsMemory, so it is released before that block is freed. Both
    // happen even when placing the state failed and null is returned.
    bs->Release();
    FreeFontMem(bsMemory);
    return state;
}

// Appends the saved image to a font-memory block that grows as needed.
struct ImageWriter {
    FontArenaImage image;
    uint32_t capacity = 0;
    bool failed = false;

    // Called by the arena's save with each piece and the zero bytes to put before it. With 4000
    // bytes stored, padding 8 and size 200, needed is 4208, so a 4096-byte block grows to 8192 and
    // the data lands at offset 4008.
    static bool Write(const void* data, uint32_t size, uint32_t padding, void* user) {
        auto* self = static_cast<ImageWriter*>(user);
        const uint64_t needed = uint64_t(self->image.size) + padding + size;
        // The cap of 2^28 bytes also keeps the doubling below from overflowing 32 bits, since 4096
        // doubled 16 times is exactly 2^28. The assignment records the failure and its negation
        // returns false.
        if (needed > 0x10000000u) return !(self->failed = true);
        if (needed > self->capacity) {
            uint32_t grown = self->capacity != 0 ? self->capacity : 4096;
            while (grown < needed) grown *= 2;
            void* block = AllocateFontMem(grown, 16, kFontArenaTag);
            if (block == nullptr) return !(self->failed = true);
            if (self->image.bytes != nullptr) {
                std::memcpy(block, self->image.bytes, self->image.size);
                FreeFontMem(self->image.bytes);
            }
            self->image.bytes = block;
            self->capacity = grown;
        }
        auto* at = static_cast<uint8_t*>(self->image.bytes) + self->image.size;
        std::memset(at, 0, padding);
        if (size != 0) std::memcpy(at + padding, data, size);
        self->image.size = uint32_t(needed);
        return true;
    }
};

// Runs the unfix pass to its end before the refix pass, which continues with the same iterator and
// does the writing. The writer's flag is checked last because the RefixNext loop ends the same way
// whatever the reason.
bool SaveArena(core::arena::Arena* arena, ImageWriter& writer) {
    core::arena::ArenaIterator iterator;
    if (!core::arena::Arena::UnfixStart(arena, &iterator, 0)) return false;
    while (core::arena::Arena::UnfixNext(&iterator)) {
    }
    if (!core::arena::Arena::RefixStart(&iterator, ImageWriter::Write, &writer)) return false;
    while (core::arena::Arena::RefixNext(&iterator)) {
    }
    return !writer.failed;
}

}  // namespace

FontArenaImage MakeFontStateArenaImage(uint32_t mapping, uint32_t shaderId, VertexDescriptor* vertexFormat) {
    QV_ASSERT(mapping < 2);
    if (mapping >= 2 || vertexFormat == nullptr) return {};
    ScratchArena scratch;
    if (!scratch.Open(kFontStateArenaIds[mapping])) {
        QV_FAIL_MSG("The font state arena cannot be made.");
        return {};
    }
    VertexShader* vertex = nullptr;
    PixelShader* pixel = nullptr;
    if (shaderId == 0) {
        vertex = PlaceShader<VertexShader>(scratch, CompileFontVertexShader(), ShaderCode::VERTEX_SHADER,
                                           QVGOBJECTTYPE_VERTEXSHADER, 2, kFontVertexShaderItems);
        scratch.vertexShader = vertex;
        // The pixel shader is tried only after the vertex shader succeeded, so the one null check
        // below covers both.
        pixel = vertex != nullptr ? PlaceShader<PixelShader>(scratch, CompileFontPixelShader(mapping),
                                                             ShaderCode::PIXEL_SHADER, QVGOBJECTTYPE_PIXELSHADER, 0,
                                                             nullptr)
                                  : nullptr;
        scratch.pixelShader = pixel;
        QV_ASSERT_MSG(pixel != 0, "The font shaders cannot be compiled.");
        if (pixel == nullptr) return {};
    }
    const uint32_t stateShader = shaderId != 0 ? shaderId : Shader::kDefaultShaderId;
    if (PlaceFontState(scratch, mapping, stateShader, vertex, pixel, vertexFormat) == nullptr) {
        QV_FAIL_MSG("Memory allocation failure.");
        return {};
    }
    ImageWriter writer;
    if (!SaveArena(scratch.arena, writer)) {
        QV_FAIL_MSG("The font state arena cannot be saved.");
        // A save that breaks off midway may already have filled a block, which no caller would
        // ever see.
        FreeFontArenaImage(writer.image);
        return {};
    }
    return writer.image;
}

// Resets the image to null and size 0, so freeing it twice or freeing an empty one does nothing.
void FreeFontArenaImage(FontArenaImage& image) {
    if (image.bytes != nullptr) FreeFontMem(image.bytes);
    image = {};
}

bool RegisterFontArenaCallbacks(core::arena::qv_ArenaTypeRegistry* registry) {
    // Using &= rather than && makes all eight registrations run even after one fails; the result
    // is true only if every one succeeded.
    bool registered = RasterTexture::RegisterFixupCallbacks(registry);
    registered &= RasterTexture::RegisterUnfixCallbacks(registry);
    registered &= ShaderCode::RegisterFixupCallbacks(registry);
    registered &= ShaderCode::RegisterUnfixCallbacks(registry);
    registered &= VertexShader::RegisterFixupCallbacks(registry);
    registered &= VertexShader::RegisterUnfixCallbacks(registry);
    registered &= PixelShader::RegisterFixupCallbacks(registry);
    registered &= PixelShader::RegisterUnfixCallbacks(registry);
    return registered;
}

}  // namespace qv::graphics::font
