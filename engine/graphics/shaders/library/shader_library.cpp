// The library's start and end, its data ids and the list of its shaders.
#include "engine/graphics/shaders/library/shader_library.h"

#include "engine/arena/core/arena_iterator.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/immediate_mode.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/shader_device.h"
#include "engine/graphics/shaders/vertex_shader.h"

namespace qv::graphics {
namespace {

using core::arena::ArenaIterator;
using core::arena::UnfixContextImpl;

// The records hold no pointers: the callbacks only check their context.
UnfixContextImpl* RecordUnfix(void*, UnfixContextImpl* offset) {
    // The iterator is tested before GetArena is called on it, so a null one fails the assertion
    // instead of being dereferenced.
    QV_ASSERT(offset->iterator != nullptr && offset->iterator->GetArena());
    // The context goes back unchanged because the record has nothing to write into it.
    return offset;
}
bool RecordFixup(void*, ArenaIterator* iterator) {
    QV_ASSERT(iterator != nullptr && iterator->GetArena());
    // There is nothing in a record that could fail to be fixed up, so the answer is true for any
    // input.
    return true;
}
// Reuses the fixup for its check and drops the result, which is always true.
void RecordRefix(void* record, ArenaIterator* iterator) { RecordFixup(record, iterator); }

// A row of the table below. A null result from initialize means that the shader did not start; the
// result of release is not looked at.
struct LibraryShader {
    Shader* (*initialize)();
    Shader* (*release)();
};

// The library's shaders in initialisation order.
const LibraryShader kShaders[] = {
    {D3D9ShaderGeneric2DInitialize, D3D9ShaderGeneric2DRelease},
    {D3D9ShaderGeneric3DStaticInitialize, D3D9ShaderGeneric3DStaticRelease},
    {D3D9ShaderGeneric3DStaticNoLightNoFogInitialize, D3D9ShaderGeneric3DStaticNoLightNoFogRelease},
    {D3D9ShaderGeneric3DSkinningInitialize, D3D9ShaderGeneric3DSkinningRelease},
    {D3D9ShaderGeneric3DMorphingInitialize, D3D9ShaderGeneric3DMorphingRelease},
    {D3D9ShaderGenericPointSpriteInitialize, D3D9ShaderGenericPointSpriteRelease},
    {D3D9ShaderGeneric3DStaticConstantColorInitialize, D3D9ShaderGeneric3DStaticConstantColorRelease},
    {D3D9ShaderGeneric3DSkinningConstantColorInitialize, D3D9ShaderGeneric3DSkinningConstantColorRelease},
    {D3D9ShaderGeneric3DMorphingConstantColorInitialize, D3D9ShaderGeneric3DMorphingConstantColorRelease},
    {D3D9ShaderEnvMapInitialize, D3D9ShaderEnvMapRelease},
    {D3D9ShaderEnvMapSkinningInitialize, D3D9ShaderEnvMapSkinningRelease},
    {D3D9ShaderEnvMapMorphingInitialize, D3D9ShaderEnvMapMorphingRelease},
    {D3D9ShaderNormalMapInitialize, D3D9ShaderNormalMapRelease},
    {D3D9ShaderNormalMapSkinningInitialize, D3D9ShaderNormalMapSkinningRelease},
    {D3D9ShaderNormalMapMorphingInitialize, D3D9ShaderNormalMapMorphingRelease},
    {D3D9ShaderNormalEnvMapInitialize, D3D9ShaderNormalEnvMapRelease},
    {D3D9ShaderNormalEnvMapSkinningInitialize, D3D9ShaderNormalEnvMapSkinningRelease},
    {D3D9ShaderNormalEnvMapMorphingInitialize, D3D9ShaderNormalEnvMapMorphingRelease},
    {D3D9ShaderLightMapInitialize, D3D9ShaderLightMapRelease},
    {D3D9ShaderLightMapSkinningInitialize, D3D9ShaderLightMapSkinningRelease},
    {D3D9ShaderLightMapMorphingInitialize, D3D9ShaderLightMapMorphingRelease},
    {D3D9ShaderCubeMapInitialize, D3D9ShaderCubeMapRelease},
    {D3D9ShaderCubeMapSkinningInitialize, D3D9ShaderCubeMapSkinningRelease},
    {D3D9ShaderCubeMapMorphingInitialize, D3D9ShaderCubeMapMorphingRelease},
    {D3D9ShaderSpecularMapInitialize, D3D9ShaderSpecularMapRelease},
    {D3D9ShaderSpecularMapSkinningInitialize, D3D9ShaderSpecularMapSkinningRelease},
    {D3D9ShaderSpecularMapMorphingInitialize, D3D9ShaderSpecularMapMorphingRelease},
    {D3D9ShaderFresnelEnvMapInitialize, D3D9ShaderFresnelEnvMapRelease},
    {D3D9ShaderFresnelEnvMapSkinningInitialize, D3D9ShaderFresnelEnvMapSkinningRelease},
    {D3D9ShaderFresnelEnvMapMorphingInitialize, D3D9ShaderFresnelEnvMapMorphingRelease},
    {D3D9ShaderFresnelCubeMapInitialize, D3D9ShaderFresnelCubeMapRelease},
    {D3D9ShaderFresnelCubeMapSkinningInitialize, D3D9ShaderFresnelCubeMapSkinningRelease},
    {D3D9ShaderFresnelCubeMapMorphingInitialize, D3D9ShaderFresnelCubeMapMorphingRelease},
    {D3D9ShaderFresnelTransparencyInitialize, D3D9ShaderFresnelTransparencyRelease},
    {D3D9ShaderFresnelTransparencySkinningInitialize, D3D9ShaderFresnelTransparencySkinningRelease},
    {D3D9ShaderFresnelTransparencyMorphingInitialize, D3D9ShaderFresnelTransparencyMorphingRelease},
    {D3D9ShaderTextureLightingInitialize, D3D9ShaderTextureLightingRelease},
    {D3D9ShaderTextureLightingSkinningInitialize, D3D9ShaderTextureLightingSkinningRelease},
    {D3D9ShaderTextureLightingMorphingInitialize, D3D9ShaderTextureLightingMorphingRelease},
    {D3D9ShaderProjectedMapInitialize, D3D9ShaderProjectedMapRelease},
    {D3D9ShaderProjectedMapSkinningInitialize, D3D9ShaderProjectedMapSkinningRelease},
    {D3D9ShaderProjectedMapMorphingInitialize, D3D9ShaderProjectedMapMorphingRelease},
};

// Halves x and y and turns y round, leaving z alone: (1, 1, z) becomes (0.5, -0.5, z). It adds no
// offset, so a range of -1 to 1 ends up as -0.5 to 0.5 and not as 0 to 1.
const math::Matrix44Affine kEnvironmentTextureMatrix(math::Vector4(0.5f, 0, 0, 0), math::Vector4(0, -0.5f, 0, 0),
                                                     math::Vector4(0, 0, 1, 0), math::Vector4(0, 0, 0, 0));
// With row vectors, x becomes x + 0.5z and y becomes -y + 0.5z. The 0.5 stands in the z row so
// that it is still 0.5 after the division by z. For example (-1, 1, 2) gives (0, 0, 2), which
// divides to (0, 0), and (1, -1, 2) gives (2, 2, 2), which divides to (1, 1).
const math::Matrix44Affine kProjectionBiasMatrix(math::Vector4(1, 0, 0, 0), math::Vector4(0, -1, 0, 0),
                                                 math::Vector4(0.5f, 0.5f, 1, 0), math::Vector4(0, 0, 0, 0));

}  // namespace

// Both getters return constants of this file, so the references stay valid after Release and do
// not depend on Initialize.
const math::Matrix44Affine& ShaderLibrary::GetEnvironmentTextureMatrix() { return kEnvironmentTextureMatrix; }
const math::Matrix44Affine& ShaderLibrary::GetProjectionBiasMatrix() { return kProjectionBiasMatrix; }

// Opens the system but starts no library shader; D3D9InitializeShaders does that separately. It
// must not be called again before Release has set m_initialized back to 0.
bool ShaderLibrary::Initialize() {
    QV_ASSERT_MSG(0 == m_initialized, "Shader library is already initialized");
    D3D9InstallShaderSystem();  // the default dispatch its shaders get
    if (!D3D9VertexShaderOpen()) return false;
    if (!D3D9PixelShaderOpen()) return false;
    // Both ends are included, so the ids from D3D9DATAID_ENVMAP to D3D9DATAID_FRESNELCOEFFICIENTS
    // must stay one unbroken range of records without pointers. An id added inside it is
    // registered here with the same callbacks.
    for (uint32_t id = D3D9DATAID_ENVMAP; id <= D3D9DATAID_FRESNELCOEFFICIENTS; ++id) {
        Shader::D3D9RegisterData(id, RecordUnfix, RecordRefix, RecordFixup, nullptr);
    }
    m_initialized = 1;
    // The immediate mode's own references to its three shaders, taken when it
    // starts, whether or not the whole library is initialised after it.
    static const ImmediateMode::BuiltInShader kImmediateModeShaders[ImmediateMode::kNumBuiltInShaders] = {
        {D3D9ShaderGeneric2DInitialize, D3D9ShaderGeneric2DRelease},
        {D3D9ShaderGeneric3DStaticNoLightNoFogInitialize, D3D9ShaderGeneric3DStaticNoLightNoFogRelease},
        {D3D9ShaderGenericPointSpriteInitialize, D3D9ShaderGenericPointSpriteRelease}};
    // The array is static, so it outlives this call. Its size comes from kNumBuiltInShaders: with
    // too few rows the rest would hold null functions, and too many would not compile.
    ImmediateMode::D3D9SetBuiltInShaders(kImmediateModeShaders);
    return true;
}

// The immediate mode gives up its references first, since the check below expects every count to
// be 0. For the same reason D3D9ReleaseShaders has to come before this call if the library's
// shaders were started.
void ShaderLibrary::Release() {
    ImmediateMode::D3D9ClearBuiltInShaders();
    for (uint32_t id = kFirstId; id <= kLastId; ++id) {
        // The variable is read only by the assertion, hence maybe_unused for builds where that
        // expands to nothing. An id with no shader gives null and passes.
        [[maybe_unused]] const Shader* shader = ShaderManager::GetShader(id);
        QV_ASSERT_MSG(shader == nullptr || 0 == shader->GetRefCount(), "Shader (ID=%d) was not released.",
                      static_cast<int32_t>(id));
    }
    // Closes in the reverse of the order in which Initialize opened them.
    D3D9PixelShaderRelease();
    D3D9VertexShaderRelease();
    m_initialized = 0;
}

bool ShaderLibrary::D3D9InitializeShaders() {
    uint32_t initialized = 0;
    for (const LibraryShader& shader : kShaders) {
        // A failed shader is only left out of the count, and the loop goes on to the next one.
        if (shader.initialize() != nullptr) ++initialized;
    }
    // One started shader is enough for success: if 41 of the 42 rows fail, the result is still
    // true. A caller that needs a certain shader cannot rely on this result alone.
    if (initialized == 0) {
        QV_PRINT(nullptr, "No shaders could be initialized in the shader library");
        return false;
    }
    return true;
}

void ShaderLibrary::D3D9ReleaseShaders() {
    // Runs from the last row to the first, the reverse of the start order. The index is tested
    // before it is lowered, so row 0 is still handled and the unsigned value is not used after it
    // wraps. No record is kept of which shaders started, so release is called for every row.
    for (size_t i = sizeof(kShaders) / sizeof(kShaders[0]); i-- > 0;) kShaders[i].release();
}

}  // namespace qv::graphics
