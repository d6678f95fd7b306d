// The recording text: numbers in their radix, records as written, and the
// bounded reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "allocator/recorder/recording_format.h"

namespace Vy::Allocator {
namespace {

// The returned pointer is the buffer's own first byte. A radix outside the supported span, here 1
// and 17, gives an empty string. 35 in radix 8 is 4 * 8 + 3, so "43".
TEST(RecordingFormat, UIntToTextWritesDigitsInTheRadix) {
    struct Case {
        uint64_t value;
        int radix;
        const char* text;
    };
    const Case cases[] = {
        {255, 16, "ff"}, {5, 2, "101"}, {0, 10, "0"}, {0, 16, "0"}, {UINT64_MAX, 16, "ffffffffffffffff"},
        {1234567890123ull, 10, "1234567890123"}, {7, 1, ""}, {7, 17, ""}, {35, 8, "43"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Radix 2 is the longest case: 64 digits and the terminator need 65 bytes.
        char buffer[72];
        char* end = nullptr;
        EXPECT_EQ(UIntToText(c.value, buffer, c.radix, &end), buffer);
        EXPECT_STREQ(buffer, c.text);
        // The end pointer lands on the terminator, so a caller can go on writing there; for a
        // refused radix it equals the buffer.
        EXPECT_EQ(end, buffer + strlen(c.text));
    }
}

// The letter decides which fields are hex: the first one for m, a, o, c and f, the first two for
// r; the rest are decimal. So a field of 16 stays "16", while flags of 0x10 come out as "10". Zero
// flags are left out entirely.
TEST(RecordingFormat, RecordsAreWrittenWithHexPointersAndFlags) {
    struct Case {
        char letter;
        uint64_t fields[4];
        size_t count;
        uint32_t flags;
        const char* text;
    };
    const Case cases[] = {
        {'m', {0xa3f010, 16}, 2, 0, "m a3f010 16\n"},
        {'m', {0xa3f010, 16}, 2, 0x10, "m a3f010 16 10\n"},
        {'m', {0x7f0123456780, 100}, 2, 0, "m 7f0123456780 100\n"},
        {'a', {0x10000, 24, 64}, 3, 0x80000001, "a 10000 24 64 80000001\n"},
        {'o', {0xffffffffffffff00ull, 24, 64, 16}, 4, 0, "o ffffffffffffff00 24 64 16\n"},
        {'c', {0, 3, 7}, 3, 0, "c 0 3 7\n"},
        {'r', {0xb000, 0xa000, 10}, 3, 1, "r b000 a000 10 1\n"},
        {'f', {0xdeadbeef0}, 1, 0, "f deadbeef0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[kRecordBufferSize];
        // The returned length counts the line feed but not the terminator.
        EXPECT_EQ(FormatRecord(c.letter, c.fields, c.count, c.flags, buffer), strlen(c.text));
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(RecordingFormat, ReadingTakesFieldsInTheirRadixAndStopsAtTheEnd) {
    struct Case {
        const char* name;
        std::string input;
        char letter;
        // Flags count as a field: "m a3f010 16 10" gives three. A field with no valid digit or a
        // value above 64 bits is not counted and ends the reading, but "1z" still yields its
        // leading 1.
        size_t fieldsRead;
        uint64_t fields[5];
        std::string text;
        // Counts the record and the whole run of line-ending bytes after it: "f 10000" is 7 bytes
        // and \r\n\n\n four more, hence 11, which leaves the next call at the m.
        size_t consumed;
    };
    const Case cases[] = {
        {"flags read back as written", "m a3f010 16 10\n", 'm', 3, {0xa3f010, 16, 0x10}, "m a3f010 16 10", 15},
        {"full-width pointer", "f 7f0123456780\n", 'f', 1, {0x7f0123456780}, "f 7f0123456780", 15},
        {"last record without a line feed", "r b000 a000 10", 'r', 3, {0xb000, 0xa000, 10}, "r b000 a000 10", 14},
        {"carriage return and blank lines", "f 10000\r\n\n\nm", 'f', 1, {0x10000}, "f 10000", 11},
        {"0x prefix and extra spaces", "m  0xA3F010  16", 'm', 2, {0xa3f010, 16}, "m  0xA3F010  16", 15},
        {"a tab ends the record", "m a3f010\t16", 'm', 1, {0xa3f010}, "m a3f010", 9},
        {"stops at the first bad field", "m a3f010 1z 4\n", 'm', 2, {0xa3f010, 1}, "m a3f010 1z 4", 14},
        {"overflowing value", "m 1ffffffffffffffff 16\n", 'm', 0, {}, "m 1ffffffffffffffff 16", 23},
        {"decimal field refuses hex digits", "c 10000 a 4\n", 'c', 1, {0x10000}, "c 10000 a 4", 12},
        {"high bytes end a record", "f 10000\xC3\xA9m 20000 8", 'f', 1, {0x10000}, "f 10000", 9},
        {"unknown letter", "x 1 2\nf 0", 'x', 0, {}, "x 1 2", 6},
        {"letter alone", "m\nf 0", 'm', 0, {}, "m", 2},
        {"extra fields are left alone", "f 10000 20000", 'f', 1, {0x10000}, "f 10000 20000", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy on the heap, so that reading past the end would be caught.
        std::vector<char> data(c.input.begin(), c.input.end());
        ParsedRecord record;
        const char* next = ParseRecord(data.data(), data.data() + data.size(), &record);
        EXPECT_EQ(record.mLetter, c.letter);
        EXPECT_EQ(record.mnFieldsRead, c.fieldsRead);
        for (size_t i = 0; i < c.fieldsRead; ++i) EXPECT_EQ(record.mFields[i], c.fields[i]) << i;
        EXPECT_EQ(std::string(record.mpText, record.mnTextLength), c.text);
        EXPECT_EQ(size_t(next - data.data()), c.consumed);
    }
    ParsedRecord record;
    const char blank[] = "\n\r\n";
    // Line ends alone are all consumed without finding a record, so the text pointer is null.
    EXPECT_EQ(ParseRecord(blank, blank + 3, &record), blank + 3);
    EXPECT_EQ(record.mpText, nullptr);
    EXPECT_EQ(ParseRecord(blank, blank, &record), blank);
    EXPECT_TRUE(ParseRecord("m", static_cast<const char*>("m") + 1, &record) && record.mbEmpty);
}

}  // namespace
}  // namespace Vy::Allocator
