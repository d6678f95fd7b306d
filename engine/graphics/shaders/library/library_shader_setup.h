// The set-up every library shader shares, from a table row of its values.
#pragma once

#include <cstdint>

#include "engine/graphics/shader.h"

namespace qv::graphics {

struct LibraryShaderDefinition {
    const char* initializerName;  // for the "... failed (ID 0x%x)" message
    uint32_t id;
    int32_t deformation;
    uint32_t featureFlags;
    uint32_t vertexElements;
    uint32_t minPixelShaderVersion;
    uint32_t numDataTypes;
    const uint16_t* dataTypes;
    uint32_t vertexMask;
    uint32_t numVertexBuilders;
    const uintptr_t* vertexBuilders;
    uint32_t pixelMask;
    uint32_t numPixelBuilders;
    const uintptr_t* pixelBuilders;
    // Registers the library effects the builders use; null for none.
    void (*registerEffects)();
};

// The shared initialise pattern: a reference more when the shader exists,
// else initialise, check the device, set data types and builders.
Shader* InitializeLibraryShader(Shader* shader, const LibraryShaderDefinition& definition);
// One reference less; a shader that never initialised (the device could not
// run it) has none to drop.
Shader* ReleaseLibraryShader(Shader* shader);

}  // namespace qv::graphics
