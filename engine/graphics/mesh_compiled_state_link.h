// A mesh paired with the compiled states it is drawn with, for keeping the
// pairing in arenas. The record is a mesh reference, a count (at least 1)
// and that many compiled-state references, every field 32 bits.
#pragma once

#include <cstdint>

#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv::core::arena {
class ArenaIterator;
class UnfixContextImpl;
}  // namespace qv::core::arena

namespace qv::graphics {

class CompiledState;
class Mesh;

class MeshCompiledStateLink {
  public:
    static ResourceDescriptor GetResourceDescriptor(uint32_t numCompiledStates);
    static MeshCompiledStateLink* Initialize(const Resource& resource, uint32_t numCompiledStates);
    MeshCompiledStateLink* Clone(const Resource& resource) const;
    // Forgets the mesh and the states.
    void Release();

    void SetMesh(Mesh* mesh);
    Mesh* GetMesh() const { return m_mesh.Get(); }
    void SetCompiledState(uint32_t index, CompiledState* state);
    CompiledState* GetCompiledState(uint32_t index) const;
    uint32_t GetNumCompiledStates() const { return m_numCompiledStates; }

    static core::arena::UnfixContextImpl* Unfix(void* object, core::arena::UnfixContextImpl* context);
    static void Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator);
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);

  private:
    core::ref::Ref32<CompiledState>* States() { return reinterpret_cast<core::ref::Ref32<CompiledState>*>(this + 1); }
    const core::ref::Ref32<CompiledState>* States() const {
        return reinterpret_cast<const core::ref::Ref32<CompiledState>*>(this + 1);
    }

    core::ref::Ref32<Mesh> m_mesh;
    uint32_t m_numCompiledStates = 0;
};
static_assert(sizeof(MeshCompiledStateLink) == 8, "the stored link header");

}  // namespace qv::graphics
