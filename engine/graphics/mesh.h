// Meshes: geometry drawn with whatever compiled state was dispatched
// before. This holds the draw paths shared with direct dispatch and
// immediate mode: the unindexed one-stream draw through the active shader,
// and the stream and index shadow that draws compare against.
// Rendering thread only.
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

class IndexBuffer;
class VertexBuffer;

// One drawable piece of geometry: vertex buffers bound to streams 0..N-1,
// an optional index buffer, a primitive type and the ranges to draw. The
// record is 36 + 4 x N bytes, every field 32 bits (buffers by reference).
class Mesh {
  public:
    static ResourceDescriptor GetResourceDescriptor(uint32_t numVertexBuffers);
    static Mesh* Initialize(const Resource& resource, uint32_t numVertexBuffers);
    Mesh* Clone(const Resource& resource) const;
    // Deprecated forms: they report it and do what the forms above do.
    static Mesh* Initialize(const Resource& resource, const ResourceDescriptor& descriptor, uint32_t numVertexBuffers);
    Mesh* Clone(void* memory) const;

    // Arena callbacks: the stored form holds the ids of what the record
    // names and of a raw block with the device resource's contents.
    static core::arena::UnfixContextImpl* Unfix(void* object, core::arena::UnfixContextImpl* context);
    static void Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator);
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);

    int SetVertexBuffer(uint32_t vertexBufferIndex, VertexBuffer* vertexBuffer);
    VertexBuffer* GetVertexBuffer(uint32_t vertexBufferIndex) const;
    void SetIndexBuffer(IndexBuffer* indexBuffer);
    void SetNumIndices(uint32_t numIndices);
    void SetStartIndex(uint32_t startIndex) { m_startIndex = startIndex; }
    void SetMinVertexIndex(uint32_t minVertexIndex) { m_minVertexIndex = minVertexIndex; }
    void SetPrimitiveType(int32_t type);
    static bool AreEqual(const Mesh* mesh0, const Mesh* mesh1);
    uint32_t GetNumVertexElements() const;
    uint32_t D3D9GetNumElements() const;  // deprecated: GetNumVertexElements
    uint32_t D3D9RecalculatePrimCount(int32_t primType) const;
    uint32_t GetNumVertexBuffers() const { return m_numVertexBuffers; }
    uint32_t GetNumVertices() const { return m_numVertices; }
    uint32_t GetPrimitiveCount() const { return m_primitiveCount; }
    int32_t GetPrimitiveType() const { return m_primTypeCache; }

    // Draws with whatever compiled state was dispatched before; Dispatch
    // flushes the global state first.
    int32_t Dispatch() { return DispatchImpl(true); }
    int32_t DispatchNoSync() { return DispatchImpl(false); }
    // Draws the same mesh again after state changes only.
    int32_t DispatchAgain() { return DispatchAgainImpl(true); }
    int32_t DispatchAgainNoSync() { return DispatchAgainImpl(false); }
    // Deprecated names of the three above.
    int32_t D3D9DispatchAgain();
    int32_t D3D9DispatchNoSync();
    int32_t D3D9DispatchAgainNoSync();

    // Draws `numVertices` vertices of one buffer from `firstVertex` with the
    // active primitive type and shader; the Direct3D result.
    static int32_t D3D9DispatchVBDirect(d3d9::IDirect3DVertexBuffer9* d3dVB, uint32_t firstVertex,
                                        uint32_t numVertices, uint32_t stride);
    // The same for a vertex buffer object's Direct3D buffer; E_FAIL
    // (reported) without one.
    static int32_t D3D9DispatchDirectUnindexedOneStreamRange(const VertexBuffer* vertexBuffer, uint32_t firstVertex,
                                                             uint32_t numVertices, uint32_t stride);
    // Forgets the bound index buffer and streams and unbinds them.
    static void D3D9ResetStreamCache();
    // Primitives made of `numVertices` vertices; 0 (reported) when the
    // count does not fit the type.
    static uint32_t PrimitiveCount(int32_t primitiveType, uint32_t numVertices);

    static uint32_t D3D9GetLastPrimitiveCount() { return s_lastPrimitiveCount; }
    static uint32_t D3D9GetLastStartVertex() { return s_lastStartVertex; }

  private:
    int32_t DispatchImpl(bool sync);
    int32_t DispatchAgainImpl(bool sync);
    int32_t Draw(uint32_t baseVertexIndex, uint32_t startVertex, uint32_t count);
    core::ref::Ref32<VertexBuffer>* Buffers() { return reinterpret_cast<core::ref::Ref32<VertexBuffer>*>(this + 1); }
    const core::ref::Ref32<VertexBuffer>* Buffers() const {
        return reinterpret_cast<const core::ref::Ref32<VertexBuffer>*>(this + 1);
    }

    uint32_t m_size = 0;
    int32_t m_primTypeCache = -1;
    core::ref::Ref32<IndexBuffer> m_indexBuffer;
    uint32_t m_primitiveCount = 0;
    uint32_t m_numVertexBuffers = 0;
    uint32_t m_startIndex = 0;
    uint32_t m_numIndices = 0;
    uint32_t m_minVertexIndex = 0;
    uint32_t m_numVertices = 0;

    static inline uint32_t s_lastPrimitiveCount = 0;
    static inline uint32_t s_lastStartVertex = 0;
    static inline uint32_t s_lastBaseVertexIndex = 0;
};
static_assert(sizeof(Mesh) == 36, "the stored mesh header");

using EmbeddedMesh = Mesh;

}  // namespace qv::graphics
