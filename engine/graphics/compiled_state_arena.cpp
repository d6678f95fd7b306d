// Arena callbacks of compiled states. The walk is the bounded one of
// cslayout: a loaded block whose stream leaves it is refused. Stored form:
// the shader as its identifier; transform, lights, palette and stage
// rasters as object ids (checked against their type on load); the embedded
// vertex descriptor as the descriptor's own stored form; shader-data item
// types through the arena's atoms, copied data through its type's
// callbacks, referenced data as an id or null (the registered external
// data on load). Refix gives back the copy taken before unfix.
#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_data_block.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/compiled_state_layout.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {
namespace {

using core::arena::ArenaIterator;
using core::arena::UnfixContextImpl;
using namespace cslayout;

constexpr uint32_t kCsNumStages = 17;

// Calls `reference(offset, typeId)` for each word naming an object (the
// lights, the palette and the stage rasters) and `item(offset, header)` for
// each shader-data item; false when the stream does not fit the block.
template <typename Reference, typename Item>
bool ForEachCsReference(CompiledState& cs, const SoftOffsets& soft, Reference reference, Item item) {
    for (uint32_t light = 0; light < 8; ++light)
        if (soft.lights[light] != kAbsent) reference(soft.lights[light], uint32_t(QVGOBJECTTYPE_LIGHT));
    if (soft.shaderData != kAbsent) {
        // Bounded again: the items' own fix-ups run between the reads.
        for (uint32_t at = soft.shaderData;;) {
            if (at > cs.GetSize() || cs.GetSize() - at < sizeof(ShaderDataHeader)) return false;
            ShaderDataHeader header;
            std::memcpy(&header, cs.Bytes() + at, sizeof header);
            if (header.type == 0) break;
            const uint32_t step = header.size == 0 ? 12u : 8u + header.alignPadding + header.size;
            if (step > cs.GetSize() - at) return false;
            item(at, header);
            at += step;
        }
    }
    HardOffsets hard;
    if (!LocateHard(cs, soft.end, hard)) return false;
    if (LoadU32(cs.Bytes() + hard.palette) != qvg_D3D9CS_DATATERMINATOR)
        reference(hard.palette, uint32_t(QVGOBJECTTYPE_PALETTE));
    uint32_t at = hard.stages;
    StageRecord stage;
    while (NextStage(cs, at, stage)) {
        if (stage.stage >= kCsNumStages) {
            QV_PRINT(nullptr, "Unable to set raster/texture stage state/sampler state on stage %d. Only %d stages are "
                              "supported\n", int(stage.stage), int(kCsNumStages));
            return false;
        }
        if (LoadU32(cs.Bytes() + stage.rasterWord) != qvg_D3D9CS_DATATERMINATOR)
            reference(stage.rasterWord, uint32_t(QVGOBJECTTYPE_RASTER));
    }
    // The walk ends at the final terminator, inside the block.
    return at < cs.GetSize() && LoadU32(cs.Bytes() + at) == qvg_D3D9CS_DATATERMINATOR;
}

// The arena type of the object a referenced shader-data item names, or 0
// for data kept in a raw block.
uint32_t ShaderObjectTypeOfData(uint32_t dataType) {
    if (dataType == Shader::kVertexShaderDataId) return QVGOBJECTTYPE_VERTEXSHADER;
    if (dataType == Shader::kPixelShaderDataId) return QVGOBJECTTYPE_PIXELSHADER;
    return 0;
}

}  // namespace

UnfixContextImpl* CompiledState::Unfix(void* object, UnfixContextImpl* context) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(context, "Invalid offset");
    if (object == nullptr || context == nullptr || context->arena == nullptr) return context;
    auto* self = static_cast<CompiledState*>(object);
    core::arena::Arena* arena = context->arena;
    if (context->iterator != nullptr) context->iterator->GetRefixCopyList().SaveCopy(self, self->m_size);
    SoftOffsets soft;
    if (!LocateSoft(*self, soft)) {
        QV_FAIL_MSG("Compiled state stream overruns its block");
        return context;
    }
    const Shader* shader = self->m_shader.Get();
    self->m_shader = core::ref::Ref32<Shader>::FromHandle(shader != nullptr ? shader->GetID() : 0);
    uint8_t* bytes = self->Bytes();
    if (soft.transform != kAbsent && (self->m_softStateDirty & 2u))
        StoreU32(bytes + soft.transform, arena->RefToId(LoadU32(bytes + soft.transform)));
    if (soft.vertexDescriptor != kAbsent) {
        UnfixContextImpl inner = *context;
        inner.iterator = nullptr;  // the whole block is already kept for refix
        VertexDescriptor::Unfix(bytes + soft.vertexDescriptor, &inner);
    }
    [[maybe_unused]] const bool walked = ForEachCsReference(
        *self, soft, [&](uint32_t at, uint32_t) { StoreU32(bytes + at, arena->RefToId(LoadU32(bytes + at))); },
        [&](uint32_t at, const ShaderDataHeader& header) {
            if (header.size != 0) {
                if (ShaderDataUnfixCallback unfix = Shader::GetDataUnfixCallback(header.type))
                    unfix(bytes + at + 8 + header.alignPadding, context);
            } else {
                QV_ASSERT_MSG(header.alignPadding == 0, "0 == header->alignPadding");
                uint32_t field = LoadU32(bytes + at + 8);
                if (field == 0 || !arena->ConvertExistingObjectToId(field)) field = core::arena::kNullObjectId;
                StoreU32(bytes + at + 8, field);
            }
            const uint16_t stored = uint16_t(Shader::D3D9UnfixDataId(header.type, context));
            std::memcpy(bytes + at, &stored, 2);
        });
    QV_ASSERT_MSG(walked, "Compiled state stream overruns its block");
    return context;
}

