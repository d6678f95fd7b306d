// Stage values of the editing view (rasters and sampler states found in a
// compiled state's stage records), the descriptor of a compiled block and
// the start of a direct-dispatch batch in the dynamic vertex buffer ring.
#include <gtest/gtest.h>

#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/direct_dispatch.h"
#include "engine/graphics/dynamic_vertex_buffer_manager.h"
#include "engine/graphics/embedded_state.h"
#include "engine/graphics/object_ref.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::graphics::CompiledState;
using qv::graphics::DirectDispatch;
using qv::graphics::EmbeddedState;
using qv::graphics::ObjectRef;
using qv::graphics::Raster;
using zqtest::StreamBuilder;

// Edits compiled state blocks in place and opens vertex batches, checking the exact words and
// bytes that result. StreamBuilder lays out a block as a 32-byte header followed by words,
// EmbeddedState setters walk its stage records to the word they replace, and WordAt reads that
// word back by byte offset. The word 0xFFFFFFFF ends a list and also marks a palette or raster
// that is absent, while 0 is a raster that is present but null. The batch tests set a stride
// first, then let BeginBatch lock room in the ring and hand the address to an iterator.
constexpr uint32_t kEnd = 0xFFFFFFFF;

// Offsets count from the start of the block, header included, so the first word after the header
// is at 32.
uint32_t WordAt(const CompiledState* cs, uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, cs->Bytes() + offset, 4);
    return v;
}

// A block stores a raster as a 32-bit reference, not as a pointer, so it has to go through the
// table before it can be compared with an address.
Raster* RasterOfWord(uint32_t word) { return static_cast<Raster*>(qv::core::ref::RefTable::Resolve(word)); }

class EmbeddedStageValues : public zqtest::GraphicsDeviceTest {
  protected:
    alignas(16) uint8_t memory[512] = {};
    Raster first, second;
    void TearDown() override {
        // SetRaster made references to these two members, which end with the fixture, so the
        // references are dropped first.
        ObjectRef::Forget(&first);
        ObjectRef::Forget(&second);
        GraphicsDeviceTest::TearDown();
    }
};

// Render states of group 0, a palette word, then stage 0 (raster, sampler
// states 1 and 5), stage 2 (sampler state 1 only, no raster) and stage 3
// (raster only).
CompiledState* ThreeStages(void* memory, uint32_t stage0Raster, uint32_t stage3Raster) {
    // Header bits 0 and 3 announce the rasters of stages 0 and 3, bit 17 the render states, bit 19
    // the sampler states. Render states and palette take 24 bytes, so stage 0 starts at 56, stage
    // 2 at 92 (36 bytes on) and stage 3 at 120 (28 bytes on). The fourth word of a record has bit
    // n - 1 set for sampler state n: 0x11 is states 1 and 5. With a mask of 0, as in stage 3,
    // neither pairs nor an end word follow.
    return StreamBuilder()
        .Header(4, 0, (1u << 0) | (1u << 3) | (1u << 17) | (1u << 19))
        .Words({0, 27, 1, kEnd, kEnd})                        // group 0: ALPHABLENDENABLE 1
        .Word(kEnd)                                           // no palette
        .Words({0, stage0Raster, 0, 0x11, 1, 3, 5, 2, kEnd})  // stage 0
        .Words({2, kEnd, 0, 0x1, 1, 1, kEnd})                 // stage 2
        .Words({3, stage3Raster, 0, 0})                       // stage 3
        .Word(kEnd)
        .Build(memory);
}

TEST_F(EmbeddedStageValues, RasterIsWrittenOnlyIntoItsOwnStage) {
    CompiledState* cs = ThreeStages(memory, 0, 0);
    EmbeddedState* state = static_cast<EmbeddedState*>(cs);
    zqtest::DispatchCapture capture;
    state->SetRaster(3, &second);
    state->SetRaster(&first);  // the stage-0 shortcut
    EXPECT_TRUE(capture.asserts.empty());
    EXPECT_EQ(RasterOfWord(WordAt(cs, 32 + 24 + 4)), &first);                  // stage 0's raster word
    EXPECT_EQ(RasterOfWord(WordAt(cs, 32 + 24 + 36 + 28 + 4)), &second);       // stage 3's raster word
    // The word at 96 lies between the two that were written, so a walk that miscounts a record
    // would show here.
    EXPECT_EQ(WordAt(cs, 32 + 24 + 36 + 4), kEnd) << "stage 2 still has no raster";
    state->SetRaster(0, nullptr);
    EXPECT_EQ(WordAt(cs, 32 + 24 + 4), 0u) << "a null raster unbinds, it does not remove the stage";
}

