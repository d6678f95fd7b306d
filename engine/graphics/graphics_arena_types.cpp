// The arena callbacks of every graphics record type, registered in one
// place. Shaders are refused in arenas (compiled states name them by
// identifier); palettes, lights and index descriptors hold no references
// and are stored as they are.
#include "engine/graphics/graphics_arena_types.h"

#include "engine/arena/core/arena_manager.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/index_buffer.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_compiled_state_link.h"
#include "engine/graphics/raster.h"
#include "engine/graphics/render_object.h"
#include "engine/graphics/render_object_container.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {
namespace {

using namespace core::arena;

// Hands the context back unchanged and reads nothing from the shader, so storing a shader record
// adds no pointers to be patched. ShaderRefix likewise does nothing, and the refusal itself is
// left to ShaderFixup.
UnfixContextImpl* ShaderUnfix(void*, UnfixContextImpl* context) { return context; }
void ShaderRefix(void*, uint32_t, ArenaIterator*) {}
// The false result is what refuses the shader. Compare CheckedFixup, which also leaves its object
// alone but returns true and so accepts it.
bool ShaderFixup(void*, ArenaIterator*) { return false; }
// A shader of a live arena is the one registered under its id; a stored one
// (every load refuses it) was never made, and releasing it would unregister
// whichever live shader has the stored id.
void ShaderDestruct(void* object) {
    auto* shader = static_cast<Shader*>(object);
    // Compares addresses, not ids: if a stored record carries id 5 and a live shader elsewhere is
    // registered as 5, the pointers differ and the live one keeps its registration.
    if (ShaderManager::GetShader(shader->GetID()) == shader) shader->Release();
}

// Palette callback: the palette needs no pointer work, so beyond the asserts it passes the context
// through as it came.
UnfixContextImpl* CheckedUnfix(void* object, UnfixContextImpl* context) {
    QV_ASSERT(object);
    QV_ASSERT(context);
    return context;
}
void CheckedRefix(void* object, uint32_t, ArenaIterator* iterator) {
    QV_ASSERT(object);
    QV_ASSERT(iterator);
}
// Accepts the palette without changing it; the asserts are the only use made of the arguments.
bool CheckedFixup(void* object, ArenaIterator* iterator) {
    QV_ASSERT(object);
    QV_ASSERT(iterator);
    return true;
}

// Lets both registration functions take null for the arena module's registry. That one may be null
// too, so callers test the result again.
qv_ArenaTypeRegistry* RegistryOr(qv_ArenaTypeRegistry* registry) {
    return registry != nullptr ? registry : GetArenaTypeRegistry();
}

}  // namespace

