// Vertex shader generation with the built-in effects and builders, and the
// default dispatch that ties both generators to a shader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/active_state.h"
#include "engine/graphics/device.h"
#include "engine/graphics/light.h"
#include "engine/graphics/raster.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/shader_device.h"
#include "engine/graphics/shaders/vertex_shader.h"
#include "engine/graphics/vertex_descriptor.h"
#include "tests/engine/graphics/shaders/generator_fixture.h"
#include "tests/engine/graphics/shaders/shader_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;

// Drives vertex shader generation from effect lists to bound device shaders. A list is filled
// either by AddEffect calls or by builders that read the active state, the descriptor update then
// gives the listed effects their constant registers, and the result goes on as text, as a device
// shader or through the default dispatch. The next free slot, the lights, the fog type, the
// texcoord mapping and the changed-state bits are statics, so tests set them before use and must
// not leave them behind for the next test.
class VertexShaderTest : public zqtest::ShaderGeneratorTest {
  protected:
    void SetUp() override {
        zqtest::ShaderGeneratorTest::SetUp();
        // The lights are static and the lighting builder reads their counts, so a count left from
        // elsewhere would add light effects to the lists compared here.
        std::memset(&S::m_lightsArray, 0, sizeof S::m_lightsArray);
    }
    void TearDown() override {
        std::memset(&S::m_lightsArray, 0, sizeof S::m_lightsArray);
        std::memset(S::m_uvMapping, 0, sizeof S::m_uvMapping);
        // Has to follow the memset, so that what is derived from the mapping matches the zeroed
        // table again.
        ActiveState::D3D9UpdateUVMapping();
        S::m_fogType = 0;
        zqtest::ShaderGeneratorTest::TearDown();
    }
    // Makes a finished descriptor from a plain list of effect ids: value-initialised so that
    // unused slots read 0, filled in order, then given its constant registers.
    static D3D9VertexShaderDescriptor Descriptor(std::initializer_list<uint8_t> effects) {
        D3D9VertexShaderDescriptor d{};
        // The free slot belongs to the class, not to a descriptor. Without the reset the effects
        // would go in behind those of the descriptor filled before, and slot 0 would stay 0.
        D3D9VertexShaderDescriptor::m_emptySlot = 0;
        for (uint8_t e : effects) D3D9VertexShaderDescriptor::AddEffect(&d, e);
        qvg_D3D9VertexShaderDispatchDescriptorUpdate(&d);
        return d;
    }
};

TEST_F(VertexShaderTest, BuildersPickEffectsAndRegistersFromTheState) {
    S::m_lightsArray.numDirectional = 2;
    S::m_fogType = 1;
    // The mapping is changed directly, so the update on the next line has to run before the
    // texcoord builder does.
    S::m_uvMapping[0] = 1;
    ActiveState::D3D9UpdateUVMapping();
    D3D9VertexShaderDescriptor d{};
    D3D9VertexShaderDescriptor::m_emptySlot = 0;
    D3D9VertexShaderDescriptor::AddEffect(&d, D3D9VERTEXSHADEREFFECT_TRANSFORM);
    D3D9VertexShaderBuildTexcoords(&d);
    D3D9VertexShaderBuildLighting(&d);
    D3D9VertexShaderBuildFog(&d);
    // The ids come in the order of the calls: the transform, one texcoord effect, four lighting
    // effects (46 is the one for two directional lights), then fog. The closing 0 is compared too,
    // so an eighth effect would fail the test.
    const uint8_t expected[] = {33, 2, 40, 46, 42, 44, 28, 0};
    EXPECT_EQ(std::memcmp(d.effect, expected, sizeof expected), 0);
    qvg_D3D9VertexShaderDispatchDescriptorUpdate(&d);
    // Registers are handed out downwards from c255. Ambient takes 255, two lights with a direction
    // and a colour take four more (255 - 4 = 251), and the material colour and the fog take one
    // each, 250 and 249.
    EXPECT_EQ(d.constantOffsets[2], 255u) << "ambient";
    EXPECT_EQ(d.constantOffsets[3], 251u) << "two directional lights: directions c251-252, colours c253-254";
    EXPECT_EQ(d.constantOffsets[5], 250u) << "material colour";
    EXPECT_EQ(d.constantOffsets[6], 249u) << "fog parameters";
    // And the text it makes compiles into a device shader.
    EXPECT_NE(qvg_D3D9GetGeneratedVertexShader(&d), nullptr);
}