TEST_F(EmbeddedStageValues, MissingRastersAreReportedAndNothingIsWritten) {
    // The reports compared below are made only where assertions are compiled in.
    ZQ_NEEDS_ASSERTIONS();
    struct Case {
        uint32_t stage;
        const char* message;
    };
    // Records are in rising stage order, so the walk can give up on stage 1 as soon as it meets
    // stage 2. Stage 9 is above the last record, so there the walk runs into the end word and the
    // message is another one.
    const Case cases[] = {
        {2, "Compiled state did not contain a raster in the stage requested."},  // record without a raster
        {1, "Compiled state did not contain a raster in the stage requested."},  // walk passes the stage
        {9, "Application execution should never reach here."},                   // list ends first
    };
    for (const Case& c : cases) {
        CompiledState* cs = ThreeStages(memory, 0, 0);
        // A copy of the whole block, so that a stray write anywhere in it is found, not just one
        // in a raster word.
        const std::vector<uint8_t> before(cs->Bytes(), cs->Bytes() + cs->GetSize());
        zqtest::DispatchCapture capture;
        static_cast<EmbeddedState*>(cs)->SetRaster(c.stage, &first);
        EXPECT_TRUE(capture.ReportedMessage(c.message)) << c.stage;
        EXPECT_EQ(std::vector<uint8_t>(cs->Bytes(), cs->Bytes() + cs->GetSize()), before) << c.stage;
    }
    // No raster bit in the header at all: this is reported from the header, with its own message.
    CompiledState* cs = StreamBuilder().Header(4, 0, 0).Words({kEnd, kEnd}).Build(memory);
    zqtest::DispatchCapture capture;
    static_cast<EmbeddedState*>(cs)->SetRaster(0, &first);
    EXPECT_TRUE(capture.ReportedMessage("Compiled state contains no rasters"));
    EXPECT_EQ(WordAt(cs, 32), kEnd);
}

TEST_F(EmbeddedStageValues, SamplerStatesAreReplacedInPlace) {
    CompiledState* cs = ThreeStages(memory, 0, 0);
    EmbeddedState* state = static_cast<EmbeddedState*>(cs);
    zqtest::DispatchCapture capture;
    state->SetRasterAddressU(Raster::ADDRESSING_CLAMP);  // stage 0, state 1
    state->SetRasterState(0, 5, 3);
    state->SetRasterState(2, 1, Raster::ADDRESSING_MIRROR);
    EXPECT_TRUE(capture.asserts.empty());
    // Word 5 of the stage 0 record: stage, raster, a 0, the mask and state number 1 come before
    // the value. State 5 has its value two words later, at 28.
    EXPECT_EQ(WordAt(cs, 32 + 24 + 20), uint32_t(Raster::ADDRESSING_CLAMP));
    EXPECT_EQ(WordAt(cs, 32 + 24 + 28), 3u);
    EXPECT_EQ(WordAt(cs, 32 + 24 + 36 + 20), uint32_t(Raster::ADDRESSING_MIRROR));

    const std::vector<uint8_t> before(cs->Bytes(), cs->Bytes() + cs->GetSize());
    // A setter can only replace a value that is in the block. State 2 is missing in stage 0, and
    // adding a pair would move everything behind it.
    state->SetRasterAddressV(Raster::ADDRESSING_WRAP);  // state 2 is not carried
    EXPECT_EQ(capture.ReportedMessage("Compiled state did not contain the sampler state (2) requested"), zqtest::kDebugChecksCompiled);
    capture.Clear();
    state->SetRasterState(0, 0, 1);
    EXPECT_EQ(capture.Reported("samplerState >= qvgD3D9SAMP_MIN"), zqtest::kDebugChecksCompiled);
    // Holds with and without debug checks: the two refused calls write nothing even where they
    // aren't reported.
    EXPECT_EQ(std::vector<uint8_t>(cs->Bytes(), cs->Bytes() + cs->GetSize()), before);

    CompiledState* noSamplers = StreamBuilder().Header(4, 0, 1).Words({kEnd, 0, 0, 0, 0, kEnd}).Build(memory);
    capture.Clear();
    static_cast<EmbeddedState*>(noSamplers)->SetRasterState(0, 1, 1);
    EXPECT_EQ(capture.ReportedMessage("Compiled state contains no sampler states"), zqtest::kDebugChecksCompiled);
}

