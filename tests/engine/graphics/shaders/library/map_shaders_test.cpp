// The map and lighting library shaders: every one builds and compiles its
// shaders, the builders choose the effects (and so the samplers) the state
// calls for, effects take the constant registers in their stated order, and
// uploads write the values their lights and records give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/active_state.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/graphics/light.h"
#include "engine/graphics/raster.h"
#include "engine/graphics/shaders/library/library_effects.h"
#include "engine/graphics/shaders/library/shader_library.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/shader_math.h"
#include "engine/graphics/shaders/vertex_shader.h"
#include "engine/graphics/vertex_descriptor.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/engine/graphics/shaders/shader_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace qv::graphics {
namespace {

using zqtest::ExpectRegister;

using S = D3D9ActiveState;

// Checks the map and lighting shaders at three levels: whole shaders dispatched and compiled,
// single builders run on an empty descriptor, and constant uploads read back from the recording
// backend. The inputs travel through the static D3D9ActiveState, which the fixture resets around
// each test and then fills with vertices, textures, lights and shader data records. Dispatching
// leaves a current descriptor behind, from which the generated text is written again and searched
// for registers. Two derived fixtures repeat the setup on weaker devices. This struct pairs a
// shader's name with its initialize and release functions.
struct MapShader {
    const char* name;
    Shader* (*initialize)();
    Shader* (*release)();
};
// Builds one table entry from a stem: EnvMap becomes the name "EnvMap" with
// D3D9ShaderEnvMapInitialize and D3D9ShaderEnvMapRelease.
#define ZQ_SHADER(Stem) {#Stem, D3D9Shader##Stem##Initialize, D3D9Shader##Stem##Release}
// The suffix is pasted on before ZQ_SHADER sees its argument, so the second entry of EnvMap is
// named "EnvMapSkinning" and calls the matching functions.
#define ZQ_FAMILY(Stem) ZQ_SHADER(Stem), ZQ_SHADER(Stem##Skinning), ZQ_SHADER(Stem##Morphing)
// Eleven families of three variants give 33 entries. A stem whose functions are not declared stops
// the build.
const MapShader kMapShaders[] = {ZQ_FAMILY(EnvMap),        ZQ_FAMILY(NormalMap),      ZQ_FAMILY(NormalEnvMap),
                                 ZQ_FAMILY(LightMap),      ZQ_FAMILY(CubeMap),        ZQ_FAMILY(SpecularMap),
                                 ZQ_FAMILY(FresnelEnvMap), ZQ_FAMILY(FresnelCubeMap), ZQ_FAMILY(FresnelTransparency),
                                 ZQ_FAMILY(TextureLighting), ZQ_FAMILY(ProjectedMap)};
#undef ZQ_FAMILY
#undef ZQ_SHADER

// The register a global of the generated text was given, or -1.
int RegisterOf(const std::string& text, const std::string& name) {
    // A plain global is found by the spaces around its name, an array by the bracket after it. The
    // leading space keeps a longer name that merely ends in this one from matching.
    const size_t at = text.find(" " + name + " ");
    const size_t bracket = text.find(" " + name + "[");
    const size_t found = at != std::string::npos ? at : bracket;
    if (found == std::string::npos) return -1;
    // Takes the first register that follows the name, so the name's first occurrence must be its
    // declaration. The searched prefix is 10 characters long, and atoi stops at the closing
    // bracket: "register(c12)" gives 12.
    const size_t reg = text.find("register(c", found);
    return reg == std::string::npos ? -1 : std::atoi(text.c_str() + reg + 10);
}

// Fixture for the map shaders, with the library started, a camera placed and a data record set for
// the maps that need one. The objects live in the fixture's own buffers and the active state only
// points at them, so TearDown clears the state before it destroys them.
class MapShadersTest : public zqtest::GraphicsDeviceTest {
  protected:
    explicit MapShadersTest(d3d9::CapsPreset preset = d3d9::CapsPreset::Full) : GraphicsDeviceTest(preset) {}