TEST_F(VertexShaderTest, SkinningAndMorphingFollowWeightsNormalsAndLights) {
    Shader::D3D9DataSkinWeights weights = {2};
    // The slot holds the address of a local, so it is set back to null further down, before the
    // local ends.
    S::m_shaderData.data[D3D9DATAID_SKINWEIGHTS] = &weights;
    D3D9VertexShaderDescriptor d{};
    D3D9VertexShaderDescriptor::m_emptySlot = 0;
    D3D9VertexShaderDescriptor::SkinningUpdate(&d);
    EXPECT_EQ(d.effect[0], 13) << "no lights: position only";
    S::m_lightsArray.numDirectional = 1;
    // Back to slot 0, so the second update replaces the first result instead of adding behind it.
    D3D9VertexShaderDescriptor::m_emptySlot = 0;
    D3D9VertexShaderDescriptor::SkinningUpdate(&d);
    EXPECT_EQ(d.effect[0], 17);
    EXPECT_EQ(d.effect[1], D3D9VERTEXSHADEREFFECT_NORMALIZENORMAL);
    S::m_shaderData.data[D3D9DATAID_SKINWEIGHTS] = nullptr;

    Shader::D3D9DataMorphDelta morph = {0.0f};
    S::m_shaderData.data[D3D9DATAID_MORPHDELTA] = &morph;
    D3D9VertexShaderDescriptor::m_emptySlot = 0;
    D3D9VertexShaderDescriptor::MorphingUpdate(&d);
    // The slot count is checked because effect[0] still holds the 17 of the skinning part. As
    // nothing was added, the next update can start at slot 0 without another reset.
    EXPECT_EQ(D3D9VertexShaderDescriptor::m_emptySlot, 0u) << "a delta of 0 adds nothing";
    morph.delta = 0.5f;
    D3D9VertexShaderDescriptor::MorphingUpdate(&d);
    EXPECT_EQ(d.effect[0], D3D9VERTEXSHADEREFFECT_MORPH) << "the vertex data has no second normal";
    S::m_shaderData.data[D3D9DATAID_MORPHDELTA] = nullptr;

    // One skinning effect on 256 registers: bones at c4-c243, others above.
    const D3D9VertexShaderDescriptor skinned = Descriptor({33, 13, 40});
    // The transform owns c0-c3, so the bones start at c4. They end at c243, which leaves the
    // registers counted down from c255 free for the ambient light.
    EXPECT_EQ(skinned.constantOffsets[1], 4u);
    EXPECT_EQ(skinned.constantOffsets[2], 255u);
}

// Every family of built-in effects writes text that compiles.
TEST_F(VertexShaderTest, GeneratedTextsOfEveryEffectFamilyCompile) {
    // One descriptor per inner list. The lit lists keep the order the lighting builder produces:
    // 40, the lights, 42, 44.
    const std::vector<std::vector<uint8_t>> lists = {
        {33, 1, 2, 40, 41, 42, 43, 44},
        {33, 2, 3, 4},
        {10, 33, 28},
        {11, 35, 33, 29},
        {12, 33}, {15, 33}, {17, 35, 33, 40, 46, 42, 44}, {23, 33}, {27, 33, 30},
        {34, 2},
        {38, 36, 37, 39, 33},
        {33, 32},
        {33, 40, 52, 42, 44},   // eight directional lights
        {33, 40, 57, 42, 44},   // five point lights
        {33, 40, 61, 42, 44},   // one spot light
        {33, 40, 68, 42, 44},   // four spot lights
        {33, 40, 70, 42, 44},   // two hemispherical lights
        {33, 40, 84, 42, 44},   // eight area lights
    };
    Device::D3D9SetOutputGeneratedShaderCode(false);
    for (const auto& list : lists) {
        D3D9VertexShaderDescriptor d{};
        D3D9VertexShaderDescriptor::m_emptySlot = 0;
        for (uint8_t e : list) D3D9VertexShaderDescriptor::AddEffect(&d, e);
        qvg_D3D9VertexShaderDispatchDescriptorUpdate(&d);
        // Made anew for each list, so that a failure quotes a message of this list and not one of
        // an earlier list.
        zqtest::DispatchCapture capture;
        EXPECT_NE(qvg_D3D9GetGeneratedVertexShader(&d), nullptr)
            << "effects " << int(list[0]) << "..." << (capture.messages.empty() ? "" : capture.messages.back());
    }
}

