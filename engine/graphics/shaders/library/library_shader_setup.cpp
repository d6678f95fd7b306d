// The common initialise pattern of library shaders.
#include "engine/graphics/shaders/library/library_shader_setup.h"

#include "engine/core/debug/assert.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/shaders/library/shader_library.h"

namespace qv::graphics {

// Brings a shared shader up on first use and counts references after that: a nonzero ID marks one
// that is already set up, so it only gains a reference. Effects are registered before the
// initialise call, and the builders are attached last, once the device has passed the version
// check. A null result means the set-up failed; ReleaseLibraryShader gives back one reference.
Shader* InitializeLibraryShader(Shader* shader, const LibraryShaderDefinition& d) {
    QV_ASSERT_MSG(ShaderLibrary::D3D9IsInitialized(), "Shader library is not initialized");
    if (shader->GetID() != 0) {
        shader->AddRef();
        return shader;
    }
    if (d.registerEffects != nullptr) d.registerEffects();
    Shader* initialized = Shader::D3D9Initialize(shader, d.id, d.deformation, d.featureFlags, d.vertexElements,
                                                 0xFFFE0101, 0xFFFE0300, d.minPixelShaderVersion, 0xFFFF0300);
    QV_ASSERT_MSG(initialized, "Shader could not be initialized");
    if (initialized == nullptr) return nullptr;
    if (!Shader::D3D9CheckDeviceVersions(shader)) {
        QV_PRINT(nullptr, "%s failed (ID 0x%x)", d.initializerName, d.id);
        shader->Release();
        return nullptr;
    }
    if (d.numDataTypes != 0) Shader::D3D9SetDataTypes(shader, d.numDataTypes, d.dataTypes);
    Shader::D3D9SetVertexShaderBuilders(shader, d.vertexMask, d.numVertexBuilders, d.vertexBuilders);
    // 0xFFFF0000 is pixel shader version 0.0, so a device without pixel shaders gets the vertex
    // builders alone.
    if (DevCapsManager::GetD3DCAPS9().PixelShaderVersion > 0xFFFF0000u) {
        Shader::D3D9SetPixelShaderBuilders(shader, d.pixelMask, d.numPixelBuilders, d.pixelBuilders);
    }
    return shader;
}

Shader* ReleaseLibraryShader(Shader* shader) {
    if (shader->GetRefCount() == 0) return shader;
    return shader->Release();
}

}  // namespace qv::graphics
