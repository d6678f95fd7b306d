// Meshes: the record, primitive counts and the stream-bound draws.
#include "engine/graphics/mesh.h"

#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/index_buffer.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {
namespace {

using namespace d3d9;
using S = D3D9ActiveState;

}  // namespace

// The buffer references follow the 36-byte header directly, where Buffers() looks for them, so two
// vertex buffers need 36 + 8 = 44 bytes. Initialize stores the same sum in the record and Fixup
// checks it; the three must change together.
ResourceDescriptor Mesh::GetResourceDescriptor(uint32_t numVertexBuffers) {
    return ResourceDescriptor(36 + 4 * numVertexBuffers, 4);
}

Mesh* Mesh::Initialize(const Resource& resource, uint32_t numVertexBuffers) {
    QV_ASSERT(numVertexBuffers > 0);
    void* mesh = resource.GetMainMemory();
    QV_ASSERT(mesh);
    if (mesh == nullptr || numVertexBuffers == 0) return nullptr;
    Mesh* m = new (mesh) Mesh();
    // Clone and Unfix copy this many bytes, so it has to cover the trailing references as well as
    // the header.
    m->m_size = 36 + 4 * numVertexBuffers;
    m->m_numVertexBuffers = numVertexBuffers;
    // The reference slots lie past the end of the Mesh object, where its constructor does not
    // reach, so they are cleared by hand.
    std::memset(static_cast<void*>(m->Buffers()), 0, 4 * numVertexBuffers);
    return m;
}

// A bytewise copy of header and references: the clone names the same vertex and index buffers and
// duplicates none of their contents. The memory must hold m_size bytes, which is not checked here.
Mesh* Mesh::Clone(const Resource& resource) const {
    void* memory = resource.GetMainMemory();
    if (memory == nullptr) return nullptr;
    std::memcpy(memory, this, m_size);
    return static_cast<Mesh*>(memory);
}

Mesh* Mesh::Initialize(const Resource& resource, const ResourceDescriptor&, uint32_t numVertexBuffers) {
    QV_REPORT_DEPRECATED("Use Mesh::Initialize without a descriptor");
    return Initialize(resource, numVertexBuffers);
}

Mesh* Mesh::Clone(void* memory) const {
    QV_REPORT_DEPRECATED("");
    return Clone(Resource(memory));
}

int32_t Mesh::D3D9DispatchAgain() {
    QV_REPORT_DEPRECATED("");
    return DispatchAgain();
}

int32_t Mesh::D3D9DispatchNoSync() {
    QV_REPORT_DEPRECATED("");
    return DispatchNoSync();
}

int32_t Mesh::D3D9DispatchAgainNoSync() {
    QV_REPORT_DEPRECATED("");
    return DispatchAgainNoSync();
}

// Returns 1 when the slot was set and 0 when the index is out of range. A null buffer is accepted
// and empties the slot.
int Mesh::SetVertexBuffer(uint32_t vertexBufferIndex, VertexBuffer* vertexBuffer) {
    QV_ASSERT(vertexBufferIndex < m_numVertexBuffers);
    if (vertexBufferIndex >= m_numVertexBuffers) return 0;
    Buffers()[vertexBufferIndex] = ObjectRef::Of(vertexBuffer);
    // The count of an unindexed mesh comes from buffer 0, so it can change with the slot. While
    // the type is still -1 and no index buffer supplies one, the result is 0.
    m_primitiveCount = D3D9RecalculatePrimCount(m_primTypeCache);
    // All streams are read with the same vertex number, so the shortest buffer limits the range; 0
    // means no count is known yet. Setting buffers of 100, 60 and 80 vertices in turn leaves 60.
    if (vertexBuffer != nullptr && (m_numVertices == 0 || vertexBuffer->GetNumVertices() < m_numVertices))
        m_numVertices = vertexBuffer->GetNumVertices();
    return 1;
}

VertexBuffer* Mesh::GetVertexBuffer(uint32_t vertexBufferIndex) const {
    QV_ASSERT(vertexBufferIndex < m_numVertexBuffers);
    return vertexBufferIndex < m_numVertexBuffers ? Buffers()[vertexBufferIndex].Get() : nullptr;
}

// A new index buffer brings its own primitive type with it. Passing null keeps the type cached so
// far, and the primitive count then falls back to the vertices of buffer 0.
void Mesh::SetIndexBuffer(IndexBuffer* indexBuffer) {
    m_indexBuffer = ObjectRef::Of(indexBuffer);
    if (indexBuffer != nullptr) m_primTypeCache = int32_t(indexBuffer->GetPrimitiveType());
    m_primitiveCount = D3D9RecalculatePrimCount(m_primTypeCache);
}

