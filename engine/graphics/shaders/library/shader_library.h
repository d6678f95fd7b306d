// The shader library: ready-made shaders whose vertex and pixel shaders are
// generated at run time from builder lists. Initialize starts both
// generators, registers the library's shader data ids (64 to 68) and
// installs the immediate mode's three built-in shaders (taken back by
// Release); Release releases every generated shader. Each library shader is one static
// Shader object: its initialiser returns the same object every time, adding
// a reference after the first. Rendering thread only.
#pragma once

#include <cstdint>

#include "engine/graphics/shader.h"
#include "engine/math/matrix.h"

namespace qv::graphics {

enum : uint32_t {
    D3D9DATAID_ENVMAP = 64,
    D3D9DATAID_CUBEMAP = 65,
    D3D9DATAID_SPECULARMAP = 66,
    D3D9DATAID_PROJECTEDMAP = 67,
    D3D9DATAID_FRESNELCOEFFICIENTS = 68,
};

// The records behind the library's data ids; none holds a pointer.
struct D3D9ShaderDataEnvMap {
    float color[3];
    int32_t firstStage;  // non-zero: the map is in stage 0 and the base texture in stage 1
};
using D3D9ShaderDataCubeMap = D3D9ShaderDataEnvMap;
struct alignas(16) D3D9ShaderDataSpecularMap {
    float color[3];
    int32_t matrixType;
    math::Matrix44Affine matrix;
};
struct alignas(16) D3D9ShaderDataProjectedMap {
    int32_t matrixType;
    int32_t projection;  // 2: without perspective divide
    uint32_t unused[2];
    math::Matrix44Affine matrix;
};
struct D3D9ShaderDataFresnelCoefficients {
    float minimum;
    float maximum;
};

class ShaderLibrary {
  public:
    static bool Initialize();
    static void Release();
    static bool D3D9IsInitialized() { return m_initialized != 0; }
    // Initialises every library shader; true when at least one succeeded.
    static bool D3D9InitializeShaders();
    // Drops one reference of each, in reverse order.
    static void D3D9ReleaseShaders();

    // Identifiers of the library shaders.
    static constexpr uint32_t kFirstId = 0x80000001u;
    static constexpr uint32_t kLastId = 0x8000002Au;

    // The environment texture matrix and the projection bias matrix of the map effects.
    static const math::Matrix44Affine& GetEnvironmentTextureMatrix();
    static const math::Matrix44Affine& GetProjectionBiasMatrix();

