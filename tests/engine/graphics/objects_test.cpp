// Rasters, vertex descriptors, palettes, lights and shader records: their
// records, sizes, device objects and releases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/active_state.h"
#include "engine/graphics/light.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/raster.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_descriptor.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace {

using namespace qv::graphics;
using d3d9::Call;

// Rasters are built in place in slots the fixture owns, so nothing deletes them: each test calls
// the destructor by hand, and must do so before it builds another raster in the same slot.
class Rasters : public zqtest::GraphicsDeviceTest {
  protected:
    alignas(16) uint8_t memory[4][32];
    Raster* Make(int slot, uint32_t w, uint32_t h, uint32_t mips, uint32_t type, uint32_t format) {
        return Raster::Initialize(qv::Resource(memory[slot]), w, h, mips, type, format);
    }
};

TEST_F(Rasters, MipChainsAndStreamedSizes) {
    Raster* texture = Make(0, 300, 200, 0, Raster::TYPE_TEXTURE, d3d9::D3DFMT_A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    // Zero mips asks for the full chain: widths 300, 150, 75, 37, 18, 9, 4, 2 and 1 make 9 levels.
    // A row of level 0 is 300 * 4 = 1200 bytes.
    EXPECT_EQ(texture->GetNumMipLevels(), 9u);
    EXPECT_EQ(texture->D3D9GetStreamedRowSize(0), 1200u);
    texture->~Raster();
    // With hardware-built mips the raster reports one level, although the request is again for the
    // full chain.
    Raster* hw = Make(0, 300, 200, 0, Raster::TYPE_TEXTURE | Raster::TYPE_HW_BUILT_MIPS, d3d9::D3DFMT_A8R8G8B8);
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(hw->GetNumMipLevels(), 1u);
    hw->~Raster();
    // Block formats count whole 4x4 blocks. A 2x2 level still takes one block, 8 bytes in DXT1 and
    // 16 in DXT5; 16x8 is 4 by 2 blocks, so 8 * 8 = 64 bytes, and 4 * 8 = 32 for a row of blocks.
    EXPECT_EQ(Raster::D3D9GetStreamedMipLevelSize(2, 2, 0, d3d9::D3DFMT_DXT1), 8u);
    EXPECT_EQ(Raster::D3D9GetStreamedMipLevelSize(2, 2, 0, d3d9::D3DFMT_DXT5), 16u);
    EXPECT_EQ(Raster::D3D9GetStreamedMipLevelSize(16, 8, 0, d3d9::D3DFMT_DXT1), 64u);
    EXPECT_EQ(Raster::D3D9GetStreamedRowSize(16, 8, 0, d3d9::D3DFMT_DXT1), 32u);
    Raster* cube = Make(1, 64, 64, 7, Raster::TYPE_TEXTURE | Raster::TYPE_CUBE, d3d9::D3DFMT_A8R8G8B8);
    ASSERT_NE(cube, nullptr);
    // One face is 4 * (4096 + 1024 + 256 + 64 + 16 + 4 + 1) = 21844 bytes over its 7 levels, and
    // the cube streams six faces.
    EXPECT_EQ(cube->D3D9GetStreamedSize(), 6u * 21844);
    cube->~Raster();
}

TEST_F(Rasters, FillAndExtractRoundTripThroughPaddedRows) {
    // A row holds 5 * 4 = 20 bytes of pixels, so a 64-byte pitch puts padding between rows. Fill
    // and Extract have to step by the pitch on the device side and by the tight row on the
    // caller's side, or the rows would shift against each other.
    backend->Config().rowPitchAlignment = 64;
    Raster* texture = Make(0, 5, 3, 1, Raster::TYPE_TEXTURE, d3d9::D3DFMT_A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    std::vector<uint8_t> pixels(texture->GetLinearBufferSize(0));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
    ASSERT_TRUE(texture->Fill(pixels.data(), 0));
    // The filler differs from the zero the pattern starts with, so an Extract that writes nothing
    // fails the comparison.
    std::vector<uint8_t> back(pixels.size(), 0xEE);
    ASSERT_TRUE(texture->Extract(back.data(), uint32_t(back.size()), 0));
    EXPECT_EQ(back, pixels);
    texture->~Raster();
}

TEST_F(Rasters, OnlyTexturesLock) {
    Raster* depthTexture = Make(0, 16, 16, 1, Raster::TYPE_ZTEXTURE, d3d9::D3DFMT_D24S8);
    Raster* target = Make(1, 16, 16, 1, Raster::TYPE_CAMERATEXTURE, d3d9::D3DFMT_A8R8G8B8);
    Raster* depth = Make(2, 16, 16, 1, Raster::TYPE_ZBUFFER, d3d9::D3DFMT_D24S8);
    ASSERT_NE(depthTexture, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(depth, nullptr);
    LockedRaster locked;
    zqtest::DispatchCapture capture;
    // The refusal holds in every build, but its message exists where the debug checks are compiled
    // in, hence the comparison with kDebugChecksCompiled and not with true.
    EXPECT_EQ(depthTexture->Lock(QVGRASTERLOCK_READ, 0, locked), nullptr);
    EXPECT_EQ(capture.ReportedMessage("Cannot lock a raster created with Raster::TYPE_ZTEXTURE"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(target->Lock(QVGRASTERLOCK_READ, 0, locked), nullptr);
    EXPECT_EQ(capture.ReportedMessage("Cannot lock a raster created with Raster::TYPE_CAMERATEXTURE"), zqtest::kDebugChecksCompiled);
    // The two messages above have to go first, or the check for an empty list would fail on them.
    capture.Clear();
    EXPECT_EQ(depth->Lock(QVGRASTERLOCK_READ, 0, locked), nullptr);
    EXPECT_TRUE(capture.asserts.empty()) << "a depth buffer is refused quietly";
    // Default-pool rasters come back after a reset.
    ASSERT_EQ(Device::Reset(Device::GetCurrentParameters()), 1);
    // No call is made on the rasters between the reset and these checks, so the device objects
    // must have been made again by the reset itself.
    EXPECT_NE(target->D3D9GetD3DObject(), nullptr);
    EXPECT_NE(depthTexture->D3D9GetD3DObject(), nullptr);
    EXPECT_NE(depth->D3D9GetD3DObject(), nullptr);
    depthTexture->~Raster();
    target->~Raster();
    depth->~Raster();
}

TEST_F(Rasters, AStageHoldingAReleasedRasterIsCleared) {
    Raster* texture = Make(0, 8, 8, 1, Raster::TYPE_TEXTURE, d3d9::D3DFMT_A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    ActiveState::D3D9SetRaster(2, texture);
    EXPECT_NE(recording->TextureHandle(2), 0u);
    // The binding is recorded twice, in the engine's m_raster and on the device, and both must go
    // with the raster. An entry left in m_raster would point at a slot that no longer holds one.
    texture->~Raster();
    EXPECT_EQ(D3D9ActiveState::m_raster[2], nullptr);
    EXPECT_EQ(recording->TextureHandle(2), 0u);
}

class Descriptors : public zqtest::GraphicsDeviceTest {};

TEST_F(Descriptors, OffsetsStrideAndSharedDeclarations) {
    const VertexDescriptor::BuildElement elements[] = {{VertexDescriptor::USAGE_POSITION, 2, 0, 0},
                                                       {VertexDescriptor::USAGE_NORMAL, 2, 0, 0},
                                                       {VertexDescriptor::USAGE_TEXCOORD, 1, 0, 0}};
    alignas(16) uint8_t a[64], b[64], c[64];
    VertexDescriptor* first = VertexDescriptor::Initialize(qv::Resource(a), 3, elements);
    ASSERT_NE(first, nullptr);
    // The offsets follow from the element types: type 2 takes 12 bytes and type 1 takes 8, so the
    // elements start at 0, 12 and 24 and the stride is 24 + 8 = 32.
    EXPECT_EQ(first->D3D9GetElementOffset(1), 12u);
    EXPECT_EQ(first->D3D9GetElementOffset(2), 24u);
    EXPECT_EQ(first->GetStride(), 32u);
    EXPECT_EQ(first->D3D9GetElementIndexFromType(VertexDescriptor::ELEMENTTYPE_D3D9_UV0), 2);
    EXPECT_EQ(first->GetUsageMask(), (1u << 0) | (1u << 24) | (1u << 16));
    // This one-element layout is created between the two descriptors that share a layout, so there
    // is another layout to lose when the first descriptor goes. Three descriptors then make two
    // layouts and two device declarations.
    VertexDescriptor* other = VertexDescriptor::Initialize(qv::Resource(c), 1, elements);
    VertexDescriptor* second = VertexDescriptor::Initialize(qv::Resource(b), 3, elements);
    EXPECT_EQ(second->D3D9GetDeclaration(), first->D3D9GetDeclaration());
    EXPECT_EQ(VertexDescriptor::D3D9GetNumLayouts(), 2u);
    EXPECT_EQ(Count(Call::CreateVertexDeclaration), 2u);
    first->Release();
    EXPECT_NE(second->D3D9GetDeclaration(), nullptr);
    EXPECT_EQ(VertexDescriptor::D3D9GetNumLayouts(), 2u) << "the sharer heads the layout, later layouts stay reachable";
    second->Release();
    other->Release();
    EXPECT_EQ(VertexDescriptor::D3D9GetNumLayouts(), 0u);
    zqtest::DispatchCapture capture;
    VertexDescriptor::GetResourceDescriptor(17);
    EXPECT_EQ(capture.ReportedMessage("Exceeding the limit of 16 elements"), zqtest::kDebugChecksCompiled);
}

// A layout whose declaration the device refuses joins no list: the
// descriptor has none, and once released its memory goes without a link to
// it left behind.
TEST_F(Descriptors, ALayoutTheDeviceRefusesLeavesNoLink) {
    const VertexDescriptor::BuildElement elements[] = {{VertexDescriptor::USAGE_POSITION, 2, 0, 0},
                                                       {VertexDescriptor::USAGE_TEXCOORD, 1, 0, 0}};
    alignas(16) uint8_t kept[64], refused[64], later[64];
    VertexDescriptor* first = VertexDescriptor::Initialize(qv::Resource(kept), 1, elements);
    ASSERT_NE(first, nullptr);
    // The fault hits one creation: the descriptor made right after it gets no declaration, while
    // the later one with the same elements does.
    backend->Faults().FailCall(Call::CreateVertexDeclaration, d3d9::E_OUTOFMEMORY);
    VertexDescriptor* failed = VertexDescriptor::Initialize(qv::Resource(refused), 2, elements);
    // Initialize still hands back a usable record when the device refuses; the failure shows as a
    // null declaration, and the descriptor has to be released like any other.
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->D3D9GetDeclaration(), nullptr);
    EXPECT_EQ(VertexDescriptor::D3D9GetNumLayouts(), 1u);
    failed->Release();
    std::memset(refused, 0xEE, sizeof refused);  // its owner takes the memory back
    zqtest::DispatchCapture capture;
    // These are the same two elements as the refused layout, so the search for a layout to share
    // would run into the overwritten bytes if the refused descriptor were still linked.
    VertexDescriptor* second = VertexDescriptor::Initialize(qv::Resource(later), 2, elements);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->D3D9GetDeclaration(), nullptr);
    EXPECT_EQ(VertexDescriptor::D3D9GetNumLayouts(), 2u);
    // The streamed text is evaluated when the check fails, so front() is reached with at least one
    // assert in the list.
    EXPECT_TRUE(capture.asserts.empty()) << capture.asserts.front().message;
    second->Release();
    first->Release();
    EXPECT_EQ(VertexDescriptor::D3D9GetNumLayouts(), 0u);
}

TEST(Palettes, ExactlyTwoHundredFiftySixEntries) {
    alignas(16) uint8_t memory[1024];
    zqtest::DispatchCapture capture;
    // A wrong count is reported but not refused: the call still returns the palette at the start
    // of the memory.
    EXPECT_EQ(Palette::Initialize(qv::Resource(memory), 255, 0), reinterpret_cast<Palette*>(memory));
    EXPECT_EQ(capture.ReportedMessage("Number of palette entries invalid - must be exactly 256 entries under Direct3D9"), zqtest::kDebugChecksCompiled);
    Palette* palette = Palette::Initialize(qv::Resource(memory), 256, 0);
    uint32_t entries[256];
    // Multiplying by 0x01010101 puts i into all four bytes, so 5 becomes 0x05050505 and each entry
    // differs from the others.
    for (uint32_t i = 0; i < 256; ++i) entries[i] = i * 0x01010101u;
    capture.Clear();
    EXPECT_TRUE(palette->Fill(entries));
    EXPECT_EQ(std::memcmp(palette->GetEntries(), entries, 1024), 0);
    LockedPalette locked;
    palette->Unlock(locked);
    EXPECT_EQ(capture.ReportedMessage("Palette is not currently locked."), zqtest::kDebugChecksCompiled);
}

TEST(Lights, ALightStartsAsItsTypeAndZeros) {
    alignas(16) uint8_t memory[64];
    // The memory starts dirty so that the zeros found after the type's four bytes must have been
    // written by Initialize.
    std::memset(memory, 0xAB, sizeof memory);
    Light* light = Light::Initialize(qv::Resource(memory), 2);
    EXPECT_EQ(light->GetType(), 2u);
    for (size_t i = 4; i < sizeof memory; ++i) ASSERT_EQ(memory[i], 0) << i;
    zqtest::DispatchCapture capture;
    Light::GetResourceDescriptor(5);
    EXPECT_EQ(capture.Reported("type < TYPE_NUMTYPES"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(Light::GetResourceDescriptor(4).GetAlignment(), 16u);
}

TEST(ShaderRecords, TheLastReleaseUnregisters) {
    Shader shader;
    shader.Initialize(0x1234, nullptr);
    EXPECT_EQ(ShaderManager::GetShader(0x1234), &shader);
    shader.AddRef();
    shader.Release();
    // Initialize gives the first reference and AddRef the second, so one Release leaves the shader
    // registered. The shader is a local object: the last Release clears its record and frees
    // nothing, which is why it can still be read below.
    EXPECT_EQ(ShaderManager::GetShader(0x1234), &shader) << "one reference left";
    shader.Release();
    EXPECT_EQ(ShaderManager::GetShader(0x1234), nullptr);
    EXPECT_EQ(shader.GetID(), 0u);
    EXPECT_EQ(shader.GetRefCount(), 0u);
}

}  // namespace

#include "engine/arena/registry/arena_type_registry.h"
#include "engine/graphics/graphics_arena_types.h"
#include "tests/support/needs_assertions.h"

namespace {

TEST(GraphicsArenaTypes, ShadersAreRefusedInArenasAndReleasedWithThem) {
    alignas(16) uint8_t buffer[2048];
    auto* registry = qv::core::arena::qv_ArenaTypeRegistry::Open(buffer, sizeof buffer);
    ASSERT_NE(registry, nullptr);
    EXPECT_TRUE(qv::graphics::RegisterFixupCallbacks(registry));
    EXPECT_TRUE(qv::graphics::RegisterUnfixCallbacks(registry));
    const auto* shaderReg = registry->Find(qv::graphics::QVGOBJECTTYPE_SHADER);
    ASSERT_NE(shaderReg, nullptr);
    Shader shader;
    shader.Initialize(0x4321, nullptr);
    // The callback refuses without touching the registration; the shader stays known until
    // destruct drops its one reference.
    EXPECT_FALSE(shaderReg->fixup(&shader, nullptr)) << "an arena holding a shader fails its fix-up";
    shaderReg->destruct(&shader);
    EXPECT_EQ(ShaderManager::GetShader(0x4321), nullptr);
    const auto* lightReg = registry->Find(qv::graphics::QVGOBJECTTYPE_LIGHT);
    ASSERT_NE(lightReg, nullptr);
    EXPECT_EQ(lightReg->destruct, nullptr);
}

}  // namespace