// A count of 0 stands for the whole index buffer. If one is set, its primitive type is cached
// again and replaces a type given through SetPrimitiveType.
void Mesh::SetNumIndices(uint32_t numIndices) {
    m_numIndices = numIndices;
    if (IndexBuffer* ib = m_indexBuffer.Get()) m_primTypeCache = int32_t(ib->GetPrimitiveType());
    m_primitiveCount = D3D9RecalculatePrimCount(m_primTypeCache);
}

void Mesh::SetPrimitiveType(int32_t type) {
    m_primTypeCache = type;
    m_primitiveCount = D3D9RecalculatePrimCount(type);
}

// Compares the buffers and the index range, slot by slot, by identity and not by contents. The
// primitive type, the vertex count and m_minVertexIndex take no part, so equal meshes may still
// differ in those.
bool Mesh::AreEqual(const Mesh* mesh0, const Mesh* mesh1) {
    QV_ASSERT(mesh0 != NULL);
    QV_ASSERT(mesh1 != NULL);
    if (mesh0 == nullptr || mesh1 == nullptr) return false;
    QV_ASSERT(mesh0->m_numVertexBuffers > 0);
    QV_ASSERT(mesh1->m_numVertexBuffers > 0);
    if (!(mesh0->m_indexBuffer == mesh1->m_indexBuffer) || mesh0->m_startIndex != mesh1->m_startIndex ||
        mesh0->m_numIndices != mesh1->m_numIndices || mesh0->m_numVertexBuffers != mesh1->m_numVertexBuffers)
        return false;
    for (uint32_t i = 0; i < mesh0->m_numVertexBuffers; ++i)
        if (mesh0->Buffers()[i].Get() != mesh1->Buffers()[i].Get()) return false;
    return true;
}

// Adds up the elements of each stream's vertex descriptor. A slot without a buffer or descriptor
// asserts, and adds nothing where assertions are off.
uint32_t Mesh::GetNumVertexElements() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < m_numVertexBuffers; ++i) {
        const VertexBuffer* vb = Buffers()[i].Get();
        const VertexDescriptor* vbdesc = vb ? vb->GetVertexDescriptor() : nullptr;
        QV_ASSERT(vbdesc != NULL);
        if (vbdesc != nullptr) n += vbdesc->GetNumElements();
    }
    return n;
}

uint32_t Mesh::D3D9GetNumElements() const {
    QV_REPORT_DEPRECATED("Use EmbeddedMesh::GetNumVertexElements()");
    return GetNumVertexElements();
}

// Counts from the indices if there is an index buffer, otherwise from the vertices of buffer 0. A
// type of -1 means unknown: the index buffer's type is tried, and without one the result is 0.
// Twelve indices give 6 lines, 11 line strip segments, 4 separate triangles, or 10 triangles in a
// strip or fan.
uint32_t Mesh::D3D9RecalculatePrimCount(int32_t primType) const {
    if (const IndexBuffer* ib = m_indexBuffer.Get()) {
        if (primType == -1) primType = int32_t(ib->GetPrimitiveType());
        if (primType == -1) return 0;
        const uint32_t numIndices = m_numIndices != 0 ? m_numIndices : ib->GetNumIndices();
        switch (primType) {
            case PRIMITIVETYPE_POINTS: QV_FAIL_MSG("D3D9 doesn't support points as indexed primitives"); return 0;
            case PRIMITIVETYPE_LINES: QV_ASSERT(!(numIndices & 1)); return numIndices / 2;
            // Strips and fans test the length before subtracting, because the unsigned result
            // would otherwise wrap to a huge count for short input.
            case PRIMITIVETYPE_LINESTRIP: QV_ASSERT(numIndices >= 2); return numIndices >= 2 ? numIndices - 1 : 0;
            case PRIMITIVETYPE_TRIANGLES: QV_ASSERT(numIndices % 3 == 0); return numIndices / 3;
            case PRIMITIVETYPE_TRIANGLESTRIPS:
            case PRIMITIVETYPE_TRIANGLEFAN: QV_ASSERT(numIndices >= 3); return numIndices >= 3 ? numIndices - 2 : 0;
            default: QV_PRINT(nullptr, "Illegal primitive type\n"); return 0;
        }
    }
    if (primType == -1) return 0;
    // Only stream 0 is consulted; a missing buffer there counts as zero vertices.
    const VertexBuffer* vb = m_numVertexBuffers > 0 ? Buffers()[0].Get() : nullptr;
    const uint32_t numVerts = vb != nullptr ? vb->GetNumVertices() : 0;
    switch (primType) {
        case PRIMITIVETYPE_POINTS: return numVerts;
        case PRIMITIVETYPE_LINES: QV_ASSERT(!(numVerts & 1)); return numVerts / 2;
        case PRIMITIVETYPE_LINESTRIP: QV_ASSERT(numVerts >= 2); return numVerts >= 2 ? numVerts - 1 : 0;
        case PRIMITIVETYPE_TRIANGLES: QV_ASSERT(numVerts % 3 == 0); return numVerts / 3;
        case PRIMITIVETYPE_TRIANGLESTRIPS:
        case PRIMITIVETYPE_TRIANGLEFAN: QV_ASSERT(numVerts >= 3); return numVerts >= 3 ? numVerts - 2 : 0;
        default: QV_PRINT(nullptr, "Illegal primitive type.\n"); return 0;
    }
}