void CompiledState::Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator) {
    core::arena::ArenaRefixFromCopy(object, offset, iterator);
}

bool CompiledState::Fixup(void* object, ArenaIterator* iterator) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(iterator, "Invalid iterator");
    if (object == nullptr || iterator == nullptr) return false;
    auto* self = static_cast<CompiledState*>(object);
    const bool whole = iterator->GetCurrentObject() != object || self->m_size <= iterator->GetCurrentObjectSize();
    SoftOffsets soft;
    if (!whole || self->m_size < kHeaderSize || (reinterpret_cast<uintptr_t>(object) & 15) != 0 ||
        !LocateSoft(*self, soft)) {
        QV_PRINT(nullptr, "Compiled state in the arena is damaged\n");
        self->m_size = 0;  // nothing for a destruct to walk
        return false;
    }
    uint8_t* bytes = self->Bytes();
    bool fixed = true;
    const uint32_t shaderId = self->m_shader.GetHandle();
    Shader* shader = shaderId != 0 ? ShaderManager::GetShader(shaderId) : nullptr;
    if (shaderId != 0 && shader == nullptr) QV_PRINT(nullptr, "Shader 0x%x of a compiled state is not loaded\n", shaderId);
    self->m_shader = ObjectRef::Of(shader);
    if (soft.transform != kAbsent && (self->m_softStateDirty & 2u)) {
        uint32_t field = LoadU32(bytes + soft.transform);
        fixed = core::arena::ArenaDataBlockForFixup(iterator, field, 64, "transform") != nullptr;
        StoreU32(bytes + soft.transform, field);
    }
    bool described = true;
    if (soft.vertexDescriptor != kAbsent) {
        // Its own fix-up must see it as embedded, not as the arena object.
        described = VertexDescriptor::Fixup(bytes + soft.vertexDescriptor, iterator);
        fixed = fixed && described;
    }
    const bool walked = ForEachCsReference(
        *self, soft,
        [&](uint32_t at, uint32_t typeId) {
            uint32_t field = LoadU32(bytes + at);
            // A stage may name no raster yet: one set per draw (dynamic).
            const bool mayBeNull = typeId == QVGOBJECTTYPE_RASTER;
            fixed = core::arena::ArenaFixupTypedId(iterator, field, typeId, mayBeNull, "object") && fixed;
            StoreU32(bytes + at, field);
        },
        [&](uint32_t at, const ShaderDataHeader& header) {
            const uint16_t type = uint16_t(Shader::D3D9FixupDataId(header.type, iterator));
            std::memcpy(bytes + at, &type, 2);
            if (header.size != 0) {
                // Embedded data is read through its 32-bit fields; saves pad
                // it to their alignment and store all of it, so a damaged
                // padding or size is refused.
                // A data fix-up works on the whole record of its type.
                uint8_t* data = bytes + at + 8 + header.alignPadding;
                if (reinterpret_cast<uintptr_t>(data) % alignof(uint32_t) != 0 ||
                    header.size < Shader::D3D9GetDataSize(type)) {
                    fixed = false;
                    return;
                }
                if (ShaderDataFixupCallback fixup = Shader::GetDataFixupCallback(type))
                    fixed = fixup(data, iterator) && fixed;
                return;
            }
            uint32_t field = LoadU32(bytes + at + 8);
            if (const uint32_t shaderType = ShaderObjectTypeOfData(type); shaderType != 0) {
                // The state's shader objects: typed objects of an arena, never raw blocks.
                fixed = core::arena::ArenaFixupTypedId(iterator, field, shaderType, false, "shader object") && fixed;
            } else if (field != core::arena::kNullObjectId) {
                fixed = core::arena::ArenaDataBlockForFixup(iterator, field, Shader::D3D9GetDataSize(type), "shader") !=
                            nullptr && fixed;
            } else if (const void* external = Shader::GetDataPointer(type)) {
                field = ObjectRef::HandleOf(external);
            } else {
                QV_PRINT(nullptr, "Referenced shader data has not been registered for shader data id %d\n", int(type));
                field = 0;
            }
            StoreU32(bytes + at + 8, field);
        });
    if (!walked) {
        QV_PRINT(nullptr, "Compiled state in the arena is damaged\n");
        fixed = false;
    }
    if (!fixed) {
        // The descriptor the fix-up made is released here: the destruct's
        // walk may not find it again in a stream the fix-ups have changed,
        // so it is given nothing to walk.
        if (described && soft.vertexDescriptor != kAbsent)
            reinterpret_cast<VertexDescriptor*>(bytes + soft.vertexDescriptor)->Release();
        self->m_size = 0;
        return false;
    }
    return true;
}

void CompiledState::Destruct(void* object) {
    QV_ASSERT_MSG(object, "ptr");
    if (object != nullptr) static_cast<CompiledState*>(object)->Release();
}

}  // namespace qv::graphics