// Fills the load and release half of the type records; RegisterUnfixCallbacks fills the other
// half. The two write different fields, so they can run in either order, and a repeated call
// stores the same values again.
bool RegisterFixupCallbacks(qv_ArenaTypeRegistry* registry) {
    registry = RegistryOr(registry);
    if (registry == nullptr) return false;
    struct Entry {
        uint32_t id;
        ArenaFixupCallback fixup;
        ArenaDestructCallback destruct;
        uint32_t alignment;    // of the object the fix-up reads
        uint32_t recordSize;   // the fixed record the fix-up and the destruct touch
    };
    // A null destruct means the type has nothing to release. Alignment 1 and size 0 put no limit
    // on a record, which suits palettes, lights and index descriptors because their fix-up reads
    // no field. The other rows take their limits from alignof and sizeof, so these follow a change
    // in the class. The ids here must stay the same 14 as in the table of RegisterUnfixCallbacks.
    const Entry entries[] = {
        {QVGOBJECTTYPE_SHADER, ShaderFixup, ShaderDestruct, alignof(Shader), sizeof(Shader)},
        {QVGOBJECTTYPE_CAMERA, Camera::Fixup, nullptr, alignof(Camera), sizeof(Camera)},
        {QVGOBJECTTYPE_PALETTE, CheckedFixup, nullptr, 1, 0},
        {QVGOBJECTTYPE_LIGHT, qv_PassThroughFixupCB, nullptr, 1, 0},
        {QVGOBJECTTYPE_IDES, qv_PassThroughFixupCB, nullptr, 1, 0},
        {QVGOBJECTTYPE_RENDEROBJECT, RenderObject::Fixup, RenderObject::Destruct, alignof(RenderObject),
         sizeof(RenderObject)},
        {QVGOBJECTTYPE_COMPILEDSTATE, CompiledState::Fixup, CompiledState::Destruct, alignof(CompiledState),
         sizeof(CompiledState)},
        {QVGOBJECTTYPE_VBUF, VertexBuffer::Fixup, VertexBuffer::Destruct, alignof(VertexBuffer), sizeof(VertexBuffer)},
        {QVGOBJECTTYPE_RASTER, Raster::Fixup, Raster::Destruct, alignof(Raster), sizeof(Raster)},
        {QVGOBJECTTYPE_MESHCOMPILEDSTATELINK, MeshCompiledStateLink::Fixup, nullptr, alignof(MeshCompiledStateLink),
         sizeof(MeshCompiledStateLink)},
        {QVGOBJECTTYPE_VDES, VertexDescriptor::Fixup, VertexDescriptor::Destruct, alignof(VertexDescriptor),
         sizeof(VertexDescriptor)},
        {QVGOBJECTTYPE_MESH, Mesh::Fixup, nullptr, alignof(Mesh), sizeof(Mesh)},
        {QVGOBJECTTYPE_IBUF, IndexBuffer::Fixup, IndexBuffer::Destruct, alignof(IndexBuffer), sizeof(IndexBuffer)},
        {QVGOBJECTTYPE_RENDEROBJECTCONTAINER, RenderObjectContainer::Fixup, nullptr, alignof(RenderObjectContainer),
         sizeof(RenderObjectContainer)},
    };
    bool registered = true;
    for (const Entry& e : entries) {
        ArenaTypeReg* reg = registry->Get(e.id);
        // A missing record is skipped, not fatal: with one of the 14 missing, the other 13 are
        // still registered and the result is false. False therefore does not mean that nothing was
        // changed.
        if (reg == nullptr) {
            registered = false;
            continue;
        }
        reg->fixup = e.fixup;
        reg->destruct = e.destruct;
        SetArenaTypeAlignment(reg, e.alignment);
        SetArenaTypeMinimumSize(reg, e.recordSize);
    }
    return registered;
}

// Fills the saving half of the same records and leaves fixup, destruct, alignment and size as they
// are.
bool RegisterUnfixCallbacks(qv_ArenaTypeRegistry* registry) {
    registry = RegistryOr(registry);
    if (registry == nullptr) return false;
    struct Entry {
        uint32_t id;
        ArenaUnfixCallback unfix;
        ArenaRefixCallback refix;
    };
    // A type listed here but not in the fix-up table could be written out with no callback from
    // this library to load it again, so new types go into both.
    const Entry entries[] = {
        {QVGOBJECTTYPE_SHADER, ShaderUnfix, ShaderRefix},
        {QVGOBJECTTYPE_CAMERA, Camera::Unfix, Camera::Refix},
        {QVGOBJECTTYPE_PALETTE, CheckedUnfix, CheckedRefix},
        {QVGOBJECTTYPE_LIGHT, qv_PassThroughUnfixCB, qv_PassThroughRefixCB},
        {QVGOBJECTTYPE_IDES, qv_PassThroughUnfixCB, qv_PassThroughRefixCB},
        {QVGOBJECTTYPE_RENDEROBJECT, RenderObject::Unfix, RenderObject::Refix},
        {QVGOBJECTTYPE_COMPILEDSTATE, CompiledState::Unfix, CompiledState::Refix},
        {QVGOBJECTTYPE_VBUF, VertexBuffer::Unfix, VertexBuffer::Refix},
        {QVGOBJECTTYPE_RASTER, Raster::Unfix, Raster::Refix},
        {QVGOBJECTTYPE_MESHCOMPILEDSTATELINK, MeshCompiledStateLink::Unfix, MeshCompiledStateLink::Refix},
        {QVGOBJECTTYPE_VDES, VertexDescriptor::Unfix, VertexDescriptor::Refix},
        {QVGOBJECTTYPE_MESH, Mesh::Unfix, Mesh::Refix},
        {QVGOBJECTTYPE_IBUF, IndexBuffer::Unfix, IndexBuffer::Refix},
        {QVGOBJECTTYPE_RENDEROBJECTCONTAINER, RenderObjectContainer::Unfix, RenderObjectContainer::Refix},
    };
    bool registered = true;
    for (const Entry& e : entries) {
        ArenaTypeReg* reg = registry->Get(e.id);
        // Same rule as for the fix-ups: carry on with the remaining types and report the gap
        // through the result.
        if (reg == nullptr) {
            registered = false;
            continue;
        }
        reg->unfix = e.unfix;
        reg->refix = e.refix;
    }
    return registered;
}

}  // namespace qv::graphics
