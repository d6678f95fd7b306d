// Memory functions against a plain byte-by-byte reference over every size
// and alignment that takes a different path, plus the pattern fills, the
// signed comparison and the CRC check values.
#include "engine/stdc/memory_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/stdc/crc.h"

namespace {

using namespace qv::core::stdc;
using Bytes = std::vector<uint8_t>;

Bytes Numbered(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    return b;
}

// Sizes around every threshold of the copy and fill loops.
const uint32_t kSizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 49, 255, 256, 257,
                           511, 512, 513, 1000, 1031};

TEST(MemoryCopy, CopiesExactlyNBytesForEveryAlignment) {
    for (uint32_t n : kSizes) {
        for (size_t destOffset = 0; destOffset < 8; ++destOffset) {
            for (size_t srcOffset : {0, 1, 3}) {
                const Bytes src = Numbered(n + 16);
                Bytes dest(n + 16, 0xEE);
                MemoryCopy(dest.data() + destOffset, src.data() + srcOffset, n);
                Bytes expected(n + 16, 0xEE);
                std::memcpy(expected.data() + destOffset, src.data() + srcOffset, n);
                ASSERT_EQ(dest, expected) << "n=" << n << " dest+" << destOffset << " src+" << srcOffset;
            }
        }
    }
}

TEST(MemoryMove, OverlappingBlocksKeepTheSourceBytes) {
    for (uint32_t n : kSizes) {
        for (int shift : {-9, -8, -2, -1, 1, 2, 8, 9, 600}) {
            Bytes buf = Numbered(n + 1300);
            Bytes expected = buf;
            const size_t base = 650;
            std::memmove(expected.data() + base + shift, expected.data() + base, n);
            MemoryMove(buf.data() + base + shift, buf.data() + base, n);
            ASSERT_EQ(buf, expected) << "n=" << n << " shift=" << shift;
        }
    }
    Bytes same = Numbered(16);
    MemoryMove(same.data(), same.data(), 16);
    EXPECT_EQ(same, Numbered(16));
}

Bytes Repeated(const Bytes& pattern, size_t n) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = pattern[i % pattern.size()];
    return out;
}

// Fills `n` bytes at each offset 0..15 and compares them with the pattern
// repeated from the first byte; the bytes around must stay untouched.
template <typename FillFn>
void ExpectFill(const Bytes& pattern, FillFn fill, const char* what) {
    for (uint32_t n : kSizes) {
        for (size_t offset = 0; offset < 16; ++offset) {
            Bytes buf(n + 32, 0xEE);
            fill(buf.data() + offset, n);
            Bytes expected(n + 32, 0xEE);
            const Bytes body = Repeated(pattern, n);
            std::copy(body.begin(), body.end(), expected.begin() + static_cast<long>(offset));
            ASSERT_EQ(buf, expected) << what << " n=" << n << " offset=" << offset;
        }
    }
}

TEST(MemoryFill, PatternsRepeatFromTheFirstByteWhateverTheAlignment) {
    ExpectFill({0xFF}, [](void* d, uint32_t n) { MemoryFill8(d, 0x1FF, n); }, "fill8");
    ExpectFill({0xAA, 0xBB}, [](void* d, uint32_t n) { MemoryFill16(d, 0x1BBAA, n); }, "fill16");
    ExpectFill({1, 2, 3, 4}, [](void* d, uint32_t n) { MemoryFill32(d, 0x04030201, n); }, "fill32");
    ExpectFill({0}, [](void* d, uint32_t n) { MemoryZero(d, n); }, "zero");
    const Bytes abc = {0x61, 0x62, 0x63};
    ExpectFill(abc, [&](void* d, uint32_t n) { MemoryFill24(d, abc.data(), n); }, "fill24");
    for (size_t size : {1, 2, 3, 4, 5, 8, 12, 16, 17, 40}) {
        // The pattern itself sits at an odd address: it must be read unaligned.
        Bytes storage = Numbered(size + 1);
        const Bytes pattern(storage.begin() + 1, storage.end());
        ExpectFill(pattern, [&](void* d, uint32_t n) {
            MemoryFill(d, storage.data() + 1, n, static_cast<uint32_t>(size));
        }, "generic");
    }
}

