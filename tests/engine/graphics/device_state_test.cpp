// Device parameters, the device's depth raster, the global render-state
// defaults and the raster accessors.
#include <gtest/gtest.h>

#include "engine/graphics/device.h"
#include "engine/graphics/global_state.h"
#include "tests/engine/graphics/graphics_stand_ins.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::graphics::Device;
using qv::graphics::GlobalState;
using qv::graphics::Raster;

// A refused value must leave the earlier one standing: 2 requested after 1 leaves 1, and
// 0xFFFFFFFF requested after 0 leaves 0. The two refused rows start from different values, so a
// setter that fell back to one fixed value would fail one of them.
TEST(DeviceParameters, OnlyZeroOrOneVSyncIsTaken) {
    struct Case {
        uint32_t before, requested, after;
        bool reported;
    };
    const Case cases[] = {{0, 1, 1, false}, {1, 0, 0, false}, {1, 2, 1, true}, {0, 0xFFFFFFFF, 0, true}};
    for (const Case& c : cases) {
        zqtest::DispatchCapture capture;
        Device::Parameters p;
        // The starting value is written straight to the field, so the setter under test runs once
        // per case.
        p.numVSyncToWait = c.before;
        p.SetNumVSyncToWait(c.requested);
        EXPECT_EQ(p.numVSyncToWait, c.after) << c.requested;
        if (c.reported) {
            ASSERT_EQ(capture.asserts.size(), zqtest::WhereChecked(1u));
            if (zqtest::kDebugChecksCompiled) {
                EXPECT_EQ(capture.asserts[0].expression, "(0)");
            }
            if (zqtest::kDebugChecksCompiled) {
                EXPECT_EQ(capture.asserts[0].message, "Invalid number of vsyncs");
            }
        } else {
            EXPECT_TRUE(capture.asserts.empty());
        }
    }
}

// The raster is there without any device being started, and repeated calls must give the same
// address.
TEST(Device, DepthRasterIsOneProcessWideObject) {
    EXPECT_NE(Device::GetZRaster(), nullptr);
    EXPECT_EQ(Device::GetZRaster(), Device::GetZRaster());
}

// Deriving from GlobalState puts its static arrays within the tests' reach; no object of this type
// is needed.
struct GlobalStateView : GlobalState {
    static uint32_t DirtyWord(uint32_t i) { return s_renderStateDirty[i]; }
    // The arrays are static and outlive a single case, so a dirty bit left by an earlier one would
    // break the word-by-word checks.
    static void Clear() {
        for (uint32_t& w : s_renderStateDirty) w = 0;
        for (uint32_t& v : s_renderStates) v = 0;
    }
};

// With n = state - 7, the word is n / 32 and the bit n % 32. State 209 gives n = 202, which is
// word 6 (6 * 32 = 192) and bit 10.
TEST(GlobalState, DirtyBitIsStateMinusSeven) {
    struct Case {
        uint32_t state, word, bit;
    };
    const Case cases[] = {
        {7, 0, 0},     // the first render state, bit 0 of the first word
        {38, 0, 31},
        {39, 1, 0},    // the next word starts 32 states later
        {209, 6, 10},  // D3DRS_BLENDOPALPHA, the top of the accepted range
    };
    for (const Case& c : cases) {
        zqtest::DispatchCapture capture;
        GlobalStateView::Clear();
        GlobalState::SetDeviceState(c.state, 0xA5A5A5A5u ^ c.state);
        EXPECT_EQ(GlobalState::GetDeviceState(c.state), 0xA5A5A5A5u ^ c.state);
        // Every word is compared, not just the expected one, so a setter that marks an extra state
        // also fails.
        for (uint32_t w = 0; w < qv::graphics::qvgD3D9RS_NUMBITFIELDS; ++w)
            EXPECT_EQ(GlobalStateView::DirtyWord(w), w == c.word ? 1u << c.bit : 0u) << c.state << " word " << w;
        EXPECT_TRUE(capture.asserts.empty());
    }
}

TEST(GlobalState, CullModeIsRenderState22) {
    GlobalStateView::Clear();
    GlobalState::SetCullMode(1);
    EXPECT_EQ(GlobalState::GetDeviceState(22), 1u);
    // 22 - 7 = 15, so the bit still lies in the first word.
    EXPECT_EQ(GlobalStateView::DirtyWord(0), 1u << 15);
}

TEST(GlobalState, StatesOutsideTheRangeAreReportedAndNotStored) {
    ZQ_NEEDS_ASSERTIONS();
    GlobalStateView::Clear();
    const struct {
        uint32_t state;
        const char* check;
    } cases[] = {{6, "state >= qvgD3D9RS_MIN"}, {0, "state >= qvgD3D9RS_MIN"}, {210, "state <= qvgD3D9RS_MAX"},
                 {100000, "state <= qvgD3D9RS_MAX"}};
    for (const auto& c : cases) {
        zqtest::DispatchCapture capture;
        GlobalState::SetDeviceState(c.state, 1);
        // A read outside the range gives 0, so the 1 passed to the setter must not come back.
        EXPECT_EQ(GlobalState::GetDeviceState(c.state), 0u);
        EXPECT_TRUE(capture.Reported(c.check)) << c.state;
        EXPECT_EQ(capture.asserts.size(), 2u) << c.state;  // once by the setter, once by the getter
    }
    // Nothing is cleared between the cases, so a bit marked by one of the four refused writes
    // would still show here.
    for (uint32_t w = 0; w < qv::graphics::qvgD3D9RS_NUMBITFIELDS; ++w) EXPECT_EQ(GlobalStateView::DirtyWord(w), 0u);
}

TEST(Raster, AccessorsGiveSizeAndTypeWord) {
    // 0xFFFF is the largest 16-bit width; read as a signed 16-bit number it would come back as -1.
    // The extra 0x1000 bit must survive in the type word and drop out under the base type mask.
    const zqtest::RasterStandIn raster(Raster::TYPE_CAMERATEXTURE | 0x1000, 0xFFFF, 256);
    EXPECT_EQ(raster.GetWidth(), 0xFFFF);
    EXPECT_EQ(raster.GetHeight(), 256);
    EXPECT_EQ(raster.GetType(), Raster::TYPE_CAMERATEXTURE | 0x1000u);
    EXPECT_EQ(raster.GetType() & Raster::TYPE_BASE_TYPE_MASK, Raster::TYPE_CAMERATEXTURE);
}

}  // namespace
