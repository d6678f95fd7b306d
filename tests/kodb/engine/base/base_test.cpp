// Bit fields of packed rows, the file checksum, Huffman decoding, and the
// result code and operator texts.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/debug/assert.h"
#include "kodb/engine/base/bit_data.h"
#include "kodb/engine/base/crc32.h"
#include "kodb/engine/base/error_text.h"
#include "kodb/engine/base/huffman.h"
#include "kodb/engine/base/print.h"

namespace {

using namespace Vy::Kodb;

// Each case writes one field into a patterned row, reads it back, and then compares the rest of
// the row with a copy taken before the write. Offset and width count bits. The sign flag decides
// how a narrow value is widened.
TEST(KodbBitData, FieldsRoundTripAcrossWordBoundaries) {
    struct Case {
        uint32_t offset, width, value;
        bool sign;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 32, 0xDEADBEEF, false, 0xDEADBEEF},
        {28, 8, 0xA5, false, 0xA5},          // crosses into the second word
        {5, 3, 7, false, 7},
        {40, 8, 0xFF, true, 0xFFFFFFFF},     // 8-bit INT 0xFF reads -1
        {40, 8, 0xFF, false, 255},
        {63, 1, 1, false, 1},
        {17, 32, 0x80000001, false, 0x80000001},
        {3, 4, 0x1F, false, 0xF},            // only the field's bits are kept
    };
    for (const Case& c : cases) {
        // The fields end at bit 64 at the latest, so a change in the second half of these 16 bytes
        // would show a write far past the field.
        uint8_t row[16];
        // 0x5A mixes ones and zeros, so a stray write shows up whether it sets bits or clears
        // them.
        std::memset(row, 0x5A, sizeof row);
        uint8_t before[16];
        std::memcpy(before, row, sizeof row);
        BitData::SetBitData(row, c.offset, c.width, c.value);
        uint32_t out = 0;
        BitData::GetBitData(row, c.offset, c.width, &out, c.sign);
        EXPECT_EQ(out, c.expected) << "offset " << c.offset << " width " << c.width;
        // Bits outside the field are untouched.
        for (uint32_t bit = 0; bit < 128; ++bit) {
            if (bit >= c.offset && bit < c.offset + c.width) continue;
            EXPECT_EQ((row[bit / 8] >> (bit % 8)) & 1, (before[bit / 8] >> (bit % 8)) & 1) << bit;
        }
    }
}

// Bits count from the low end of each byte. The low half of 0xAB fills bits 12 to 15, the top of
// byte 1, giving 0xB0; the high half goes on in bits 16 to 19, the bottom of byte 2, giving 0x0A.
TEST(KodbBitData, LayoutIsLittleEndianBitOrder) {
    uint8_t row[8] = {};
    BitData::SetBitData(row, 12, 8, 0xAB);
    EXPECT_EQ(row[1], 0xB0);
    EXPECT_EQ(row[2], 0x0A);
}

TEST(KodbCrc, MatchesTheMpeg2CheckValue) {
    // CRC-32/MPEG-2 of "123456789" is 0x0376E6E7.
    EXPECT_EQ(KDbCrc32(kCrcSeed, "123456789", 9), 0x0376E6E7u);
    // The first result is the seed of the second call, so a checksum can be built piece by piece.
    // This holds as long as the function applies no final change to its result.
    const uint32_t split = KDbCrc32(KDbCrc32(kCrcSeed, "1234", 4), "56789", 5);
    EXPECT_EQ(split, 0x0376E6E7u);
}

TEST(KodbHuffman, DecodesTheDocumentedTrees) {
    {
        const uint8_t tree[] = {0x00, 0x41, 0x00, 0x42};
        // 0x40 is 0100 0000 and the bits are taken from the top: 0, 1, 0 give A, B, A. The wanted
        // count of 3 keeps the five bits left over from becoming more A's.
        const uint8_t data[] = {0x40};
        char out[4] = {};
        EXPECT_EQ(Huffman::Decode(reinterpret_cast<const HuffNode*>(tree), 4, data, 1, 3, out), 3u);
        EXPECT_STREQ(out, "ABA");
    }
    {
        const uint8_t tree[] = {0x00, 0x41, 0x01, 0x00, 0x00, 0x42, 0x00, 0x43};
        // Codes of unequal length: 1101 0000 splits into 11, 0 and 10, which are C, A and B.
        const uint8_t data[] = {0xD0};
        char out[4] = {};
        EXPECT_EQ(Huffman::Decode(reinterpret_cast<const HuffNode*>(tree), 8, data, 1, 3, out), 3u);
        EXPECT_STREQ(out, "CAB");
    }
    {
        // Nine bits over two bytes: A (1 bit, "0") then eight B's... codes
        // continue across the byte boundary without a gap.
        const uint8_t tree[] = {0x00, 0x41, 0x00, 0x42};
        const uint8_t data[] = {0x55, 0x80};  // 0101 0101 1
        char out[10] = {};
        EXPECT_EQ(Huffman::Decode(reinterpret_cast<const HuffNode*>(tree), 4, data, 2, 9, out), 9u);
        EXPECT_STREQ(out, "ABABABABB");
    }
}