    void SetUp() override {
        zqtest::GraphicsDeviceTest::SetUp();
        Device::D3D9SetOutputGeneratedShaderCode(false);
        ASSERT_TRUE(ShaderLibrary::Initialize());
        // Has to come before the assignments below, because it zeroes the shader data table they
        // fill.
        ResetState();
        camera = Camera::Initialize(Resource(cameraMemory));
        // An identity rotation with the translation (3, 4, 5), which the Fresnel upload is later
        // expected to write as the camera position.
        camera->SetWorldMatrix(math::Matrix44Affine(math::Vector4(1, 0, 0, 0), math::Vector4(0, 1, 0, 0),
                                                    math::Vector4(0, 0, 1, 0), math::Vector4(3, 4, 5, 1)));
        S::m_currentCamera = camera;
        // The three channels differ, so a swapped channel would show in the upload checks.
        envMap = {{1.0f, 0.5f, 0.25f}, 0};
        // Minimum 0.2 and maximum 1.0: the upload is expected to write their difference, 0.8,
        // followed by the minimum.
        fresnel = {0.2f, 1.0f};
        specular.color[0] = specular.color[1] = specular.color[2] = 1.0f;
        specular.matrixType = math::MATRIXTYPE_IDENTITY;
        projected.matrixType = math::MATRIXTYPE_IDENTITY;
        projected.projection = 1;
        // The environment map and the cube map share one record, so a change to envMap.firstStage
        // reaches the builders of both.
        S::m_shaderData.data[D3D9DATAID_ENVMAP] = &envMap;
        S::m_shaderData.data[D3D9DATAID_CUBEMAP] = &envMap;
        S::m_shaderData.data[D3D9DATAID_SPECULARMAP] = &specular;
        S::m_shaderData.data[D3D9DATAID_PROJECTEDMAP] = &projected;
        S::m_shaderData.data[D3D9DATAID_FRESNELCOEFFICIENTS] = &fresnel;
    }
    void TearDown() override {
        // Drops the pointers to rasters, lights and records before the objects behind them go
        // away.
        ResetState();
        // ResetState leaves the camera alone, so it is cleared separately.
        S::m_currentCamera = nullptr;
        // The rasters were built in rasterMemory, so only their destructors run and no memory is
        // freed.
        for (Raster* r : rasters) r->~Raster();
        if (vdesc != nullptr) vdesc->Release();
        ShaderLibrary::Release();
        zqtest::GraphicsDeviceTest::TearDown();
    }
    // Puts the static state that these tests change back to a known start. It is static data
    // shared by all tests in the process, so leftovers from one test would change which effects
    // the builders choose in the next. It forgets pointers without releasing what they point to.
    static void ResetState() {
        std::memset(&S::m_shaderData, 0, sizeof S::m_shaderData);
        std::memset(S::m_light, 0, sizeof S::m_light);
        std::memset(&S::m_lightsArray, 0, sizeof S::m_lightsArray);
        std::memset(S::m_raster, 0, sizeof S::m_raster);
        std::memset(S::m_uvMapping, 0, sizeof S::m_uvMapping);
        S::m_uvMappingMask = 0;
        S::m_uvMappingHighest = 0;
        S::m_vertexDescriptor = nullptr;
        S::m_shader = nullptr;
        S::m_fogType = 0;
        S::m_softStateChanged = 0;
        // Ones rather than zeros, so the material starts as white. The builder test lowers one
        // channel to get a material that is not.
        for (float& c : S::m_materialColor) c = 1.0f;
        ActiveState::D3D9SetTransform(nullptr, kMatrixTypeIdentity);
    }

