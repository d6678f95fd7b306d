// The shader library: its lifetime, shared shader objects, device limits
// and the generic shaders' dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/graphics/active_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/device.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/immediate_mode.h"
#include "engine/graphics/shaders/library/shader_library.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/vertex_shader.h"
#include "engine/graphics/vertex_descriptor.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;

// Follows shader objects from their initialize functions through ShaderManager, which finds them
// by ID, to the release of their last reference. Each successful initialize call adds a reference
// to a shared object, and the immediate mode and the library hold theirs independently. Other
// tests dispatch shaders with states set by hand in D3D9ActiveState, or lower the device caps to
// see what is refused. The fixture starts the library and TearDown releases it, so a test that
// releases it early has to start it again.
class ShaderLibraryTest : public zqtest::GraphicsDeviceTest {
  protected:
    explicit ShaderLibraryTest(d3d9::CapsPreset preset = d3d9::CapsPreset::Full) : GraphicsDeviceTest(preset) {}
    void SetUp() override {
        zqtest::GraphicsDeviceTest::SetUp();
        Device::D3D9SetOutputGeneratedShaderCode(false);
        ASSERT_TRUE(ShaderLibrary::Initialize());
    }
    void TearDown() override {
        S::m_shader = nullptr;
        ShaderLibrary::Release();
        zqtest::GraphicsDeviceTest::TearDown();
    }
};

// Follows the count of one shader: 1 from the immediate mode, 2 with the library, 3 after the
// direct initialize call and 2 again after its release. The immediate mode's release leaves 1, and
// the library's release removes the last, after which the ID finds nothing.
TEST_F(ShaderLibraryTest, ShadersAreSharedAndCounted) {
    ASSERT_TRUE(ImmediateMode::Initialize());
    Shader* first = ShaderManager::GetShader(0x80000001);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(ShaderLibrary::D3D9InitializeShaders());
    EXPECT_EQ(D3D9ShaderGeneric2DInitialize(), first);
    D3D9ShaderGeneric2DRelease();
    EXPECT_EQ(first->GetRefCount(), 2u) << "the immediate mode's and the library's";
    EXPECT_EQ(ShaderManager::GetShader(0x80000001), first);
    EXPECT_EQ(first->D3D9GetVertexElements(), 0x5Au);
    EXPECT_EQ(first->D3D9GetPixelBuilderMask(), 0x508004u);
    ImmediateMode::Release();
    EXPECT_EQ(first->GetRefCount(), 1u);
    ShaderLibrary::D3D9ReleaseShaders();
    EXPECT_EQ(ShaderManager::GetShader(0x80000001), nullptr);
    zqtest::DispatchCapture capture;
    // Released inside the test, so that an assert about a shader still held would land in the
    // capture.
    ShaderLibrary::Release();
    EXPECT_TRUE(capture.asserts.empty()) << "everything was released";
    // TearDown releases the library again and needs it started.
    ASSERT_TRUE(ShaderLibrary::Initialize());
}

