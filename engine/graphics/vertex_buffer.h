// A range of vertices in a Direct3D vertex buffer. Static buffers take a
// range of a shared managed-pool buffer from the vertex buffer manager,
// dynamic ones a default-pool buffer of their own from the dynamic manager.
// The record is 28 bytes in its stored order; the descriptor is a 32-bit
// reference and the Direct3D buffer a device-layer handle. Rendering thread
// only.
#pragma once

#include <cstdint>

#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_descriptor.h"
#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::core::arena {
class ArenaIterator;
class UnfixContextImpl;
}  // namespace qv::core::arena

namespace qv::graphics {

class VertexDescriptor;

enum : uint32_t {
    QVGVERTEXBUFFERLOCK_READ = 1,
    QVGVERTEXBUFFERLOCK_WRITE = 2,
    QVGVERTEXBUFFERLOCK_DISCARD = 4,
    QVGVERTEXBUFFERLOCK_NOOVERWRITE = 8,
};

class VertexBuffer {
  public:
    enum : uint32_t { TYPE_DYNAMIC = 1, TYPE_READ = 2, TYPE_NEEDSSTREAMOFFSET = 4, TYPE_UNSHARED = 8, TYPE_MAX = 16 };
    static constexpr uint32_t kUsageNeedsStreamOffset = 1u << 22;
    static constexpr uint32_t kUsageUnshared = 1u << 23;

    // Writes the elements of a locked range (vertex_iterator.h).
    class BatchIterator;

    static ResourceDescriptor GetResourceDescriptor(const VertexDescriptor* vdesc, uint32_t numVertices, uint32_t type);
    static ResourceDescriptor D3D9GetResourceDescriptor(uint32_t size, uint32_t type);
    static VertexBuffer* Initialize(const Resource& resource, const VertexDescriptor* vdesc, uint32_t numVertices,
                                    uint32_t type);
    // A raw buffer of `size` bytes (stride 1).
    static VertexBuffer* D3D9Initialize(const Resource& resource, uint32_t size, uint32_t type);
    // Deprecated forms: each reports it, then does what its current form does
    // (Initialize over the memory; the dynamic vertex buffer manager's
    // ReleaseResources and RestoreResources).
    static VertexBuffer* Initialize(void* memory, const VertexDescriptor* vdesc, uint32_t numVertices, uint32_t type);
    static void D3D9ReleaseResources();
    static void D3D9RestoreResources();
    // Gives the buffer or range back to its manager and unbinds it.
    void Release();

    // Arena callbacks: the stored form holds the ids of what the record
    // names and of a raw block with the device resource's contents.
    static core::arena::UnfixContextImpl* Unfix(void* object, core::arena::UnfixContextImpl* context);
    static void Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator);
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);
    static void Destruct(void* object);

    void* D3D9Lock(uint32_t lockFlags, uint32_t offset, uint32_t size);
    VertexBuffer* Unlock();

    VertexDescriptor* GetVertexDescriptor() const { return m_descriptor.Get(); }
    d3d9::IDirect3DVertexBuffer9* D3D9GetBuffer() const;
    uint32_t GetFirstVertex() const { return m_firstVertex; }
    uint32_t GetNumVertices() const { return m_numVertices; }
    uint32_t GetStride() const { return m_stride; }
    uint32_t GetUsage() const { return m_usage; }
    static uint32_t D3D9GetMaxVertexIndex();

  private:
    static VertexBuffer* Create(const Resource& resource, const VertexDescriptor* vdesc, uint32_t count,
                                uint32_t stride, uint32_t type);

    core::ref::Ref32<VertexDescriptor> m_descriptor;
    uint32_t m_buffer = 0;  // device-layer handle
    uint32_t m_firstVertex = 0;
    uint32_t m_numVertices = 0;
    uint32_t m_usage = 0;
    uint8_t m_stride = 0;
    uint8_t m_lockFlags = 0;
    uint8_t m_reserved[2] = {};
    uint32_t m_data = 0;  // in an arena: the block with the vertices
};
static_assert(sizeof(VertexBuffer) == 28, "the stored vertex buffer record");

}  // namespace qv::graphics
