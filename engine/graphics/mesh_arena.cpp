// Meshes and mesh/compiled-state links in arenas: their references become
// ids on save and are checked against the type of what they name on load,
// so a damaged image cannot make a mesh draw from a raster.
#include <cstring>
#include <new>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_data_block.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_compiled_state_link.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/ref_arena.h"

namespace qv::graphics {
namespace {

using core::arena::ArenaIterator;
using core::arena::UnfixContextImpl;

// Whether a record of `bytes` fits the arena object being fixed up; an
// embedded record was measured by the object that holds it.
bool FitsCurrentObject(const ArenaIterator* iterator, const void* object, uint64_t bytes) {
    return iterator->GetCurrentObject() != object || bytes <= iterator->GetCurrentObjectSize();
}

}  // namespace

UnfixContextImpl* Mesh::Unfix(void* object, UnfixContextImpl* context) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(context, "Invalid offset");
    if (object == nullptr || context == nullptr || context->arena == nullptr) return context;
    auto* self = static_cast<Mesh*>(object);
    // The copy must be taken before the references are turned into ids, because Refix restores the
    // live record from it. It spans m_size bytes and so includes the trailing vertex buffer
    // references.
    if (context->iterator != nullptr) context->iterator->GetRefixCopyList().SaveCopy(self, self->m_size);
    UnfixRefs(context, &self->m_indexBuffer, 1);
    UnfixRefs(context, self->Buffers(), self->m_numVertexBuffers);
    return context;
}

// Puts back the contents that Unfix saved, so the mesh in memory is usable again after the arena
// was written.
void Mesh::Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator) {
    core::arena::ArenaRefixFromCopy(object, offset, iterator);
}

bool Mesh::Fixup(void* object, ArenaIterator* iterator) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(iterator, "Invalid iterator");
    if (object == nullptr || iterator == nullptr) return false;
    auto* self = static_cast<Mesh*>(object);
    const uint32_t count = self->m_numVertexBuffers;
    // The limit on the count is tested before 36 + 4 * count is computed, so that sum cannot wrap.
    // The stored size must then match exactly, for example 44 for two buffers, and the record must
    // fit its arena object before the trailing references are touched.
    if (count == 0 || count > 0x1000 || self->m_size != 36 + 4 * count || !FitsCurrentObject(iterator, object, self->m_size)) {
        QV_PRINT(nullptr, "Mesh record in the arena is damaged\n");
        // With the count at zero, loops over the vertex buffers visit nothing in the rejected
        // record.
        self->m_numVertexBuffers = 0;
        return false;
    }
    // Both results are collected before they are combined. Joining the calls themselves with &&
    // would skip the vertex buffers whenever the index buffer failed, leaving their references
    // unprocessed.
    const bool indexed = FixupRefs(iterator, &self->m_indexBuffer, 1, QVGOBJECTTYPE_IBUF, true, "index buffer");
    const bool buffered = FixupRefs(iterator, self->Buffers(), count, QVGOBJECTTYPE_VBUF, true, "vertex buffer");
    return indexed && buffered;
}

ResourceDescriptor MeshCompiledStateLink::GetResourceDescriptor(uint32_t numCompiledStates) {
    QV_ASSERT_MSG(numCompiledStates > 0, "numCompiledStates > 0");
    return ResourceDescriptor(sizeof(MeshCompiledStateLink) + 4 * numCompiledStates, 4);
}

// Returns null without memory or with a count of zero; Fixup rejects a stored link with no
// compiled states too.
MeshCompiledStateLink* MeshCompiledStateLink::Initialize(const Resource& resource, uint32_t numCompiledStates) {
    QV_ASSERT_MSG(numCompiledStates > 0, "numCompiledStates > 0");
    void* memory = resource.GetMainMemory();
    QV_ASSERT_MSG(memory, "mcsl");
    if (memory == nullptr || numCompiledStates == 0) return nullptr;
    auto* link = new (memory) MeshCompiledStateLink();
    link->m_numCompiledStates = numCompiledStates;
    // As with a mesh, the slots lie behind the object and are not covered by its constructor.
    std::memset(static_cast<void*>(link->States()), 0, 4 * numCompiledStates);
    return link;
}

