// The guarded string operations: bounded copies, comparisons, case forms,
// tokens, formatting and conversions, each as a table of the cases that
// matter, and null arguments reported without a crash.
#include "quib/core/util/safe_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/quib/core/support/test_game_facade.h"

namespace {

// Checks the guarded string functions, mostly with tables of inputs and exact results. The facade
// member collects the reports, and a test reads them to see that a bad call was noticed or a good
// one was not. Its counts run on through a whole test, so a check for one report also says that
// the calls before it did not cause the same one.
class SafeStringTest : public ::testing::Test {
  protected:
    QuibTest::TestGameFacade facade;
};

// Writes into a buffer filled with '#' and shows every byte, so a missing or
// extra terminator is visible.
template <class Write>
std::string Written(size_t size, Write write) {
    std::string buffer(size, '#');
    write(buffer.data());
    // A zero byte is shown as the digit 0, because the expected bytes are C strings and would end
    // at a real one. No source text contains that digit.
    for (char& c : buffer)
        if (c == '\0') c = '0';
    return buffer;
}

TEST_F(SafeStringTest, BoundedCopiesTerminateOnlyAsDocumented) {
    // The plain copy stops after n characters or after the terminator, so "abcdef" with 3 gets
    // none and "ab" with 3 gets one. In the terminated form n is the buffer size: 4 leaves room
    // for "abc". With "ab" and 8 it sets byte 2 and byte 7 and leaves those between alone.
    struct Case {
        const char* source;
        size_t n;
        bool terminated;
        const char* bytes;
    } cases[] = {
        {"abcdef", 3, false, "abc#####"}, {"ab", 3, false, "ab0#####"},  {"", 2, false, "0#######"},
        {"abcdef", 4, true, "abc0####"},  {"abcdef", 1, true, "0#######"}, {"ab", 8, true, "ab0####0"},  // the last byte is always set
        {"abc", 0, true, "########"},
    };
    for (const Case& c : cases) {
        const std::string bytes = Written(8, [&](char* d) {
            if (c.terminated)
                Quib::StringnCopyTerminated(d, c.source, c.n);
            else
                Quib::StringnCopy(d, c.source, c.n);
        });
        EXPECT_EQ(bytes, c.bytes) << c.source << " n=" << c.n << (c.terminated ? " terminated" : "");
    }
    // The row with n = 0 leaves the buffer untouched and is the only one reported.
    EXPECT_EQ(facade.debug.Count("Attempt to copy string of 0 characters."), 1);
}

// Every cut of texts of one- to four-byte characters (and bytes that are
// no UTF-8) into every buffer size: the copy is a prefix of the source that
// ends on a whole character, as long as one can be, and the fit test agrees
// with what a whole copy needs.
TEST_F(SafeStringTest, CutsNeverSplitAUtf8CharacterAndTheFitTestAgrees) {
    // The fourth literal is split before its b, which is a hex digit and would otherwise be read
    // as part of the escape in front of it.
    const char* const sources[] = {
        "abc", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC\xE2\x82\xAC", "a\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "b",
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
        "caf\xE9 \xA9",  // Latin-1 bytes are left as they are
    };
    // Bytes after the first in a UTF-8 character have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80,
    // while the leading 0xC3 gives 0xC0.
    const auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    for (const char* source : sources) {
        const std::string text = source;
        // Only the Latin-1 text has 0xE9 followed by a blank, and the rule about whole characters
        // does not apply to it.
        const bool utf8 = text.find("\xE9 ") == std::string::npos;
        // Stops at two bytes beyond the text, where the bytes after the copy are just the
        // terminator and the last byte. With one more, the byte between them would keep its '#'
        // and fail the zero check below.
        for (size_t size = 1; size <= text.size() + 2; ++size) {
            std::string buffer(size, '#');
            Quib::StringnCopyTerminated(buffer.data(), source, size);
            // Taken up to the first zero byte, so its length is the number of bytes really copied.
            const std::string copy = buffer.c_str();
            EXPECT_EQ(text.compare(0, copy.size(), copy), 0) << source << " into " << size;
            // The terminator needs a byte too, so a size equal to the length of the text does not
            // fit.
            EXPECT_EQ(Quib::StringFitsWhole(source, size), size > text.size()) << source << " into " << size;
            if (size > text.size()) {
                EXPECT_EQ(copy, text);
            } else if (utf8) {
                // Ends before a character's first byte, at most three bytes
                // short of the buffer.
                EXPECT_FALSE(isContinuation(text[copy.size()])) << source << " into " << size;
                // The worst case is a four-byte character that lacks only its last byte, which
                // leaves three bytes unused.
                EXPECT_LE(size - 1 - copy.size(), 3u) << source << " into " << size;
            }
            // The bytes of a character that was dropped are zeroed too, not left behind the
            // terminator.
            for (size_t i = copy.size(); i < size; ++i) EXPECT_EQ(buffer[i], '\0') << source << " into " << size;
        }
    }
    // A text cut by its giver inside a character does not fit whole.
    EXPECT_FALSE(Quib::StringFitsWhole("ab\xC3", 20));
    EXPECT_FALSE(Quib::StringFitsWhole("ab\xE2\x82", 20));
    EXPECT_TRUE(Quib::StringFitsWhole("ab\xE2\x82\xAC", 20));
}

TEST_F(SafeStringTest, AppendsAndUnboundedCopies) {
    char text[16] = "ab";
    // The count limits the characters appended, and the terminator comes on top of it.
    Quib::StringnCat(text, "cdef", 2);
    EXPECT_STREQ(text, "abcd");
    Quib::StringCat(text, "XY");
    EXPECT_STREQ(text, "abcdXY");
    Quib::StringCopy(text, "z");
    EXPECT_STREQ(text, "z");
    EXPECT_EQ(Quib::StringLength("hello"), 5u);
    Quib::StringnCat(text, "q", 0);
    EXPECT_EQ(facade.debug.Count("Attempt to string cat 0 characters."), 1);
}

TEST_F(SafeStringTest, ComparisonsGiveMinusOneZeroOrOne) {
    // The results are exactly -1, 0 or 1, not just any value of that sign. Bytes count as
    // unsigned, so 0xE9 is above 'a'. Ignoring case means comparing in lower case: '[' is 0x5B and
    // lies below 'a' at 0x61, but would lie above 'A' at 0x41.
    struct Case {
        const char* a;
        const char* b;
        size_t n;  // 0: whole texts
        bool noCase;
        int expected;
    } cases[] = {
        {"abc", "abc", 0, false, 0},  {"abc", "abd", 0, false, -1}, {"b", "abc", 0, false, 1},
        {"ab", "abc", 0, false, -1},  {"ABC", "abc", 0, false, -1}, {"ABC", "abc", 0, true, 0},
        {"Abd", "aBC", 0, true, 1},   {"abcX", "abcY", 3, false, 0}, {"ABCx", "abcY", 3, true, 0},
        {"ab", "abc", 3, true, -1},   {"\xe9", "a", 0, false, 1},    {"[", "a", 0, true, -1},
    };
    for (const Case& c : cases) {
        int got = 0;
        // A zero in the table selects the whole-text functions, so a bounded comparison of 0 bytes
        // is checked separately after the loop.
        if (c.n == 0)
            got = c.noCase ? Quib::StringNoCaseCompare(c.a, c.b) : Quib::StringCompare(c.a, c.b);
        else
            got = c.noCase ? Quib::StringnNoCaseCompare(c.a, c.b, c.n) : Quib::StringnCompare(c.a, c.b, c.n);
        EXPECT_EQ(got, c.expected) << c.a << " vs " << c.b << " n=" << c.n;
    }
    EXPECT_EQ(Quib::StringnCompare("a", "b", 0), 0);
    EXPECT_EQ(facade.debug.Count("Attempt to compare 0 bytes."), 1);
}

TEST_F(SafeStringTest, CaseForms) {
    char text[64];
    EXPECT_STREQ(Quib::StringToUpperCase(text, "mIxed 1-z"), "MIXED 1-Z");
    EXPECT_STREQ(Quib::StringToLowerCase(text, "MiXED 1-Z"), "mixed 1-z");
    // Only the listed separators start a new word, so "jean-luc" keeps its small l when the blank
    // is the only one.
    struct Case {
        const char* source;
        const char* separators;
        const char* expected;
    } cases[] = {
        {"hELLO wORLD", " ", "Hello World"},
        {"jean-luc picard", " -", "Jean-Luc Picard"},
        {"jean-luc", " ", "Jean-luc"},
        {"1st place", " ", "1St Place"},  // a non-letter leaves the next letter first
        {"  two  blanks", " ", "  Two  Blanks"},
        {"", " ", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(Quib::StringToMixedCase(text, c.source, c.separators), c.expected);
    Quib::StringCopy(text, "in place");
    // Source and destination may be the same buffer.
    EXPECT_STREQ(Quib::StringToMixedCase(text, text, " "), "In Place");
    Quib::StringToMixedCase(text, "x", nullptr);
    // One report in all, so none of the conversions above caused any.
    EXPECT_EQ(facade.debug.reports.size(), 1u);
    EXPECT_EQ(facade.debug.reports[0].expression, "pSeparators != NULL");
}

TEST_F(SafeStringTest, Searches) {
    const char* text = "a,b,c";
    // The results are pointers into the searched text itself, hence the comparison with offsets.
    EXPECT_EQ(Quib::FindFirstCharInString(text, ','), text + 1);
    EXPECT_EQ(Quib::FindLastCharInString(text, ','), text + 3);
    EXPECT_EQ(Quib::FindFirstCharInString(text, 'z'), nullptr);
    EXPECT_EQ(Quib::FindSubStringInString(text, "b,c"), text + 2);
    EXPECT_EQ(Quib::FindSubStringInString(text, "cc"), nullptr);
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(SafeStringTest, TokensSkipDelimitersAndReportTheirLength) {
    const char* text = ", ab,c";
    // No token here is 99 long, so the value shows whether the call wrote the length.
    size_t length = 99;
    // The second argument is a set of characters, not a sequence. The token is not terminated, so
    // it can be read only together with its length.
    const char* token = Quib::StringFindToken(text, ", ", &length);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(std::string(token, length), "ab");
    // Takes the start of the current token and passes over that token itself; the caller does not
    // add the length.
    token = Quib::StringFindNextToken(token, ", ", &length);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(std::string(token, length), "c");
    // When no token is left the length is set to 0 as well.
    EXPECT_EQ(Quib::StringFindNextToken(token, ", ", &length), nullptr);
    EXPECT_EQ(length, 0u);

    struct Case {
        const char* text;
        const char* token;  // null: none
    } cases[] = {{"", nullptr}, {" ,, ", nullptr}, {"solo", "solo"}, {"  x  ", "x"}};
    for (const Case& c : cases) {
        length = 99;
        token = Quib::StringFindToken(c.text, ", ", &length);
        if (c.token == nullptr) {
            EXPECT_EQ(token, nullptr) << c.text;
            EXPECT_EQ(length, 0u);
        } else {
            ASSERT_NE(token, nullptr) << c.text;
            EXPECT_EQ(std::string(token, length), c.token);
        }
    }
}

TEST_F(SafeStringTest, FormattingCutsAtTheBufferAndReturnsTheFullCount) {
    char text[8];
    // "abcdef-42" has nine characters, of which seven and the terminator fit.
    EXPECT_EQ(Quib::Snprintf(text, sizeof text, "%s-%d", "abcdef", 42), 9);
    EXPECT_STREQ(text, "abcdef-");
    EXPECT_EQ(Quib::Sprintf(text, "%03d", 7), 3);
    EXPECT_STREQ(text, "007");
    // With size 0 nothing is written and the earlier "007" survives, yet the full count still
    // comes back.
    EXPECT_EQ(Quib::Snprintf(text, 0, "%d", 1), 1);
    EXPECT_STREQ(text, "007");
    EXPECT_EQ(facade.debug.Count("Attempt to Snprintf into zero length buffer."), 1);
    EXPECT_EQ(Quib::Snprintf(nullptr, 4, "%d", 1), -1);
}

TEST_F(SafeStringTest, NumberConversions) {
    // Leading blanks are skipped and reading stops at the first character that is no digit. Values
    // out of range end at the nearest limit instead of wrapping.
    struct ToInt {
        const char* text;
        int32_t value;
    } toInt[] = {{"42", 42},          {"  -17xyz", -17},        {"abc", 0},
                 {"2147483647", INT32_MAX}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
    for (const ToInt& c : toInt) EXPECT_EQ(Quib::ConvertAToI(c.text), c.value) << c.text;
    EXPECT_DOUBLE_EQ(Quib::ConvertAToF("2.5e1"), 25.0);

    // Only base 10 shows a minus sign here; in base 16 the -1 appears as its 32 bits. The lowest
    // value has no positive counterpart in 32 bits. A base of 1 gives the empty text.
    struct ToText {
        int32_t value;
        int base;
        const char* text;
    } toText[] = {{0, 10, "0"},          {-123, 10, "-123"}, {255, 16, "ff"},      {5, 2, "101"},
                  {-1, 16, "ffffffff"}, {INT32_MIN, 10, "-2147483648"}, {35, 36, "z"}, {7, 1, ""}};
    // Room for the 32 digits of a value in base 2 and the terminator.
    char text[34];
    for (const ToText& c : toText) EXPECT_STREQ(Quib::ConvertIToA(c.value, text, c.base), c.text);
}

TEST_F(SafeStringTest, NullArgumentsAreReportedWithTheirNamesAndGiveNeutralResults) {
    char text[4] = "abc";
    EXPECT_EQ(Quib::StringLength(nullptr), 0u);
    // A comparison with null gives 0, the same as for equal texts, so only the report tells them
    // apart.
    EXPECT_EQ(Quib::StringCompare(text, nullptr), 0);
    EXPECT_EQ(Quib::StringCopy(text, nullptr), text);
    EXPECT_EQ(Quib::FindSubStringInString(nullptr, "a"), nullptr);
    EXPECT_EQ(Quib::ConvertAToI(nullptr), 0);
    // The null length is accepted without a report; only the text is named in the list below.
    EXPECT_EQ(Quib::StringFindToken(nullptr, ",", nullptr), nullptr);
    EXPECT_STREQ(text, "abc");
    std::vector<std::string> expressions;
    for (const auto& r : facade.debug.reports) {
        expressions.push_back(r.expression);
        EXPECT_EQ(r.message, "pObject should not be NULL");
    }
    // Six calls and six reports, in call order, each naming the parameter that was null.
    EXPECT_EQ(expressions, (std::vector<std::string>{"pString != NULL", "pSource2 != NULL", "pSource != NULL",
                                                     "pMainString != NULL", "pSource != NULL", "pSource != NULL"}));
}

}  // namespace