// The immediate mode sets up its three shaders itself: with only the library
// started, its 2D, 3D and point primitives draw through real shaders, and
// its release lets go of them.
TEST_F(ShaderLibraryTest, TheImmediateModeSetsUpAndLetsGoOfItsOwnShaders) {
    const uint32_t ids[] = {0x80000001, 0x80000003, 0x80000006};
    // Shows that starting the library alone creates none of the three, so the ones found later
    // come from the immediate mode.
    for (uint32_t id : ids) ASSERT_EQ(ShaderManager::GetShader(id), nullptr);
    ASSERT_TRUE(ImmediateMode::Initialize());
    for (uint32_t id : ids) {
        const Shader* shader = ShaderManager::GetShader(id);
        ASSERT_NE(shader, nullptr) << std::hex << id;
        EXPECT_EQ(shader->GetRefCount(), 1u) << std::hex << id;
    }
    ASSERT_TRUE(Device::SceneBegin());
    struct Case {
        uint32_t flags;
        int32_t primType;
        uint32_t shader;
    };
    const Case cases[] = {{0, PRIMITIVETYPE_TRIANGLES, ids[0]},
                          {ImmediateMode::CS_3D, PRIMITIVETYPE_TRIANGLES, ids[1]},
                          {ImmediateMode::CS_3D, PRIMITIVETYPE_POINTS, ids[2]}};
    zqtest::DispatchCapture capture;
    for (const Case& c : cases) {
        CompiledState* cs = ImmediateMode::CompiledStateGet(c.flags, c.primType);
        ASSERT_NE(cs, nullptr);
        cs->Dispatch();
        // Applies the state left pending by the compiled state before the active shader is
        // compared.
        GlobalState::D3D9FlushPendingAfterCompiledState();
        EXPECT_EQ(S::m_shader, ShaderManager::GetShader(c.shader));
        const bool is3D = (c.flags & ImmediateMode::CS_3D) != 0;
        ASSERT_TRUE(is3D ? ImmediateMode::Begin3D(c.primType, 3, 0) : ImmediateMode::Begin2D(c.primType, 3, 0));
        // Three zeroed vertices, holding only a position: 12 bytes each in 3D makes 36, 8 bytes
        // each in 2D makes 24.
        std::memset(is3D ? ImmediateMode::Get3DWritePointer() : ImmediateMode::Get2DWritePointer(), 0,
                    3 * (is3D ? 12 : 8));
        EXPECT_EQ(is3D ? ImmediateMode::End3D() : ImmediateMode::End2D(), d3d9::D3D_OK);
        EXPECT_NE(S::m_vertexShader, nullptr) << std::hex << c.shader;
    }
    // A failed dispatch is reported as a message, so the draw's return value is not the only thing
    // checked.
    for (const std::string& m : capture.messages) EXPECT_EQ(m.find("Shader dispatch failed"), std::string::npos);
    Device::SceneEnd();
    // The immediate mode holds the only references to these shaders, so the active state lets go
    // of the shader and the descriptor before it is released.
    S::m_shader = nullptr;
    ActiveState::SetVertexDescriptor(nullptr);
    ImmediateMode::Release();
    for (uint32_t id : ids) EXPECT_EQ(ShaderManager::GetShader(id), nullptr) << std::hex << id;
}

TEST_F(ShaderLibraryTest, ReleaseNamesShadersStillHeld) {
    ASSERT_NE(D3D9ShaderGeneric3DSkinningInitialize(), nullptr);
    zqtest::DispatchCapture capture;
    ShaderLibrary::Release();
    // The number of asserts expected depends on whether the debug checks are compiled in, and the
    // message is only read when they are.
    ASSERT_EQ(capture.asserts.size(), zqtest::WhereChecked(1u));
    if (zqtest::kDebugChecksCompiled) {
        // The message gives the ID as a signed decimal, so 0x80000004 is searched for as
        // -2147483644.
        EXPECT_NE(capture.asserts[0].message.find(std::to_string(int32_t(0x80000004))), std::string::npos)
            << capture.asserts[0].message;
    }
    // The reference outlived the library's release and still has to be returned, before the
    // library is started again for TearDown.
    D3D9ShaderGeneric3DSkinningRelease();
    ASSERT_TRUE(ShaderLibrary::Initialize());
}