// One light must use only the x component, five must be split into a group of four and a group of
// one.
TEST_F(VertexShaderTest, LightingTextGroupsLightsByFour) {
    const D3D9VertexShaderDescriptor one = Descriptor({33, 45});
    const char* profile = nullptr;
    uint32_t flags = 0;
    std::string text = qvg_D3D9WriteVertexShaderText(&one, &profile, &flags);
    EXPECT_STREQ(profile, "vs_3_0");
    EXPECT_EQ(flags, 0x1u);
    // The dot product is clamped from below by the w of the light's direction, not by a fixed 0,
    // so the constants decide how far light wraps around a surface.
    EXPECT_NE(text.find("float4 directionalClamp;\n"
                        "directionalClamp.x = dot(Current.normal.xyz, -DirectionalLightsDirection[0].xyz);\n"
                        "directionalClamp.x = max(directionalClamp.x, DirectionalLightsDirection[0].w);\n"
                        "Current.color.xyz += directionalClamp.x * DirectionalLightsColor[0].xyz;\n"),
              std::string::npos)
        << text;
    const D3D9VertexShaderDescriptor five = Descriptor({33, 49});
    text = qvg_D3D9WriteVertexShaderText(&five, &profile, &flags);
    EXPECT_NE(text.find("directionalClamp.xyzw = max(directionalClamp.xyzw"), std::string::npos);
    // This can't match inside the four-wide line: there "xyzw" follows the dot, here " = " comes
    // right after the x.
    EXPECT_NE(text.find("directionalClamp.x = max(directionalClamp.x"), std::string::npos) << "a second group of one";
    // Index 4 is the fifth light, so the second group goes on counting where the first stopped.
    EXPECT_NE(text.find("DirectionalLightsColor[4].xyz"), std::string::npos);
}

// Effects 2 and 4 use sets 0 and 2, and set 1 has no effect in the list. The input declarations
// end at that gap, so set 2 is not declared although its effect is present.
TEST_F(VertexShaderTest, TexcoordInputsStopAtTheFirstMissingSet) {
    const D3D9VertexShaderDescriptor d = Descriptor({33, 2, 4});
    const char* profile = nullptr;
    uint32_t flags = 0;
    const std::string text = qvg_D3D9WriteVertexShaderText(&d, &profile, &flags);
    EXPECT_NE(text.find("float4 texcoord0 :TEXCOORD0;\n"), std::string::npos);
    EXPECT_EQ(text.find("float4 texcoord2 :TEXCOORD2;\n"), std::string::npos) << text;
}

// A descriptor with all 32 slots in use has no terminator after its list:
// the message and the dump file's name hold the 32 ids and nothing of the
// fields behind them.
TEST_F(VertexShaderTest, AFullEffectListIsReadOnlyUpToItsSlots) {
    D3D9VertexShaderDescriptor d{};
    D3D9VertexShaderDescriptor::m_emptySlot = 0;
    D3D9VertexShaderDescriptor::AddEffect(&d, D3D9VERTEXSHADEREFFECT_TRANSFORM);
    // AddEffect moves the free slot on by itself, so the loop ends with the last slot filled and
    // no 0 left in the list.
    while (D3D9VertexShaderDescriptor::m_emptySlot < D3D9MAXVERTEXSHADEREFFECTSLOTS)
        D3D9VertexShaderDescriptor::AddEffect(&d, D3D9VERTEXSHADEREFFECT_POINTSIZE);
    // Runs before the offsets are overwritten below, because it writes those same fields.
    qvg_D3D9VertexShaderDispatchDescriptorUpdate(&d);
    // Four nonzero bytes of 0x0C per field: a reader that waits for a 0 would take them for eight
    // more effects with id 12.
    d.constantOffsets[0] = 0x0C0C0C0C;  // would read as more effect ids
    d.constantOffsets[1] = 0x0C0C0C0C;

    std::string ids, name;
    for (uint32_t slot = 0; slot < D3D9MAXVERTEXSHADEREFFECTSLOTS; ++slot) {
        // Two hex digits and the terminator fit, since an effect id is one byte. The first id, 33,
        // becomes "21".
        char id[4];
        std::snprintf(id, sizeof id, "%02X", d.effect[slot]);
        ids += std::string(" ") + id;
        name += id;
    }
    const std::string path = "./shaderdump/d3d9_" + name + ".vsh";
    // Removes a file left by an earlier run, so that opening it below proves this call wrote it.
    std::remove(path.c_str());
    Device::D3D9SetOutputGeneratedShaderCode(true);
    Device::D3D9SetDumpHLSLSourceToFile(true);
    zqtest::DispatchCapture capture;
    // The returned shader is not looked at; only the message and the dump file count here.
    qvg_D3D9GetGeneratedVertexShader(&d);
    // Both switches are device-wide and would make later tests print and write files.
    Device::D3D9SetDumpHLSLSourceToFile(false);
    Device::D3D9SetOutputGeneratedShaderCode(false);
    ASSERT_FALSE(capture.messages.empty());
    const std::string& message = capture.messages[0];
    EXPECT_EQ(message.rfind("\nGenerating vertex shader:[Profile: ", 0), 0u) << message;
    // Compares everything behind the bracket, so one id too many fails as well as one too few.
    // Without a bracket, find gives npos, npos + 1 wraps to 0 and the whole message is compared,
    // which fails too.
    EXPECT_EQ(message.substr(message.find(']') + 1), ids + "\n");
    FILE* file = std::fopen(path.c_str(), "r");
    // Not an ASSERT, so the removal at the end still runs when the file is missing.
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) std::fclose(file);
    std::remove(path.c_str());
}