TEST(MemoryFill, SmallCasesFromTheirDefinitions) {
    uint8_t buf[16] = {};
    MemoryFill32(buf, 0x04030201, 7);
    EXPECT_EQ(Bytes(buf, buf + 8), (Bytes{1, 2, 3, 4, 1, 2, 3, 0}));
    const uint8_t five[] = {1, 2, 3, 4, 5};
    std::memset(buf, 0, sizeof buf);
    MemoryFill(buf, five, 12, 5);
    EXPECT_EQ(Bytes(buf, buf + 13), (Bytes{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 0}));
}

TEST(MemoryFill, ZeroPatternSizeWritesNothingAndReturns) {
    uint8_t buf[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    const uint8_t pattern[] = {1};
    MemoryFill(buf, pattern, 8, 0);
    EXPECT_EQ(Bytes(buf, buf + 8), Bytes(8, 9));
}

TEST(MemoryCompare, ComparesBytesAsSignedValues) {
    const uint8_t a80[] = {0x80};
    const uint8_t a7f[] = {0x7F};
    EXPECT_EQ(MemoryCompare(a80, a7f, 1), -1);
    EXPECT_EQ(MemoryCompare(a7f, a80, 1), 1);
    EXPECT_EQ(MemoryCompare(a80, a7f, 0), 0);
    Bytes x = Numbered(100);
    Bytes y = x;
    EXPECT_EQ(MemoryCompare(x.data(), y.data(), 100), 0);
    y[93] = static_cast<uint8_t>(y[93] + 1);  // the difference lies after whole words
    const int expected = static_cast<int8_t>(x[93]) < static_cast<int8_t>(y[93]) ? -1 : 1;
    EXPECT_EQ(MemoryCompare(x.data(), y.data(), 100), expected);
    EXPECT_EQ(MemoryCompare(x.data(), y.data(), 93), 0);
}

TEST(Crc, CheckValues) {
    const char* check = "123456789";
    EXPECT_EQ(CalcCrc16(check, 9, 0), 0xBB3Du);
    EXPECT_EQ(CalcCrc16(check, 9, 0xFFFF), 0x4B37u);
    EXPECT_EQ(CalcCrc16(check, 0, 0x1234), 0x1234u);
    EXPECT_EQ(CalcCrc16(check, -5, 0x1234), 0x1234u);
    // Continuing over two blocks gives the checksum of the whole.
    EXPECT_EQ(CalcCrc16(check + 4, 5, static_cast<uint16_t>(CalcCrc16(check, 4, 0))), 0xBB3Du);

    EXPECT_EQ(CalcCrc32(check, 9), 0x74527081u);
    const uint8_t padded[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, 0};
    EXPECT_EQ(CalcCrc32(padded, sizeof padded), 0xFC891918u);  // CRC-32/BZIP2 of the text
}

// The register update one byte at a time, straight from its definition.
uint32_t Crc32ByteWise(const Bytes& data) {
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    uint32_t reg = ~((uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) | (uint32_t{data[2]} << 8) | data[3]);
    for (size_t i = 4; i < data.size(); ++i) reg = ((reg << 8) | data[i]) ^ table[reg >> 24];
    return ~reg;
}

// Short blocks take the table steps, long ones the folded lanes with a table
// tail of every length; starts off the 16-byte grid too.
TEST(Crc, EveryLengthMatchesTheByteWiseRegister) {
    for (size_t n = 4; n < 300; ++n) {
        const Bytes data = Numbered(n);
        EXPECT_EQ(CalcCrc32(data.data(), static_cast<uint32_t>(n)), Crc32ByteWise(data)) << n;
    }
    Bytes noise(70001);
    uint32_t state = 12345;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 23);
    for (size_t start = 0; start < 16; start += 5) {
        const Bytes data(noise.begin() + static_cast<std::ptrdiff_t>(start), noise.end());
        EXPECT_EQ(CalcCrc32(data.data(), static_cast<uint32_t>(data.size())), Crc32ByteWise(data)) << start;
    }
    const Bytes zeros(4096, 0);
    EXPECT_EQ(CalcCrc32(zeros.data(), 4096), Crc32ByteWise(zeros));
}

TEST(Crc, EmptyBlockIsNotRead) {
    EXPECT_EQ(CalcCrc32(nullptr, 0), 0u);
    EXPECT_EQ(CalcCrc16(nullptr, 0, 7), 7u);
}

}  // namespace
