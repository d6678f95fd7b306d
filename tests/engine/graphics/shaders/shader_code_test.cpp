// Compiled shader code objects on the recording device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/shaders/shader_code.h"
#include "tests/engine/graphics/shaders/shader_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;

// Holds the storage for one code object at a time. A second call to Make reuses or reallocates the
// vector, so the pointer from the first call must not be used after it.
class ShaderCodeTest : public zqtest::GraphicsDeviceTest {
  protected:
    // Sizes the storage from the resource descriptor and builds the object in place there. The
    // vector knows nothing of the object, so a test has to run the destructor itself, directly or
    // through the registry.
    ShaderCode* Make(const std::vector<uint32_t>& tokens, uint32_t type) {
        const ResourceDescriptor descriptor = ShaderCode::GetResourceDescriptor(tokens.data(), type, 0);
        EXPECT_EQ(descriptor.GetBaseResourceDescriptor(0).GetSize(), tokens.size() * 4 + 8);
        memory.assign(descriptor.GetBaseResourceDescriptor(0).GetSize() / 4, 0);
        return ShaderCode::Initialize(Resource(memory.data()), tokens.data(), type, 0);
    }
    std::vector<uint32_t> memory;
};

TEST_F(ShaderCodeTest, InputsVersionAndOneObjectForTwoDispatches) {
    const std::vector<uint32_t> tokens = zqtest::CompileShader(zqtest::VertexShaderText(), "vs_2_0");
    ShaderCode* code = Make(tokens, ShaderCode::VERTEX_SHADER);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetInputUsageMask(), 0x1u | 0x1000000u | 0x20000u);
    // The version is the first token of the bytecode stream.
    EXPECT_EQ(code->GetVersion(), 0xFFFE0200u);
    EXPECT_EQ(code->GetBytecodeSize(), tokens.size() * 4);
    EXPECT_EQ(Count(d3d9::Call::CreateVertexShader), 1u) << "made at once";

    code->Dispatch();
    code->Dispatch();
    EXPECT_EQ(Count(d3d9::Call::CreateVertexShader), 1u);
    // The second dispatch finds the shader already bound and makes no device call.
    EXPECT_EQ(Count(d3d9::Call::SetVertexShader), 1u);
    EXPECT_EQ(S::m_vertexShader, code->GetD3DObject());

    // Releasing bound code unbinds the device's shader first.
    code->DestructDriverObject();
    EXPECT_EQ(S::m_vertexShader, nullptr);
    // The unbinding is itself a SetVertexShader call, with null, which brings the count to two.
    EXPECT_EQ(Count(d3d9::Call::SetVertexShader), 2u);
    EXPECT_EQ(code->GetD3DObject(), nullptr);
    // Dropping the device object leaves the bytecode in place, so the next dispatch can create the
    // object again from it.
    code->Dispatch();  // made again
    EXPECT_EQ(Count(d3d9::Call::CreateVertexShader), 2u);
    // Called explicitly because the object was built in the fixture's vector. It must also unbind,
    // since the dispatch above bound the shader again.
    code->~ShaderCode();
    EXPECT_EQ(S::m_vertexShader, nullptr);
}

TEST_F(ShaderCodeTest, UnfixDropsTheObjectUntilTheFirstDispatchAfterFixup) {
    // The registry is opened inside this buffer, which therefore has to outlive each use of the
    // registry and of the entry found in it.
    alignas(16) uint8_t buffer[2048];
    auto* registry = core::arena::qv_ArenaTypeRegistry::Open(buffer, sizeof buffer);
    ASSERT_NE(registry, nullptr);
    ASSERT_TRUE(ShaderCode::RegisterUnfixCallbacks(registry));
    ASSERT_TRUE(ShaderCode::RegisterFixupCallbacks(registry));
    const auto* reg = registry->Find(QVGOBJECTTYPE_SHADERCODE);
    ASSERT_NE(reg, nullptr);

    ShaderCode* code = Make(zqtest::CompileShader(zqtest::PixelShaderText(), "ps_2_0"), ShaderCode::PIXEL_SHADER);
    ASSERT_NE(code, nullptr);
    code->Dispatch();
    core::arena::UnfixContextImpl context;
    // Returning the context it was given is how the callback reports success.
    EXPECT_EQ(reg->unfix(code, &context), &context);
    EXPECT_EQ(code->GetD3DObject(), nullptr);
    EXPECT_EQ(S::m_pixelShader, nullptr) << "bound code is unbound before it goes";
    EXPECT_TRUE(reg->fixup(code, nullptr));
    EXPECT_EQ(code->GetD3DObject(), nullptr) << "fix-up makes nothing";
    code->Dispatch();
    EXPECT_NE(code->GetD3DObject(), nullptr);
    // One object was made by Make and one by the dispatch after fix-up; unfix and fix-up
    // themselves add none.
    EXPECT_EQ(Count(d3d9::Call::CreatePixelShader), 2u);
    reg->destruct(code);
    // The destruct callback ends the object but does not free its memory, which belongs to the
    // fixture, so the cleared pointer can still be read here.
    EXPECT_EQ(code->GetD3DObject(), nullptr);
}