TEST_F(EmbeddedStageValues, AStreamCutShortIsNotWrittenPast) {
    CompiledState* cs = ThreeStages(memory, 0, 0);
    // The header claims a block that ends inside stage 0's sampler pairs.
    const uint32_t cut = 32 + 24 + 16;
    // The first header word is the block's size. It becomes 72, which is just behind the mask of
    // stage 0 and before its first pair.
    std::memcpy(memory, &cut, 4);
    std::memset(memory + cut, 0xEE, sizeof memory - cut);
    zqtest::DispatchCapture capture;
    // Stage 3's raster and the value of state 5 both lay behind the cut, where there is only
    // filler now. A walk that ignored the size would read 0xEE bytes as records.
    static_cast<EmbeddedState*>(cs)->SetRaster(3, &first);
    static_cast<EmbeddedState*>(cs)->SetRasterState(0, 5, 7);
    for (uint32_t i = cut; i < sizeof memory; ++i) ASSERT_EQ(memory[i], 0xEE) << i;
}

class EmbeddedStageLimit : public zqtest::GraphicsDeviceTest {
  protected:
    EmbeddedStageLimit() : GraphicsDeviceTest(d3d9::CapsPreset::FourSamplerStages) {}
};

TEST_F(EmbeddedStageLimit, StagesBeyondTheDeviceAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    alignas(16) uint8_t memory[256];
    // The block does carry a raster and sampler state 1 for stage 5, so the refusal can come only
    // from the device's limit of four stages, 0 to 3.
    CompiledState* cs = StreamBuilder()
                            .Header(4, 0, (1u << 5) | (1u << 19))
                            .Words({kEnd, 5, 0, 0, 1, 1, 1, kEnd, kEnd})
                            .Build(memory);
    zqtest::DispatchCapture capture;
    static_cast<EmbeddedState*>(cs)->SetRaster(5, nullptr);
    static_cast<EmbeddedState*>(cs)->SetRasterState(5, 1, 2);
    EXPECT_TRUE(capture.ReportedMessage("Unable to set raster on stage 5. Only 4 stages are supported"));
    EXPECT_TRUE(capture.ReportedMessage("Unable to set sampler state on stage 5. Only 4 stages are supported"));
}

TEST(CompiledState, DescriptorIsTheStoredSizeAlignedTo16) {
    alignas(16) uint8_t memory[64];
    const CompiledState* cs = StreamBuilder().Header(4, 0, 0).Words({kEnd, kEnd, 0, 0, 0}).Build(memory);
    const qv::ResourceDescriptor d = cs->GetResourceDescriptor();
    // 32 bytes of header and five words of 4. The size is not rounded up to 64; the alignment is
    // given separately.
    EXPECT_EQ(d.GetSize(), 52u);
    EXPECT_EQ(d.GetAlignment(), 16u);
    for (uint32_t i = 1; i < qv::ResourceDescriptor::GetNumBaseResources(); ++i)
        EXPECT_EQ(d.GetBaseResourceDescriptor(i).GetSize(), 0u);
}

// The two vertex layouts of the UI's batch submitter.
template <uint32_t kStride>
struct IteratorStandIn {
    // Offers just the two members the batch code uses, and keeps the address it was given so that
    // tests can compare it.
    void* data = nullptr;
    uint32_t GetStride() const { return kStride; }
    void SetData(void* writeAddress) { data = writeAddress; }
};

