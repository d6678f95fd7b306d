// The unindexed one-stream draw and the stream shadow.
#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_buffer.h"

namespace qv::graphics {
namespace {

using namespace d3d9;
using S = D3D9ActiveState;

// The empty mesh handed to shader dispatch callbacks of direct draws.
alignas(16) const uint8_t s_placeholderMesh[64] = {};

}  // namespace

// Strips and fans share vertices between neighbours and lists don't, so 12 vertices make 6 lines,
// 11 strip segments, 4 separate triangles or 10 triangles of a strip or fan. The n >= 2 and n >= 3
// tests keep the unsigned subtraction from wrapping to a huge count on short input, which yields 0
// instead. Division drops the leftover vertices of an incomplete line or triangle, and an unknown
// type also yields 0.
uint32_t Mesh::PrimitiveCount(int32_t type, uint32_t n) {
    switch (type) {
        case PRIMITIVETYPE_POINTS: return n;
        case PRIMITIVETYPE_LINES:
            QV_ASSERT_MSG(n % 2 == 0, "Invalid number of vertices (%d) for PRIMITIVETYPE_LINES", int(n));
            return n / 2;
        case PRIMITIVETYPE_LINESTRIP:
            QV_ASSERT_MSG(n >= 2, "Invalid number of vertices (%d) for PRIMITIVETYPE_LINESTRIP", int(n));
            return n >= 2 ? n - 1 : 0;
        case PRIMITIVETYPE_TRIANGLES:
            QV_ASSERT_MSG(n % 3 == 0, "Invalid number of vertices (%d) for PRIMITIVETYPE_TRIANGLES", int(n));
            return n / 3;
        case PRIMITIVETYPE_TRIANGLESTRIPS:
        case PRIMITIVETYPE_TRIANGLEFAN:
            QV_ASSERT_MSG(n >= 3,
                          "Invalid number of vertices (%d) for PRIMITIVETYPE_TRIANGLESTRIPS or PRIMITIVETYPE_TRIANGLEFAN",
                          int(n));
            return n >= 3 ? n - 2 : 0;
        default: return 0;
    }
}

// Runs the shader's dispatch callback first, then binds the buffer to stream 0, unbinds the other
// streams and draws. The primitive type is not an argument: it comes from m_primitiveType, which
// has to be set beforehand. Failures come back as a negative HRESULT.
int32_t Mesh::D3D9DispatchVBDirect(IDirect3DVertexBuffer9* d3dVB, uint32_t firstVertex, uint32_t numVertices,
                                   uint32_t stride) {
    QV_ASSERT_MSG(d3dVB, "Invalid LPDIRECT3DVERTEXBUFFER9");
    QV_ASSERT_MSG(D3D9ActiveState::m_shader, "No shader has been dispatched");
    IDirect3DDevice9* device = S::m_d3d9Device;
    Shader* shader = S::m_shader;
    if (d3dVB == nullptr || device == nullptr) return E_FAIL;
    QV_ASSERT_MSG(shader == nullptr || shader->GetDispatchCallback(), "Dispatched shader does not have a callback");
    // Without a shader to set the programs nothing can be drawn.
    if (shader == nullptr || shader->GetDispatchCallback() == nullptr ||
        !shader->GetDispatchCallback()(shader, reinterpret_cast<const Mesh*>(s_placeholderMesh))) {
        QV_PRINT(nullptr, "Shader dispatch failed\n");
        return E_FAIL;
    }
    // Cleared only once the callback has succeeded; the failure path above returns with the flag
    // untouched.
    S::m_softStateChanged = 0;
    S::Stream& stream0 = S::m_streams[0];
    // SetStreamSource is skipped when the shadow already holds this buffer at offset 0 with the
    // same stride. The shadow is updated only after the device accepts the call, so it never
    // records a binding that failed.
    if (stream0.buffer != d3dVB || stream0.offset != 0 || stream0.stride != stride) {
        const HRESULT hr = device->SetStreamSource(0, d3dVB, 0, stride);
        if (hr < 0) {
            QV_PRINT(nullptr, "SetStreamSource failed for stream 0, with error 0x%x\n", unsigned(hr));
            return hr;
        }
        stream0 = {d3dVB, 0, stride};
    }
    // Streams left from an earlier multi-stream draw are unbound one by one. A failure returns
    // before m_numStreams drops to 1, so the next draw goes through the leftover streams again.
    if (S::m_numStreams > 1) {
        for (uint32_t i = 1; i < S::m_numStreams && i < QVGDRIVER_MAX_STREAMS; ++i) {
            const HRESULT hr = device->SetStreamSource(i, nullptr, 0, 0);
            if (hr < 0) {
                QV_PRINT(nullptr, "SetStreamSource failed for stream %d, with error %d\n", int(i), int(hr));
                return hr;
            }
            S::m_streams[i] = {};
        }
    }
    S::m_numStreams = 1;
    const int32_t type = S::m_primitiveType;
    // The value is cast straight to D3DPRIMITIVETYPE below, so anything outside points to triangle
    // fan has to be turned away here.
    if (type < PRIMITIVETYPE_POINTS || type > PRIMITIVETYPE_TRIANGLEFAN) {
        QV_PRINT(nullptr, "Illegal primitive type, %d\n", int(type));
        return E_FAIL;
    }
    const uint32_t count = PrimitiveCount(type, numVertices);
    s_lastPrimitiveCount = count;
    s_lastStartVertex = firstVertex;
    QV_ASSERT_MSG(count != 0, "Zero is an invalid primitive count");
    const HRESULT hr = device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(type), firstVertex, count);
    if (hr < 0) QV_PRINT(nullptr, "DrawPrimitive failed, with error 0x%x\n", unsigned(hr));
    return hr;
}

int32_t Mesh::D3D9DispatchDirectUnindexedOneStreamRange(const VertexBuffer* vertexBuffer, uint32_t firstVertex,
                                                       uint32_t numVertices, uint32_t stride) {
    QV_ASSERT_MSG(vertexBuffer, "Invalid VertexBuffer");
    if (vertexBuffer == nullptr) return E_FAIL;
    return D3D9DispatchVBDirect(vertexBuffer->D3D9GetBuffer(), firstVertex, numVertices, stride);
}

// The shadow is cleared even without a device. With one, the index buffer and each stream are
// unbound too, so shadow and device agree and the next direct draw has to bind its buffer again.
void Mesh::D3D9ResetStreamCache() {
    IDirect3DDevice9* device = S::m_d3d9Device;
    S::m_indexBuffer = nullptr;
    if (device != nullptr) device->SetIndices(nullptr);
    for (uint32_t i = 0; i < QVGDRIVER_MAX_STREAMS; ++i) {
        S::m_streams[i] = {};
        if (device != nullptr) device->SetStreamSource(i, nullptr, 0, 0);
    }
}

}  // namespace qv::graphics