// A global, since a builder is a plain function that gets nothing but the descriptor.
int g_builderCalls = 0;
void CountingBuilder(D3D9VertexShaderDescriptor* d) {
    ++g_builderCalls;
    D3D9VertexShaderDescriptor::AddEffect(d, D3D9VERTEXSHADEREFFECT_TRANSFORM);
}

TEST_F(VertexShaderTest, DefaultDispatchRunsBuildersOnlyForTheirStates) {
    // Entries are either a function address or an effect id, told apart by size alone: below 256
    // is an id. One table can therefore mix both kinds.
    static const uintptr_t vertexBuilders[] = {reinterpret_cast<uintptr_t>(&CountingBuilder), 40, 44};
    static const uintptr_t pixelBuilders[] = {D3D9PIXELSHADEREFFECT_MATERIALCOLOR};
    Shader::D3D9SetVertexShaderBuilders(&m_shader, qvgD3D9SOFTSTATE_SHADER, 3, vertexBuilders);
    Shader::D3D9SetPixelShaderBuilders(&m_shader, qvgD3D9SOFTSTATE_SHADER, 1, pixelBuilders);
    EXPECT_EQ(Shader::D3D9GetDispatchCallback(&m_shader), &D3D9DefaultDispatchCB);
    g_builderCalls = 0;
    // Stands in for a real state change: the builders were registered for this bit, so the
    // dispatch runs them.
    S::m_softStateChanged = qvgD3D9SOFTSTATE_SHADER;
    ASSERT_TRUE(D3D9DefaultDispatchCB(&m_shader, nullptr));
    EXPECT_EQ(g_builderCalls, 1) << "an entry of 256 or more is called";
    const uint8_t expected[] = {33, 40, 44, 0};
    EXPECT_EQ(std::memcmp(D3D9VertexShaderDescriptor::GetCurrent()->effect, expected, sizeof expected), 0)
        << "entries below 256 are effect ids";
    EXPECT_NE(S::m_vertexShader, nullptr);
    EXPECT_NE(S::m_pixelShader, nullptr);
    EXPECT_EQ(Count(d3d9::Call::SetVertexShaderConstantF) > 0, true) << "new effects upload their constants";

    // Nothing the builders or the uploads depend on changed: nothing happens.
    backend->Log().Clear();
    // A bit the builders were not registered for, and on which none of the three effects'
    // constants depend.
    S::m_softStateChanged = qvgD3D9SOFTSTATE_UVMAPPING;
    ASSERT_TRUE(D3D9DefaultDispatchCB(&m_shader, nullptr));
    EXPECT_EQ(g_builderCalls, 1);
    EXPECT_TRUE(backend->Log().Records().empty());
    // The camera moved: the transform's constants go again, nothing is rebuilt.
    S::m_softStateChanged = qvgD3D9SOFTSTATE_CAMERA;
    ASSERT_TRUE(D3D9DefaultDispatchCB(&m_shader, nullptr));
    EXPECT_EQ(g_builderCalls, 1);
    // Pairs of first register and register count. One upload of c0-c3 means the ambient light and
    // the material colour were not sent again.
    EXPECT_EQ(zqtest::ConstantCalls(*backend, d3d9::Call::SetVertexShaderConstantF),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}}));
    S::m_softStateChanged = 0;
}

