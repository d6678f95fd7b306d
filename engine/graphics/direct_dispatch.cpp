// Direct dispatch: batches of CPU-made vertices locked straight in the
// dynamic vertex buffer ring.
#include "engine/graphics/direct_dispatch.h"

#include "engine/graphics/dynamic_vertex_buffer_manager.h"

namespace qv::graphics {

int DirectDispatch::Initialize() {
    m_stride = 0;
    m_numVertices = 0;
    m_vertexBuffer = nullptr;
    m_firstVertex = 0;
    m_batchCapacity = DynamicVertexBufferManager::GetBufferSize();
    return 1;
}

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

}  // namespace qv::graphics