namespace {

// The active shader's callback with the mesh; false after "Shader dispatch failed".
bool ShaderDispatch(const Mesh* mesh) {
    Shader* shader = S::m_shader;
    QV_ASSERT_MSG(shader, "No shader has been dispatched");
    QV_ASSERT_MSG(shader == nullptr || shader->GetDispatchCallback(), "Dispatched shader does not have a callback");
    // The callback receives the mesh about to be drawn and reports failure with a zero result.
    // Both dispatch paths then return E_FAIL before any draw call.
    if (shader == nullptr || shader->GetDispatchCallback() == nullptr || !shader->GetDispatchCallback()(shader, mesh)) {
        QV_PRINT(nullptr, "Shader dispatch failed\n");
        return false;
    }
    // Reached only after the callback succeeded, so a failed dispatch leaves the flag as it was.
    S::m_softStateChanged = 0;
    return true;
}

}  // namespace

// Issues the draw call for both dispatch paths. The type is taken from the active state, not from
// m_primTypeCache, so the caller must pass a count worked out for that active type.
int32_t Mesh::Draw(uint32_t baseVertexIndex, uint32_t startVertex, uint32_t count) {
    IDirect3DDevice9* device = S::m_d3d9Device;
    const D3DPRIMITIVETYPE type = static_cast<D3DPRIMITIVETYPE>(S::m_primitiveType);
    if (IndexBuffer* ib = m_indexBuffer.Get()) {
        IDirect3DIndexBuffer9* buffer = ib->D3D9GetBuffer();
        if (buffer != S::m_indexBuffer) {
            const HRESULT hr = device->SetIndices(buffer);
            if (hr < 0) {
                QV_PRINT(nullptr, "SetIndices failed\n");
                return hr;
            }
            // The shadow is updated only after SetIndices succeeded, so after a failure the next
            // draw tries again instead of taking the buffer as bound.
            S::m_indexBuffer = buffer;
        }
        // The index buffer may be a range inside a larger shared one, so its first index is added
        // to the mesh's start: a range at 300 and a start of 12 read from index 312. Direct3D adds
        // baseVertexIndex to each index it fetches.
        const HRESULT hr = device->DrawIndexedPrimitive(type, int32_t(baseVertexIndex), m_minVertexIndex,
                                                        m_numVertices, ib->GetFirstIndex() + m_startIndex, count);
        if (hr < 0) QV_PRINT(nullptr, "DrawIndexedPrimitive failed\n");
        return hr;
    }
    QV_ASSERT(1 == m_numVertexBuffers);
    const HRESULT hr = device->DrawPrimitive(type, startVertex, count);
    if (hr < 0) QV_PRINT(nullptr, "DrawPrimitive failed\n");
    return hr;
}