// Copies the references, not the mesh or compiled states they name. The memory must hold the
// header plus 4 bytes per state.
MeshCompiledStateLink* MeshCompiledStateLink::Clone(const Resource& resource) const {
    void* memory = resource.GetMainMemory();
    if (memory == nullptr) return nullptr;
    std::memcpy(memory, this, sizeof *this + 4 * m_numCompiledStates);
    return static_cast<MeshCompiledStateLink*>(memory);
}

void MeshCompiledStateLink::Release() {
    m_mesh = {};
    // The slots are cleared while the count still gives their number; setting it to zero first
    // would leave them filled.
    std::memset(static_cast<void*>(States()), 0, 4 * m_numCompiledStates);
    m_numCompiledStates = 0;
}

void MeshCompiledStateLink::SetMesh(Mesh* mesh) { m_mesh = ObjectRef::Of(mesh); }

// The count is fixed at initialization, so an index beyond it asserts and is otherwise ignored; a
// null state goes through the same path as others.
void MeshCompiledStateLink::SetCompiledState(uint32_t index, CompiledState* state) {
    QV_ASSERT(index < m_numCompiledStates);
    if (index < m_numCompiledStates) States()[index] = ObjectRef::Of(state);
}

CompiledState* MeshCompiledStateLink::GetCompiledState(uint32_t index) const {
    QV_ASSERT(index < m_numCompiledStates);
    return index < m_numCompiledStates ? States()[index].Get() : nullptr;
}

UnfixContextImpl* MeshCompiledStateLink::Unfix(void* object, UnfixContextImpl* context) {
    QV_ASSERT_MSG(object, "Invalid MeshCompiledStateLink");
    QV_ASSERT_MSG(context, "Invalid offset");
    if (object == nullptr || context == nullptr || context->arena == nullptr) return context;
    auto* self = static_cast<MeshCompiledStateLink*>(object);
    // The link stores no size of its own, so the length of the copy is derived from the count. As
    // for meshes, saving comes before the references become ids.
    if (context->iterator != nullptr)
        context->iterator->GetRefixCopyList().SaveCopy(self, sizeof *self + 4 * self->m_numCompiledStates);
    UnfixRefs(context, &self->m_mesh, 1);
    UnfixRefs(context, self->States(), self->m_numCompiledStates);
    return context;
}

void MeshCompiledStateLink::Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator) {
    core::arena::ArenaRefixFromCopy(object, offset, iterator);
}

bool MeshCompiledStateLink::Fixup(void* object, ArenaIterator* iterator) {
    QV_ASSERT_MSG(object, "Invalid MeshCompiledStateLink");
    QV_ASSERT_MSG(iterator, "Invalid iterator");
    if (object == nullptr || iterator == nullptr) return false;
    auto* self = static_cast<MeshCompiledStateLink*>(object);
    const uint32_t count = self->m_numCompiledStates;
    // The sum is made in 64 bits because the count comes from the stored image: 0x40000000 states
    // times 4 would wrap to 0 in 32 bits and pass the size test. No fixed upper limit is set here;
    // the size of the arena object bounds the count.
    if (count == 0 || !FitsCurrentObject(iterator, object, sizeof *self + 4ull * count)) {
        QV_PRINT(nullptr, "Mesh/compiled-state link in the arena is damaged\n");
        return false;
    }
    // Mesh and states are both processed before the results are joined, so a failure in the first
    // does not leave the second group as stored ids.
    const bool meshed = FixupRefs(iterator, &self->m_mesh, 1, QVGOBJECTTYPE_MESH, false, "mesh");
    const bool stated = FixupRefs(iterator, self->States(), count, QVGOBJECTTYPE_COMPILEDSTATE, true, "compiled state");
    return meshed && stated;
}

}  // namespace qv::graphics