TEST(KodbHuffman, HostileDataEndsTheStringInsteadOfReadingBeyond) {
    const uint8_t tree[] = {0x00, 0x41, 0x00, 0x42};
    // With one-bit codes these eight zero bits give eight A's. The result counts the characters
    // decoded, not those wanted.
    const uint8_t data[] = {0x00};
    char out[32] = {};
    // 20 characters wanted, only 8 bits of data.
    EXPECT_EQ(Huffman::Decode(reinterpret_cast<const HuffNode*>(tree), 4, data, 1, 20, out), 8u);
    // A leg that points outside the tree ends the string too.
    const uint8_t loop[] = {0x05, 0x00, 0x05, 0x00};
    EXPECT_EQ(Huffman::Decode(reinterpret_cast<const HuffNode*>(loop), 4, data, 1, 1, out), 0u);
}

// Filled by Capture, one entry per print call. It is cleared before each DebugDeath, so a size of
// 1 proves a single message.
std::vector<std::string> gBasePrinted;
// Has printf's shape, as the print function it replaces is called that way. Longer text is cut to
// 511 characters in the list, while the returned length is that of the whole text.
int Capture(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gBasePrinted.push_back(text);
    return n;
}
bool QuietAssert(const char*, const char*, int, const char*, const char*, va_list) { return false; }

TEST(KodbErrorText, DeathReportsTheCodesText) {
    const Vy::AssertFailureHandler previous = Vy::GetAssertFailureHandler();
    Vy::SetAssertFailureHandler(QuietAssert);
    SetPrintFunction(Capture);
    gBasePrinted.clear();
    // Passing the no-error code is itself reported, and answers 1; the real codes below answer 0.
    EXPECT_EQ(Util::DebugDeath(KDB_ERROR_NONE), 1);
    ASSERT_EQ(gBasePrinted.size(), 1u);
    EXPECT_NE(gBasePrinted[0].find("KDbUtilDebugDeath: Called with ERROR_NONE"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(gBasePrinted[0].rfind("WARNING: file \"", 0), 0u);
    // Numbers outside the known codes, such as 47 and -1, share the unknown text with a named code
    // that has none of its own.
    const struct {
        KDbError code;
        const char* text;
    } cases[] = {{KDbError(47), "kodb died: UNKNOWN ERROR CODE!!!!\n"},
                 {KDB_ERROR_INTERNAL, "kodb died: Should never get this\n"},
                 {KDB_ERROR_UNSUPPORTED, "kodb died: Should never get this\n"},
                 {KDB_ERROR_MAXCOLUMNS, "kodb died: UNKNOWN ERROR CODE!!!!\n"},
                 {KDB_ERROR_IOFORMAT, "kodb died: I/O stream isn't in kodb format: 'DB' marker missing\n"},
                 {KDbError(-1), "kodb died: UNKNOWN ERROR CODE!!!!\n"}};
    for (const auto& c : cases) {
        gBasePrinted.clear();
        EXPECT_EQ(Util::DebugDeath(c.code), 0);
        ASSERT_EQ(gBasePrinted.size(), 1u);
        EXPECT_EQ(gBasePrinted[0], c.text);
    }
    SetPrintFunction(nullptr);
    Vy::SetAssertFailureHandler(previous);
}

TEST(KodbErrorText, OperatorTexts) {
    const Vy::AssertFailureHandler previous = Vy::GetAssertFailureHandler();
    Vy::SetAssertFailureHandler(QuietAssert);
    EXPECT_STREQ(Util::OperatorToString(KDB_OP_EQ), "=");
    // The expected text is a single backslash; the second one is C++ escaping.
    EXPECT_STREQ(Util::OperatorToString(KDB_OP_DIV), "\\");
    EXPECT_STREQ(Util::OperatorToString(KDB_OP_BITXOR), "^|");
    // An operator without a text and a number that is no operator both give "ERROR", not a null
    // pointer.
    EXPECT_STREQ(Util::OperatorToString(KDB_OP_FPERCENT), "ERROR");
    EXPECT_STREQ(Util::OperatorToString(0x030000), "ERROR");
    Vy::SetAssertFailureHandler(previous);
}

}  // namespace