int32_t Mesh::DispatchImpl(bool sync) {
    // The flush has to come before the shader callback and the draw, as both work from the active
    // state.
    if (sync) GlobalState::D3D9FlushPending();
    QV_ASSERT_MSG(S::m_transform, "A transform must be set in either the global ora compiled state before dispatching a mesh");
    IDirect3DDevice9* device = S::m_d3d9Device;
    if (device == nullptr || !ShaderDispatch(this)) return E_FAIL;
    uint32_t baseVertexIndex = 0, startVertex = 0;
    // Bit 0 of DevCaps2 tells whether the device accepts byte offsets in SetStreamSource. If not,
    // a single buffer's position is passed as a vertex number instead. A first vertex of 100 with
    // stride 32 becomes either offset 3200 with base vertex 0, or offset 0 with base vertex 100.
    const bool streamOffsets = (DevCapsManager::GetD3DCAPS9().DevCaps2 & 0x1) != 0;
    if (m_numVertexBuffers == 1) {
        const VertexBuffer* vb = Buffers()[0].Get();
        QV_ASSERT_MSG(vb, "There is only one vertex buffer, and this should not be 0");
        if (vb != nullptr) baseVertexIndex = startVertex = vb->GetFirstVertex();
    }
    for (uint32_t i = 0; i < m_numVertexBuffers && i < QVGDRIVER_MAX_STREAMS; ++i) {
        const VertexBuffer* vb = Buffers()[i].Get();
        // An empty slot keeps these zeros, so whatever an earlier mesh left on that stream gets
        // unbound.
        S::Stream wanted = {};
        if (vb != nullptr) {
            const VertexDescriptor* vdesc = vb->GetVertexDescriptor();
            const uint32_t stride = vdesc != nullptr ? vdesc->GetStride() : vb->GetStride();
            wanted = {vb->D3D9GetBuffer(), streamOffsets ? vb->GetFirstVertex() * stride : 0, stride};
            // The offset already skips to the first vertex; keeping the base as well would count
            // it twice.
            if (streamOffsets) baseVertexIndex = startVertex = 0;
        }
        S::Stream& shadow = S::m_streams[i];
        if (shadow.buffer != wanted.buffer || shadow.offset != wanted.offset || shadow.stride != wanted.stride) {
            const HRESULT hr = device->SetStreamSource(i, wanted.buffer, wanted.offset, wanted.stride);
            if (hr < 0) {
                QV_PRINT(nullptr, "SetStreamSource failed for stream %d\n", int(i));
                return hr;
            }
            // Recorded only once the device accepted the stream, so the shadow keeps matching the
            // device when a call fails.
            shadow = wanted;
        }
    }
    // Streams left over from a mesh with more buffers are unbound: after a three-stream mesh, a
    // one-stream mesh clears streams 1 and 2.
    if (S::m_numStreams > m_numVertexBuffers) {
        for (uint32_t i = m_numVertexBuffers; i < S::m_numStreams && i < QVGDRIVER_MAX_STREAMS; ++i) {
            const HRESULT hr = device->SetStreamSource(i, nullptr, 0, 0);
            if (hr < 0) {
                QV_PRINT(nullptr, "SetStreamSource failed for stream %d\n", int(i));
                return hr;
            }
            S::m_streams[i] = {};
        }
    }
    S::m_numStreams = m_numVertexBuffers;
    // The cached count holds only for the mesh's own primitive type. When the active state draws
    // another type, the count is worked out anew for this draw, and the cache stays unchanged.
    const uint32_t count = S::m_primitiveType == m_primTypeCache ? m_primitiveCount
                                                                 : D3D9RecalculatePrimCount(S::m_primitiveType);
    // Kept for DispatchAgainImpl. These are static and shared by all meshes, so they describe the
    // latest full dispatch, whichever mesh made it.
    s_lastPrimitiveCount = count;
    s_lastBaseVertexIndex = baseVertexIndex;
    s_lastStartVertex = startVertex;
    QV_ASSERT_MSG(count != 0, "Zero is an invalid primitive count");
    return Draw(baseVertexIndex, startVertex, count);
}

// Repeats the last draw without binding streams or recounting primitives, though the shader
// callback runs again and Draw still checks the index buffer. It relies on this mesh having been
// the last one fully dispatched, with its streams still bound and the primitive type unchanged.
int32_t Mesh::DispatchAgainImpl(bool sync) {
    if (sync) GlobalState::D3D9FlushPending();
    QV_ASSERT_MSG(S::m_transform, "A transform must be set in either the global ora compiled state before dispatching a mesh");
    QV_ASSERT(D3D9ActiveState::m_primitiveType != PRIMITIVETYPE_NA);
    QV_ASSERT(D3D9ActiveState::m_primitiveType == m_primTypeCache);
    QV_ASSERT(s_lastPrimitiveCount);
    if (S::m_d3d9Device == nullptr || !ShaderDispatch(this)) return E_FAIL;
    return Draw(s_lastBaseVertexIndex, s_lastStartVertex, s_lastPrimitiveCount);
}

}  // namespace qv::graphics
