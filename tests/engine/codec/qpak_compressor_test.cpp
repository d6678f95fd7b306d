// The compressor's exact output: header forms, literal-only short inputs,
// each command form chosen by cost, and the window of each level.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/codec/qpak_test_support.h"
#include "tests/support/needs_assertions.h"
#include "tools/bigpack/sample_corpus.h"

namespace {

using namespace qpaktest;
using qv::core::codec::QpakDeflate;

// The terminating zero is left out, so "abc" gives three bytes.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// The header is a flag byte, 0xFB and the size in three bytes, high byte first. 0xFC is a stop
// command carrying no literals. The two levels differ in bit 0x40 of the first byte, from which a
// decoder learns the window size.
TEST(QpakCompressor, EmptyInputIsHeaderAndStop) {
    EXPECT_EQ(Compress({}, 9), (Bytes{0x10, 0xFB, 0x00, 0x00, 0x00, 0xFC}));
    EXPECT_EQ(Compress({}, 1), (Bytes{0x50, 0xFB, 0x00, 0x00, 0x00, 0xFC}));
}

TEST(QpakCompressor, InputsOfAtMostEightBytesAreLiteralsOnly) {
    for (size_t n = 1; n <= 8; ++n) {
        const Bytes data(n, 'a');   // a repeat, yet too short for any match
        Bytes expected{0x10, 0xFB, 0x00, 0x00, static_cast<uint8_t>(n)};
        // Literal commands count in fours, so the remainder travels with the stop command. For n =
        // 7 this gives 0xE0 with four bytes, then 0xFF with three; for n = 8 it gives 0xE1 with
        // eight bytes and a bare 0xFC. Below four there is no literal command at all.
        const size_t block = n - n % 4;
        if (block > 0) {
            expected.push_back(static_cast<uint8_t>(0xE0 + block / 4 - 1));
            expected.insert(expected.end(), block, 'a');
        }
        expected.push_back(static_cast<uint8_t>(0xFC + n % 4));
        expected.insert(expected.end(), n % 4, 'a');
        EXPECT_EQ(Compress(data, 9), expected) << n << " bytes";
    }
}

TEST(QpakCompressor, EachCommandFormIsChosenByCost) {
    struct Case {
        const char* what;
        Bytes input;
        Bytes expected;
    };
    // Distances are stored less one. In the short match 0xE1 brings eight literals, then 0x0D
    // holds one literal in its low two bits and length 3 + 3 = 6 above them, and 0x08 means nine
    // bytes back. In the run of 20, 0x8B is length 11 + 4 = 15 and 0x40 holds the one literal, so
    // 1 + 15 + 4 = 20. In the run of 200, 0xBE is 190 and the form adds 5, giving 195.
    const Case cases[] = {
        // distance 8, length 6: the 2-byte form carries the one pending literal 'Z'
        {"short match", Text("abcdefXYZabcdefQRSTU"),
         {0x10, 0xFB, 0x00, 0x00, 0x14, 0xE1, 'a', 'b', 'c', 'd', 'e', 'f', 'X', 'Y', 0x0D, 0x08, 'Z', 0xE0, 'Q',
          'R', 'S', 'T', 0xFD, 'U'}},
        // a run: offset 1, length 15 > 10 needs the 3-byte form, copying its own output
        {"run of 20", Bytes(20, 'a'),
         {0x10, 0xFB, 0x00, 0x00, 0x14, 0x8B, 0x40, 0x00, 'a', 0xE0, 'a', 'a', 'a', 'a', 0xFC}},
        // length 195 > 67 needs the 4-byte form; the last four bytes stay literals
        {"run of 200", Bytes(200, 'a'),
         {0x10, 0xFB, 0x00, 0x00, 0xC8, 0xC1, 0x00, 0x00, 0xBE, 'a', 0xE0, 'a', 'a', 'a', 'a', 0xFC}},
    };
    for (const Case& c : cases) EXPECT_EQ(Compress(c.input, 9), c.expected) << c.what;
}

TEST(QpakCompressor, LongRunsAreCutAtTheLongestMatch) {
    const Bytes data(5000, 0);
    const Bytes stream = Compress(data, 9);
    // literal, then matches of 1028 bytes: 4-byte commands with length field 1023
    ASSERT_GT(stream.size(), 14u);
    // Index 5 is the first command after the five header bytes. Its bits 0x0C give 768, and the
    // low length byte at index 8 gives 255; with the 5 that the form adds, the match is 1028 bytes
    // long.
    EXPECT_EQ(stream[5], 0xCD);   // 4-byte form, one pending literal, length bits (1023 >> 8) << 2
    EXPECT_EQ(stream[8], 0xFF);
    bool ok = false;
    EXPECT_EQ(DecodeOneShot(stream, &ok), data);
    EXPECT_TRUE(ok);
}

// Noise has next to no matches of its own, so the sizes show whether the second copy was found. At
// level 9 it costs about twenty 4-byte commands, and the first copy adds one command byte per 112
// literals, well within the 1000 spare bytes. At level 1 both copies are literals and the stream
// outgrows the input.
TEST(QpakCompressor, LevelOneWindowIsSixteenKibibytes) {
    // A block repeated 20,000 bytes later is reachable at level 9 only.
    Bytes block = tools::MakeSampleNoise(20000, 7);
    Bytes data = block;
    data.insert(data.end(), block.begin(), block.end());
    const Bytes fast = Compress(data, 1);
    const Bytes best = Compress(data, 9);
    EXPECT_EQ(fast[0], 0x50);
    EXPECT_EQ(best[0], 0x10);
    EXPECT_GT(fast.size(), data.size());
    EXPECT_LT(best.size(), block.size() + 1000);
}

TEST(QpakCompressor, InputAboveSixteenMebibytesGetsFourByteSizes) {
    // A three-byte size ends at 0xFFFFFF. This length needs a fourth byte, and its first and last
    // bytes differ from the middle ones, so a truncated size would show.
    const Bytes data(0x1000001, 'x');
    const Bytes stream = Compress(data, 1);
    ASSERT_GE(stream.size(), 6u);
    // 0xD0 is the level 1 byte 0x50 with bit 0x80 added, which marks four-byte sizes.
    EXPECT_EQ(stream[0], 0xD0);
    EXPECT_EQ(stream[1], 0xFB);
    EXPECT_EQ(qpaktest::Bytes(stream.begin() + 2, stream.begin() + 6), (Bytes{0x01, 0x00, 0x00, 0x01}));
    bool ok = false;
    EXPECT_EQ(DecodeOneShot(stream, &ok), data);
    EXPECT_TRUE(ok);
}

TEST(QpakCompressor, OutputThatRunsOutIsAnErrorNotAnOverflow) {
    const Bytes data = tools::MakeSampleNoise(4096, 11);
    const size_t full = Compress(data, 9).size();
    // The rooms end the output just after the five-byte header, in the middle of the commands, and
    // one byte short of the full stream.
    for (size_t room : {size_t{6}, size_t{100}, full - 1}) {
        tools::HeapAllocator allocator;
        QpakDeflate deflate(&allocator, 9);
        Bytes out(room);   // exact size: AddressSanitizer sees any write past it
        deflate.SetInput(data.data(), static_cast<uint32_t>(data.size()));
        deflate.SetOutput(out.data(), static_cast<uint32_t>(out.size()));
        EXPECT_EQ(deflate.Exec(ICodec::FINISH), ICodec::STATUS_ERROR) << room;
        // The codec is still alive here, so Exec itself must have returned its tables on the error
        // path, not the destructor.
        EXPECT_EQ(allocator.LiveBlocks(), 0);
    }
}

TEST(QpakCompressor, WorstCaseBoundHoldsForNoise) {
    // One literal command holds at most 112 bytes, so 111, 112 and 113 straddle the point where
    // another command byte is needed.
    for (size_t n : {size_t{0}, size_t{3}, size_t{111}, size_t{112}, size_t{113}, size_t{100000}}) {
        const Bytes data = tools::MakeSampleNoise(n, 5);
        EXPECT_LE(Compress(data, 9).size(), QpakDeflate::GetMaxCompressedSize(n)) << n;
        // Compress returns an empty vector on failure, and that would pass the size check above.
        EXPECT_FALSE(Compress(data, 9).empty());
    }
}

TEST(QpakCompressor, ExecReportsCountsAndTablesAreReturned) {
    const Bytes data = tools::MakeSampleText(10000);
    tools::HeapAllocator allocator;
    QpakDeflate deflate(&allocator, 1);
    Bytes out(QpakDeflate::GetMaxCompressedSize(data.size()));
    deflate.SetInput(data.data(), static_cast<uint32_t>(data.size()));
    deflate.SetOutput(out.data(), static_cast<uint32_t>(out.size()));
    ASSERT_EQ(deflate.Exec(ICodec::FINISH), ICodec::STATUS_END);
    EXPECT_EQ(deflate.GetInputBytesAvailable(), 0u);
    EXPECT_EQ(deflate.GetOutputBytesAvailable(), out.size() - deflate.GetTotalOut());
    EXPECT_LT(deflate.GetTotalOut(), data.size());
    // Checked before the destructor runs: a finished Exec holds no memory.
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(QpakCompressor, MissingTablesAreAnError) {
    const Bytes data = tools::MakeSampleText(1000);
    // With 0 the first allocation fails. With 1 the first succeeds and a later one fails, so the
    // error path has to give back what it already holds.
    for (long succeed : {0L, 1L}) {
        tools::HeapAllocator allocator;
        QpakDeflate deflate(&allocator, 9);
        // Ample room, so that the error can come from the missing tables alone.
        Bytes out(2000);
        allocator.FailAfter(succeed);
        deflate.SetInput(data.data(), static_cast<uint32_t>(data.size()));
        deflate.SetOutput(out.data(), static_cast<uint32_t>(out.size()));
        EXPECT_EQ(deflate.Exec(ICodec::FINISH), ICodec::STATUS_ERROR);
        EXPECT_EQ(allocator.LiveBlocks(), 0);
    }
}

TEST(QpakCompressor, ContractViolationsAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    tools::HeapAllocator allocator;
    // The counter must exist before the codec, because the constructor already reports the
    // unsupported level 5.
    AssertCounter asserts;
    QpakDeflate deflate(&allocator, 5);
    EXPECT_EQ(asserts.Last(), "Qpak compressor only supports BEST_SPEED or BEST_COMPRESSION");
    // Init on a codec that is still ready is itself reported, so End comes first.
    deflate.End();
    deflate.Init(9);
    const int before = asserts.Count();
    deflate.Init(1);
    EXPECT_EQ(asserts.Count(), before + 1);   // a ready codec keeps its level until End

    Bytes out(64);
    deflate.SetInput("abc", 3);
    deflate.SetOutput(out.data(), 64);
    // The compressor wants the whole input in one call with FINISH; any call that leaves more to
    // come is reported.
    deflate.Exec(ICodec::NO_FLUSH);
    EXPECT_NE(asserts.Last().find("cannot be done in chunks"), std::string::npos);
    deflate.End();
    EXPECT_EQ(deflate.Exec(ICodec::FINISH), ICodec::STATUS_ERROR);
    EXPECT_EQ(asserts.Last(), "Error - codec not initialized - called Init first");
}

}  // namespace
