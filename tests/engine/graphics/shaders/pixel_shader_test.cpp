// Pixel shader generation: the text of known descriptors, profiles, the
// cache and its replacement, constant registers and upload checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/graphics/active_state.h"
#include "engine/graphics/device.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/shader_text.h"
#include "tests/engine/graphics/shaders/shader_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;

// The expected text for effects 2, 6 and 11 in that order: sample texture 0, multiply by the
// vertex colour, blend towards the fog colour. It is compared character by character, so blank
// lines and spacing count. The fog constant sits in c31 because a 2.0 shader's registers are
// handed out from the top.
const char kCopyModulateFog[] =
    "extern uniform sampler Sampler0 : register(s0);\n"
    "extern uniform float3 FogColor : register(c31);\n"
    "\nstruct PS_IN\n{\n"
    "float4 color :COLOR0;\n"
    "float4 specularAndFog :COLOR1;\n"
    "float4 texcoord0 :TEXCOORD0;\n"
    "};\n\n"
    "struct PS_CURRENT\n{\nfloat4 color;\n};\n\n"
    "struct PS_OUT\n{\nfloat4 color :COLOR0;\n};\n\n"
    "PS_OUT main( PS_IN In )\n{\nPS_CURRENT Current;\nPS_OUT Out;\n"
    "\nCurrent.color = tex2D(Sampler0, In.texcoord0);\n"
    "\nCurrent.color = Current.color * In.color;\n"
    "\nCurrent.color.xyz = lerp(FogColor, Current.color.xyz, In.specularAndFog.w);\n"
    "\nOut.color = Current.color;\n"
    "\nreturn Out;\n}\n";

// Runs each test with an opened pixel shader cache and a current shader of pixel version 2.0. The
// current shader matters even where a test never mentions it, because its version decides both the
// compile profile and the range of constant registers.
class PixelShaderTest : public zqtest::GraphicsDeviceTest {
  protected:
    void SetUp() override {
        zqtest::GraphicsDeviceTest::SetUp();
        Device::D3D9SetOutputGeneratedShaderCode(false);
        ASSERT_TRUE(D3D9PixelShaderOpen());
        UseShader(0xFFFF0200);
    }
    void TearDown() override {
        // The cache is released while the device still exists, and the global shader pointer is
        // cleared before the shader it points to is released.
        D3D9PixelShaderRelease();
        S::m_shader = nullptr;
        m_shader.Release();
        zqtest::GraphicsDeviceTest::TearDown();
    }
    // Replaces the current shader with one of another pixel version. An ID of 0 means the member
    // has not been initialised yet, so there is nothing to release on the first call. Descriptors
    // built earlier keep the registers of the old version and have to be built again.
    void UseShader(uint32_t maxPixelVersion) {
        if (m_shader.GetID() != 0) m_shader.Release();
        Shader::D3D9Initialize(&m_shader, 0x80000077, 0, 0, D3D9VERTEXELEMENT_ALL, 0xFFFE0101, 0xFFFE0300, 0,
                               maxPixelVersion);
        S::m_shader = &m_shader;
    }
    // A descriptor of the given effects and UV mappings, registers assigned.
    static D3D9PixelShaderDescriptor Descriptor(std::initializer_list<uint8_t> effects, uint8_t uv0 = 1) {
        // The static m_emptySlot is the position where AddEffect writes next. It is shared by all
        // descriptors, so it must go back to 0 before a new list is started; the zeroed descriptor
        // then supplies the terminator after the last effect. The update call comes last because
        // it assigns registers to the effects already in the list.
        D3D9PixelShaderDescriptor d{};
        D3D9PixelShaderDescriptor::m_emptySlot = 0;
        for (uint8_t e : effects) D3D9PixelShaderDescriptor::AddEffect(&d, e);
        d.uvMapping[0] = uv0;
        qvg_D3D9PixelShaderDispatchDescriptorUpdate(&d);
        return d;
    }
    Shader m_shader;
};

