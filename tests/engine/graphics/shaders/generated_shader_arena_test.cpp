// The generators' caches saved in an arena beside a mapped pixel shader
// object, with every callback set registered as the shell does: each record
// reaches its own callbacks on load, and the cache entries leave with the
// arena.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/device.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/shader_code.h"
#include "engine/graphics/shaders/shader_state_mapping.h"
#include "engine/graphics/shaders/vertex_shader.h"
#include "engine/graphics/vertex_descriptor.h"
#include "tests/engine/arena/passes/arena_pass_fixture.h"
#include "tests/engine/arena/support/arena_image_builder.h"
#include "tests/engine/graphics/shaders/generator_fixture.h"
#include "tests/engine/graphics/shaders/shader_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;
using core::arena::Arena;

// Entry order of the saved arena.
enum : uint32_t { kCodeEntry, kMappedEntry, kVertexRecordEntry, kPixelRecordEntry };

class GeneratedShaderArena : public zqtest::ShaderGeneratorTest {
  protected:
    static void SetUpTestSuite() {
        zqtest::PassEnvironment environment;
        environment.SetUp();
        // The shell's order: the mapped shader objects, then the caches' records.
        ASSERT_TRUE(ShaderCode::RegisterFixupCallbacks());
        ASSERT_TRUE(ShaderCode::RegisterUnfixCallbacks());
        ASSERT_TRUE(VertexShader::RegisterFixupCallbacks());
        ASSERT_TRUE(VertexShader::RegisterUnfixCallbacks());
        ASSERT_TRUE(PixelShader::RegisterFixupCallbacks());
        ASSERT_TRUE(PixelShader::RegisterUnfixCallbacks());
        ASSERT_TRUE(D3D9RegisterVertexShaderDescriptorCallbacks());
        ASSERT_TRUE(D3D9RegisterPixelShaderDescriptorCallbacks());
    }
    static D3D9VertexShaderDescriptor VertexKey() {
        D3D9VertexShaderDescriptor d{};
        D3D9VertexShaderDescriptor::m_emptySlot = 0;
        for (uint8_t e : {33, 2, 3, 4}) D3D9VertexShaderDescriptor::AddEffect(&d, e);
        qvg_D3D9VertexShaderDispatchDescriptorUpdate(&d);
        return d;
    }
    static D3D9PixelShaderDescriptor PixelKey() {
        D3D9PixelShaderDescriptor d{};
        D3D9PixelShaderDescriptor::m_emptySlot = 0;
        for (uint8_t e : {2, 6, 11}) D3D9PixelShaderDescriptor::AddEffect(&d, e);
        d.uvMapping[0] = 1;
        qvg_D3D9PixelShaderDispatchDescriptorUpdate(&d);
        return d;
    }

    // One arena: shader code with its mapped pixel shader object, then the
    // records of both caches; saved into `image`.
    void SaveScene(std::vector<uint8_t>& image) {
        zqtest::LiveArena live(0x4301, 8,
                               {core::arena::QVOBJECTTYPE_RAW, QVGOBJECTTYPE_SHADERCODE, QVGOBJECTTYPE_PIXELSHADER,
                                QVGOBJECTTYPE_VERTEXSHADERDESCRIPTOR, QVGOBJECTTYPE_PIXELSHADERDESCRIPTOR},
                               {}, 16384);
        ASSERT_NE(live.arena, nullptr);
        const std::vector<uint32_t> tokens = zqtest::CompileShader(zqtest::PixelShaderText(), "ps_2_0");
        ASSERT_FALSE(tokens.empty());
        const uint32_t size = uint32_t(tokens.size() * 4);
        const ResourceDescriptor codeDescriptor =
            ShaderCode::GetResourceDescriptor(tokens.data(), ShaderCode::PIXEL_SHADER, size);
        const Resource codeMemory = live.arena->Allocate(codeDescriptor);
        ShaderCode* code = ShaderCode::Initialize(codeMemory, tokens.data(), ShaderCode::PIXEL_SHADER, size);
        ASSERT_NE(code, nullptr);
        ASSERT_EQ(live.arena->AddObject(codeMemory, QVGOBJECTTYPE_SHADERCODE, codeDescriptor), uint32_t(kCodeEntry));
        const ResourceDescriptor mappedDescriptor = PixelShader::GetResourceDescriptor(0, nullptr);
        const Resource mappedMemory = live.arena->Allocate(mappedDescriptor);
        PixelShader* mapped = PixelShader::Initialize(mappedMemory, code, 0x30, 0, nullptr);
        ASSERT_NE(mapped, nullptr);
        ASSERT_EQ(live.arena->AddObject(mappedMemory, QVGOBJECTTYPE_PIXELSHADER, mappedDescriptor),
                  uint32_t(kMappedEntry));

        const Resource vertexRecords = live.arena->Allocate(D3D9VertexShadersGetResourceDescriptor());
        ASSERT_TRUE(D3D9WriteVertexShadersToArena(live.arena, vertexRecords));
        const Resource pixelRecords = live.arena->Allocate(D3D9PixelShadersGetResourceDescriptor());
        ASSERT_TRUE(D3D9WritePixelShadersToArena(live.arena, pixelRecords));
        ASSERT_EQ(live.arena->GetNumEntries(), 4u);
        ASSERT_TRUE(zqtest::SaveArena(live.arena, image));
    }

};

