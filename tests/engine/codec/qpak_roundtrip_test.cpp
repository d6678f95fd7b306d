// Round trips over a corpus of text, binary records, noise and runs at both
// levels, decoded one-shot and streamed in pieces of many sizes.
#include <gtest/gtest.h>

#include "tests/engine/codec/qpak_test_support.h"
#include "tools/bigpack/sample_corpus.h"

namespace {

using namespace qpaktest;

struct Sample {
    const char* name;
    Bytes data;
};

// Builds the samples anew on each call. Between them they cover long matches, input with hardly
// any matches, and a 13-byte input just past the length at which matches begin.
std::vector<Sample> Corpus() {
    Bytes mixed = tools::MakeSampleText(30000, 4);
    const Bytes noise = tools::MakeSampleNoise(9000, 8);
    // Noise in the middle of the text makes the compressor go from matches to long literal
    // stretches and back.
    mixed.insert(mixed.begin() + 12000, noise.begin(), noise.end());
    Bytes periodic;
    // The index stays within 0 to 8, so the string's terminating zero is never used, and the data
    // repeats every nine bytes.
    for (int i = 0; i < 40000; ++i) periodic.push_back(static_cast<uint8_t>("abcabcabd"[i % 9]));
    return {
        {"text", tools::MakeSampleText(150000)},
        {"records", tools::MakeSampleRecords(150000)},
        {"noise", tools::MakeSampleNoise(70000)},
        {"run", Bytes(70000, 0x55)},
        {"periodic", periodic},
        {"mixed", mixed},
        {"tiny", Bytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 5}},
    };
}

TEST(QpakRoundTrip, EveryLevelOneShot) {
    for (const Sample& s : Corpus()) {
        for (unsigned level : {1u, 9u}) {
            const Bytes stream = Compress(s.data, level);
            // Compress returns nothing on failure; stopping here keeps that from showing up as a
            // decoding error.
            ASSERT_FALSE(stream.empty()) << s.name;
            bool ok = false;
            EXPECT_EQ(DecodeOneShot(stream, &ok), s.data) << s.name << " level " << level;
            EXPECT_TRUE(ok);
        }
    }
}

TEST(QpakRoundTrip, StreamedInPiecesEqualsOneShot) {
    // Input is the bottleneck in {7, 1000} and output in {1000, 7}. The last pair exceeds every
    // sample, so the whole stream is decoded in one call.
    const std::pair<size_t, size_t> steps[] = {{1, 1}, {7, 1000}, {1000, 7}, {4096, 65536}, {1 << 20, 1 << 20}};
    for (const Sample& s : Corpus()) {
        for (unsigned level : {1u, 9u}) {
            const Bytes stream = Compress(s.data, level);
            for (const auto& [in, out] : steps) {
                // Byte-at-a-time over the large samples would be slow and adds nothing.
                if (in == 1 && s.data.size() > 20000) continue;
                const Streamed r = DecodeStreamed(stream, in, out);
                EXPECT_EQ(r.status, ICodec::STATUS_END) << s.name << " " << in << "/" << out;
                EXPECT_TRUE(r.bytes == s.data) << s.name << " level " << level << " " << in << "/" << out;
            }
        }
    }
}

TEST(QpakRoundTrip, ByteAtATimeAcrossManyWindows) {
    // Text long enough that the 16 KiB window wraps several times.
    const Bytes data = tools::MakeSampleText(60000, 9);
    const Bytes stream = Compress(data, 1);
    const Streamed r = DecodeStreamed(stream, 1, 1);
    EXPECT_EQ(r.status, ICodec::STATUS_END);
    EXPECT_TRUE(r.bytes == data);
}

// windowBytes is the largest block the decoder asked for. 0x4000 is 16 KiB for level 1 and 0x20000
// is 128 KiB for level 9, chosen from the header byte.
TEST(QpakRoundTrip, StreamingWindowFollowsTheLevel) {
    const Bytes data = tools::MakeSampleText(50000);
    // Output in small pieces keeps the decoder off its whole-stream path.
    EXPECT_EQ(DecodeStreamed(Compress(data, 1), 4096, 4096).windowBytes, 0x4000u);
    EXPECT_EQ(DecodeStreamed(Compress(data, 9), 4096, 4096).windowBytes, 0x20000u);
}

TEST(QpakRoundTrip, WholeStreamWithRoomSkipsTheWindow) {
    const Bytes data = tools::MakeSampleRecords(50000);
    const Streamed r = DecodeStreamed(Compress(data, 9), 1 << 20, 1 << 20);
    EXPECT_EQ(r.status, ICodec::STATUS_END);
    EXPECT_TRUE(r.bytes == data);
    // Zero means the allocator was never asked for memory.
    EXPECT_EQ(r.windowBytes, 0u);
}

}  // namespace
