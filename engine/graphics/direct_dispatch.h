// Streams vertices that the caller makes on the CPU straight into the
// device's dynamic vertex buffer and draws them with one compiled state.
// One Begin/End pair at a time; process-wide, rendering thread only.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"

namespace qv::graphics {

class DirectDispatch {
  public:
    // Locks room for numVertices vertices of the batch's stride and points
    // the iterator at it; false when no room could be locked (the caller
    // then skips the batch). The iterator provides GetStride() and
    // SetData(void* writeAddress).
    template <class VertexIterator>
    static bool BeginBatch(uint32_t numVertices, VertexIterator& vertexIterator) {
        QV_ASSERT(numVertices > 0);
        QV_ASSERT(m_stride == vertexIterator.GetStride());
        void* writeAddress = D3D9BeginBatch(numVertices);
        if (writeAddress == nullptr) return false;
        vertexIterator.SetData(writeAddress);
        return true;
    }

    // Records the count and locks room in the dynamic vertex buffer; the
    // write address, or null after printing the failure.
    static void* D3D9BeginBatch(uint32_t numVertices);

  protected:
    static inline uint32_t m_stride = 0;  // vertex bytes of the open Begin/End pair; 0 outside one
};

}  // namespace qv::graphics