    // Vertex data with position, normal, colours, two UV sets and a tangent frame.
    void UseFullVertices(bool colors = true) {
        std::vector<VertexDescriptor::BuildElement> elements = {
            {VertexDescriptor::USAGE_POSITION, 2, 0, 0}, {VertexDescriptor::USAGE_NORMAL, 2, 0, 0},
            {VertexDescriptor::USAGE_TEXCOORD, 1, 0, 0}, {VertexDescriptor::USAGE_TEXCOORD, 1, 0, 1},
            {VertexDescriptor::USAGE_TANGENT, 2, 0, 0},  {VertexDescriptor::USAGE_BINORMAL, 2, 0, 0}};
        // Added last, so the other elements keep their order with or without colours.
        if (colors) elements.push_back({VertexDescriptor::USAGE_COLOR, 4, 0, 0});
        // TearDown releases a single descriptor and there is one buffer for it, so a test calls
        // this once.
        vdesc = VertexDescriptor::Initialize(Resource(vdescMemory), uint32_t(elements.size()), elements.data());
        ASSERT_NE(vdesc, nullptr);
        S::m_vertexDescriptor = vdesc;
    }
    // Textures on stages 0 and 1, mapped to UV sets 0 and 1.
    void MapStages(uint32_t normalMapFormat = d3d9::D3DFMT_A8R8G8B8) {
        for (uint32_t stage = 0; stage < 2; ++stage) {
            // Each stage has its own slot in rasterMemory. Only stage 0 takes the format passed
            // in, as that is where the normal map goes; stage 1 stays A8R8G8B8.
            Raster* r = Raster::Initialize(Resource(rasterMemory[stage]), 4, 4, 1, Raster::TYPE_TEXTURE,
                                           stage == 0 ? normalMapFormat : uint32_t(d3d9::D3DFMT_A8R8G8B8));
            ASSERT_NE(r, nullptr);
            rasters.push_back(r);
            S::m_raster[stage] = r;
            // Stored as the UV set plus one, which leaves 0 for a stage without a mapping: stage 0
            // gets 1 and stage 1 gets 2.
            S::m_uvMapping[stage] = uint8_t(stage + 1);
        }
        // One bit for each UV set in use, here the first set and the one after it.
        S::m_uvMappingMask = D3D9VERTEXELEMENT_UV0 | (D3D9VERTEXELEMENT_UV0 << 1);
        // The largest mapping value stored above, again counted from one.
        S::m_uvMappingHighest = 2;
    }
    // Builds a light in the next slot of lightMemory and enters it in both light tables. The slot
    // is not checked against the eight the buffer holds, so callers must stay within them or set
    // lightsUsed back first. Two directional lights and a point light take slots 0, 1 and 2, and
    // the point light is entry 0 of its own type. Position, direction and radius are the values
    // the upload test expects in the registers.
    Light* AddLight(uint32_t type) {
        const uint32_t slot = lightsUsed++;
        Light* light = Light::Initialize(Resource(lightMemory[slot]), type);
        light->SetColor(0.5f, 0.25f, 1.0f);
        light->SetDirection(math::Vector4(0, 0, -1, 0));
        light->SetPosition(math::Vector4(1, 2, 3, 1));
        light->SetAttenuationRadius(10.0f);
        if (slot < QVGDRIVER_MAX_LIGHTS) S::m_light[slot] = light;
        // The count is read as the index of the new entry and then raised, so entries of a type
        // stay contiguous from 0.
        S::m_lightsArray.lights[type][S::m_lightsArray.CountOf(type)++] = light;
        ++S::m_lightsArray.numLights;
        return light;
    }
    // Dispatches the shader as a mesh draw would; both shaders must come out.
    void ExpectCompiles(Shader* shader, const char* name) {
        S::m_shader = shader;
        // Marks the shader as changed, so the dispatch has a reason to select its vertex and pixel
        // shaders.
        S::m_softStateChanged = qvgD3D9SOFTSTATE_SHADER;
        // Must exist before the dispatch, so that messages and asserts raised during it are
        // collected. The last message is added to the failure text below.
        zqtest::DispatchCapture capture;
        EXPECT_TRUE(shader->GetDispatchCallback()(shader, nullptr)) << name;
        EXPECT_NE(S::m_vertexShader, nullptr) << name << (capture.messages.empty() ? "" : ": " + capture.messages.back());
        EXPECT_NE(S::m_pixelShader, nullptr) << name << (capture.messages.empty() ? "" : ": " + capture.messages.back());
        for (const auto& a : capture.asserts) ADD_FAILURE() << name << ": " << a.expression << " " << a.message;
        // Callers may release the shader straight afterwards, so the active state must not keep
        // pointing at it.
        S::m_shader = nullptr;
    }
    // Writes the vertex shader source again from the current descriptor, so it describes the
    // shader of the latest dispatch. Call it after ExpectCompiles; the profile and flags are not
    // needed here.
    std::string VertexText() {
        const char* profile = nullptr;
        uint32_t flags = 0;
        return qvg_D3D9WriteVertexShaderText(D3D9VertexShaderDescriptor::GetCurrent(), &profile, &flags);
    }
    std::string PixelText() {
        const char* profile = nullptr;
        uint32_t flags = 0;
        return qvg_D3D9WritePixelShaderText(D3D9PixelShaderDescriptor::GetCurrent(), &profile, &flags);
    }
    // A register is four floats, so register 10 starts at float 40 of the recorded constants.
    const float* VertexRegister(uint32_t r) const { return &recording->VertexConstantsF()[r * 4]; }
    const float* PixelRegister(uint32_t r) const { return &recording->PixelConstantsF()[r * 4]; }