// Derives from the dispatcher to reach its static batch fields. Open has to come before
// BeginBatch, which compares the stride with the iterator's.
struct DirectDispatchView : DirectDispatch {
    static void Open(uint32_t stride) { m_stride = stride; }
    static uint32_t Vertices() { return m_numVertices; }
    static uint32_t FirstVertex() { return m_firstVertex; }
    static void Unlock() {
        if (m_vertexBuffer != nullptr) qv::graphics::DynamicVertexBufferManager::Unlock(m_vertexBuffer);
        // Cleared so that a second call does nothing; the teardown calls this again after tests
        // that have already unlocked.
        m_vertexBuffer = nullptr;
    }
};

class DirectDispatchBatch : public zqtest::GraphicsDeviceTest {
  protected:
    void SetUp() override {
        GraphicsDeviceTest::SetUp();
        DirectDispatch::Initialize();
    }
    void TearDown() override {
        DirectDispatchView::Unlock();
        DirectDispatchView::Open(0);
        GraphicsDeviceTest::TearDown();
    }
};

TEST_F(DirectDispatchBatch, BatchesFollowEachOtherInTheRing) {
    zqtest::DispatchCapture capture;
    DirectDispatchView::Open(24);
    IteratorStandIn<24> wide;
    ASSERT_TRUE(DirectDispatch::BeginBatch(10, wide));
    // The first batch starts at byte 0 of the ring, so this address is the base for the distance
    // measured below.
    uint8_t* const start = static_cast<uint8_t*>(wide.data);
    EXPECT_EQ(DirectDispatchView::FirstVertex(), 0u);
    DirectDispatchView::Unlock();
    ASSERT_TRUE(DirectDispatch::BeginBatch(10, wide));
    EXPECT_EQ(DirectDispatchView::FirstVertex(), 10u);
    DirectDispatchView::Unlock();
    // 480 bytes used: a 36-byte stride starts at the next multiple of 36.
    DirectDispatchView::Open(36);
    IteratorStandIn<36> wider;
    ASSERT_TRUE(DirectDispatch::BeginBatch(2, wider));
    // 13 * 36 = 468 lies inside the 480 used bytes, so the batch starts at vertex 14, byte 14 * 36
    // = 504. A first vertex can only be given in whole strides, hence the 24 skipped bytes.
    EXPECT_EQ(DirectDispatchView::FirstVertex(), 14u);
    EXPECT_EQ(static_cast<uint8_t*>(wider.data) - start, 504);
    EXPECT_EQ(DirectDispatchView::Vertices(), 2u);
    EXPECT_TRUE(capture.asserts.empty());
}

TEST_F(DirectDispatchBatch, AFailedLockIsPrintedAndTheNextBatchStillWorks) {
    DirectDispatchView::Open(16);
    backend->Faults().FailCall(d3d9::Call::LockBuffer, d3d9::E_FAIL);
    IteratorStandIn<16> iterator;
    int previous = 0;
    // Any known address will do: if it is still there after the failure, the iterator was not
    // touched.
    iterator.data = &previous;
    zqtest::DispatchCapture capture;
    EXPECT_FALSE(DirectDispatch::BeginBatch(4, iterator));
    EXPECT_EQ(iterator.data, &previous);
    ASSERT_FALSE(capture.messages.empty());
    EXPECT_EQ(capture.messages.back(), "Failed to lock the dynamic vertex buffer for 4 vertices\n");
    // The fault hits one call only, so this lock succeeds and shows that the failure left no state
    // in the way.
    EXPECT_TRUE(DirectDispatch::BeginBatch(4, iterator));
    EXPECT_NE(iterator.data, &previous);
}

TEST_F(DirectDispatchBatch, ZeroVerticesOrAnotherStrideAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    DirectDispatchView::Open(24);
    IteratorStandIn<16> narrow;
    DirectDispatch::BeginBatch(2, narrow);
    // A wrong stride is reported, but the batch may still have been opened. Unlock copes with both
    // cases.
    DirectDispatchView::Unlock();
    EXPECT_TRUE(capture.Reported("m_stride == vertexIterator.GetStride()"));
    EXPECT_FALSE(capture.Reported("numVertices > 0"));
    capture.Clear();
    IteratorStandIn<24> wide;
    EXPECT_FALSE(DirectDispatch::BeginBatch(0, wide)) << "no room is locked for nothing";
    EXPECT_TRUE(capture.Reported("numVertices > 0"));
    EXPECT_FALSE(capture.Reported("m_stride == vertexIterator.GetStride()"));
}

}  // namespace