TEST_F(PixelShaderTest, KnownEffectsWriteTheirText) {
    for (uint8_t uv0 : {1, 0}) {  // without a mapping the generator gives sampler 0 set 0 itself
        const D3D9PixelShaderDescriptor d = Descriptor({2, 6, 11}, uv0);
        // Offsets are indexed by effect slot, not by effect number: slot 2 holds effect 11, the
        // fog, which is the only one of the three that declares a constant.
        EXPECT_EQ(d.constantOffsets[2], 31u) << "from the top of 32 registers";
        const char* profile = nullptr;
        uint32_t flags = 0;
        const char* text = qvg_D3D9WritePixelShaderText(&d, &profile, &flags);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, kCopyModulateFog);
        EXPECT_STREQ(profile, "ps_2_0");
        EXPECT_EQ(flags, 0x1u);
    }
    UseShader(0xFFFF0104);
    // Built again after the version change: this shader has 8 registers, so the top one is 7
    // instead of 31.
    const D3D9PixelShaderDescriptor d = Descriptor({2, 6, 11});
    EXPECT_EQ(d.constantOffsets[2], 7u);
    const char* profile = nullptr;
    uint32_t flags = 0;
    ASSERT_NE(qvg_D3D9WritePixelShaderText(&d, &profile, &flags), nullptr);
    EXPECT_STREQ(profile, "ps_1_4");
    EXPECT_EQ(flags, 0x10001u);
}

TEST_F(PixelShaderTest, TooManyConstantsAndUnknownVersionsAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    UseShader(0xFFFF0101);  // 8 registers
    zqtest::DispatchCapture capture;
    D3D9PixelShaderDescriptor d{};
    D3D9PixelShaderDescriptor::m_emptySlot = 0;
    // Each of these effects needs a register for its colour. Eight of them use up registers 7 down
    // to 0, and the ninth falls below the lower limit.
    for (int i = 0; i < 9; ++i) D3D9PixelShaderDescriptor::AddEffect(&d, D3D9PIXELSHADEREFFECT_MODULATEMATERIALCOLOR);
    qvg_D3D9PixelShaderDispatchDescriptorUpdate(&d);
    EXPECT_TRUE(capture.Reported("constantsOffset >= lowerConstantLimit"));

    UseShader(0xFFFF0202);
    const D3D9PixelShaderDescriptor plain = Descriptor({1});
    // Starts as a non-null string so that the null expected below must have been written by the
    // generator, which has no profile name for version 2.2.
    const char* profile = "unset";
    uint32_t flags = 0;
    qvg_D3D9WritePixelShaderText(&plain, &profile, &flags);
    EXPECT_EQ(profile, nullptr);
    EXPECT_TRUE(capture.Reported("profileName"));
}

TEST_F(PixelShaderTest, TheCacheCompilesOnceAndOrdersByMappings) {
    // Both descriptors have the same effects and differ only in the UV mapping of stage 0, so the
    // mapping has to be part of the cache key for the second one to get its own entry.
    D3D9PixelShaderDescriptor first = Descriptor({2, 6, 11}, 2);
    d3d9::IDirect3DPixelShader9* shader = qvg_D3D9GetGeneratedPixelShader(&first);
    ASSERT_NE(shader, nullptr) << "the generated text compiles";
    // The repeated lookup returns the same object, and the count of one create call below shows
    // that nothing was compiled for it.
    EXPECT_EQ(qvg_D3D9GetGeneratedPixelShader(&first), shader);
    EXPECT_EQ(Count(d3d9::Call::CreatePixelShader), 1u);
    D3D9PixelShaderDescriptor second = Descriptor({2, 6, 11}, 1);
    ASSERT_NE(qvg_D3D9GetGeneratedPixelShader(&second), nullptr);
    EXPECT_EQ(D3D9GetNumGeneratedPixelShaders(), 2u);
    EXPECT_EQ(Count(d3d9::Call::CreatePixelShader), 2u);

    // Selection: the last entry again binds without a search or a compile.
    std::memcpy(D3D9PixelShaderDescriptor::GetCurrent(), &second, sizeof second);
    D3D9PixelShaderDescriptor::DefaultLoadAndSelect();
    // The cache holds two shaders at this point, so one that is bound and differs from the first
    // must be the second.
    const auto* bound = S::m_pixelShader;
    EXPECT_NE(bound, nullptr);
    EXPECT_NE(bound, shader) << "the second entry is bound";
    EXPECT_EQ(Count(d3d9::Call::CreatePixelShader), 2u);
}