  private:
    static inline uint32_t m_initialized = 0;
};

// The generic shaders: initialisers return the shared object (null when the
// device cannot run it); release functions drop one reference.
Shader* D3D9ShaderGeneric2DInitialize();
Shader* D3D9ShaderGeneric3DStaticInitialize();
Shader* D3D9ShaderGeneric3DStaticNoLightNoFogInitialize();
Shader* D3D9ShaderGeneric3DSkinningInitialize();
Shader* D3D9ShaderGeneric3DMorphingInitialize();
Shader* D3D9ShaderGenericPointSpriteInitialize();
Shader* D3D9ShaderGeneric3DStaticConstantColorInitialize();
Shader* D3D9ShaderGeneric3DSkinningConstantColorInitialize();
Shader* D3D9ShaderGeneric3DMorphingConstantColorInitialize();
Shader* D3D9ShaderGeneric2DRelease();
Shader* D3D9ShaderGeneric3DStaticRelease();
Shader* D3D9ShaderGeneric3DStaticNoLightNoFogRelease();
Shader* D3D9ShaderGeneric3DSkinningRelease();
Shader* D3D9ShaderGeneric3DMorphingRelease();
Shader* D3D9ShaderGenericPointSpriteRelease();
Shader* D3D9ShaderGeneric3DStaticConstantColorRelease();
Shader* D3D9ShaderGeneric3DSkinningConstantColorRelease();
Shader* D3D9ShaderGeneric3DMorphingConstantColorRelease();

// The map and lighting shaders, initialised and released like the generic ones.
Shader* D3D9ShaderEnvMapInitialize();
Shader* D3D9ShaderEnvMapRelease();
Shader* D3D9ShaderEnvMapSkinningInitialize();
Shader* D3D9ShaderEnvMapSkinningRelease();
Shader* D3D9ShaderEnvMapMorphingInitialize();
Shader* D3D9ShaderEnvMapMorphingRelease();
Shader* D3D9ShaderNormalMapInitialize();
Shader* D3D9ShaderNormalMapRelease();
Shader* D3D9ShaderNormalMapSkinningInitialize();
Shader* D3D9ShaderNormalMapSkinningRelease();
Shader* D3D9ShaderNormalMapMorphingInitialize();
Shader* D3D9ShaderNormalMapMorphingRelease();
Shader* D3D9ShaderNormalEnvMapInitialize();
Shader* D3D9ShaderNormalEnvMapRelease();
Shader* D3D9ShaderNormalEnvMapSkinningInitialize();
Shader* D3D9ShaderNormalEnvMapSkinningRelease();
Shader* D3D9ShaderNormalEnvMapMorphingInitialize();
Shader* D3D9ShaderNormalEnvMapMorphingRelease();
Shader* D3D9ShaderLightMapInitialize();
Shader* D3D9ShaderLightMapRelease();
Shader* D3D9ShaderLightMapSkinningInitialize();
Shader* D3D9ShaderLightMapSkinningRelease();
Shader* D3D9ShaderLightMapMorphingInitialize();
Shader* D3D9ShaderLightMapMorphingRelease();
Shader* D3D9ShaderCubeMapInitialize();
Shader* D3D9ShaderCubeMapRelease();
Shader* D3D9ShaderCubeMapSkinningInitialize();
Shader* D3D9ShaderCubeMapSkinningRelease();
Shader* D3D9ShaderCubeMapMorphingInitialize();
Shader* D3D9ShaderCubeMapMorphingRelease();
Shader* D3D9ShaderSpecularMapInitialize();
Shader* D3D9ShaderSpecularMapRelease();
Shader* D3D9ShaderSpecularMapSkinningInitialize();
Shader* D3D9ShaderSpecularMapSkinningRelease();
Shader* D3D9ShaderSpecularMapMorphingInitialize();
Shader* D3D9ShaderSpecularMapMorphingRelease();
Shader* D3D9ShaderFresnelEnvMapInitialize();
Shader* D3D9ShaderFresnelEnvMapRelease();
Shader* D3D9ShaderFresnelEnvMapSkinningInitialize();
Shader* D3D9ShaderFresnelEnvMapSkinningRelease();
Shader* D3D9ShaderFresnelEnvMapMorphingInitialize();
Shader* D3D9ShaderFresnelEnvMapMorphingRelease();
Shader* D3D9ShaderFresnelCubeMapInitialize();
Shader* D3D9ShaderFresnelCubeMapRelease();
Shader* D3D9ShaderFresnelCubeMapSkinningInitialize();
Shader* D3D9ShaderFresnelCubeMapSkinningRelease();
Shader* D3D9ShaderFresnelCubeMapMorphingInitialize();
Shader* D3D9ShaderFresnelCubeMapMorphingRelease();
Shader* D3D9ShaderFresnelTransparencyInitialize();
Shader* D3D9ShaderFresnelTransparencyRelease();
Shader* D3D9ShaderFresnelTransparencySkinningInitialize();
Shader* D3D9ShaderFresnelTransparencySkinningRelease();
Shader* D3D9ShaderFresnelTransparencyMorphingInitialize();
Shader* D3D9ShaderFresnelTransparencyMorphingRelease();
Shader* D3D9ShaderTextureLightingInitialize();
Shader* D3D9ShaderTextureLightingRelease();
Shader* D3D9ShaderTextureLightingSkinningInitialize();
Shader* D3D9ShaderTextureLightingSkinningRelease();
Shader* D3D9ShaderTextureLightingMorphingInitialize();
Shader* D3D9ShaderTextureLightingMorphingRelease();
Shader* D3D9ShaderProjectedMapInitialize();
Shader* D3D9ShaderProjectedMapRelease();
Shader* D3D9ShaderProjectedMapSkinningInitialize();
Shader* D3D9ShaderProjectedMapSkinningRelease();
Shader* D3D9ShaderProjectedMapMorphingInitialize();
Shader* D3D9ShaderProjectedMapMorphingRelease();

}  // namespace qv::graphics
