// Searches, comparison, substrings and the hash of the 8-bit string.
#include <gtest/gtest.h>

#include "tests/engine/core/string/string_test_support.h"

namespace {

using qv::core::String;
using string_test::StringTest;
using string_test::Text;

using StringSearchTest = StringTest;
// These tests use npos in two ways: as the result of a search that finds nothing, and as a start
// or count that means the end of the string.
constexpr uint32_t npos = String::npos;

// A forward search takes the position as the first index it may use, and a backward search takes
// it as the last index where a match may start. RFind("cd", 1) therefore misses the match at 2,
// and RFind("cd", 2) finds it. An empty needle fits at each index up to the length: 6 is accepted,
// 7 is not, and RFind cuts 100 down to 6.
TEST_F(StringSearchTest, FindFamiliesOnAbcdef) {
    const String s("abcdef");
    struct Case {
        const char* what;
        uint32_t got, expected;
    };
    // The searches run while this table is built, so the loop below only compares stored numbers.
    // An empty set contains no character: the "of" searches find nothing, and the "not of"
    // searches accept the first character they look at.
    const Case cases[] = {
        {"Find('', 3)", s.Find("", 3), 3},
        {"Find('', 6)", s.Find("", 6), 6},
        {"Find('', 7)", s.Find("", 7), npos},
        {"Find('c', 6)", s.Find('c', 6), npos},
        {"Find('cd', 0)", s.Find("cd", 0), 2},
        {"Find('cd', 3)", s.Find("cd", 3), npos},
        {"Find('ef', 4)", s.Find("ef", 4), 4},
        {"Find('efg', 0)", s.Find("efg", 0), npos},
        {"Find(String)", s.Find(String("de"), 1), 3},
        {"RFind('', 100)", s.RFind("", 100), 6},
        {"RFind('cd', 1)", s.RFind("cd", 1), npos},
        {"RFind('cd', 2)", s.RFind("cd", 2), 2},
        {"RFind('a', npos)", s.RFind('a', npos), 0},
        {"RFind('f', 3)", s.RFind('f', 3), npos},
        {"RFind('abcdefg')", s.RFind("abcdefg", npos), npos},
        {"FindFirstOf('fd', 0)", s.FindFirstOf("fd", 0), 3},
        {"FindFirstOf('fd', 4)", s.FindFirstOf("fd", 4), 5},
        {"FindFirstOf('', 0)", s.FindFirstOf("", 0), npos},
        {"FindFirstOf('a', 6)", s.FindFirstOf("a", 6), npos},
        {"FindLastOf('ab', npos)", s.FindLastOf("ab", npos), 1},
        {"FindLastOf('ef', 3)", s.FindLastOf("ef", 3), npos},
        {"FindLastOf('', npos)", s.FindLastOf("", npos), npos},
        {"FindFirstNotOf('abc', 0)", s.FindFirstNotOf("abc", 0), 3},
        {"FindFirstNotOf('', 2)", s.FindFirstNotOf("", 2), 2},
        {"FindFirstNotOf('abcdef', 0)", s.FindFirstNotOf("abcdef", 0), npos},
        {"FindFirstNotOf('a')", s.FindFirstNotOf('a', 0), 1},
        {"FindLastNotOf('ef', npos)", s.FindLastNotOf("ef", npos), 3},
        {"FindLastNotOf('', npos)", s.FindLastNotOf("", npos), 5},
        {"FindLastNotOf('f')", s.FindLastNotOf('f', npos), 4},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    const String abc("abc");
    EXPECT_EQ(abc.FindFirstNotOf("", 2), 2u);
    EXPECT_EQ(abc.FindLastNotOf("", npos), 2u);
    // An empty string has no last index to start from, so the backward searches must return npos
    // and not wrap. An empty needle still fits at 0, which equals the length.
    const String empty;
    EXPECT_EQ(empty.RFind('a', npos), npos);
    EXPECT_EQ(empty.FindLastOf("a", npos), npos);
    EXPECT_EQ(empty.FindLastNotOf("", npos), npos);
    EXPECT_EQ(empty.Find("", 0), 0u);
}

TEST_F(StringSearchTest, SearchesCountEmbeddedZeros) {
    // The array has no terminator, so the length has to be passed with it. The two 'b' units sit
    // at 2 and 4, both behind a zero.
    const char raw[] = {'a', 0, 'b', 0, 'b'};
    const String s(raw, 5);
    EXPECT_EQ(s.Find('b', 0), 2u);
    EXPECT_EQ(s.RFind('b', npos), 4u);
    // The needle begins with a zero byte, so its length of 2 must be given as well. Its last
    // occurrence covers indexes 3 and 4.
    const char needle[] = {0, 'b'};
    EXPECT_EQ(s.RFind(needle, npos, 2), 3u);
}

TEST_F(StringSearchTest, CompareIsSignedBytewiseThenByLength) {
    struct Case {
        const char* a;
        const char* b;
        // The result is matched exactly as -1, 0 or 1, not just by its sign.
        int expected;
    };
    const Case cases[] = {
        {"abc", "abd", -1}, {"abc", "ab", 1}, {"ab", "abc", -1}, {"ab", "ab", 0},
        {"\x80z", "a", -1},  // bytes of 0x80 and more order before ASCII
        {"", "", 0},         {"", "a", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.a).Compare(String(c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(String(c.a).Compare(c.b), c.expected) << c.a << " vs " << c.b;
    }
    const String ab("ab");
    const String abcdef("abcdef");
    // Only the chosen ranges count: "ab" against "abcde" agrees for two characters, and the
    // shorter side then orders first. Below, npos as a count is cut at the end of the string, and
    // the final 2 leaves the 'x' of "bcx" out.
    EXPECT_EQ(ab.Compare(0, 2, abcdef, 0, 5), -1);
    EXPECT_EQ(abcdef.Compare(2, 2, "cd"), 0);
    EXPECT_EQ(abcdef.Compare(2, npos, String("cdef")), 0);
    EXPECT_EQ(abcdef.Compare(1, 2, "bcx", 2), 0);
}

TEST_F(StringSearchTest, SubstringsAndHash) {
    const String s("abcdef");
    // A start equal to the length is still a valid position and gives an empty string.
    EXPECT_EQ(Text(s.Substr(6, 3)), "");
    EXPECT_EQ(Text(s.Substr(2, npos)), "cdef");
    const String abc("abc");
    EXPECT_EQ(Text(abc.Left(10)), "abc");
    EXPECT_EQ(Text(abc.Right(10)), "abc");
    EXPECT_EQ(Text(abc.Right(2)), "bc");
    EXPECT_EQ(Text(abc.Left(1)), "a");

    EXPECT_EQ(String("ab").Hash(), 583u);  // 97 * 5 + 98
    EXPECT_EQ(String().Hash(), 0u);
    EXPECT_EQ(String("\xFF").Hash(), 255u) << "characters count as unsigned";
}

TEST_F(StringSearchTest, CaseConversionStopsAtTheFirstZeroAndKeepsTheLength) {
    // The zero at index 3 ends the conversion, so the 'c' after it stays lower case. The byte 0xE9
    // is no ASCII letter and stays as it is in both directions.
    const char raw[] = {'a', 'B', '\xE9', 0, 'c'};
    String s(raw, 5);
    s.ToUpper();
    EXPECT_EQ(Text(s), std::string("AB\xE9\0c", 5));
    s.ToLower();
    EXPECT_EQ(Text(s), std::string("ab\xE9\0c", 5));
}

}  // namespace
