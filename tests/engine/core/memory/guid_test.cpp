// GUIDs: the parser accepts the written forms and refuses anything short or
// non-hexadecimal; the printed form is canonical and reads back; ordering
// and increment work on four unsigned words.
#include "engine/core/memory/guid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the GUID type through four routes: parsing text, printing text, ordering and increment.
// Most cases compare against kSample, whose hex digits run 0 to f twice, so a dropped, swapped or
// misordered digit shows up in the comparison. Parse and the text constructor are fed the same
// strings, since they signal refusal differently. Text prints a value so that the expected results
// can be written as strings.
const QvGUID kSample = [] {
    QvGUID g;
    g.part1 = 0x01234567;
    g.part2 = 0x89AB;
    g.part3 = 0xCDEF;
    const uint8_t bytes[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    for (int i = 0; i < 8; ++i) g.part4[i] = bytes[i];
    return g;
}();

std::string Text(const QvGUID& g) {
    char buffer[QvGUID::kTextSize];
    // The std::string copies the characters before the local buffer goes out of scope.
    return g.ToString(buffer, sizeof buffer);
}

TEST(QvGUIDParse, AcceptsTheWrittenForms) {
    const char* texts[] = {
        "{01234567-89ab-cdef-0123-456789abcdef}",
        "0123456789abcdef0123456789abcdef",
        "{01234567-89AB-CDEF-0123-456789ABCDEF}",
        "01234567-89ab-cdef-01-23-45-67-89-ab-cd-ef",
        "{0123-4567-89ab-cdef-0123-456789abcdef} trailing text",
    };
    for (const char* text : texts) {
        QvGUID g;
        EXPECT_TRUE(QvGUID::Parse(text, g)) << text;
        EXPECT_EQ(g, kSample) << text;
        EXPECT_EQ(QvGUID(text), kSample) << text;
    }
}

TEST(QvGUIDParse, RefusesShortOrForeignTextAndLeavesTheValue) {
    const char* texts[] = {
        "",
        "{",
        "{01234567-89ab-cdef-0123-456789abcde}",   // 31 digits
        "{01234567-89ab-cdef-0123-456789abcdeg}",  // non-digit
        "{0123456x-89ab-cdef-0123-456789abcdef}",
        "{01234567-89ab-cdef-0-123-456789abcdef}",  // a pair split by "-"
        "{ 01234567-89ab-cdef-0123-456789abcdef}",
        "{{01234567-89ab-cdef-0123-456789abcdef}",
        "0x01234567-89ab-cdef-0123-456789abcdef",
    };
    for (const char* text : texts) {
        // Starts from a non-zero value so that a partial write by a refused parse would be
        // noticed.
        QvGUID g = kSample;
        EXPECT_FALSE(QvGUID::Parse(text, g)) << text;
        EXPECT_EQ(g, kSample) << text;
        // The constructor has no result to return, so refused text gives the default value, which
        // prints as all zeros.
        EXPECT_EQ(QvGUID(text), QvGUID()) << text;
    }
    QvGUID g;
    EXPECT_FALSE(QvGUID::Parse(nullptr, g));
}

TEST(QvGUIDText, IsZeroPaddedAndReadsBack) {
    EXPECT_EQ(Text(QvGUID()), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(Text(kSample), "{01234567-89ab-cdef-0123-456789abcdef}");
    QvGUID small;
    small.part1 = 0x1234;
    small.part4[7] = 0x5;
    EXPECT_EQ(Text(small), "{00001234-0000-0000-0000-000000000005}");
    for (const QvGUID& g : {QvGUID(), kSample, small}) EXPECT_EQ(QvGUID(Text(g).c_str()), g);
}

TEST(QvGUIDText, ASmallBufferGetsAnEmptyText) {
    // One byte less than the full text and its terminator need; the "x" proves that the buffer is
    // emptied rather than left alone.
    char buffer[QvGUID::kTextSize - 1] = "x";
    EXPECT_STREQ(kSample.ToString(buffer, sizeof buffer), "");
}

TEST(QvGUIDOrder, ComparesWordsUnsignedFromWordZero) {
    QvGUID a, b;
    a.part1 = 1;
    b.part4[7] = 0xFF;  // high byte of word 3
    // Word 0 decides first: 0 in b against 1 in a, whatever word 3 holds.
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
    QvGUID c, d;
    c.part3 = 0x0001;  // word 1 = 0x00010000
    d.part2 = 0xFFFF;  // word 1 = 0x0000FFFF
    EXPECT_TRUE(d < c);
    EXPECT_FALSE(c < c);
    EXPECT_TRUE(QvGUID(&kSample) == kSample);
}

TEST(QvGUIDIncrement, CarriesThroughTheWords) {
    QvGUID g;
    g.part1 = 7;
    g.part2 = g.part3 = 0xFFFF;
    for (uint8_t& byte : g.part4) byte = 0xFF;
    // Words 3, 2 and 1 are all ones, so each wraps to zero and passes the carry on, turning word 0
    // from 7 into 8.
    ++g;
    QvGUID expected;
    expected.part1 = 8;
    EXPECT_EQ(g, expected);

    QvGUID h;
    h.part4[4] = 0xFF;
    h.part4[5] = 0xFF;
    h.part4[6] = 0xFF;
    h.part4[7] = 0xFF;  // word 3 all ones
    ++h;
    // The carry makes word 2 equal to 1, and its low byte is part4[0], hence "0100" in the fourth
    // group.
    EXPECT_EQ(Text(h), "{00000000-0000-0000-0100-000000000000}");
}

}  // namespace
