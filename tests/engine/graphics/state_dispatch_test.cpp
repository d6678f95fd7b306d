// Compiled-state and direct-dispatch inlines: the stage-0 shortcuts of the
// editing view, the descriptor of a compiled block and the batch start,
// each against the recording stand-in services.
#include <gtest/gtest.h>

#include "engine/graphics/compiled_state.h"
#include "engine/graphics/direct_dispatch.h"
#include "engine/graphics/embedded_state.h"
#include "tests/engine/graphics/graphics_stand_ins.h"
#include "tests/support/dispatch_capture.h"

namespace {

using qv::graphics::CompiledState;
using qv::graphics::DirectDispatch;
using qv::graphics::EmbeddedState;
using qv::graphics::Raster;
using zqtest::GraphicsServices;

struct EmbeddedStateStandIn : EmbeddedState {
    explicit EmbeddedStateStandIn(uint32_t size) { m_size = size; }
};

TEST(EmbeddedState, RasterShortcutSetsStageZero) {
    GraphicsServices::Get().Reset();
    EmbeddedStateStandIn state(64);
    zqtest::RasterStandIn raster(Raster::TYPE_TEXTURE);
    state.SetRaster(&raster);
    state.SetRaster(nullptr);
    const auto& calls = GraphicsServices::Get().calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].state, &state);
    EXPECT_EQ(calls[0].stage, 0u);
    EXPECT_EQ(calls[0].raster, &raster);
    EXPECT_EQ(calls[1].raster, nullptr);
}

TEST(EmbeddedState, AddressingSetsSamplerStatesOneAndTwoOfStageZero) {
    struct Case {
        bool v;
        uint32_t mode;
        bool reported;
    };
    const Case cases[] = {
        {false, Raster::ADDRESSING_WRAP, false}, {true, Raster::ADDRESSING_BORDER, false},
        {false, Raster::ADDRESSING_CLAMP, false}, {true, 0, true}, {false, 5, true},
    };
    for (const Case& c : cases) {
        GraphicsServices::Get().Reset();
        zqtest::DispatchCapture capture;
        EmbeddedStateStandIn state(64);
        if (c.v)
            state.SetRasterAddressV(c.mode);
        else
            state.SetRasterAddressU(c.mode);
        const auto& calls = GraphicsServices::Get().calls;
        ASSERT_EQ(calls.size(), 1u);  // reported or not, the value is passed on
        EXPECT_EQ(calls[0].stage, 0u);
        EXPECT_EQ(calls[0].samplerState, c.v ? 2u : 1u);
        EXPECT_EQ(calls[0].value, c.mode);
        const bool reported = capture.Reported("addressMode >= Raster::ADDRESSING_WRAP") ||
                              capture.Reported("addressMode <= Raster::ADDRESSING_BORDER");
        EXPECT_EQ(reported, c.reported) << c.mode;
    }
}

TEST(CompiledState, DescriptorIsTheStoredSizeAlignedTo16) {
    const EmbeddedStateStandIn state(432);
    const CompiledState& compiled = state;
    const qv::ResourceDescriptor d = compiled.GetResourceDescriptor();
    EXPECT_EQ(d.GetSize(), 432u);
    EXPECT_EQ(d.GetAlignment(), 16u);
    for (uint32_t i = 1; i < qv::ResourceDescriptor::GetNumBaseResources(); ++i)
        EXPECT_EQ(d.GetBaseResourceDescriptor(i).GetSize(), 0u);
}

// The two vertex layouts of the UI's batch submitter.
template <uint32_t kStride>
struct IteratorStandIn {
    void* data = nullptr;
    uint32_t GetStride() const { return kStride; }
    void SetData(void* writeAddress) { data = writeAddress; }
};

struct DirectDispatchView : DirectDispatch {
    static void Open(uint32_t stride) { m_stride = stride; }
};

TEST(DirectDispatchBeginBatch, PointsTheIteratorAtTheLockedRoom) {
    GraphicsServices& services = GraphicsServices::Get();
    services.Reset();
    alignas(16) uint8_t room[24 * 8];
    services.batchWriteAddress = room;
    zqtest::DispatchCapture capture;

    DirectDispatchView::Open(24);
    IteratorStandIn<24> wide;
    EXPECT_TRUE(DirectDispatch::BeginBatch(8, wide));
    EXPECT_EQ(wide.data, room);

    DirectDispatchView::Open(16);
    IteratorStandIn<16> narrow;
    EXPECT_TRUE(DirectDispatch::BeginBatch(3, narrow));
    EXPECT_EQ(narrow.data, room);

    EXPECT_EQ(services.batchRequests, (std::vector<uint32_t>{8, 3}));
    EXPECT_TRUE(capture.asserts.empty());
    DirectDispatchView::Open(0);
}

TEST(DirectDispatchBeginBatch, FailedLockLeavesTheIteratorAlone) {
    GraphicsServices& services = GraphicsServices::Get();
    services.Reset();
    DirectDispatchView::Open(16);
    IteratorStandIn<16> iterator;
    int previous = 0;
    iterator.data = &previous;
    EXPECT_FALSE(DirectDispatch::BeginBatch(4, iterator));
    EXPECT_EQ(iterator.data, &previous);
    EXPECT_EQ(services.batchRequests.size(), 1u);
    DirectDispatchView::Open(0);
}

TEST(DirectDispatchBeginBatch, ZeroVerticesOrAnotherStrideAreReported) {
    GraphicsServices& services = GraphicsServices::Get();
    services.Reset();
    uint8_t room[64];
    services.batchWriteAddress = room;
    zqtest::DispatchCapture capture;
    DirectDispatchView::Open(24);
    IteratorStandIn<16> narrow;
    DirectDispatch::BeginBatch(2, narrow);
    EXPECT_TRUE(capture.Reported("m_stride == vertexIterator.GetStride()"));
    EXPECT_FALSE(capture.Reported("numVertices > 0"));
    capture.Clear();
    IteratorStandIn<24> wide;
    DirectDispatch::BeginBatch(0, wide);
    EXPECT_TRUE(capture.Reported("numVertices > 0"));
    EXPECT_FALSE(capture.Reported("m_stride == vertexIterator.GetStride()"));
    DirectDispatchView::Open(0);
}

}  // namespace
