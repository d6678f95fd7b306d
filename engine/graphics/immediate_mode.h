// Single primitives whose vertices the caller writes one by one at a write
// cursor, in 2D screen coordinates or 3D world coordinates, with an optional
// colour and texture coordinate per vertex. Process-wide, rendering thread
// only.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/color.h"
#include "engine/math/vector.h"
#include "engine/graphics/packed_point16.h"
#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::graphics {

class CompiledState;
class Shader;
class VertexDescriptor;

class ImmediateMode {
  public:
    // Vertex attributes beside the position.
    enum : uint32_t { VA_CLR = 1, VA_TEX = 2, VA_MASK = 3 };
    // Flags of CompiledStateGet: 1 3D, 2 coloured, 4 textured.
    enum : uint32_t { CS_3D = 1, CS_COLOR = 2, CS_TEXTURE = 4, CS_NUM = 8 };
    static constexpr uint32_t kNumLayouts = 4;
    static constexpr uint32_t kNumPrimitiveTypes = 7;

    // One vertex layout of a dimension and the primitive drawn with it.
    struct Record {
        uint32_t stride;
        VertexDescriptor* descriptor;
        d3d9::IDirect3DVertexBuffer9* buffer;
        uint32_t firstVertex;
        uint32_t numVertices;
    };

    // One of the shader system's built-in shaders the compiled states select
    // (2D, unlit unfogged 3D, point sprite): the initialiser returns the
    // shared shader with one more reference (null when it cannot run), the
    // release drops that reference. The shader library installs them when it
    // starts and takes them back when it stops (it sits above this module).
    struct BuiltInShader {
        Shader* (*initialize)();
        Shader* (*release)();
    };
    static constexpr uint32_t kNumBuiltInShaders = 3;
    static void D3D9SetBuiltInShaders(const BuiltInShader (&shaders)[kNumBuiltInShaders]);
    static void D3D9ClearBuiltInShaders();

    // Takes a reference of each installed built-in shader (their results are
    // not looked at: a missing shader shows as a failed dispatch), then makes
    // the eight vertex layouts; false when a layout cannot be made.
    static bool Initialize();
    static bool GenerateVertexDeclarations(Record* desc, bool is2D);
    // Frees the layouts and the cached compiled states, then drops the
    // references Initialize took, point sprite first.
    static void Release();
    // The built-in compiled state for the flags and primitive type, built
    // on first request.
    static CompiledState* CompiledStateGet(uint32_t flags, int32_t primType);
    // Locks room for the primitive's vertices and sets the write cursor.
    static bool Begin2D(int32_t primType, uint32_t numVertices, uint32_t vertexAttributes);
    static int32_t End2D();
    static bool Begin3D(int32_t primType, uint32_t numVertices, uint32_t vertexAttributes);
    static int32_t End3D();
    static uint8_t* Get2DWritePointer() { return m_2DPtr; }
    static uint8_t* Get3DWritePointer() { return m_3DPtr; }

    // Bytes of a 2D vertex with position, colour and texture coordinates.
    static constexpr uint32_t k2DStrideColourTexture = 20;

    // Appends one 2D vertex of the full layout: the position moved by half a
    // pixel onto pixel centres, the colour in the device's byte order (blue,
    // green, red, alpha), then u and v. Outside a primitive of that layout it
    // is reported and writes nothing: the room locked for a smaller layout
    // (or none) would be overrun.
    static void Submit(uint32_t position, const Color& colour, math::Vector2 uv) {
        QV_ASSERT((VA_CLR | VA_TEX) == m_current2DAttributes);
        if ((VA_CLR | VA_TEX) != m_current2DAttributes || m_2DPtr == nullptr) return;
        const float xy[2] = {static_cast<float>(PackedPoint16::GetX(position)) - 0.5f,
                             static_cast<float>(PackedPoint16::GetY(position)) - 0.5f};
        const uint8_t bgra[4] = {colour.GetBlue(), colour.GetGreen(), colour.GetRed(), colour.GetAlpha()};
        const float tex[2] = {uv.X(), uv.Y()};
        uint8_t* cursor = m_2DPtr;
        std::memcpy(cursor, xy, sizeof xy);
        std::memcpy(cursor + 8, bgra, sizeof bgra);
        std::memcpy(cursor + 12, tex, sizeof tex);
        m_2DPtr = cursor + k2DStrideColourTexture;
    }

  protected:
    // Installed by the shader library; the ones Initialize took, which
    // Release gives back even if the library has taken its own away.
    static inline BuiltInShader s_builtInShaders[kNumBuiltInShaders] = {};
    static inline BuiltInShader s_heldShaders[kNumBuiltInShaders] = {};

    struct Dimension;
    static Dimension& TwoD();
    static Dimension& ThreeD();
    static bool Begin(Dimension& d, int32_t primType, uint32_t numVertices, uint32_t vertexAttributes);
    static int32_t End(Dimension& d);

    static inline uint8_t* m_2DPtr = nullptr;             // write cursor of the 2D primitive in progress
    static inline uint32_t m_current2DAttributes = 0;     // VA bits of that primitive; 0 when none
    static inline uint8_t* m_3DPtr = nullptr;
    static inline uint32_t m_current3DAttributes = 0;
    static inline int32_t m_2DPrimType = -1;
    static inline int32_t m_3DPrimType = -1;
};

}  // namespace qv::graphics