TEST_F(PixelShaderTest, TheLeastRecentlyUsedEntryGivesWay) {
    // 257 distinct keys: effect 1 with UV mappings 0 to 8 on stages 1 to 3.
    D3D9PixelShaderDescriptor keys[257];
    for (uint32_t i = 0; i < 257; ++i) {
        keys[i] = Descriptor({1}, 0);
        // The index is written in base 9 across the three stages. For example, 256 = 3 * 81 + 1 *
        // 9 + 4 gives the mappings 4, 1 and 3, so no two keys are equal.
        keys[i].uvMapping[1] = static_cast<uint8_t>(i % 9);
        keys[i].uvMapping[2] = static_cast<uint8_t>(i / 9 % 9);
        keys[i].uvMapping[3] = static_cast<uint8_t>(i / 81);
    }
    for (uint32_t i = 0; i < 256; ++i) {
        // Gives each entry its own time of use, from 10 to 265, so that the order of age is never
        // a tie.
        S::m_frameCounter = i + 10;
        ASSERT_NE(qvg_D3D9GetGeneratedPixelShader(&keys[i]), nullptr) << i;
    }
    S::m_frameCounter = 5000;
    ASSERT_NE(qvg_D3D9GetGeneratedPixelShader(&keys[0]), nullptr);  // key 0 used again: key 1 is now oldest
    // Starts after the cache has been filled, so the single message counted below belongs to the
    // replacement made for key 256.
    zqtest::DispatchCapture capture;
    ASSERT_NE(qvg_D3D9GetGeneratedPixelShader(&keys[256]), nullptr);
    EXPECT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(D3D9GetNumGeneratedPixelShaders(), 256u);
    const uint32_t creates = Count(d3d9::Call::CreatePixelShader);
    // Key 1 is left out because asking for it would evict another entry and spoil the check. It
    // comes after the loop, when the other keys have been shown to be present.
    for (uint32_t i = 0; i < 257; ++i) {
        if (i == 1) continue;
        qvg_D3D9GetGeneratedPixelShader(&keys[i]);
    }
    EXPECT_EQ(Count(d3d9::Call::CreatePixelShader), creates) << "every other key is still cached";
    qvg_D3D9GetGeneratedPixelShader(&keys[1]);
    EXPECT_EQ(Count(d3d9::Call::CreatePixelShader), creates + 1) << "the evicted key is made again";
    // The frame counter is static and would otherwise carry over into later tests.
    S::m_frameCounter = 0;
}

TEST_F(PixelShaderTest, UploadChecksFollowMasksAndMovedRegisters) {
    // The check takes the new descriptor first and the previously active one second, and returns
    // the soft states whose constants must be uploaded for the change.
    D3D9PixelShaderDescriptor previous = Descriptor({3});
    D3D9PixelShaderDescriptor empty{};
    EXPECT_EQ(D3D9PixelShaderEffectsCheckFlags(&previous, &empty), uint32_t(qvgD3D9SOFTSTATE_MATERIALCOLOR));
    D3D9PixelShaderDescriptor same = Descriptor({3});
    EXPECT_EQ(D3D9PixelShaderEffectsCheckFlags(&same, &previous), 0u) << "same effect, same registers";
    // The fog comes first and takes register 31, which pushes effect 3 to a lower one. The
    // material colour is the same value as before but is asked for again, because the device does
    // not hold it in the new register.
    D3D9PixelShaderDescriptor moved = Descriptor({11, 3});
    EXPECT_EQ(D3D9PixelShaderEffectsCheckFlags(&moved, &previous),
              uint32_t(qvgD3D9SOFTSTATE_MATERIALCOLOR | qvgD3D9SOFTSTATE_FOGCOLOR));

    // Registered again without an upload callback: never asked for.
    D3D9RegisterPixelShaderEffect(3, 0, 0x2, 1, 0, nullptr, nullptr, qvgD3D9SOFTSTATE_MATERIALCOLOR, nullptr);
    // The descriptor was built before the effect was registered again, yet the answer changes: the
    // check looks up the registered entry by effect number each time.
    EXPECT_EQ(D3D9PixelShaderEffectsCheckFlags(&same, &empty), 0u);

    // The material colour of effect 8 goes to its pixel register.
    backend->Log().Clear();
    const D3D9PixelShaderDescriptor modulate = Descriptor({8});
    D3D9PixelShaderEffectsUploadConstants(&modulate, qvgD3D9SOFTSTATE_MATERIALCOLOR);
    // Each pair is the start register and the number of registers: one register written at 31.
    EXPECT_EQ(zqtest::ConstantCalls(*backend, d3d9::Call::SetPixelShaderConstantF),
              (std::vector<std::pair<uint32_t, uint32_t>>{{31, 1}}));
}

