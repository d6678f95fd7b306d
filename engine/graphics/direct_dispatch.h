// Streams vertices that the caller makes on the CPU straight into the
// device's dynamic vertex buffer and draws them with one compiled state.
// One Begin/End pair at a time; process-wide, rendering thread only.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"
#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::graphics {

class CompiledState;

class DirectDispatch {
  public:
    // Clears the batch state and takes the batch capacity from the dynamic
    // vertex buffer manager. 1.
    static int Initialize();
    static void Release() {}

    // Dispatches the compiled state and flushes the global state; the
    // active descriptor's stride (0 when it has none).
    static uint32_t Begin(CompiledState* compiledState);
    // Vertices of the compiled state's layout that one batch holds.
    static uint32_t GetMaxVerticesBatch(CompiledState* compiledState);
    // Unlocks and draws the batch; the Direct3D result.
    static int32_t EndBatch();
    static void End();
    static void D3D9SetVertexBufferSize(uint32_t size);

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
    static inline uint32_t m_numVertices = 0;                       // of the batch in progress
    static inline d3d9::IDirect3DVertexBuffer9* m_vertexBuffer = nullptr;  // locked for the batch
    static inline uint32_t m_firstVertex = 0;
    static inline uint32_t m_batchCapacity = 131072;               // bytes of one batch
};

}  // namespace qv::graphics
