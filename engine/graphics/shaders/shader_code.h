// ShaderCode: the arena object that carries one compiled vertex or pixel
// shader, its token stream stored inline behind an 8-byte header. The
// Direct3D object made from it is never saved: it is released before the
// arena is unfixed and made again at the first dispatch after a load.
//
// Layout (little-endian, the same in memory and in arena images):
//   0  m_type      0 vertex, 1 pixel
//   4  m_d3dObject device-layer handle of the shader object, 0 while none
//                  (d3d9::kRefusedHandle: the device cannot take the stream)
//   8  the token stream
//
// A stream of a shader model above the device's is reported once per object,
// at its first attempt, and never handed to the device; its draws go
// without it. A load (its fix-up) or a save's unfix checks it afresh.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::core::arena {
class ArenaIterator;
class qv_ArenaTypeRegistry;
}

namespace qv::graphics {

class ShaderCode {
  public:
    enum Type : uint32_t { VERTEX_SHADER = 0, PIXEL_SHADER = 1 };

    // A size of 0 is taken from the stream.
    static ResourceDescriptor GetResourceDescriptor(const uint32_t* bytecode, uint32_t type, uint32_t size);
    static ShaderCode* Initialize(const Resource& resource, const uint32_t* bytecode, uint32_t type, uint32_t size);
    // Also gives back the handle that packed records name it by.
    ~ShaderCode();

    void ConstructDriverObject();
    void ConstructVertexShader();
    void ConstructPixelShader();
    void DestructDriverObject();
    void Dispatch();
    void DispatchVertexShader();
    void DispatchPixelShader();

    uint32_t GetType() const { return m_type; }
    uint32_t GetVersion() const;
    // The declaration-usage bits of the vertex inputs the shader reads.
    uint32_t GetInputUsageMask() const;
    const uint32_t* GetBytecode() const { return m_bytecode; }
    uint32_t GetBytecodeSize() const;
    // The shader object, null while none is made.
    d3d9::IUnknown* GetD3DObject() const;

    static bool RegisterUnfixCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);
    static bool RegisterFixupCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);
    // Arena fix-up of a loaded object: its stored handle is dropped; false for
    // a type that is neither vertex nor pixel, or a stream that is not of that
    // type or does not end within the object.
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);

  private:
    ShaderCode() = default;
    // True when the device should make this code's object now; marks code
    // beyond the device as refused.
    bool NeedsDeviceObject(bool pixel);

    uint32_t m_type;
    uint32_t m_d3dObject;
    uint32_t m_bytecode[1];  // the stream continues past the object's declared end
};

static_assert(sizeof(ShaderCode) == 12, "header of 8 bytes and the first token");

// Size in bytes of a token stream (0 when it is none).
uint32_t GetShaderBytecodeSize(const uint32_t* bytecode);

// Whether a stored token stream has a version token and its end token within
// its first `availableBytes`: a device reads a stream to its end token
// wherever that lies, so a stream from an arena is bounded here first.
// `type`, when given, receives the stream's ShaderCode type.
[[nodiscard]] bool ShaderBytecodeEndsWithin(const uint32_t* bytecode, uint32_t availableBytes, uint32_t* type);
// Whether the device supports the stream's shader model; a stream from a
// stronger device is reported instead (the device would refuse it).
[[nodiscard]] bool ShaderBytecodeFitsDevice(const uint32_t* bytecode, bool pixel);

}  // namespace qv::graphics