TEST_F(PixelShaderTest, HexListsAndTheDumpFile) {
    const uint8_t effects[] = {2, 6, 11, 0};
    char buffer[32];
    // The length passed is 4, but the list stops at its zero terminator, so three effects are
    // printed. The last argument puts a space before each of them.
    D3D9AddHexEffectString(buffer, effects, 4, true);
    EXPECT_STREQ(buffer, " 02 06 0B");
    D3D9AddHexEffectString(buffer, effects, 4, false);
    EXPECT_STREQ(buffer, "02060B");

    Device::D3D9SetDumpHLSLSourceToFile(true);
    const D3D9PixelShaderDescriptor d = Descriptor({2, 6, 11});
    EXPECT_NE(qvg_D3D9GetGeneratedPixelShader(&d), nullptr);
    // Switched off straight after the one compile, because the setting is static and would make
    // later tests write files too.
    Device::D3D9SetDumpHLSLSourceToFile(false);
    // The name is made from the effects in hexadecimal, an underscore, and the UV mappings in
    // decimal without separators: 1 for stage 0, then a 0 for each of the others.
    const char* path = "./shaderdump/d3d9_02060B_10000000000000000.psh";
    FILE* file = std::fopen(path, "r");
    ASSERT_NE(file, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "extern uniform sampler Sampler0 : register(s0);\n");
    std::fclose(file);
    // Removed so that a later run cannot pass by reading a file left over from this one.
    std::remove(path);
}

// The dump file name is written within its buffer whatever the descriptor
// holds: every effect slot used (no terminator after them) and mappings of
// three digits still fit the path buffer; a shorter buffer gets no name and
// nothing written past it.
TEST_F(PixelShaderTest, TheDumpFileNameStaysInsideItsBuffer) {
    D3D9PixelShaderDescriptor full{};
    for (uint8_t& e : full.effect) e = 0xAB;
    for (uint8_t& m : full.uvMapping) m = 255;
    // The 16 bytes past the stated size act as a guard: any of them that is no longer '#' was
    // written out of bounds.
    std::vector<char> path(kPixelDumpPathSize + 16, '#');
    ASSERT_NE(D3D9PixelShaderDumpPath(&full, path.data(), kPixelDumpPathSize), nullptr);
    const std::string name = path.data();
    // The longest possible name fills the constant exactly, with one byte left for the terminator.
    // A longer prefix, or more effects or mappings, needs a larger constant.
    EXPECT_EQ(name.size(), kPixelDumpPathSize - 1);
    EXPECT_EQ(name.substr(0, 20), "./shaderdump/d3d9_AB");
    EXPECT_EQ(name.substr(name.size() - 7), "255.psh");
    EXPECT_EQ(path[kPixelDumpPathSize], '#');

    std::vector<char> small(64 + 16, '#');
    // 64 bytes cannot hold this name, so the result is null. Only the guard bytes are checked
    // afterwards; what the buffer itself holds after a failure is left open.
    EXPECT_EQ(D3D9PixelShaderDumpPath(&full, small.data(), 64), nullptr);
    for (size_t i = 64; i < small.size(); ++i) ASSERT_EQ(small[i], '#') << i;

    const D3D9PixelShaderDescriptor d = Descriptor({2, 6, 11});
    char usual[kPixelDumpPathSize];
    EXPECT_STREQ(D3D9PixelShaderDumpPath(&d, usual, sizeof usual), "./shaderdump/d3d9_02060B_10000000000000000.psh");
}