// The generic static shader, dispatched, builds and compiles both shaders
// and rebuilds them on a change of fog mode.
TEST_F(ShaderLibraryTest, StaticShaderRebuildsOnFogChanges) {
    Shader* shader = D3D9ShaderGeneric3DStaticInitialize();
    ASSERT_NE(shader, nullptr);
    const VertexDescriptor::BuildElement elements[] = {{VertexDescriptor::USAGE_POSITION, 2, 0, 0},
                                                       {VertexDescriptor::USAGE_NORMAL, 2, 0, 0}};
    // The descriptor is built in this local buffer, so it has to be released before the test
    // returns.
    alignas(16) uint8_t memory[96];
    VertexDescriptor* vdesc = VertexDescriptor::Initialize(Resource(memory), 2, elements);
    S::m_vertexDescriptor = vdesc;
    S::m_shader = shader;
    S::m_softStateChanged = qvgD3D9SOFTSTATE_SHADER;
    zqtest::DispatchCapture capture;
    ASSERT_TRUE(shader->GetDispatchCallback()(shader, nullptr));
    EXPECT_NE(S::m_vertexShader, nullptr) << (capture.messages.empty() ? "" : capture.messages.back());
    EXPECT_NE(S::m_pixelShader, nullptr);
    // Taken after the first dispatch, so the later comparison counts only what the fog change
    // generates.
    const uint32_t vertexShaders = D3D9GetNumGeneratedVertexShaders();

    S::m_fogType = 3;
    // Only the fog flag is raised. The shader and the vertex descriptor stay the same, so the
    // rebuild comes from the fog alone.
    S::m_softStateChanged = qvgD3D9SOFTSTATE_FOGTYPE;
    ASSERT_TRUE(shader->GetDispatchCallback()(shader, nullptr));
    EXPECT_EQ(D3D9GetNumGeneratedVertexShaders(), vertexShaders + 1) << "a fogged vertex shader";
    // Effects are listed in the order they were added, so index 2 is the third, after ambient and
    // material colour.
    EXPECT_EQ(D3D9VertexShaderDescriptor::GetCurrent()->effect[2], 30) << "ambient, material colour, then linear fog";
    // This fixture's TearDown clears only the active shader, so the other static state is put back
    // here. The descriptor pointer goes before the descriptor itself is released.
    S::m_fogType = 0;
    S::m_softStateChanged = 0;
    S::m_vertexDescriptor = nullptr;
    vdesc->Release();
    D3D9ShaderGeneric3DStaticRelease();
}

// Without vertex shader hardware no library shader can run: the library says
// so, and releasing the shaders drops no reference they never got.
TEST_F(ShaderLibraryTest, NoVertexShadersNoLibraryShaders) {
    // A reference to the live caps, so the change below affects the whole device until the saved
    // copy is written back at the end.
    d3d9::D3DCAPS9& caps = DevCapsManager::GetDeviceInfo().devCaps;
    const d3d9::D3DCAPS9 saved = caps;
    // Vertex shader version 0.0 in Direct3D's encoding, which is below what any library shader
    // needs.
    caps.VertexShaderVersion = 0xFFFE0000;
    zqtest::DispatchCapture capture;
    EXPECT_FALSE(ShaderLibrary::D3D9InitializeShaders());
    bool named = false, none = false;
    for (const std::string& message : capture.messages) {
        named = named || message.find("D3D9ShaderGeneric2DInitialize failed (ID 0x80000001)") != std::string::npos;
        none = none || message.find("No shaders could be initialized in the shader library") != std::string::npos;
    }
    EXPECT_TRUE(named);
    EXPECT_TRUE(none);
    // No initializer succeeded, so there are no references to drop; an assert here would mean that
    // one was dropped anyway.
    ShaderLibrary::D3D9ReleaseShaders();
    EXPECT_TRUE(capture.asserts.empty());
    caps = saved;
}

class NoPixelShaderLibraryTest : public ShaderLibraryTest {
  protected:
    NoPixelShaderLibraryTest() : ShaderLibraryTest(d3d9::CapsPreset::NoPixelShaders) {}
};

TEST_F(NoPixelShaderLibraryTest, ShadersWithoutPixelMinimumGetNoPixelBuilders) {
    // 0xFFFF0000 encodes pixel shader version 0.0. On a device above it the mask checked below
    // need not be zero, so the test is skipped.
    if (DevCapsManager::GetD3DCAPS9().PixelShaderVersion > 0xFFFF0000u) GTEST_SKIP() << "preset has pixel shaders";
    Shader* shader = D3D9ShaderGeneric3DStaticConstantColorInitialize();
    ASSERT_NE(shader, nullptr);
    // The shader itself is still created; it only goes without pixel builders.
    EXPECT_EQ(shader->D3D9GetPixelBuilderMask(), 0u);
    D3D9ShaderGeneric3DStaticConstantColorRelease();
}

}  // namespace
}  // namespace qv::graphics
