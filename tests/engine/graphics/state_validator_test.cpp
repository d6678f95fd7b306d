// The state validator against the device caps: unknown caps, blend and
// compare functions, addressing of textured stages and the vertex size.
#include "engine/graphics/state_validator.h"

#include <gtest/gtest.h>

#include "engine/graphics/active_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/raster.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics;
using zqtest::StreamBuilder;

constexpr uint32_t kEnd = 0xFFFFFFFF;

class Validator : public zqtest::GraphicsDeviceTest {
  protected:
    alignas(16) uint8_t memory[256];
    // Render states of group 0 as {state, value} pairs, then stage 0 with a
    // raster and the given sampler pairs.
    const CompiledState* State(std::initializer_list<uint32_t> renderPairs, std::initializer_list<uint32_t> samplerPairs,
                               uint32_t samplerMask) {
        StreamBuilder b;
        uint32_t hard = 1u;  // stage 0 raster
        if (renderPairs.size() != 0) hard |= 1u << 17;
        if (samplerMask != 0) hard |= 1u << 19;
        b.Header(4, 0, hard);
        if (renderPairs.size() != 0) b.Word(0).Words(renderPairs).Words({kEnd, kEnd});
        b.Word(kEnd).Words({0, 0, 0, samplerMask});
        if (samplerMask != 0) b.Words(samplerPairs).Word(kEnd);
        b.Word(kEnd);
        return b.Build(memory);
    }
};

TEST_F(Validator, RulesAgainstTheCaps) {
    d3d9::D3DCAPS9& caps = DevCapsManager::GetDeviceInfo().devCaps;
    caps.TextureAddressCaps &= ~0x10u;  // no independent U and V
    struct Case {
        const char* name;
        std::initializer_list<uint32_t> render, sampler;
        uint32_t mask;
        int result;
    };
    const Case cases[] = {
        {"plain", {}, {}, 0, 0},
        {"source blend alone skips the blend rule", {19, 14}, {}, 0, 0},
        {"equal U and V", {}, {1, 3, 2, 3}, 0x3, 0},
        {"U wrap, V clamp", {}, {1, 1, 2, 3}, 0x3, 1},
        {"U only", {}, {1, 1}, 0x1, 1},
        {"magnification 0", {}, {5, 0}, 0x10, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ValidateEmbeddedState(State(c.render, c.sampler, c.mask)), c.result) << c.name;
    zqtest::DispatchCapture capture;
    EXPECT_EQ(ValidateEmbeddedState(State({19, 14, 20, 2}, {}, 0)), 1);
    EXPECT_EQ(capture.ReportedMessage("Error -- Invalid or unsupported alpha blend mode detected."), zqtest::kDebugChecksCompiled);
    DevCapsManager::D3D9UpdateFromDevice();
}

TEST_F(Validator, UnknownCapsAndWideVertices) {
    DevCapsManager::GetDeviceInfo().valid = 0;
    EXPECT_EQ(ValidateEmbeddedState(State({}, {}, 0)), 2);
    DevCapsManager::D3D9UpdateFromDevice();
    EXPECT_TRUE(ValidateD3DTextureFilterMipMode(0, 0));
    EXPECT_FALSE(ValidateD3DCompareMode(4, 0x07));
    EXPECT_TRUE(ValidateD3DCompareMode(4, 0x08));
    EXPECT_TRUE(ValidateD3DTextureAddressMode(5, 0x20));
}

// The device is asked after the caps: a state the caps copy admits but the
// device cannot draw is invalid, and it stays dispatched.
TEST_F(Validator, CompiledStateAlsoAsksTheDevice) {
    alignas(16) uint8_t rasterMemory[32];
    Raster* raster = Raster::Initialize(qv::Resource(rasterMemory), 4, 4, 1, Raster::TYPE_TEXTURE, d3d9::D3DFMT_A8R8G8B8);
    ASSERT_NE(raster, nullptr);
    const auto magnified = [&](uint32_t filter) {
        return StreamBuilder()
            .Header(4, 0, 1u | (1u << 19))
            .Word(kEnd)
            .Words({0, ObjectRef::HandleOf(raster), 0, 0x10, 5, filter, kEnd})
            .Word(kEnd)
            .Build(memory);
    };
    EXPECT_EQ(ValidateCompiledState(magnified(2)), 0) << "linear";
    EXPECT_EQ(recording->Caps().TextureFilterCaps & 0x8000000u, 0u);
    DevCapsManager::GetDeviceInfo().devCaps.TextureFilterCaps |= 0x8000000u;  // pyramidal quad, not on the device
    EXPECT_EQ(ValidateEmbeddedState(magnified(6)), 0);
    EXPECT_EQ(ValidateCompiledState(magnified(6)), 1);
    EXPECT_EQ(Count(d3d9::Call::ValidateDevice), 2);
    DevCapsManager::D3D9UpdateFromDevice();
    ActiveState::D3D9SetRaster(0, nullptr);
    raster->~Raster();
}

}  // namespace