TEST_F(PixelShaderTest, BaseColorBuilderFollowsElementsAndLighting) {
    D3D9PixelShaderDescriptor d{};
    d.uvMapping[0] = 1;
    D3D9PixelShaderDescriptor::m_emptySlot = 0;
    S::m_vertexDescriptor = nullptr;  // no vertex colour, no UV0
    D3D9PixelShaderBuildBaseColor(&d);
    EXPECT_EQ(d.effect[0], D3D9PIXELSHADEREFFECT_MATERIALCOLOR);
    Shader lit;
    Shader::D3D9Initialize(&lit, 0x80000078, 0, D3D9SHADERFEATURE_LIT, D3D9VERTEXELEMENT_ALL, 0xFFFE0101, 0xFFFE0300,
                           0, 0xFFFF0200);
    S::m_shader = &lit;
    // Going back to slot 0 makes the second build overwrite the first choice, so effect[0] is
    // again the one to look at.
    D3D9PixelShaderDescriptor::m_emptySlot = 0;
    D3D9PixelShaderBuildBaseColor(&d);
    EXPECT_EQ(d.effect[0], D3D9PIXELSHADEREFFECT_VERTEXCOLOR) << "a lit shader has meaningful vertex colour";
    // The fixture's shader becomes current again before the local one is released, so the global
    // pointer never refers to a dead object.
    S::m_shader = &m_shader;
    lit.Release();
}

TEST_F(PixelShaderTest, RecordsFromArenasReplaceAndLeaveWithTheirArena) {
    const D3D9PixelShaderDescriptor d = Descriptor({2, 6, 11});
    d3d9::IDirect3DPixelShader9* generated = qvg_D3D9GetGeneratedPixelShader(&d);
    ASSERT_NE(generated, nullptr);
    d3d9::UINT size = 0;
    // With a null buffer GetFunction only reports the size of the bytecode in bytes.
    generated->GetFunction(nullptr, &size);
    EXPECT_EQ(D3D9PixelShadersGetResourceDescriptor().GetBaseResourceDescriptor(0).GetSize(), (size + 56 + 3) & ~3u);

    // A record of the same key, as an arena's fix-up hands it over.
    std::vector<uint32_t> record(14 + size / 4, 0);
    auto* bytes = reinterpret_cast<uint8_t*>(record.data());
    std::memcpy(bytes, d.uvMapping, 17);
    std::memcpy(bytes + 17, d.effect, 32);
    generated->GetFunction(bytes + 52, &size);
    {
        zqtest::DispatchCapture capture;
        qvgD3D9AddPixelShaderFromArena(bytes, bytes + 17, reinterpret_cast<const uint32_t*>(bytes + 52), 7);
        ASSERT_EQ(capture.messages.size(), 1u);
        EXPECT_NE(capture.messages[0].find("Overwriting pixel shader descriptor."), std::string::npos);
    }
    // The count stays at 1 because the record has the same mappings and effects as the generated
    // entry, and so takes its place instead of being added beside it.
    EXPECT_EQ(D3D9GetNumGeneratedPixelShaders(), 1u);
    EXPECT_NE(qvg_D3D9GetGeneratedPixelShader(&d), generated) << "the arena's shader replaced the generated one";
    D3D9PixelShaderDescriptorDestruct(bytes);
    EXPECT_EQ(D3D9GetNumGeneratedPixelShaders(), 0u) << "the arena's entry leaves with it";
}

}  // namespace
}  // namespace qv::graphics
