// The zlib codecs through the codec interface: round trips, streaming in
// small pieces, refused starts and the allocator balance.
#include <gtest/gtest.h>

#include <memory>

#include "engine/codec/zlib_codec.h"
#include "tests/engine/codec/qpak_test_support.h"
#include "tests/support/needs_assertions.h"
#include "tools/bigpack/sample_corpus.h"

namespace {

using namespace qpaktest;
using qv::core::codec::ZlibDeflate;
using qv::core::codec::ZlibInflate;

using CountingHeap = tools::HeapAllocator;

// Runs `codec` over `input`, `inStep` bytes in and `outStep` bytes of room per
// call; `finish` once all input is given (zlib's inflate treats a FINISH that
// cannot complete in one call as an error, so the inflate side never passes it).
Bytes RunCodec(ICodec& codec, const Bytes& input, size_t inStep, size_t outStep, ICodec::Status* last,
               unsigned finish = ICodec::FINISH) {
    Bytes out;
    Bytes room(outStep);
    size_t given = 0;
    *last = ICodec::STATUS_OK;
    // The cap on calls ends the loop if a codec keeps returning STATUS_OK without ever finishing;
    // the caller then sees that status and fails.
    for (int calls = 0; calls < 1000000 && *last == ICodec::STATUS_OK; ++calls) {
        // A new piece is given only when the last one is used up, so unread bytes are not
        // replaced.
        if (codec.GetInputBytesAvailable() == 0 && given < input.size()) {
            const size_t n = std::min(inStep, input.size() - given);
            codec.SetInput(input.data() + given, static_cast<uint32_t>(n));
            given += n;
        }
        codec.SetOutput(room.data(), static_cast<uint32_t>(room.size()));
        // The finish flag is passed from the call that hands over the last piece onward, and
        // repeated until STATUS_END, since small output pieces may need many calls to drain.
        const unsigned flags = given == input.size() ? finish : unsigned(ICodec::NO_FLUSH);
        *last = codec.Exec(flags);
        // The whole room is offered afresh on each call, so what was produced is the room less
        // what is left: with 13 bytes offered and 5 left, 8 are appended.
        out.insert(out.end(), room.begin(), room.end() - codec.GetOutputBytesAvailable());
    }
    return out;
}

TEST(ZlibCodec, OneCallRoundTripThroughTheInterface) {
    CountingHeap heap;
    const Bytes data = tools::MakeSampleText(100000);
    {
        // Held as ICodec, so the calls and the deletion both go through the interface.
        std::unique_ptr<ICodec> deflate = std::make_unique<ZlibDeflate>(&heap, ICodec::DEFLATE_BEST_SIZE);
        ASSERT_TRUE(deflate->IsReady());
        Bytes packed(data.size() + 1024);
        deflate->SetInput(data.data(), static_cast<uint32_t>(data.size()));
        deflate->SetOutput(packed.data(), static_cast<uint32_t>(packed.size()));
        ASSERT_EQ(deflate->Exec(ICodec::FINISH), ICodec::STATUS_END);
        EXPECT_EQ(deflate->GetInputBytesAvailable(), 0u);
        EXPECT_EQ(deflate->GetTotalOut(), packed.size() - deflate->GetOutputBytesAvailable());
        packed.resize(deflate->GetTotalOut());
        EXPECT_LT(packed.size(), data.size() / 2);

        std::unique_ptr<ICodec> inflate = std::make_unique<ZlibInflate>(&heap);
        Bytes back(data.size());
        inflate->SetInput(packed.data(), static_cast<uint32_t>(packed.size()));
        inflate->SetOutput(back.data(), static_cast<uint32_t>(back.size()));
        // FINISH works for inflate here because the complete stream and room for all of its output
        // are given in this one call.
        ASSERT_EQ(inflate->Exec(ICodec::FINISH), ICodec::STATUS_END);
        EXPECT_EQ(inflate->GetTotalOut(), data.size());
        EXPECT_TRUE(back == data);
    }
    // Both codecs have been destroyed at the end of the block above, so any block still alive
    // would be a leak.
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST(ZlibCodec, StreamsInSmallPiecesAndResets) {
    CountingHeap heap;
    const Bytes data = tools::MakeSampleRecords(40000);
    ZlibDeflate deflate(&heap, ICodec::DEFLATE_BEST_SPEED);
    ZlibInflate inflate(&heap);
    ICodec::Status status;
    for (const auto& [in, out] : {std::pair<size_t, size_t>{7, 13}, {4096, 100}, {100000, 100000}}) {
        // The same two codecs serve all three rounds. Reset has to clear the ended state and the
        // totals of the round before, and must also be harmless on a codec that has not run yet.
        deflate.Reset();
        const Bytes packed = RunCodec(deflate, data, in, out, &status);
        ASSERT_EQ(status, ICodec::STATUS_END) << in << "/" << out;
        inflate.Reset();
        // NO_FLUSH throughout, as inflate gets its output room in pieces and could not finish in a
        // single call.
        EXPECT_TRUE(RunCodec(inflate, packed, in, out, &status, ICodec::NO_FLUSH) == data) << in << "/" << out;
        EXPECT_EQ(status, ICodec::STATUS_END);
    }
}

TEST(ZlibCodec, CorruptInputIsAnError) {
    CountingHeap heap;
    ZlibInflate inflate(&heap);
    // A zlib stream names its method in the low four bits of the first byte, and it must be 8.
    // 0xFF has 15 there, so the header is refused at once.
    const Bytes junk(64, 0xFF);
    Bytes room(256);
    inflate.SetInput(junk.data(), static_cast<uint32_t>(junk.size()));
    inflate.SetOutput(room.data(), static_cast<uint32_t>(room.size()));
    EXPECT_EQ(inflate.Exec(ICodec::FINISH), ICodec::STATUS_ERROR);
}

TEST(ZlibCodec, AFailedStartLeavesTheCodecNotReady) {
    ZQ_NEEDS_ASSERTIONS();
    CountingHeap heap;
    {
        AssertCounter asserts;
        ZlibDeflate badLevel(&heap, 42);  // zlib takes levels 0..9
        EXPECT_FALSE(badLevel.IsReady());
        EXPECT_EQ(badLevel.Exec(ICodec::FINISH), ICodec::STATUS_ERROR);
        // One report in total for the failed start and the Exec after it.
        EXPECT_EQ(asserts.Count(), 1);

        // From here allocations fail, so both constructors end without a usable zlib state.
        heap.FailAfter(0);
        ZlibInflate noMemory(&heap);
        EXPECT_FALSE(noMemory.IsReady());
        ZlibDeflate noMemoryEither(&heap, 6);
        EXPECT_FALSE(noMemoryEither.IsReady());
        // Lifts the failure. Init can then be tried again on the same object, so a failed start is
        // not final.
        heap.FailAfter(-1);
        noMemory.Init();
        EXPECT_TRUE(noMemory.IsReady());
    }
    // Covers the failed starts as well: whatever they had obtained must have been given back.
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST(ZlibCodec, InvalidFlagsAssertAndDoNotFlush) {
    ZQ_NEEDS_ASSERTIONS();
    CountingHeap heap;
    ZlibDeflate deflate(&heap, 6);
    // Created after the codec, so that the count holds only reports from Exec.
    AssertCounter asserts;
    const Bytes data(1000, 'a');
    Bytes room(2000);
    deflate.SetInput(data.data(), static_cast<uint32_t>(data.size()));
    deflate.SetOutput(room.data(), static_cast<uint32_t>(room.size()));
    // The bad flag is reported but not returned as an error: the input is taken as if no flush was
    // asked for, so the status is OK and not END.
    EXPECT_EQ(deflate.Exec(7), ICodec::STATUS_OK);
    EXPECT_EQ(asserts.Count(), 1);
    EXPECT_EQ(asserts.Last(), "Invalid flags parameter");
}

}  // namespace
