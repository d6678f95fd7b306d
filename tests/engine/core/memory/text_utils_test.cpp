// Bounded formatting always terminates and tells a cut text apart; the
// case-insensitive search folds ASCII letters only.
#include "engine/core/memory/text_utils.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Covers the text helpers: formatting into a caller's buffer, into a fixed 1024-byte buffer and
// into one shared buffer, then the case-insensitive search and the letter folding. A cut text
// shows as a negative result in the counted form, while the 1024-byte form returns the buffer
// itself.
TEST(SafeSnprintf, CutsTerminatesAndSignalsTheCut) {
    char buffer[8];
    // Filler makes any write beyond the given count visible.
    memset(buffer, 'x', sizeof buffer);
    // The count includes the terminator, so 4 leaves room for three characters.
    EXPECT_LT(qvSafeSnprintf(buffer, 4, "%s", "abcdef"), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'x') << "nothing written past count";
    EXPECT_EQ(qvSafeSnprintf(buffer, 4, "%d", 123), 3);
    EXPECT_STREQ(buffer, "123");
    EXPECT_EQ(qvSafeSnprintf(buffer, sizeof buffer, "%s", ""), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(SafeSnprintf, ZeroCountIsReportedAndWritesNothing) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    char buffer[2] = {'x', 'y'};
    EXPECT_LT(qvSafeSnprintf(buffer, 0, "abc"), 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_TRUE(capture.Reported("count"));
}

TEST(SafeSprintf1024, CutsAt1023Characters) {
    static char buffer[1024];
    std::string longText(2000, 'q');
    EXPECT_EQ(qvSafeSprintf1024(buffer, "%s", longText.c_str()), buffer);
    EXPECT_EQ(strlen(buffer), 1023u);
}

TEST(FormatStatic, EachCallOverwritesTheSharedBuffer) {
    const char* first = qvFormatStatic("%d-%s", 7, "x");
    EXPECT_STREQ(first, "7-x");
    const char* second = qvFormatStatic("y");
    // The same address comes back, so text kept from an earlier call changes with the next one.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "y");
}

TEST(StrIStr, FindsWithoutCase) {
    struct Case {
        const char* text;
        const char* pattern;
        int position;  // -1: not found
    };
    // The last two cases pair characters that differ only by 0x20, as upper and lower case do, but
    // are not ASCII letters. Folding them by that bit alone would match "\xC9" at 0 instead of 1,
    // and "{" at "[". An empty pattern counts as not found.
    const Case cases[] = {
        {"abc", "C", 2},   {"abc", "ABC", 0},  {"ab", "abc", -1}, {"abc", "", -1},
        {"xAbAb", "bab", 2}, {"abc", "d", -1}, {"\xE9\xC9", "\xC9", 1}, {"a[c", "{", -1},
    };
    for (const Case& c : cases) {
        const char* found = qvStrIStr(c.text, c.pattern);
        if (c.position < 0)
            EXPECT_EQ(found, nullptr) << c.text << " / " << c.pattern;
        else
            EXPECT_EQ(found, c.text + c.position) << c.text << " / " << c.pattern;
    }
}

TEST(ToUpperAscii, FoldsOnlyLowerCaseLetters) {
    // Covers each byte value, including those above 127.
    for (int c = 0; c < 256; ++c) {
        const int expected = (c >= 'a' && c <= 'z') ? c - 32 : c;
        EXPECT_EQ(qvToUpperAscii(c), expected) << c;
    }
}

}  // namespace
