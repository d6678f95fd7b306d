// A compiled state: the packed, relocatable form of a set of render states,
// applied to the device in one call before drawing. One contiguous block
// aligned to 16 bytes: a 32-byte header, then a stream of the states it
// carries. It holds no pointer into itself and is copied byte for byte; the
// header layout is also its stored layout in arena images. Objects it names
// (shader, rasters, palette, lights, referenced data) are 32-bit references.
#pragma once

#include <cstdint>

#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv::core::arena {
class ArenaIterator;
class UnfixContextImpl;
}  // namespace qv::core::arena

namespace qv::graphics {

class BuildState;
class Shader;

enum PRIMITIVETYPE : int32_t {
    PRIMITIVETYPE_NA = -1,
    PRIMITIVETYPE_POINTS = 1,
    PRIMITIVETYPE_LINES = 2,
    PRIMITIVETYPE_LINESTRIP = 3,
    PRIMITIVETYPE_TRIANGLES = 4,
    PRIMITIVETYPE_TRIANGLESTRIPS = 5,
    PRIMITIVETYPE_TRIANGLEFAN = 6,
    PRIMITIVETYPE_MAX = 7,
};

// Hard-state bits of the header.
enum : uint32_t {
    qvgD3D9CS_RASTERS = 0x1FFFF,
    qvgD3D9CS_RENDERSTATES = 1u << 17,
    qvgD3D9CS_TEXTURESTAGESTATES = 1u << 18,
    qvgD3D9CS_SAMPLERSTATES = 1u << 19,
    qvgD3D9CS_PALETTE = 1u << 20,
};
constexpr uint32_t qvg_D3D9CS_DATATERMINATOR = 0xFFFFFFFF;

class alignas(16) CompiledState {
  public:
    static constexpr uint32_t kHeaderSize = 32;

    // The block this compiled state occupies, header and stream.
    ResourceDescriptor GetResourceDescriptor() const { return ResourceDescriptor(m_size, 16); }

    // Size of the state compiled from the two build states (the same one
    // twice for a full state).
    static ResourceDescriptor D3D9GetResourceDescriptor(const BuildState* deltaBS, const BuildState* sourceBS);
    static uint32_t D3D9GetSize(const BuildState* deltaBS, const BuildState* sourceBS);
    static uint32_t GetSize(const BuildState* buildState);
    // Compiles into the resource's main memory (16-byte aligned, at least
    // the descriptor's size).
    static CompiledState* D3D9Initialize(const Resource& resource, const BuildState* deltaBS,
                                         const BuildState* sourceBS);
    static CompiledState* Initialize(const Resource& resource, const BuildState* buildState);
    static CompiledState* Initialize(void* memory, uint32_t size, const BuildState* buildState);
    // Copies the block; the copy's vertex descriptor shares the layout.
    CompiledState* Clone(const Resource& resource) const;
    CompiledState* Clone(void* memory) const;
    // Releases what the state holds and empties the header.
    void Release();

    // Arena callbacks: the stored form holds the ids of what the record
    // names and of a raw block with the device resource's contents.
    static core::arena::UnfixContextImpl* Unfix(void* object, core::arena::UnfixContextImpl* context);
    static void Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator);
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);
    static void Destruct(void* object);

    // Applies the state to the device (Dispatch also records what it touched).
    void Dispatch();
    void D3D9DispatchNoSync();

    uint32_t GetSize() const { return m_size; }
    int32_t GetPrimitiveType() const { return m_primitiveType; }
    uint32_t GetSoftStateDirty() const { return m_softStateDirty; }
    uint32_t GetSoftStateDelta() const { return m_softStateDelta; }
    uint32_t GetHardStateDirty() const { return m_hardStateDirty; }
    uint32_t GetHardStateDelta() const { return m_hardStateDelta; }
    Shader* GetShader() const { return m_shader.Get(); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }

  protected:
    friend class CompiledStateCompiler;
    uint32_t D3D9SoftStateDispatch(uint32_t position);
    uint32_t D3D9RenderStateDispatch(uint32_t position, bool record);
    uint32_t D3D9Palette_Raster_TSS_Samp_Dispatch(uint32_t position, bool record);

    uint32_t m_size = 0;             // whole block in bytes, header included
    int32_t m_primitiveType = -1;    // PRIMITIVETYPE_* the state is meant for
    uint32_t m_softStateDirty = 0;   // soft states the stream carries; bits 28-30 the matrix type
    uint32_t m_softStateDelta = 0;   // soft states the source build state sets
    uint32_t m_hardStateDirty = 0;   // bits 0-16 stage rasters, 17 render, 18 stage, 19 sampler states, 20 palette
    uint32_t m_hardStateDelta = 0;
    core::ref::Ref32<Shader> m_shader;
    uint32_t m_padding = 0;          // the stream begins at offset 32
};
static_assert(sizeof(CompiledState) == 32, "the stream follows a 32-byte header");

}  // namespace qv::graphics