// Called like other builders, as its address is above 255, but it leaves the list empty. The pixel
// version differs only in the descriptor type.
void AddsNothing(D3D9VertexShaderDescriptor*) {}
void AddsNothingPixel(D3D9PixelShaderDescriptor*) {}

// Builders that add no effect for the current states leave no shader bound:
// the shaders generated for the states before are not left to draw these.
TEST_F(VertexShaderTest, BuildersThatAddNoEffectUnbindTheShadersOfTheStatesBefore) {
    static const uintptr_t vertexBuilders[] = {D3D9VERTEXSHADEREFFECT_TRANSFORM, 40};
    static const uintptr_t pixelBuilders[] = {D3D9PIXELSHADEREFFECT_MATERIALCOLOR};
    Shader::D3D9SetVertexShaderBuilders(&m_shader, qvgD3D9SOFTSTATE_SHADER, 2, vertexBuilders);
    Shader::D3D9SetPixelShaderBuilders(&m_shader, qvgD3D9SOFTSTATE_SHADER, 1, pixelBuilders);
    S::m_softStateChanged = qvgD3D9SOFTSTATE_SHADER;
    ASSERT_TRUE(D3D9DefaultDispatchCB(&m_shader, nullptr));
    // The null checks further down mean something only if real shaders were bound first.
    ASSERT_NE(S::m_vertexShader, nullptr);
    ASSERT_NE(S::m_pixelShader, nullptr);

    static const uintptr_t emptyVertex[] = {reinterpret_cast<uintptr_t>(&AddsNothing)};
    static const uintptr_t emptyPixel[] = {reinterpret_cast<uintptr_t>(&AddsNothingPixel)};
    Shader::D3D9SetVertexShaderBuilders(&m_shader, qvgD3D9SOFTSTATE_SHADER, 1, emptyVertex);
    Shader::D3D9SetPixelShaderBuilders(&m_shader, qvgD3D9SOFTSTATE_SHADER, 1, emptyPixel);
    // Raised again so that the dispatch runs the builders that were just replaced.
    S::m_softStateChanged = qvgD3D9SOFTSTATE_SHADER;
    zqtest::DispatchCapture capture;  // the empty lists are reported where assertions are on
    ASSERT_TRUE(D3D9DefaultDispatchCB(&m_shader, nullptr));
    EXPECT_EQ(S::m_vertexShader, nullptr);
    EXPECT_EQ(S::m_pixelShader, nullptr);

    // The first states again: their shaders are bound again.
    Shader::D3D9SetVertexShaderBuilders(&m_shader, qvgD3D9SOFTSTATE_SHADER, 2, vertexBuilders);
    Shader::D3D9SetPixelShaderBuilders(&m_shader, qvgD3D9SOFTSTATE_SHADER, 1, pixelBuilders);
    S::m_softStateChanged = qvgD3D9SOFTSTATE_SHADER;
    ASSERT_TRUE(D3D9DefaultDispatchCB(&m_shader, nullptr));
    EXPECT_NE(S::m_vertexShader, nullptr);
    EXPECT_NE(S::m_pixelShader, nullptr);
    S::m_softStateChanged = 0;
}

TEST_F(VertexShaderTest, DeviceStartRegistersTheEngineDataAndTheDefaultShader) {
    // The device start of the fixture ran the shader system's start.
    for (uint32_t id = 6; id <= 44; ++id) {
        EXPECT_NE(Shader::D3D9GetDataUploadCallback(id), nullptr) << id;
        EXPECT_EQ(Shader::GetDataUnfixCallback(id), nullptr) << id;
    }
    // Ids 3 to 5 are the opposite of 6 to 44: they have an unfix callback, and id 3 is checked to
    // have no upload callback.
    for (uint32_t id = 3; id <= 5; ++id) EXPECT_NE(Shader::GetDataUnfixCallback(id), nullptr) << id;
    EXPECT_EQ(Shader::D3D9GetDataUploadCallback(3), nullptr);
    Shader* shader = ShaderManager::GetShader(Shader::kDefaultShaderId);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetDeformation(), -1);
    D3D9ShaderDeviceStop();
    EXPECT_EQ(ShaderManager::GetShader(Shader::kDefaultShaderId), nullptr);
    // Also leaves the shader system running, as the fixture's teardown found it in the other
    // tests.
    D3D9ShaderDeviceStart();
    // The same address as before the stop, so the default shader is rebuilt in the same storage.
    EXPECT_EQ(ShaderManager::GetShader(Shader::kDefaultShaderId), shader) << "made again";
}

}  // namespace
}  // namespace qv::graphics