    Camera* camera = nullptr;
    alignas(16) uint8_t cameraMemory[sizeof(Camera)];
    alignas(16) uint8_t vdescMemory[256];
    alignas(16) uint8_t rasterMemory[2][32];
    alignas(16) unsigned char lightMemory[8][sizeof(Light)];
    // Index of the next free slot in lightMemory. Tests that start a new set of lights put it back
    // to 0.
    uint32_t lightsUsed = 0;
    VertexDescriptor* vdesc = nullptr;
    std::vector<Raster*> rasters;
    D3D9ShaderDataEnvMap envMap{};
    D3D9ShaderDataSpecularMap specular{};
    D3D9ShaderDataProjectedMap projected{};
    D3D9ShaderDataFresnelCoefficients fresnel{};
};

TEST_F(MapShadersTest, EveryMapShaderBuildsAndCompilesItsShaders) {
    UseFullVertices();
    MapStages();
    AddLight(Light::TYPE_DIRECTIONAL);
    AddLight(Light::TYPE_POINT);
    for (const MapShader& entry : kMapShaders) {
        Shader* shader = entry.initialize();
        ASSERT_NE(shader, nullptr) << entry.name;
        ExpectCompiles(shader, entry.name);
        entry.release();
        // The shader is read after its release, so this relies on the object outliving its last
        // reference.
        EXPECT_EQ(shader->GetRefCount(), 0u) << entry.name;
    }
    EXPECT_TRUE(ShaderLibrary::D3D9InitializeShaders());
    ShaderLibrary::D3D9ReleaseShaders();
}

// The normal map shader with every kind of tangent-space light, in groups.
TEST_F(MapShadersTest, NormalMapLightsOfEveryKindCompileWithTheirRegisters) {
    UseFullVertices(false);
    MapStages();
    Shader* shader = D3D9ShaderNormalMapInitialize();
    ASSERT_NE(shader, nullptr);
    // One light of each type, so every light group in the generated text holds a single light.
    for (uint32_t type : {Light::TYPE_DIRECTIONAL, Light::TYPE_POINT, Light::TYPE_SPOT, Light::TYPE_HEMISPHERICAL,
                          Light::TYPE_AREA})
        AddLight(type);
    ExpectCompiles(shader, "one light of each kind");
    const std::string vertex = VertexText();
    const int spot = RegisterOf(vertex, "SpotLightsPosition");
    // RegisterOf returns -1 for a missing name. Stopping here keeps the relative checks below from
    // comparing against that.
    ASSERT_GE(spot, 0);
    // With one spot light each array takes one register, which gives four in a row: position,
    // direction, angle, radius. The upload test expects the same order.
    EXPECT_EQ(RegisterOf(vertex, "SpotLightsDirection"), spot + 1);
    EXPECT_EQ(RegisterOf(vertex, "SpotLightsAngle"), spot + 2);
    EXPECT_EQ(RegisterOf(vertex, "SpotLightsRadius"), spot + 3);
    const std::string pixel = PixelText();
    EXPECT_NE(pixel.find("HemisphericalLightsColor[1][2]"), std::string::npos);

    // Three point lights: one group "xyz" with one radius register after the positions.
    std::memset(&S::m_lightsArray, 0, sizeof S::m_lightsArray);
    std::memset(S::m_light, 0, sizeof S::m_light);
    // The next lights are built over the old ones from slot 0. Both tables were cleared first, so
    // they hold no pointers to the lights being overwritten.
    lightsUsed = 0;
    for (int i = 0; i < 3; ++i) AddLight(Light::TYPE_POINT);
    ExpectCompiles(shader, "three point lights");
    const std::string points = VertexText();
    const int position = RegisterOf(points, "PointLightsPosition");
    ASSERT_GE(position, 0);
    // Positions take a register each, while the three radii share the x, y and z of one register.
    // With positions from c8, the radii would be in c11.
    EXPECT_EQ(RegisterOf(points, "PointLightsRadius"), position + 3);
    EXPECT_NE(points.find("extern uniform float4 PointLightsRadius[1]"), std::string::npos);
    EXPECT_NE(points.find("pointAtten.xyz = max(pointAtten.xyz, PointLightsRadius[0].xyz);"), std::string::npos);
    // Empties the log so that the calls examined below come from this upload and not from the
    // dispatch.
    backend->Log().Clear();
    D3D9VertexShaderEffectsUploadConstants(D3D9VertexShaderDescriptor::GetCurrent(), 0x3FC1);
    bool positions = false, radii = false;
    for (const auto& call : zqtest::ConstantCalls(*backend, d3d9::Call::SetVertexShaderConstantF)) {
        // Each pair is a start register and a register count. The loop looks for the first
        // position register and the radius register, each sent alone with a count of 1.
        positions |= call.first == uint32_t(position) && call.second == 1;
        radii |= call.first == uint32_t(position + 3) && call.second == 1;
    }
    EXPECT_TRUE(positions && radii) << "three position registers and one radius register";

    // Five area lights in the pixel shader: radii in two registers, colours after them.
    std::memset(&S::m_lightsArray, 0, sizeof S::m_lightsArray);
    std::memset(S::m_light, 0, sizeof S::m_light);
    lightsUsed = 0;
    for (int i = 0; i < 5; ++i) AddLight(Light::TYPE_AREA);
    ExpectCompiles(shader, "five area lights");
    const std::string areas = PixelText();
    const int radius = RegisterOf(areas, "AreaLightsRadius");
    ASSERT_GE(radius, 0);
    // Radii are packed four to a register, so five lights need two registers and the colours start
    // two after the radii.
    EXPECT_EQ(RegisterOf(areas, "AreaLightsColor"), radius + 2);
    // Five lights split into a group of four, handled as xyzw, and a group of one. The fifth
    // light's radius is therefore read from AreaLightsRadius[1].x.
    EXPECT_NE(areas.find("areaAtten.xyzw = 1.0f / areaDistInv.xyzw;"), std::string::npos);
    EXPECT_NE(areas.find("areaAtten.x = saturate( AreaLightsColor[0].w - (areaAtten.x * AreaLightsRadius[1].x) );"),
              std::string::npos);
    // The reference taken at the start is held over all three compiles and given back once.
    D3D9ShaderNormalMapRelease();
}

// The effects a builder adds, from an empty descriptor.
std::vector<int> PixelEffects(void (*builder)(D3D9PixelShaderDescriptor*), const uint8_t* uvMapping) {
    // Starts with every effect slot empty, so what the result lists was put there by the builder.
    D3D9PixelShaderDescriptor desc{};
    // Exactly three entries are copied, so callers must pass an array of at least three.
    std::memcpy(desc.uvMapping, uvMapping, 3);
    // The position of the next free slot is static and not part of the descriptor. Without this
    // reset a builder would carry on from where the previous call stopped.
    D3D9PixelShaderDescriptor::m_emptySlot = 0;
    builder(&desc);
    std::vector<int> effects;
    // Zero marks an unused slot. The rest keep their slot order, which the tests compare as well
    // as the effects themselves.
    for (uint8_t e : desc.effect)
        if (e != 0) effects.push_back(e);
    return effects;
}
std::vector<int> VertexEffects(void (*builder)(D3D9VertexShaderDescriptor*)) {
    D3D9VertexShaderDescriptor desc{};
    // The same static slot position as for pixel shaders, but held separately by the vertex
    // descriptor class. No UV mapping is passed in, so what changes between calls is the active
    // state.
    D3D9VertexShaderDescriptor::m_emptySlot = 0;
    builder(&desc);
    std::vector<int> effects;
    for (uint8_t e : desc.effect)
        if (e != 0) effects.push_back(e);
    return effects;
}

TEST_F(MapShadersTest, BuildersChooseTheEffectsAndSamplerOrder) {
    UseFullVertices(false);
    MapStages();
    // One entry for each stage: only stage 0 mapped, only stage 1 mapped, or both.
    const uint8_t base[3] = {1, 0, 0}, second[3] = {0, 2, 0}, both[3] = {1, 2, 0};
    // The map after the base texture, or first with the base texture in stage 1.
    EXPECT_EQ(PixelEffects(qvg_D3D9PixelShaderDescEnvMapUpdate, base), (std::vector<int>{1, 7, 13}));
    // Moves the map ahead of the base texture, turning the order 7, 13 into 13, 7. The cube map
    // builder reads the same record and puts its map first too.
    envMap.firstStage = 1;
    EXPECT_EQ(PixelEffects(qvg_D3D9PixelShaderDescEnvMapUpdate, second), (std::vector<int>{1, 13, 7}));
    EXPECT_EQ(PixelEffects(qvg_D3D9PixelShaderDescCubeMapFresnelUpdate, second), (std::vector<int>{1, 18, 7}));
    // Put back so the calls that follow see the record as SetUp left it.
    envMap.firstStage = 0;

    // Normal map without lights: the normal sampler is skipped.
    EXPECT_EQ(PixelEffects(qvg_D3D9PixelShaderDescNormalMapUpdate, both), (std::vector<int>{12, 1, 7}));
    EXPECT_EQ(VertexEffects(qvg_D3D9VertexShaderDescNormalMapUpdate), (std::vector<int>{40, 44}));
    // Two directional and one point light; the A8R8G8B8 normal map is unpacked.
    AddLight(Light::TYPE_DIRECTIONAL);
    AddLight(Light::TYPE_DIRECTIONAL);
    AddLight(Light::TYPE_POINT);
    EXPECT_EQ(PixelEffects(qvg_D3D9PixelShaderDescNormalMapUpdate, base), (std::vector<int>{21, 20, 23, 30, 10}));
    S::m_materialColor[0] = 0.5f;
    // Two things changed since the last call: the material is no longer white and stage 1 is
    // mapped. Together they add 8 and 7 to the end of an otherwise equal list.
    EXPECT_EQ(PixelEffects(qvg_D3D9PixelShaderDescNormalMapUpdate, both), (std::vector<int>{21, 20, 23, 30, 10, 8, 7}));
    EXPECT_EQ(VertexEffects(qvg_D3D9VertexShaderDescNormalMapUpdate), (std::vector<int>{97, 104}));
    EXPECT_EQ(VertexEffects(qvg_D3D9VertexShaderDescLightMapUpdate), (std::vector<int>{40, 46, 53}));

    // A signed normal map is used as it is.
    rasters[0]->~Raster();
    // The new raster reuses the old one's memory, so the old destructor had to run first. The
    // result goes into rasters for TearDown and into the active state for the builders.
    rasters[0] = Raster::Initialize(Resource(rasterMemory[0]), 4, 4, 1, Raster::TYPE_TEXTURE, d3d9::D3DFMT_V8U8);
    ASSERT_NE(rasters[0], nullptr);
    S::m_raster[0] = rasters[0];
    EXPECT_FALSE(qvg_D3D9NeedToUnpackNormal());
    // Only the second effect is compared: 19 takes the place that 20 has in the lists for the
    // unpacked map.
    EXPECT_EQ(PixelEffects(qvg_D3D9PixelShaderDescNormalEnvMapUpdate, both)[1], 19);

    // Texture lighting follows light slot 0; an empty slot counts as directional.
    EXPECT_EQ(VertexEffects(qvg_D3D9VertexShaderDescTextureLightingUpdate), (std::vector<int>{89}));
    // Slot 0 held the first directional light. Putting the point light there changes the effect
    // from 89 to 90, although the per-type table is unchanged.
    S::m_light[0] = S::m_lightsArray.lights[Light::TYPE_POINT][0];
    EXPECT_EQ(VertexEffects(qvg_D3D9VertexShaderDescTextureLightingUpdate), (std::vector<int>{90}));
    S::m_light[0] = nullptr;
    EXPECT_EQ(VertexEffects(qvg_D3D9VertexShaderDescTextureLightingUpdate), (std::vector<int>{89}));

    // Skinning of the tangent frame for lit normal maps, position only without lights.
    Shader::D3D9DataSkinWeights weights{3};
    // The table keeps the address of a local, so weights must stay in scope while the builders
    // run. ResetState clears the entry in TearDown.
    S::m_shaderData.data[D3D9DATAID_SKINWEIGHTS] = &weights;
    EXPECT_EQ(VertexEffects(qvg_D3D9VertexShaderDescNormalMapSkinningUpdate), (std::vector<int>{26, 35, 36, 37}));
    // Only the per-type table is emptied and m_light is left as it is, so the shorter list that
    // follows comes from the table.
    std::memset(&S::m_lightsArray, 0, sizeof S::m_lightsArray);
    EXPECT_EQ(VertexEffects(qvg_D3D9VertexShaderDescNormalMapSkinningUpdate), (std::vector<int>{14}));
    // Still without lights, yet this builder skins the tangent frame, unlike the plain normal map
    // just above.
    EXPECT_EQ(VertexEffects(qvg_D3D9VertexShaderDescNormalEnvMapSkinningUpdate), (std::vector<int>{26, 35, 36, 37}));
}

TEST_F(MapShadersTest, UploadsWriteTheValuesOfTheirRecordsAndLights) {
    // The effects are registered directly, because this test runs no shader's initialize function
    // and fills its descriptors by hand.
    qvg_D3D9RegisterVertexShaderEffectsFresnel();
    qvg_D3D9RegisterVertexShaderEffectsTextureLighting();
    qvg_D3D9RegisterVertexShaderEffectsNormalMap();
    qvg_D3D9RegisterPixelShaderEffectsEnvMap();
    D3D9VertexShaderDescriptor vertex{};
    vertex.effect[0] = D3D9VERTEXSHADEREFFECT_FRESNELTRANSPARENCY;
    // The first register of the effect in the same slot. The offsets 10 and 20 lie far enough
    // apart that the two effects do not overwrite each other.
    vertex.constantOffsets[0] = 10;
    vertex.effect[1] = D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGDIRECTIONAL;
    vertex.constantOffsets[1] = 20;
    D3D9VertexShaderEffectsUploadConstants(&vertex, 0x4009 | 0x3FC1);
    ExpectRegister(VertexRegister(10), 3, 4, 5, 1, "camera position");
    ExpectRegister(VertexRegister(11), 0.8f, 0.2f, 0.0f, 1.0f, "fresnel maximum - minimum, minimum");
    // An empty slot still gets its register written, with a zero direction and 0.5 in w.
    ExpectRegister(VertexRegister(20), 0, 0, 0, 0.5f, "no light in slot 0");

    // Added only now, because the check above needs slot 0 to be empty.
    Light* spot = AddLight(Light::TYPE_SPOT);
    spot->SetConeAngles(0.5f, 1.0f);
    // Clears the two earlier effects so that only the spot light is uploaded.
    vertex = {};
    vertex.effect[0] = D3D9VERTEXSHADEREFFECT_TANGENTSPACESPOT1;
    vertex.constantOffsets[0] = 30;
    D3D9VertexShaderEffectsUploadConstants(&vertex, 0x3FC1);
    // The cone is stored as a scale and an offset applied to the cosine of the angle. With cos 0.5
    // = 0.878 and cos 1.0 = 0.540 the range is 0.337, so the scale is 2.965 and the offset -1.602.
    // The result is 1 at the inner angle and 0 at the outer one.
    const float range = std::cos(0.5f) - std::cos(1.0f);
    ExpectRegister(VertexRegister(30), 1, 2, 3, 0, "spot position");
    ExpectRegister(VertexRegister(31), 0, 0, -1, 0, "spot direction");
    ExpectRegister(VertexRegister(32), 1.0f / range, -std::cos(1.0f) / range, 0.5f, 0.0f, "spot cone");
    // A group of one uses only x for its radius; the other three components are written as zero.
    ExpectRegister(VertexRegister(33), 10, 0, 0, 0, "spot radius");

    D3D9PixelShaderDescriptor pixel{};
    pixel.effect[0] = D3D9PIXELSHADEREFFECT_ENVMAP;
    pixel.constantOffsets[0] = 4;
    D3D9PixelShaderEffectsUploadConstants(&pixel, 0x8);
    ExpectRegister(PixelRegister(4), 1.0f, 0.5f, 0.25f, 0.0f, "environment map colour");
}

// With pixel shaders the environment map's vertex upload leaves the texture
// factor alone; without them it sets it, but only when shader data changed.
class NoPixelShaderMapShadersTest : public MapShadersTest {
  protected:
    NoPixelShaderMapShadersTest() : MapShadersTest(d3d9::CapsPreset::NoPixelShaders) {}
};

TEST_F(NoPixelShaderMapShadersTest, TheEnvironmentMapColourGoesToTheTextureFactor) {
    qvg_D3D9RegisterVertexShaderEffectsEnvMap();
    D3D9VertexShaderDescriptor vertex{};
    vertex.effect[0] = D3D9VERTEXSHADEREFFECT_ENVMAP;
    backend->Log().Clear();
    D3D9VertexShaderEffectsUploadConstants(&vertex, 0x1);
    EXPECT_EQ(Count(d3d9::Call::SetRenderState), 0u);
    D3D9VertexShaderEffectsUploadConstants(&vertex, 0x8 | 0x1);
    bool factor = false;
    // Render state 60 is Direct3D 9's texture factor. The channels are scaled by 255 and cut off,
    // not rounded: 0.5 gives 127.5 and so 0x7F, 0.25 gives 63.75 and so 0x3F. If the state is set
    // more than once, the last value counts.
    for (const d3d9::CallRecord& record : backend->Log().Records())
        if (record.call == d3d9::Call::SetRenderState && record.args[0] == 60) factor = record.args[1] == 0x00FF7F3Fu;
    EXPECT_TRUE(factor) << "255, 127, 63 packed as 0x00RRGGBB";
}

// On a pixel shader 1.1 device the families that need more are left out.
class PixelShader11MapShadersTest : public MapShadersTest {
  protected:
    PixelShader11MapShadersTest() : MapShadersTest(d3d9::CapsPreset::FourSamplerStages) {}
};

TEST_F(PixelShader11MapShadersTest, FamiliesAboveTheDeviceFailWithTheirNames) {
    zqtest::DispatchCapture capture;
    // The plain normal map is accepted on this device. Its reference is held to the end of the
    // test, beside any the library takes.
    Shader* normalMap = D3D9ShaderNormalMapInitialize();
    EXPECT_NE(normalMap, nullptr);
    EXPECT_EQ(D3D9ShaderNormalEnvMapInitialize(), nullptr);
    EXPECT_EQ(D3D9ShaderFresnelCubeMapInitialize(), nullptr);
    // A refused initializer returns null, so there is no reference to give back for these three.
    EXPECT_EQ(D3D9ShaderProjectedMapMorphingInitialize(), nullptr);
    bool named = false;
    for (const std::string& m : capture.messages)
        named |= m.find("D3D9ShaderProjectedMapMorphingInitialize failed (ID 0x80000029)") != std::string::npos;
    EXPECT_TRUE(named);
    // The library as a whole still reports success after single families were refused, so true
    // does not mean that every shader is available.
    EXPECT_TRUE(ShaderLibrary::D3D9InitializeShaders());
    ShaderLibrary::D3D9ReleaseShaders();
    D3D9ShaderNormalMapRelease();
}

}  // namespace
}  // namespace qv::graphics
