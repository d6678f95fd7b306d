// A range of 16- or 32-bit indices in a Direct3D index buffer, with the
// primitive type it draws. Static buffers share managed-pool buffers of the
// index buffer manager; dynamic write-only ones get a default-pool buffer
// from the dynamic manager. The record is 28 bytes in its stored order.
// Rendering thread only.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::core::arena {
class ArenaIterator;
class UnfixContextImpl;
}  // namespace qv::core::arena

namespace qv::graphics {

enum : uint32_t {
    QVGINDEXBUFFERLOCK_READ = 1,
    QVGINDEXBUFFERLOCK_WRITE = 2,
    QVGINDEXBUFFERLOCK_DISCARD = 4,
    QVGINDEXBUFFERLOCK_NOOVERWRITE = 8,
};

// The index format of index buffers: its first word is the D3DFORMAT.
struct IndexDescriptor {
    uint32_t format;
};

struct LockedIndexBuffer {
    void* indices = nullptr;
    uint32_t format = 0;
    uint32_t lockFlags = 0;
};

class IndexBuffer {
  public:
    static constexpr uint32_t kUsageUnshared = 1u << 23;

    static ResourceDescriptor GetResourceDescriptor(const IndexDescriptor* iDes, uint32_t numPrims,
                                                    uint32_t numIndices, uint32_t usage, uint32_t primType);
    static IndexBuffer* Initialize(const Resource& resource, const IndexDescriptor* iDes, uint32_t numPrims,
                                   uint32_t numIndices, uint32_t usage, uint32_t primType);
    // Deprecated forms: each reports it, then does what its current form does
    // (Initialize over the memory, whose size must hold the record; the
    // dynamic index buffer manager's ReleaseResources and RestoreResources).
    static IndexBuffer* Initialize(void* memory, uint32_t size, const IndexDescriptor* iDes, uint32_t numPrims,
                                   uint32_t numIndices, uint32_t usage, uint32_t primType);
    static void D3D9ReleaseResources();
    static void D3D9RestoreResources();
    void Release();

    // Arena callbacks: the stored form holds the ids of what the record
    // names and of a raw block with the device resource's contents.
    static core::arena::UnfixContextImpl* Unfix(void* object, core::arena::UnfixContextImpl* context);
    static void Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator);
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);
    static void Destruct(void* object);

    IndexBuffer* Lock(uint32_t lockFlags, LockedIndexBuffer& locked);
    IndexBuffer* Unlock(LockedIndexBuffer& locked);
    // The smallest and largest index among `count` from position `first`.
    bool ComputeMinAndMaxVertex(uint32_t first, uint32_t count, uint32_t* minimum, uint32_t* maximum);
    void D3D9ComputeMinVertexAndVertexRange(uint32_t first, uint32_t count, uint32_t* minimum, uint32_t* range);

    uint32_t GetIndexSizeInBits() const { return m_fmt == d3d9::D3DFMT_INDEX16 ? 16 : 32; }
    d3d9::IDirect3DIndexBuffer9* D3D9GetBuffer() const;
    uint32_t GetFirstIndex() const { return m_firstIndex; }
    uint32_t GetNumIndices() const { return m_numIndices; }
    uint32_t GetPrimitiveType() const { return m_primType; }

  private:
    uint32_t IndexSize() const { return m_fmt == d3d9::D3DFMT_INDEX16 ? 2 : 4; }
    bool IsDynamic() const {
        return (m_usage & d3d9::D3DUSAGE_DYNAMIC) && (m_usage & d3d9::D3DUSAGE_WRITEONLY);
    }

    uint32_t m_buffer = 0;  // device-layer handle
    uint32_t m_firstIndex = 0;
    uint32_t m_numIndices = 0;
    uint32_t m_usage = 0;
    uint32_t m_fmt = 0;
    uint32_t m_primType = 0;
    uint32_t m_data = 0;  // in an arena: the block with the indices
};
static_assert(sizeof(IndexBuffer) == 28, "the stored index buffer record");

}  // namespace qv::graphics
