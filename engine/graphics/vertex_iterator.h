// Writing arrays into one element of consecutive vertices, converting them
// into the element's declaration type, and tangent frames computed from a
// mesh's positions, normals and texture coordinates.
#pragma once

#include <cstdint>

#include "engine/graphics/vertex_buffer.h"

namespace qv::graphics {

// One element of the first vertex and the vertex stride.
struct VertexElementIterator {
    uint8_t* m_data = nullptr;
    uint32_t m_stride = 0;
};

// A locked vertex buffer whose elements are written one at a time.
class VertexBuffer::BatchIterator : public VertexElementIterator {
  public:
    // Locks the buffer's whole range for writing; false (and not in a
    // batch) when the lock fails.
    bool Begin(VertexBuffer* vertexBuffer);
    void End();
    bool InBatch() const { return m_inBatch; }

    // Points the iterator at element `elementIndex` of the first vertex.
    static void IteratorGoto(BatchIterator* iterator, uint32_t elementIndex);

  private:
    uint8_t* m_batchData = nullptr;
    VertexBuffer* m_vertexBuffer = nullptr;
    bool m_inBatch = false;
};

// Converts `numElements` items of `sourceType` (FLOAT1-4, D3DCOLOR or
// UBYTE4N, `stride` bytes apart) into `destinationType` at the iterator's
// element of consecutive vertices. The iterator does not move. A pairing
// the table has no conversion for is reported and writes nothing.
void D3D9IteratorWriteArray(const VertexElementIterator* iterator, const void* data, uint32_t numElements,
                            uint32_t stride, uint32_t sourceType, uint32_t destinationType);

// Per-vertex tangents and binormals of an indexed triangle list (4) or strip
// (5), welded across vertices with equal positions and normals, written as
// `destinationType`; with a normal iterator, also the normals of the frames
// (tangent x binormal, facing the input normal). Positions and normals are
// three floats per vertex, texture coordinates two. False when an argument
// is missing, the primitive type is neither or memory is refused.
bool D3D9IteratorCalculateTangents(const VertexElementIterator* tangentsIterator,
                                   const VertexElementIterator* binormalsIterator,
                                   const VertexElementIterator* normalsIterator, uint32_t numVertices,
                                   const float* pos, const float* normal, const float* texCoord,
                                   const uint16_t* indices, uint32_t numIndices, uint32_t primitiveType,
                                   uint32_t destinationType);

}  // namespace qv::graphics