// Code of a shader model above the device's (as a stored stream from a
// stronger device can be) is reported and left without a device object; the
// device is never asked to make it. Each object reports it once, however
// often it is bound, and a second object of the same stream once more.
class ShaderCodeOnAnOlderDeviceTest : public zqtest::GraphicsDeviceTest {
  protected:
    ShaderCodeOnAnOlderDeviceTest() : GraphicsDeviceTest(d3d9::CapsPreset::FourSamplerStages) {}  // models 1.1
};

TEST_F(ShaderCodeOnAnOlderDeviceTest, CodeAboveTheDevicesModelIsReportedNotMade) {
    struct Case {
        const char* what;
        uint32_t version;
        uint32_t type;
        bool made;
    };
    const Case cases[] = {
        {"vs_1_1", 0xFFFE0101, ShaderCode::VERTEX_SHADER, true},
        {"ps_1_1", 0xFFFF0101, ShaderCode::PIXEL_SHADER, true},
        {"vs_2_0", 0xFFFE0200, ShaderCode::VERTEX_SHADER, false},
        {"ps_3_0", 0xFFFF0300, ShaderCode::PIXEL_SHADER, false},
    };
    for (const Case& c : cases) {
        // The shortest stream that still has a version: the version token followed by the end
        // token.
        const std::vector<uint32_t> tokens = {c.version, 0x0000FFFF};
        const d3d9::Call create =
            c.type == ShaderCode::PIXEL_SHADER ? d3d9::Call::CreatePixelShader : d3d9::Call::CreateVertexShader;
        // The device log runs on through all the cases, so each case is measured by the difference
        // from its own start.
        const uint32_t createdBefore = Count(create);
        zqtest::DispatchCapture capture;
        // Two objects of the same stream separate "once per object" from "once per stream": a
        // report remembered by stream would give 1 below, and one per dispatch would give 6.
        std::vector<uint32_t> memory[2];
        for (std::vector<uint32_t>& block : memory) {
            // The two extra words are the same 8 bytes on top of the bytecode that Make checks
            // against the resource descriptor.
            block.assign(tokens.size() + 2, 0);
            ShaderCode* code = ShaderCode::Initialize(Resource(block.data()), tokens.data(), c.type, 8);
            ASSERT_NE(code, nullptr) << c.what;
            for (int bind = 0; bind < 3; ++bind) code->Dispatch();
            EXPECT_EQ(code->GetD3DObject() != nullptr, c.made) << c.what;
        }
        EXPECT_TRUE(capture.asserts.empty()) << c.what;
        int reports = 0;
        for (const std::string& message : capture.messages) reports += message.find("beyond this device") != std::string::npos;
        EXPECT_EQ(reports, c.made ? 0 : 2) << c.what << ": once per object";
        EXPECT_EQ(Count(create) - createdBefore, c.made ? 2u : 0u) << c.what;
        // The destructors run while the blocks are still alive, and before the device's list of
        // violations is examined at the end, so releasing the objects is covered by that check
        // too.
        for (std::vector<uint32_t>& block : memory) reinterpret_cast<ShaderCode*>(block.data())->~ShaderCode();
    }
    EXPECT_TRUE(backend->Violations().empty()) << ViolationText();
}

// Inputs past the bits of their usage (read from outside bytecode) add no bit.
TEST_F(ShaderCodeTest, InputIndicesBeyondTheirUsageAddNoBit) {
    // The sum reads all three inputs, so the compiler keeps their declarations in the bytecode. Of
    // these only POSITION0 adds a bit, the lowest one; BLENDINDICES3 and TEXCOORD9 must not spill
    // into bits that belong to another usage.
    const char text[] =
        "struct VS_IN { float4 position : POSITION0; float4 w : BLENDINDICES3; float4 uv : TEXCOORD9; };\n"
        "struct VS_OUT { float4 position : POSITION; };\n"
        "VS_OUT main( VS_IN In )\n{\nVS_OUT Out;\nOut.position = In.position + In.w + In.uv;\nreturn Out;\n}\n";
    ShaderCode* code = Make(zqtest::CompileShader(text, "vs_3_0"), ShaderCode::VERTEX_SHADER);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetInputUsageMask(), 0x1u);
    code->~ShaderCode();
}

}  // namespace
}  // namespace qv::graphics
