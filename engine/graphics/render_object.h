// A render object packs a multi-part model into one relocatable block: per
// part a compiled state and, when the part's geometry differs from the one
// before, an embedded copy of its mesh. Dispatch applies the states and draws
// the meshes in order, sending no more state than the parts change.
//
// Stored layout (also the arena form): a 184-byte header of 32-bit words,
// then the packed parts, each compiled state at a 16-byte boundary and a
// mesh right behind a state that carries kMeshFollows. The header's end
// word is the address of the end of the packed data; in memory it holds the
// low 32 bits of that address, so the used length is always the end word
// minus the low 32 bits of the object's address.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/global_state.h"

namespace qv::core::arena {
class ArenaIterator;
class UnfixContextImpl;
}  // namespace qv::core::arena

namespace qv::graphics {

class BuildState;
class CompiledState;
class Mesh;

class alignas(16) RenderObject {
  public:
    // Library flag bits or-ed into the caller's flags.
    enum : uint32_t {
        FLAG_NOT_MONOTONE = 1,  // a later part leaves unset what an earlier set (or one part only)
        FLAG_MONOTONE = 2,      // every part's state covers the one before it
        FLAG_ALL_STATIC = 4,    // no build state after the first has a non-static setting
    };
    // Soft-state dirty bit of an embedded compiled state: a mesh follows it.
    static constexpr uint32_t kMeshFollows = 0x200000;
    static constexpr uint32_t kSoftStateChangeMask = 0xFFFFD;
    static constexpr uint32_t kPaletteChangeBit = 0x20000;
    static constexpr uint32_t kHeaderSize = 184;
    static constexpr uint32_t kFirstStateOffset = 192;
    static constexpr uint32_t kMaxWorkingShaderData = 512;

    // Walks the packed compiled states of a render object.
    class EmbeddedObjectIterator {
      public:
        explicit EmbeddedObjectIterator(const RenderObject* renderObject);
        bool AtEnd() const { return m_data == nullptr || m_data >= m_dataEnd; }
        CompiledState* GetEmbeddedState() const;
        // The mesh stored behind the current state, or null.
        Mesh* GetEmbeddedMesh() const;
        void Next();

      private:
        uint8_t* m_data;
        uint8_t* m_dataEnd;
    };

    static ResourceDescriptor GetResourceDescriptor(uint32_t numMeshes, Mesh* const* meshes,
                                                    BuildState* const* buildStates, uint32_t flags);
    static RenderObject* Initialize(const Resource& resource, uint32_t numMeshes, Mesh* const* meshes,
                                    BuildState* const* buildStates, uint32_t flags);
    // Deprecated forms.
    static uint32_t GetSize(uint32_t numMeshes, Mesh* const* meshes, BuildState* const* buildStates, uint32_t flags);
    static RenderObject* Initialize(const Resource& resource, const ResourceDescriptor& descriptor,
                                    uint32_t numMeshes, Mesh* const* meshes, BuildState* const* buildStates,
                                    uint32_t flags);

    void Dispatch();
    // Releases every embedded compiled state; the part count and flags become 0.
    void Destroy();

    CompiledState* D3D9GetFirstEmbeddedState() const;
    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetNumMeshes() const { return m_numMeshes; }
    uint32_t GetSoftStateChanges() const { return m_softStateFlags; }
    uint32_t GetRenderStateChanges(uint32_t group) const { return group < 7 ? m_renderStateGroups[group] : 0; }
    uint32_t GetRasterChanges() const { return m_rasters; }
    uint32_t GetTextureStageChanges(uint32_t stage) const { return stage < 17 ? m_textureStageStates[stage] : 0; }
    uint32_t GetSamplerChanges(uint32_t stage) const { return stage < 17 ? m_samplerStates[stage] : 0; }
    // Bytes from the object's start to the end of the packed data.
    uint32_t GetUsedLength() const { return m_end - LowAddress(); }

    // Arena callbacks; the embedded states and meshes go through their own
    // types' callbacks.
    static core::arena::UnfixContextImpl* Unfix(void* object, core::arena::UnfixContextImpl* context);
    static void Refix(void* object, uint32_t position, core::arena::ArenaIterator* iterator);
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);
    static void Destruct(void* object);

  private:
    friend class RenderObjectLayout;
    uint32_t LowAddress() const { return uint32_t(reinterpret_cast<uintptr_t>(this)); }
    uint8_t* Bytes() const { return reinterpret_cast<uint8_t*>(const_cast<RenderObject*>(this)); }
    // Every state the later parts change, marked for the next flush.
    void MarkChangedStates() const;

    uint32_t m_flags;
    uint32_t m_numMeshes;
    uint32_t m_softStateFlags;
    uint32_t m_renderStateGroups[7];
    uint32_t m_rasters;
    uint32_t m_textureStageStates[17];
    uint32_t m_samplerStates[17];
    uint32_t m_end;
};
static_assert(sizeof(RenderObject) == 192, "a 184-byte header padded to the first state's boundary");

}  // namespace qv::graphics
