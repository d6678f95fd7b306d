// Both decoders on hand-made streams: the header words they accept, the one
// rule for the second size field, and every malformed stream refused alike.
#include <gtest/gtest.h>

#include "tests/engine/codec/qpak_test_support.h"
#include "tests/support/needs_assertions.h"
#include "tools/bigpack/sample_corpus.h"

namespace {

using namespace qpaktest;
using qv::core::codec::QpakBuffer;
using qv::core::codec::QpakInflate;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// 0xE0 brings four literals and 0xFC stops with none, so a header put before these commands must
// declare a size of 4.
const Bytes kAbcdCommands = {0xE0, 'a', 'b', 'c', 'd', 0xFC};

TEST(QpakDecoder, HeaderWordsAcceptedAndRefused) {
    struct Case {
        Bytes header;
        bool accepted;
    };
    // In the first byte, 0x40 selects the small window and 0x80 four-byte sizes, and both are
    // accepted. 0x12 sets bit 0x02, which is refused, and the second byte has to be 0xFB.
    const Case cases[] = {
        {{0x10, 0xFB, 0, 0, 4}, true},
        {{0x50, 0xFB, 0, 0, 4}, true},
        {{0x90, 0xFB, 0, 0, 0, 4}, true},
        {{0xD0, 0xFB, 0, 0, 0, 4}, true},
        {{0x10, 0xFC, 0, 0, 4}, false},
        {{0x12, 0xFB, 0, 0, 4}, false},
        {{0x00, 0x00, 0, 0, 4}, false},
    };
    for (const Case& c : cases) {
        const Bytes stream = Cat({c.header, kAbcdCommands});
        const QpakBuffer decoder;
        // A refused header gives size 0, which is also the size of an empty stream, so the ok flag
        // and the status below are what tell a refusal apart.
        EXPECT_EQ(decoder.GetDecompressedSize(stream.data(), stream.size()), c.accepted ? 4u : 0u);
        bool ok = false;
        const Bytes oneShot = DecodeOneShot(stream, &ok);
        EXPECT_EQ(ok, c.accepted);
        // One byte per call splits the header across calls, so the decoder has to keep a partly
        // read header between them.
        const Streamed streamed = DecodeStreamed(stream, 1, 1);
        EXPECT_EQ(streamed.status, c.accepted ? ICodec::STATUS_END : ICodec::STATUS_ERROR);
        if (c.accepted) {
            EXPECT_EQ(oneShot, (Bytes{'a', 'b', 'c', 'd'}));
            EXPECT_EQ(streamed.bytes, oneShot);
        }
    }
}

TEST(QpakDecoder, SecondSizeFieldFlagSkipsTheFirstFieldEverywhere) {
    // Bit 0x01 announces two size fields. The first holds 0x63, that is 99, and the second the
    // real 4; a decoder that used the first would find the stop command 95 bytes too early and
    // fail.
    const Bytes streams[] = {
        Cat({{0x11, 0xFB, 0x00, 0x00, 0x63, 0x00, 0x00, 0x04}, kAbcdCommands}),
        Cat({{0x91, 0xFB, 0x00, 0x00, 0x00, 0x63, 0x00, 0x00, 0x00, 0x04}, kAbcdCommands}),
    };
    for (const Bytes& stream : streams) {
        EXPECT_EQ(QpakBuffer().GetDecompressedSize(stream.data(), stream.size()), 4u);
        bool ok = false;
        EXPECT_EQ(DecodeOneShot(stream, &ok), (Bytes{'a', 'b', 'c', 'd'}));
        EXPECT_TRUE(ok);
        // Both streaming paths: whole stream with room, and piece by piece.
        EXPECT_EQ(DecodeStreamed(stream, 64, 64).bytes, (Bytes{'a', 'b', 'c', 'd'}));
        EXPECT_EQ(DecodeStreamed(stream, 1, 1).bytes, (Bytes{'a', 'b', 'c', 'd'}));
    }
}

TEST(QpakDecoder, MalformedStreamsAreRefusedByBothDecoders) {
    struct Case {
        const char* what;
        Bytes stream;
    };
    // Each stream breaks one bound. In the second, one literal has been written when a match asks
    // for two bytes back. In the fourth, one literal and a match of three make 4 bytes against a
    // declared 3. In the last, 0xD0 reaches 65,537 back after four literals, while its length of 5
    // fits the declared 9 exactly, so the distance is the sole fault.
    const Case cases[] = {
        {"reference before the start", {0x10, 0xFB, 0, 0, 4, 0x00, 0x00, 0xFC}},
        {"reference one past the data", {0x10, 0xFB, 0, 0, 8, 0x01, 0x01, 'a', 0xFC}},
        {"literals past the size", {0x10, 0xFB, 0, 0, 2, 0xE0, 'a', 'b', 'c', 'd', 0xFC}},
        {"match past the size", {0x10, 0xFB, 0, 0, 3, 0x01, 0x00, 'a', 0xFC}},
        {"stop before the size", {0x10, 0xFB, 0, 0, 5, 0xE0, 'a', 'b', 'c', 'd', 0xFC}},
        {"stop literals past the size", {0x10, 0xFB, 0, 0, 1, 0xFE, 'a', 'b'}},
        {"long reference before the start", {0x10, 0xFB, 0, 0, 9, 0xE0, 'a', 'b', 'c', 'd', 0xD0, 0x00, 0x00, 0x00, 0xFC}},
    };
    for (const Case& c : cases) {
        bool ok = true;
        DecodeOneShot(c.stream, &ok);
        EXPECT_FALSE(ok) << c.what;
        // The byte-wise run goes through the window; the run below hands over the whole stream
        // with room for all output, which takes the other path. Both must refuse.
        EXPECT_EQ(DecodeStreamed(c.stream, 1, 1).status, ICodec::STATUS_ERROR) << c.what;
        EXPECT_EQ(DecodeStreamed(c.stream, 100, 100).status, ICodec::STATUS_ERROR) << c.what;
    }
}

TEST(QpakDecoder, TruncatedStreamsNeverComplete) {
    const Bytes stream = Compress(tools::MakeSampleText(3000), 9);
    // Every cut in the first 40 bytes is tried, covering the header and the first commands, then
    // each 97th. The full length is left out, since it would decode.
    for (size_t cut = 1; cut < stream.size(); cut += (cut < 40 ? 1 : 97)) {
        const Bytes part(stream.begin(), stream.begin() + static_cast<long>(cut));
        const QpakBuffer decoder;
        // Exactly the declared size, so a failure comes from the missing input and not from lack
        // of room.
        Bytes out(3000);
        EXPECT_LT(decoder.Decompress(out.data(), out.size(), part.data(), part.size()), 0) << cut;
        // The streaming decoder waits for more input.
        EXPECT_EQ(DecodeStreamed(part, 64, 64).status, ICodec::STATUS_OK) << cut;
    }
}

TEST(QpakDecoder, OneShotIsBoundedByTheDestination) {
    const Bytes data = tools::MakeSampleText(1000);
    const Bytes stream = Compress(data, 9);
    Bytes small(999);
    EXPECT_EQ(QpakBuffer().Decompress(small.data(), small.size(), stream.data(), stream.size()),
              QpakBuffer::RESULT_NO_ROOM);
    // A null source gives 0, not a negative result.
    EXPECT_EQ(QpakBuffer().Decompress(small.data(), small.size(), nullptr, 10), 0);
}

TEST(QpakDecoder, LongReferencesOfALevelOneStreamMustStayInItsWindow) {
    // 20,048 literals, then a 4-byte command reaching 20,000 back.
    auto build = [](uint8_t first) {
        Bytes s{first, 0xFB, 0x00, 0x4E, 0x55};   // 20,053 bytes
        for (int block = 0; block < 179; ++block) {
            // 0xFB is a literal command of 27 * 4 + 4 = 112 bytes, the longest there is; 179 of
            // them give 20,048.
            s.push_back(0xFB);   // 112 literals
            for (int i = 0; i < 112; ++i) s.push_back(static_cast<uint8_t>(block * 7 + i));
        }
        // 0x4E1F is 19,999, stored less one, so the match starts 20,000 back, and its length is 0
        // + 5. That completes the declared 20,053. The distance lies beyond the 16,384 bytes of a
        // level 1 window.
        Bytes tail{0xC0, 0x4E, 0x1F, 0x00, 0xFC};
        s.insert(s.end(), tail.begin(), tail.end());
        return s;
    };
    bool ok = false;
    const Bytes expected = DecodeOneShot(build(0x10), &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(DecodeStreamed(build(0x10), 512, 512).bytes == expected);
    // Only the first byte differs from the stream accepted above: the header alone makes the same
    // reference invalid.
    EXPECT_EQ(DecodeStreamed(build(0x50), 512, 512).status, ICodec::STATUS_ERROR);
}

TEST(QpakDecoder, StatusesStickUntilReset) {
    tools::HeapAllocator allocator;
    QpakInflate inflate(&allocator);
    const Bytes good = Compress(tools::MakeSampleText(500), 9);
    const Bytes bad = {0x12, 0xFB, 0, 0, 1, 0xFD, 'x'};
    Bytes out(1000);

    inflate.SetInput(bad.data(), static_cast<uint32_t>(bad.size()));
    inflate.SetOutput(out.data(), 1000);
    EXPECT_EQ(inflate.Exec(0), ICodec::STATUS_ERROR);
    inflate.SetInput(good.data(), static_cast<uint32_t>(good.size()));
    // Good input does not clear the error; the codec stays failed until Reset.
    EXPECT_EQ(inflate.Exec(0), ICodec::STATUS_ERROR);

    inflate.Reset();
    inflate.SetInput(good.data(), static_cast<uint32_t>(good.size()));
    inflate.SetOutput(out.data(), 1000);
    EXPECT_EQ(inflate.Exec(0), ICodec::STATUS_END);
    EXPECT_EQ(inflate.GetTotalOut(), 500u);
    // Another Exec after the end repeats STATUS_END and adds no output.
    EXPECT_EQ(inflate.Exec(0), ICodec::STATUS_END);
    EXPECT_EQ(inflate.GetTotalOut(), 500u);

    inflate.End();
    AssertCounter asserts;
    // After End the codec is not ready, so Exec fails. Builds with debug checks also report it,
    // hence the condition on the count.
    EXPECT_EQ(inflate.Exec(0), ICodec::STATUS_ERROR);
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(asserts.Count(), 1);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(QpakDecoder, MissingWindowIsAnError) {
    tools::HeapAllocator allocator;
    // Set before construction, so that no allocation of the decoder can succeed.
    allocator.FailAfter(0);
    QpakInflate inflate(&allocator);
    const Bytes stream = Compress(tools::MakeSampleText(500), 9);
    // Less room than the 500 bytes of output keeps the decoder off its whole-stream path, which
    // needs no window and would not notice the failed allocation.
    Bytes out(100);
    inflate.SetInput(stream.data(), static_cast<uint32_t>(stream.size()));
    inflate.SetOutput(out.data(), 100);
    EXPECT_EQ(inflate.Exec(0), ICodec::STATUS_ERROR);
}

TEST(QpakDecoder, EmptyStreamEndsAtTheHeader) {
    const Bytes stream = Compress({}, 9);
    bool ok = false;
    // DecodeOneShot returns an empty vector on failure too, so the ok flag carries the result
    // here.
    EXPECT_TRUE(DecodeOneShot(stream, &ok).empty());
    EXPECT_TRUE(ok);
    const Streamed r = DecodeStreamed(stream, 1, 1);
    EXPECT_EQ(r.status, ICodec::STATUS_END);
    EXPECT_TRUE(r.bytes.empty());
}

}  // namespace
