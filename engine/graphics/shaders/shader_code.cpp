// Compiled shader code objects.
#include "engine/graphics/shaders/shader_code.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_descriptor.h"
#include "platform/d3d9/d3d9_handles.h"
#include "platform/d3d9/shader_bytecode.h"
#include "platform/d3dx/d3dx_shader.h"

namespace qv::graphics {

using S = D3D9ActiveState;

uint32_t GetShaderBytecodeSize(const uint32_t* bytecode) { return d3dx::D3DXGetShaderSize(bytecode); }

bool ShaderBytecodeEndsWithin(const uint32_t* bytecode, uint32_t availableBytes, uint32_t* type) {
    // No longer than a device takes, so a stream that passes here is not
    // refused by the device for its length.
    const size_t tokens = std::min<size_t>(availableBytes / sizeof(uint32_t), d3d9::kMaxShaderTokens);
    d3d9::ShaderBytecodeInfo info{};
    if (!d3d9::ScanShaderBytecode(bytecode, tokens, &info)) return false;
    if (type != nullptr) {
        *type = info.kind == d3d9::ShaderKind::Pixel ? ShaderCode::PIXEL_SHADER : ShaderCode::VERTEX_SHADER;
    }
    return true;
}

ResourceDescriptor ShaderCode::GetResourceDescriptor(const uint32_t* bytecode, uint32_t type, uint32_t size) {
    if (size == 0) size = GetShaderBytecodeSize(bytecode);
    return ResourceDescriptor(size + 8, 4);
}

ShaderCode* ShaderCode::Initialize(const Resource& resource, const uint32_t* bytecode, uint32_t type, uint32_t size) {
    QV_ASSERT(0 != bytecode);
    void* memory = resource.GetMainMemory();
    if (bytecode == nullptr || memory == nullptr) return nullptr;
    if (size == 0) size = GetShaderBytecodeSize(bytecode);
    auto* code = static_cast<ShaderCode*>(memory);
    code->m_type = type;
    code->m_d3dObject = d3d9::kNullHandle;
    std::memcpy(code->m_bytecode, bytecode, size);
    code->ConstructDriverObject();
    return code;
}

d3d9::IUnknown* ShaderCode::GetD3DObject() const { return d3d9::LookupHandle(m_d3dObject); }

uint32_t ShaderCode::GetBytecodeSize() const { return GetShaderBytecodeSize(m_bytecode); }

bool ShaderBytecodeFitsDevice(const uint32_t* bytecode, bool pixel) {
    d3d9::D3DCAPS9 caps{};
    if (S::m_d3d9Device->GetDeviceCaps(&caps) < 0) return true;  // the device itself decides
    const uint32_t supported = pixel ? caps.PixelShaderVersion : caps.VertexShaderVersion;
    if ((bytecode[0] & 0xFFFF) <= (supported & 0xFFFF)) return true;
    QV_PRINT(nullptr, "Shader code of version 0x%08x is beyond this device (0x%08x): not used\n", bytecode[0],
             supported);
    return false;
}

bool ShaderCode::NeedsDeviceObject(bool pixel) {
    if (m_d3dObject != d3d9::kNullHandle) return false;  // made, or refused already
    // Stored code may come from a stronger device: then the draws go without
    // it, and the refusal, reported now, is not reported again at every bind.
    if (ShaderBytecodeFitsDevice(m_bytecode, pixel)) return true;
    m_d3dObject = d3d9::kRefusedHandle;
    return false;
}

void ShaderCode::ConstructVertexShader() {
    if (!NeedsDeviceObject(false)) return;
    d3d9::IDirect3DVertexShader9* shader = nullptr;
    const d3d9::HRESULT hr = S::m_d3d9Device->CreateVertexShader(m_bytecode, &shader);
    QV_ASSERT(hr >= 0);
    QV_ASSERT(shader != NULL);
    if (hr >= 0 && shader != nullptr) m_d3dObject = shader->GetHandle();
}

void ShaderCode::ConstructPixelShader() {
    if (!NeedsDeviceObject(true)) return;
    d3d9::IDirect3DPixelShader9* shader = nullptr;
    const d3d9::HRESULT hr = S::m_d3d9Device->CreatePixelShader(m_bytecode, &shader);
    QV_ASSERT(hr >= 0);
    QV_ASSERT(shader != NULL);
    if (hr >= 0 && shader != nullptr) m_d3dObject = shader->GetHandle();
}

void ShaderCode::ConstructDriverObject() {
    QV_ASSERT(static_cast<uint32_t>(m_type) <= static_cast<uint32_t>(PIXEL_SHADER));
    if (m_type == PIXEL_SHADER) {
        ConstructPixelShader();
    } else if (m_type == VERTEX_SHADER) {
        ConstructVertexShader();
    }
}

ShaderCode::~ShaderCode() {
    DestructDriverObject();
    ObjectRef::Forget(this);
}

void ShaderCode::DestructDriverObject() {
    QV_ASSERT(static_cast<uint32_t>(m_type) <= static_cast<uint32_t>(PIXEL_SHADER));
    d3d9::IUnknown* object = GetD3DObject();
    if (object != nullptr) {
        // Unbound first: the device must not keep a shader that is going.
        if (m_type == PIXEL_SHADER) {
            auto* pixelShader = static_cast<d3d9::IDirect3DPixelShader9*>(object);
            if (S::m_pixelShader == pixelShader) D3D9SetDevicePixelShader(nullptr);
            pixelShader->Release();
        } else {
            auto* vertexShader = static_cast<d3d9::IDirect3DVertexShader9*>(object);
            if (S::m_vertexShader == vertexShader) D3D9SetDeviceVertexShader(nullptr);
            vertexShader->Release();
        }
    }
    m_d3dObject = d3d9::kNullHandle;
}

void ShaderCode::DispatchVertexShader() {
    ConstructVertexShader();
    D3D9SetDeviceVertexShader(static_cast<d3d9::IDirect3DVertexShader9*>(GetD3DObject()));
}

void ShaderCode::DispatchPixelShader() {
    ConstructPixelShader();
    D3D9SetDevicePixelShader(static_cast<d3d9::IDirect3DPixelShader9*>(GetD3DObject()));
}

void ShaderCode::Dispatch() {
    QV_ASSERT(static_cast<uint32_t>(m_type) <= static_cast<uint32_t>(PIXEL_SHADER));
    if (m_type == PIXEL_SHADER) {
        DispatchPixelShader();
    } else if (m_type == VERTEX_SHADER) {
        DispatchVertexShader();
    }
}

uint32_t ShaderCode::GetVersion() const { return d3dx::D3DXGetShaderVersion(m_bytecode); }

uint32_t ShaderCode::GetInputUsageMask() const {
    d3dx::D3DXSEMANTIC semantics[64];
    d3dx::UINT count = 0;
    if (d3dx::D3DXGetShaderInputSemantics(m_bytecode, semantics, &count) < 0) return 0;
    uint32_t mask = 0;
    for (d3dx::UINT i = 0; i < count; ++i) {
        mask |= VertexDescriptor::D3D9GetUsageBit(semantics[i].Usage, semantics[i].UsageIndex);
    }
    return mask;
}

namespace {

using namespace core::arena;

UnfixContextImpl* CodeUnfix(void* object, UnfixContextImpl* context) {
    static_cast<ShaderCode*>(object)->DestructDriverObject();
    return context;
}
void CodeRefix(void*, uint32_t, ArenaIterator*) {}
void CodeDestruct(void* object) { static_cast<ShaderCode*>(object)->~ShaderCode(); }

qv_ArenaTypeRegistry* RegistryOr(qv_ArenaTypeRegistry* registry) {
    return registry != nullptr ? registry : GetArenaTypeRegistry();
}

}  // namespace

// The shader object is made at the first dispatch. A stored handle means
// nothing in this process (a save stores 0): left as it is, the dispatch
// would use, and the destruct release, whatever device object has it now;
// it goes from a refused object too, for the destruct that follows.
bool ShaderCode::Fixup(void* object, core::arena::ArenaIterator* iterator) {
    auto* code = static_cast<ShaderCode*>(object);
    code->m_d3dObject = d3d9::kNullHandle;
    if (code->m_type == VERTEX_SHADER || code->m_type == PIXEL_SHADER) {
        // The device reads the stream to its end token: it must be inside
        // the object. Without an iterator naming the object its caller vouches.
        if (iterator == nullptr || iterator->GetCurrentObject() != object) return true;
        constexpr uint32_t kHeaderBytes = offsetof(ShaderCode, m_bytecode);
        const uint32_t objectSize = iterator->GetCurrentObjectSize();
        uint32_t streamType = 0;
        if (objectSize >= kHeaderBytes &&
            ShaderBytecodeEndsWithin(code->m_bytecode, objectSize - kHeaderBytes, &streamType) &&
            streamType == code->m_type) {
            return true;
        }
    }
    QV_PRINT(nullptr, "Shader code in the arena is damaged\n");
    code->m_type = VERTEX_SHADER;  // nothing for the destruct that follows to mistake
    return false;
}

bool ShaderCode::RegisterUnfixCallbacks(qv_ArenaTypeRegistry* registry) {
    registry = RegistryOr(registry);
    ArenaTypeReg* reg = registry != nullptr ? registry->Get(QVGOBJECTTYPE_SHADERCODE) : nullptr;
    if (reg == nullptr) return false;
    reg->unfix = CodeUnfix;
    reg->refix = CodeRefix;
    return true;
}

bool ShaderCode::RegisterFixupCallbacks(qv_ArenaTypeRegistry* registry) {
    registry = RegistryOr(registry);
    ArenaTypeReg* reg = registry != nullptr ? registry->Get(QVGOBJECTTYPE_SHADERCODE) : nullptr;
    if (reg == nullptr) return false;
    reg->fixup = Fixup;
    reg->destruct = CodeDestruct;
    SetArenaTypeAlignment(reg, alignof(ShaderCode));
    SetArenaTypeMinimumSize(reg, sizeof(ShaderCode));
    return true;
}

}  // namespace qv::graphics
