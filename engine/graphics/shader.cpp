// Shader records, their limits, device binding and the shader manager.
#include "engine/graphics/shader.h"

#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/object_ref.h"

namespace qv::graphics {

using S = D3D9ActiveState;

// Manages the life of shader records, the id table that finds them, and the limits and device
// calls used when drawing with them. Initialize gives a record its first reference and links it
// into a hash bucket; the last Release unlinks it and resets it to defaults. The manager chains
// records through a link field inside each one, so a registered record must stay at its address.
// The setters for data types and builders keep the caller's pointers, and data ids have to be
// registered before a shader lists them.
void Shader::Initialize(uint32_t id, ShaderDispatchCallback dispatch) {
    m_refCount = 1;
    m_id = id;
    m_dispatch = dispatch;
    m_nextInBucket = nullptr;
    ShaderManager::AddShader(id, this);
}

Shader* Shader::Release() {
    QV_ASSERT(m_refCount > 0);
    if (m_refCount <= 0) return this;
    if (--m_refCount == 0) {
        // Unlinking must come before the reset below, because it reads the id and the bucket link.
        // Clearing a record that is still chained would cut off the shaders behind it.
        ShaderManager::RemoveShader(m_id);
        // Compiled states that named it now resolve to null.
        ObjectRef::Forget(this);
        const int32_t deformation = m_deformation;
        *this = Shader();
        m_deformation = deformation;
    }
    // The pointer comes back even after the last release, since nothing is freed here.
    return this;
}

void Shader::D3D9SetDispatchCallback(Shader* shader, ShaderDispatchCallback dispatch) {
    QV_ASSERT_MSG(dispatch, "Cannot set a NULL dispatch callback on a shader");
    shader->m_dispatch = dispatch;
}

// Only the pointer is stored, so the array must stay alive as long as the shader uses it.
// Validation runs last because it reads the stored count and list.
void Shader::D3D9SetDataTypes(Shader* shader, uint32_t numDataTypes, const uint16_t* dataTypes) {
    QV_ASSERT(shader);
    QV_ASSERT_MSG(numDataTypes, "To set shader data types, you must specify at least one data type");
    QV_ASSERT(dataTypes);
    shader->m_numDataTypes = numDataTypes;
    shader->m_dataTypeList = dataTypes;
    ValidateDataTypes(shader, numDataTypes);
}

void Shader::D3D9SetVertexShaderBuilders(Shader* shader, uint32_t mask, uint32_t numBuilders,
                                         const uintptr_t* builders) {
    QV_ASSERT(shader);
    QV_ASSERT_MSG(numBuilders, "There must be at least one vertex shader builder");
    QV_ASSERT_MSG(builders, "The list of vertex shader builders is invalid");
    shader->m_vertexBuilderMask = mask;
    shader->m_numVertexBuilders = numBuilders;
    shader->m_vertexBuilders = builders;
}

void Shader::D3D9SetPixelShaderBuilders(Shader* shader, uint32_t mask, uint32_t numBuilders,
                                        const uintptr_t* builders) {
    QV_ASSERT(shader);
    QV_ASSERT(numBuilders);
    QV_ASSERT(builders);
    shader->m_pixelBuilderMask = mask;
    shader->m_numPixelBuilders = numBuilders;
    shader->m_pixelBuilders = builders;
}

void Shader::ValidateDataTypes(const Shader* shader, uint32_t count) {
    // The smaller of the two counts ends the loop, so a larger argument cannot read past the list.
    // An id passes only with an unfix callback; one that has just a pointer or an upload callback
    // trips the assertion.
    for (uint32_t i = 0; i < count && i < shader->m_numDataTypes; ++i) {
        QV_ASSERT_MSG(GetDataUnfixCallback(shader->m_dataTypeList[i]) != 0,
                      "Shader data type (%d) does not specify any data (zero size). This may be unregistered.",
                      shader->m_dataTypeList[i]);
    }
}

uint32_t Shader::D3D9GetMaxPixelShaderConstants(const Shader* shader) {
    const uint32_t version = shader->D3D9GetMaxPixelShaderVersion();
    // Tests run from the highest version down and the first match wins: a stored maximum of 0x0200
    // expands to 0xFFFF0200, misses this test and gives 32. A shader without a pixel version has
    // token 0 and gets 0.
    if (version >= 0xFFFF0300u) return 224;
    if (version >= 0xFFFF0200u) return 32;
    if (version >= 0xFFFF0101u) return 8;
    return 0;
}

uint32_t Shader::D3D9GetMaxVertexShaderConstants(const Shader*) {
    return DevCapsManager::GetD3DCAPS9().MaxVertexShaderConst;
}

uint32_t Shader::D3D9GetMaxSkinBones(uint32_t freeConstants) {
    QV_ASSERT_MSG(freeConstants >= 4, "Number of free constants (%d) should be at least 4 for the transformation matrix",
                  freeConstants);
    const d3d9::D3DCAPS9& d3dcaps9 = DevCapsManager::GetD3DCAPS9();
    // Without hardware vertex shaders the register count sets no limit, so the fixed cap applies.
    if (d3dcaps9.VertexShaderVersion <= 0xFFFE0000u) return kMaxSkinBones;
    QV_ASSERT_MSG(d3dcaps9.MaxVertexShaderConst >= 96, "Vertex shader hardware must have at least 96 constants");
    // Three float4 registers per bone; unsigned, as the device's count is.
    const uint32_t bones = (d3dcaps9.MaxVertexShaderConst - freeConstants) / 3;
    // With 4 registers kept free, 256 constants give 252 / 3 = 84 bones, cut to 80, while 96
    // constants give 92 / 3 = 30.
    return bones < kMaxSkinBones ? bones : kMaxSkinBones;
}

const char* Shader::D3D9GetMissingVertexElementsText(uint32_t mask) {
    struct Named {
        uint32_t bit;
        const char* name;
    };
    static const Named kOrder[] = {
        {0x1, "Position"},          {0x2, "Transformed position"}, {0x4, "Normal"},
        {0x8, "Vertex color"},      {0x10, "Prelight"},            {0x40, "UV0"},
        {0x80, "UV1"},              {0x100, "UV2"},                {0x200, "UV3"},
        {0x400, "UV4"},             {0x800, "UV5"},                {0x1000, "UV6"},
        {0x2000, "UV7"},            {0x4000, "SkinIndices"},       {0x8000, "SkinWeights"},
        {0x20000, "Second Position"}, {0x40000, "Second Normal"},  {0x400000, "Second SkinIndices"},
        {0x800000, "Second SkinWeights"}, {0x80000, "Tangent"},    {0x100000, "Binormal"},
        {0x20, "Specular"},         {0x200000, "Fog"},             {0x10000, "Point size"},
    };
    // The size is exact: 64 characters of lead text, 224 for all names with their spaces, a
    // newline and the terminator make 290. A new or longer name needs a larger buffer, because
    // snprintf returns the untruncated length and the remaining size would then wrap around.
    static char s_text[290];
    size_t length = static_cast<size_t>(
        snprintf(s_text, sizeof s_text, "Vertex elements required by shader, but missing in vertex data: "));
    for (const Named& named : kOrder) {
        if ((mask & named.bit) == 0) continue;
        length += static_cast<size_t>(snprintf(s_text + length, sizeof s_text - length, "%s ", named.name));
    }
    snprintf(s_text + length, sizeof s_text - length, "\n");
    return s_text;
}

void Shader::D3D9DeviceStart() {
    if (s_hooks.deviceStart != nullptr) s_hooks.deviceStart();
}

void Shader::D3D9DeviceStop() {
    if (s_hooks.deviceStop != nullptr) s_hooks.deviceStop();
}

// A float register holds four values, so 3 registers read 12 floats from data.
void D3D9ShaderConstantRange::UploadFloat(const float* data) const {
    if (vertexShader) {
        S::m_d3d9Device->SetVertexShaderConstantF(firstRegister, data, numRegisters);
    } else {
        S::m_d3d9Device->SetPixelShaderConstantF(firstRegister, data, numRegisters);
    }
}

void D3D9ShaderConstantRange::UploadInt(const int32_t* data) const {
    if (vertexShader) {
        S::m_d3d9Device->SetVertexShaderConstantI(firstRegister, data, numRegisters);
    } else {
        S::m_d3d9Device->SetPixelShaderConstantI(firstRegister, data, numRegisters);
    }
}

// A boolean register takes one 32-bit value, so data holds numRegisters entries rather than four
// times as many.
void D3D9ShaderConstantRange::UploadBool(const int32_t* data) const {
    if (vertexShader) {
        S::m_d3d9Device->SetVertexShaderConstantB(firstRegister, data, numRegisters);
    } else {
        S::m_d3d9Device->SetPixelShaderConstantB(firstRegister, data, numRegisters);
    }
}

void D3D9SetActiveShader(Shader* shader) {
    ActiveState::SetShader(shader);
}

void D3D9SetDeviceVertexShader(d3d9::IDirect3DVertexShader9* shader) {
    // The recorded pointer stands for what the device has bound. Code that binds a vertex shader
    // directly must update it too, or a needed call is skipped here.
    if (S::m_vertexShader == shader) return;
    S::m_d3d9Device->SetVertexShader(shader);
    S::m_vertexShader = shader;
}

void D3D9SetDevicePixelShader(d3d9::IDirect3DPixelShader9* shader) {
    if (S::m_pixelShader == shader) return;
    S::m_d3d9Device->SetPixelShader(shader);
    S::m_pixelShader = shader;
}

Shader* ShaderManager::GetShader(uint32_t id) {
    QV_ASSERT(id != 0);
    // A repeated lookup of one id ends here without walking a bucket. This relies on removal
    // dropping the cache, which would otherwise return a shader that is no longer registered.
    if (s_cache != nullptr && s_cache->m_id == id) {
        QV_ASSERT(m_numShaders != 0);
        return s_cache;
    }
    if (m_numShaders == 0) return nullptr;
    for (Shader* s = s_buckets[id % kNumBuckets]; s != nullptr; s = s->m_nextInBucket) {
        if (s->m_id == id) {
            s_cache = s;
            return s;
        }
    }
    return nullptr;
}

void ShaderManager::AddShader(uint32_t id, Shader* shader) {
    QV_ASSERT(id != 0 && shader != NULL);
    if (id == 0 || shader == nullptr) return;
    s_cache = shader;
    Shader*& head = s_buckets[id % kNumBuckets];
    // The chain is searched before linking, so adding a registered shader again changes neither
    // chain nor count; linking it twice could make the chain loop.
    for (Shader* currentShader = head; currentShader != nullptr; currentShader = currentShader->m_nextInBucket) {
        if (currentShader->m_id != id) continue;
        QV_ASSERT_MSG(currentShader == shader, "Two different shaders with same id: '%d'", id);
        // The cache already points at the newcomer; on a duplicate id it goes back to the shader
        // that stays registered.
        s_cache = currentShader;
        return;
    }
    shader->m_nextInBucket = head;
    head = shader;
    ++m_numShaders;
}

void ShaderManager::RemoveShader(uint32_t id) {
    QV_ASSERT(id != 0);
    if (m_numShaders == 0) return;
    // The link is the bucket head or the previous record's next field, so removing the first entry
    // needs no special case.
    for (Shader** link = &s_buckets[id % kNumBuckets]; *link != nullptr; link = &(*link)->m_nextInBucket) {
        if ((*link)->m_id != id) continue;
        Shader* shader = *link;
        *link = shader->m_nextInBucket;
        shader->m_nextInBucket = nullptr;
        --m_numShaders;
        break;
    }
    s_cache = nullptr;
}

void ShaderManager::Clear() {
    if (m_numShaders == 0) return;
    // Emptied first, so that the removal inside each release finds nothing.
    m_numShaders = 0;
    for (Shader*& head : s_buckets) {
        Shader* shader = head;
        head = nullptr;
        while (shader != nullptr) {
            // The next record is read first because Release may reset this one.
            Shader* next = shader->m_nextInBucket;
            shader->m_nextInBucket = nullptr;
            shader->Release();
            shader = next;
        }
    }
    // With the count at zero, RemoveShader returns before it drops the cache, so that is done
    // here.
    s_cache = nullptr;
}

}  // namespace qv::graphics
