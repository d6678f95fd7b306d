// Meshes: geometry drawn with whatever compiled state was dispatched
// before. This holds the draw paths shared with direct dispatch and
// immediate mode: the unindexed one-stream draw through the active shader,
// and the stream and index shadow that draws compare against.
// Rendering thread only.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::graphics {

class Mesh {
  public:
    // Draws `numVertices` vertices of one buffer from `firstVertex` with the
    // active primitive type and shader; the Direct3D result.
    static int32_t D3D9DispatchVBDirect(d3d9::IDirect3DVertexBuffer9* d3dVB, uint32_t firstVertex,
                                        uint32_t numVertices, uint32_t stride);
    // Forgets the bound index buffer and streams and unbinds them.
    static void D3D9ResetStreamCache();
    // Primitives made of `numVertices` vertices; 0 (reported) when the
    // count does not fit the type.
    static uint32_t PrimitiveCount(int32_t primitiveType, uint32_t numVertices);

    static uint32_t D3D9GetLastPrimitiveCount() { return s_lastPrimitiveCount; }
    static uint32_t D3D9GetLastStartVertex() { return s_lastStartVertex; }

  private:
    static inline uint32_t s_lastPrimitiveCount = 0;
    static inline uint32_t s_lastStartVertex = 0;
};

}  // namespace qv::graphics
