// Byte-string functions: signed comparisons with exact -1/0/1 results, the
// one-sided case folding, bounded copies that never pad, searches, mixed case
// and tokens, and the null-pointer reports.
#include "engine/stdc/string_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vy_assert_capture.h"

namespace {

using namespace qv::core::stdc;

// Bytes compare as signed characters: 0xE9 is -23 and 0x80 is -128, so both sort below all ASCII.
// A shorter string sorts first because its terminator, 0, meets a letter.
TEST(StringCompare, ReturnsExactSignOfFirstSignedDifference) {
    struct Case { const char* a; const char* b; int expected; };
    const Case cases[] = {
        {"abc", "abd", -1}, {"abd", "abc", 1}, {"abc", "abc", 0}, {"", "", 0},
        {"ab", "abc", -1}, {"abc", "ab", 1},
        {"a", "\xE9", 1},   // 0xE9 is negative as a signed character
        {"\x80", "\x7F", -1},
        {"a", "z", -1},     // never the difference of the codes
    };
    for (const Case& c : cases) EXPECT_EQ(StringCompare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(StringNoCaseCompare, FoldsOnlyTheFirstStringTowardsTheSecond) {
    struct Case { const char* a; const char* b; int expected; };
    // A letter of the first string takes the case of the letter it faces. 'a' against 'B' becomes
    // 'A', 65 against 66, giving -1. Facing '_' (95) there is no case to take, so 'A' (65) is
    // below it and 'a' (97) above. Folding both sides to lower case would give 1 for both rows.
    const Case cases[] = {
        {"HeLLo", "hello", 0}, {"hello", "HELLO", 0},
        {"A", "_", -1}, {"a", "_", 1},  // letter against non-letter: its own code
        {"a", "B", -1}, {"B", "a", 1},
        {"abc", "ABD", -1}, {"", "a", -1}, {"a", "", 1},
        {"\xE9", "a", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(StringNoCaseCompare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(StringnCompare, StopsAfterNCharacters) {
    EXPECT_EQ(StringnCompare("abX", "abY", 2), 0);
    EXPECT_EQ(StringnCompare("abX", "abY", 3), -1);
    // A count beyond the end is harmless: equal strings stop at their common terminator and
    // nothing after it is read.
    EXPECT_EQ(StringnCompare("ab", "ab", 10), 0);
    EXPECT_EQ(StringnCompare("ab", "abc", 10), -1);
    EXPECT_EQ(StringnNoCaseCompare("ABx", "aby", 2), 0);
    EXPECT_EQ(StringnNoCaseCompare("ABx", "aby", 3), -1);
}

TEST(StringnCompare, ZeroCountReadsNothing) {
    // Pointers to unreadable memory would crash if they were read.
    const char* nowhere = reinterpret_cast<const char*>(16);
    // The pointers differ, so the 0 cannot come from comparing a string with itself; the count has
    // to be tested before the first read.
    EXPECT_EQ(StringnCompare(nowhere, nowhere + 1, 0), 0);
    EXPECT_EQ(StringnNoCaseCompare(nowhere, nowhere + 1, 0), 0);
}

TEST(StringnCopy, CopiesAtMostNAndTerminatesOnlyWhenSourceEndedFirst) {
    char buf[16];
    // The '#' fill shows which bytes were written, so a missing terminator or unwanted padding can
    // be seen.
    std::memset(buf, '#', sizeof buf);
    StringnCopy(buf, "hello", 3);
    EXPECT_EQ(std::string(buf, 5), "hel##");

    std::memset(buf, '#', sizeof buf);
    StringnCopy(buf, "hello", 10);
    // The expected text holds a zero byte, so its length is given explicitly; without it the
    // string would end after "hello".
    EXPECT_EQ(std::string(buf, 8), std::string("hello\0##", 8));  // one terminator, no padding

    std::memset(buf, '#', sizeof buf);
    // A count equal to the length copies the five letters and stops before the terminator, so the
    // caller must add one.
    StringnCopy(buf, "hello", 5);
    EXPECT_EQ(std::string(buf, 6), "hello#");

    std::memset(buf, '#', sizeof buf);
    StringnCopy(buf, "hello", 0);
    EXPECT_EQ(buf[0], '#');
}

TEST(StringnCat, AppendsAtMostNAndAlwaysTerminates) {
    char buf[16] = "ab";
    // The fill starts at index 3 and leaves the terminator at index 2, which the append needs to
    // find the end of "ab".
    std::memset(buf + 3, '#', sizeof buf - 3);
    // The count limits the characters taken from the source and does not include the terminator.
    // Two letters go to indices 2 and 3, the terminator to 4, and index 5 keeps its '#'.
    EXPECT_EQ(StringnCat(buf, "xyz", 2), buf);
    EXPECT_STREQ(buf, "abxy");
    EXPECT_EQ(buf[5], '#');

    char same[8] = "ab";
    StringnCat(same, "xyz", 0);
    EXPECT_STREQ(same, "ab");
    StringnCat(same, "xyz", 9);
    EXPECT_STREQ(same, "abxyz");
}

TEST(StringCopyAndCat, ReturnTheDestination) {
    char buf[16];
    EXPECT_EQ(StringCopy(buf, "ab"), buf);
    EXPECT_EQ(StringCat(buf, "cd"), buf);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(StringLength(buf), 4u);
    EXPECT_EQ(StringLength(""), 0u);
}

TEST(StringCase, TouchesOnlyAsciiLettersAndWorksInPlace) {
    char buf[32];
    // '@' and '`' come just before 'A' and 'a', and '{' just after 'z', so a range check that is
    // off by one would change them.
    StringToUpperCase(buf, "ab-z\xE9{@`");
    EXPECT_STREQ(buf, "AB-Z\xE9{@`");
    // Source and destination are the same buffer, which works because the text keeps its length.
    StringToLowerCase(buf, buf);
    EXPECT_STREQ(buf, "ab-z\xE9{@`");
}

TEST(StringToMixedCase, CapitalisesTheFirstLetterAfterEachSeparator) {
    struct Case { const char* src; const char* separators; const char* expected; };
    // Letters that do not start a word are lowered, as in "jONES". With no separators the whole
    // text is one word, so the 'k' after '-' stays small. A digit inside a word does not start a
    // new one: "x2y" becomes "X2y".
    const Case cases[] = {
        {"mc-kay jONES", " -", "Mc-Kay Jones"},
        {"mc-kay jONES", "", "Mc-kay jones"},
        {"hELLO wORLD-x2y", " -", "Hello World-X2y"},
        {"12abc DEF", " ", "12Abc Def"},  // digits before the letter keep the word start
        {"", " ", ""},
    };
    char buf[64];
    for (const Case& c : cases) EXPECT_STREQ(StringToMixedCase(buf, c.src, c.separators), c.expected);
}

TEST(StringSearch, FindsCharactersAndSubstrings) {
    const char* text = "abca";
    EXPECT_EQ(FindFirstCharInString(text, 'a'), text);
    EXPECT_EQ(FindLastCharInString(text, 'a'), text + 3);
    const char* abc = "abc";
    // The terminator counts as part of the string when 0 is searched for, so the result points to
    // the end and is not null.
    EXPECT_EQ(FindFirstCharInString(abc, 0), abc + 3);
    EXPECT_EQ(FindLastCharInString(abc, 0), abc + 3);
    EXPECT_EQ(FindFirstCharInString(abc, 'x'), nullptr);
    EXPECT_EQ(FindLastCharInString(abc, 'x'), nullptr);

    // An empty substring matches at the start of a text that has characters, but an empty text
    // never matches, not even another empty string.
    EXPECT_EQ(FindSubStringInString(abc, ""), abc);
    EXPECT_EQ(FindSubStringInString("", ""), nullptr);
    EXPECT_EQ(FindSubStringInString("", "a"), nullptr);
    const char* main = "aaab";
    // The attempt at index 0 matches "aa" and then fails on the third letter. The search must
    // resume at index 1, not after the matched part, or it would miss the hit.
    EXPECT_EQ(FindSubStringInString(main, "aab"), main + 1);
    EXPECT_EQ(FindSubStringInString(main, "abc"), nullptr);
    EXPECT_EQ(FindSubStringInString(main, "aaabx"), nullptr);
}

TEST(Tokens, WalkTokensBetweenDelimiters) {
    const char* text = ",,ab,c";
    // Starts at a value no token here has, so a call that forgets to write the length would be
    // noticed.
    uint32_t length = 99;
    const char* token = GetFirstToken(text, ",", &length);
    ASSERT_EQ(token, text + 2);
    EXPECT_EQ(length, 2u);
    // The argument is the start of the previous token, not its end; the function steps over "ab"
    // and the comma to reach index 5.
    token = GetNextToken(token, ",", &length);
    ASSERT_EQ(token, text + 5);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(GetNextToken(token, ",", &length), nullptr);
    EXPECT_EQ(length, 0u);

    EXPECT_EQ(GetFirstToken(",;,", ",;", &length), nullptr);
    EXPECT_EQ(length, 0u);
    // The terminator of the set is not a member of it, which lets a token scan stop at the end of
    // the text.
    EXPECT_FALSE(IsCharInSet(0, "abc"));
    EXPECT_TRUE(IsCharInSet('b', "abc"));
}

TEST(StringNullChecks, ReportExpressionAndMessageAndDoNotDereference) {
    stdc_test::VyAssertCapture capture;
    char buf[8] = "x";
    // Each call returns a neutral value: the destination for copies, 0 for a compare or a length,
    // null for a search. These results hold in builds with and without the checks.
    EXPECT_EQ(StringCopy(nullptr, "a"), nullptr);
    EXPECT_EQ(StringCompare(nullptr, "a"), 0);
    EXPECT_EQ(StringLength(nullptr), 0u);
    EXPECT_EQ(StringnCopy(buf, nullptr, 3), buf);
    EXPECT_EQ(FindSubStringInString("a", nullptr), nullptr);
    EXPECT_EQ(StringToMixedCase(buf, "a", nullptr), buf);

    const auto& r = capture.reports();
#if defined(ZQ_DEBUG)
    // One report for each of the six calls above, in the same order.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].expression, "destPtr!=0");
    EXPECT_EQ(r[0].message, "qv::core::stdc::StringCopy, Error: NULL Pointer passed as the destination parameter");
    EXPECT_EQ(r[1].expression, "string1Ptr!=0");
    EXPECT_EQ(r[1].message, "qv::core::stdc::StringCompare, Error: NULL Pointer passed as the String1 parameter");
    EXPECT_EQ(r[2].message, "qv::core::stdc::StringLength, Error: NULL Pointer passed as the String parameter");
    EXPECT_EQ(r[3].expression, "sourcePtr!=0");  // the bounded copy checks the source first
    EXPECT_EQ(r[4].expression, "subStringPtr!=0");
    EXPECT_EQ(r[4].message, "qv::core::stdc::FindSubStringInString, Error: NULL Pointer passed as the sub string parameter");
    EXPECT_EQ(r[5].expression, "separatorsPtr!=0");
#else
    EXPECT_TRUE(r.empty());
#endif
    // Neither the copy with a null source nor the mixed case call with null separators may touch
    // the destination.
    EXPECT_STREQ(buf, "x");
}

}  // namespace
