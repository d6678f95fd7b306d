// Direct dispatch: batches of CPU-made vertices locked straight in the
// dynamic vertex buffer ring.
#include "engine/graphics/direct_dispatch.h"

#include "engine/core/debug/deprecated.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/dynamic_vertex_buffer_manager.h"
#include "engine/graphics/embedded_state.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {

// Draws CPU-made vertices in batches. Begin dispatches a compiled state and keeps the active
// vertex stride, D3D9BeginBatch locks room for that stride in the dynamic vertex buffers and
// returns the write address, EndBatch unlocks and draws, and End clears the stride. The calls pass
// their state through static members, so batches must follow one another inside one open pair.
int DirectDispatch::Initialize() {
    m_stride = 0;
    m_numVertices = 0;
    m_vertexBuffer = nullptr;
    m_firstVertex = 0;
    m_batchCapacity = DynamicVertexBufferManager::GetBufferSize();
    return 1;
}

// Needs an open Begin: outside a pair the stride is 0 and Lock refuses it. Buffer and first vertex
// are stored only on success, so after a failed lock m_vertexBuffer is still null from the
// previous EndBatch.
void* DirectDispatch::D3D9BeginBatch(uint32_t numVertices) {
    m_numVertices = numVertices;
    d3d9::IDirect3DVertexBuffer9* buffer = nullptr;
    void* vertices = nullptr;
    uint32_t firstVertex = 0;
    if (DynamicVertexBufferManager::Lock(m_stride, numVertices, &buffer, &vertices, &firstVertex) < 0 ||
        vertices == nullptr) {
        QV_PRINT(nullptr, "Failed to lock the dynamic vertex buffer for %d vertices\n", int(numVertices));
        return nullptr;
    }
    m_vertexBuffer = buffer;
    m_firstVertex = firstVertex;
    return vertices;
}

uint32_t DirectDispatch::Begin(CompiledState* compiledState) {
    QV_ASSERT_MSG(compiledState, "Invalid CompiledState");
    if (compiledState == nullptr) return 0;
    compiledState->Dispatch();
    GlobalState::D3D9FlushPendingAfterCompiledState();
    // Read only after the dispatch and the flush, so the stride is that of the layout active for
    // the coming draws.
    const VertexDescriptor* vdesc = D3D9ActiveState::m_vertexDescriptor;
    QV_ASSERT_MSG(vdesc, "No VertexDescriptor is set on the ActiveState");
    QV_ASSERT_MSG(m_stride == 0, "Vertex stride has not been reset. Is there a missing DirectDispatch::End()?");
    m_stride = vdesc != nullptr ? vdesc->GetStride() : 0;
    QV_ASSERT_MSG(m_stride != 0, "The ActiveState's VertexDescriptor has a stride of zero");
    return m_stride;
}

uint32_t DirectDispatch::GetMaxVerticesBatch(CompiledState* compiledState) {
    QV_ASSERT_MSG(compiledState, "Invalid CompiledState");
    if (compiledState == nullptr) return 0;
    QV_ASSERT_MSG(compiledState->GetSoftStateDirty() & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR,
                  "CompiledState does not contain a VertexDescriptor");
    // Tested before the cast and the descriptor read; a state without a descriptor gives 0.
    if (!(compiledState->GetSoftStateDirty() & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR)) return 0;
    const VertexDescriptor* vdesc = static_cast<EmbeddedState*>(compiledState)->GetVertexDescriptor();
    QV_ASSERT_MSG(vdesc, "Invalid VertexDescriptor on the CompiledState");
    if (vdesc == nullptr || vdesc->GetStride() == 0) return 0;
    // Rounds down to whole vertices: 131072 bytes at a stride of 36 hold 3640 vertices, with 32
    // bytes left over.
    return m_batchCapacity / vdesc->GetStride();
}

int32_t DirectDispatch::EndBatch() {
    QV_ASSERT_MSG(m_stride > 0, "Vertex stride has not been set. Missing DirectDispatch::BeginBatch()?");
    QV_ASSERT_MSG(m_numVertices > 0, "Number of vertices is invalid. This should not happen.");
    if (m_vertexBuffer == nullptr) return d3d9::E_FAIL;
    // The buffer must be unlocked before Direct3D draws from it.
    DynamicVertexBufferManager::Unlock(m_vertexBuffer);
    const int32_t hr = Mesh::D3D9DispatchVBDirect(m_vertexBuffer, m_firstVertex, m_numVertices, m_stride);
    // Cleared so that a second EndBatch returns E_FAIL instead of drawing again. The stride stays
    // for the next batch.
    m_vertexBuffer = nullptr;
    m_numVertices = 0;
    return hr;
}

void DirectDispatch::End() {
    QV_ASSERT_MSG(m_stride > 0, "Vertex stride has not been set. Is there a missing DirectDispatch::Begin()?");
    m_stride = 0;
}

void DirectDispatch::D3D9SetVertexBufferSize(uint32_t) {
    QV_REPORT_DEPRECATED("DirectDispatch::D3D9SetVertexBufferSize() is no longer necessary");
}

}  // namespace qv::graphics