TEST_F(GeneratedShaderArena, EachRecordKindLoadsThroughItsOwnCallbacks) {
    const D3D9VertexShaderDescriptor vertexKey = VertexKey();
    const D3D9PixelShaderDescriptor pixelKey = PixelKey();
    ASSERT_NE(qvg_D3D9GetGeneratedVertexShader(&vertexKey), nullptr);
    ASSERT_NE(qvg_D3D9GetGeneratedPixelShader(&pixelKey), nullptr);
    std::vector<uint8_t> image;
    SaveScene(image);
    ASSERT_FALSE(HasFatalFailure());

    // A fresh start of both generators: only the arena can fill the caches.
    D3D9VertexShaderRelease();
    D3D9PixelShaderRelease();
    ASSERT_TRUE(D3D9VertexShaderOpen());
    ASSERT_TRUE(D3D9PixelShaderOpen());
    ASSERT_EQ(D3D9GetNumGeneratedVertexShaders(), 0u);
    ASSERT_EQ(D3D9GetNumGeneratedPixelShaders(), 0u);

    zqtest::AlignedImage block(image, 16);
    core::arena::ArenaGroupStorage group(4);
    Arena* loaded = nullptr;
    {
        zqtest::DispatchCapture capture;
        loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(capture.messages.empty()) << capture.messages.front();
    }
    const auto* mapped = static_cast<const PixelShader*>(loaded->GetEntryObject(kMappedEntry));
    EXPECT_EQ(mapped->GetCode(), loaded->GetEntryObject(kCodeEntry)) << "the mapped object's code is fixed up";
    EXPECT_EQ(mapped->GetSoftStateMask(), 0x30u);
    EXPECT_EQ(D3D9GetNumGeneratedVertexShaders(), 1u);
    EXPECT_EQ(D3D9GetNumGeneratedPixelShaders(), 1u);

    // The loaded entries answer their keys without generating anything.
    backend->Log().Clear();
    EXPECT_NE(qvg_D3D9GetGeneratedVertexShader(&vertexKey), nullptr);
    EXPECT_NE(qvg_D3D9GetGeneratedPixelShader(&pixelKey), nullptr);
    for (const d3d9::CallRecord& record : backend->Log().Records()) {
        EXPECT_NE(record.call, d3d9::Call::CreateVertexShader);
        EXPECT_NE(record.call, d3d9::Call::CreatePixelShader);
    }
    EXPECT_EQ(D3D9GetNumGeneratedVertexShaders(), 1u);
    EXPECT_EQ(D3D9GetNumGeneratedPixelShaders(), 1u);

    loaded->Release();
    EXPECT_EQ(D3D9GetNumGeneratedVertexShaders(), 0u) << "the arena's entries leave with it";
    EXPECT_EQ(D3D9GetNumGeneratedPixelShaders(), 0u);
}

}  // namespace
}  // namespace qv::graphics
