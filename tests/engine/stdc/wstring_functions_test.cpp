// The 16-bit string functions, conversions and formatter: what differs from
// the byte functions (unsigned compare, units, 's'/'S', 20 digit levels) and
// the functions of their own.
#include <gtest/gtest.h>

#include <string>

#include "engine/stdc/string_functions.h"
#include "engine/stdc/string_print.h"
#include "engine/stdc/wstring_convert.h"
#include "engine/stdc/wstring_functions.h"
#include "engine/stdc/wstring_print.h"
#include "tests/support/needs_assertions.h"
#include "vy_assert_capture.h"

namespace {

using namespace qv::core::stdc;

template <typename... Args>
std::u16string WFmt(const char16_t* format, Args... args) {
    char16_t buf[256];
    const int32_t count = Wsprintf(buf, format, args...);
    // The count is in 16-bit units without the terminator.
    EXPECT_EQ(count, static_cast<int32_t>(WStringLength(buf)));
    return buf;
}

// Units compare as unsigned values: 0x00E9 is 233 and lies above 'a', while the byte 0xE9 is -23
// and lies below it. 0x8000 against 0x7FFF would come out the other way round if units were
// signed.
TEST(WideStrings, CompareUnitsUnsigned) {
    EXPECT_EQ(WStringCompare(u"\u00E9x", u"ax"), 1);
    EXPECT_EQ(StringCompare("\xE9x", "ax"), -1) << "the byte twin compares signed";
    EXPECT_EQ(WStringCompare(u"abc", u"abd"), -1);
    EXPECT_EQ(WStringCompare(u"ab", u"ab"), 0);
    EXPECT_EQ(WStringCompare(u"\uFFFF", u"\u0001"), 1);
    EXPECT_EQ(WStringnCompare(u"abX", u"abY", 2), 0);
    EXPECT_EQ(WStringnCompare(u"\u8000", u"\u7FFF", 1), 1);
    EXPECT_EQ(WStringNoCaseCompare(u"HeLLo", u"hello"), 0);
    EXPECT_EQ(WStringnNoCaseCompare(u"ABx", u"aby", 2), 0);
    EXPECT_EQ(WStringNoCaseCompare(u"\u00C9", u"\u00E9"), -1) << "only ASCII letters fold";
}

TEST(WideStrings, CaseTouchesOnlyAsciiLetters) {
    // The accented letters must pass unchanged in both directions, and '_' lies between 'Z' and
    // 'a', so it tests the gap between the letter ranges.
    char16_t text[] = u"a\u00E9\u0101Z_b";
    WStringToUpperCase(text, text);
    EXPECT_EQ(std::u16string(text), u"A\u00E9\u0101Z_B");
    WStringToLowerCase(text, text);
    EXPECT_EQ(std::u16string(text), u"a\u00E9\u0101z_b");
    char16_t mixed[32];
    WStringToMixedCase(mixed, u"hello WORLD-x", u" -");
    EXPECT_EQ(std::u16string(mixed), u"Hello World-X");
}

TEST(WideStrings, CopySearchAndTokens) {
    char16_t buf[32] = u"ab";
    WStringCat(buf, u"\u4E2Dc");
    EXPECT_EQ(std::u16string(buf), u"ab\u4E2Dc");
    EXPECT_EQ(WStringLength(buf), 4u);
    EXPECT_EQ(FindFirstWCharInWString(buf, u'\u4E2D'), buf + 2);
    EXPECT_EQ(FindLastWCharInWString(u"abab", u'a') - u"abab", 2);
    const char16_t* hay = u"xx\u4E2Dyy";
    EXPECT_EQ(FindSubWStringInWString(hay, u"\u4E2Dy"), hay + 2);
    char16_t n[8];
    // The fill makes an unwanted terminator at index 3 visible.
    for (char16_t& c : n) c = u'#';
    WStringnCopy(n, u"abcdef", 3);
    EXPECT_EQ(n[2], u'c');
    EXPECT_EQ(n[3], u'#') << "no terminator when the source is longer";
    char16_t cat[8] = u"a";
    // The limit of 2 covers the appended units only, and the terminator is added on top, unlike
    // the bounded copy above.
    WStringnCat(cat, u"bcdef", 2);
    EXPECT_EQ(std::u16string(cat), u"abc");
    uint32_t length = 0;
    const char16_t* line = u"  one\u3000two";
    // Delimiters are whole 16-bit units, so the ideographic space U+3000 separates tokens just as
    // the ordinary space does.
    const char16_t* token = GetFirstToken(line, u" \u3000", &length);
    EXPECT_EQ(token, line + 2);
    EXPECT_EQ(length, 3u);
    token = GetNextToken(token, u" \u3000", &length);
    // A token is not terminated in place, so its length has to be passed along with the pointer.
    EXPECT_EQ(std::u16string(token, length), u"two");
}

// The search starts at the second unit, so the 'a' at index 0 is passed over and the one at index
// 3 is found.
TEST(WideStrings, WCharSearchSkipsTheFirstUnit) {
    const char16_t* abca = u"abca";
    EXPECT_EQ(WCharSearch(abca, u'a'), abca + 3);
    EXPECT_EQ(WCharSearch(u"ab", u'a'), nullptr);
    const char16_t* ab = u"ab";
    EXPECT_EQ(WCharSearch(ab, 0), ab + 2);
    // The first unit is already the terminator, so the search must end there and not step past it.
    EXPECT_EQ(WCharSearch(u"", 0), nullptr);
}

TEST(WideStrings, UnicodeSpaces) {
    // The list has both ends of each range, such as 0x09 and 0x0D or 0x2000 and 0x200A. The second
    // list holds their neighbours, along with 0x200B and 0xFEFF, which have no width and are not
    // counted as spaces.
    const char16_t spaces[] = {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x180E, 0x2000, 0x200A, 0x2028, 0x2029,
                               0x202F, 0x205F, 0x3000};
    for (char16_t c : spaces) EXPECT_TRUE(IsUnicodeSpace(c)) << static_cast<int>(c);
    const char16_t others[] = {0x08, 0x0E, 0x1F, 0x21, 0x84, 0x200B, 0xFEFF, 0x2027, 0x3001, 'a'};
    for (char16_t c : others) EXPECT_FALSE(IsUnicodeSpace(c)) << static_cast<int>(c);
}

TEST(WideConversions, NumbersAndWidths) {
    EXPECT_EQ(ConvertWToI(u"abc-12x"), -12);
    EXPECT_EQ(ConvertWToI64(u"9000000000"), 9000000000LL);
    EXPECT_FLOAT_EQ(ConvertWToF(u"x1.5e2"), 150.0f);
    EXPECT_EQ(ConvertWToX(u"zz1aF"), 0x1AFu);
    EXPECT_EQ(ConvertWToI(u"\u0661\u0662"), 0) << "only ASCII digits";
    char16_t buf[70];
    EXPECT_EQ(std::u16string(ConvertIToW(INT32_MIN, buf, 10)), u"-2147483648");
    EXPECT_EQ(std::u16string(ConvertIToW(-1, buf, 2)), std::u16string(32, u'1'));
    EXPECT_EQ(std::u16string(ConvertI64ToW(INT64_MIN, buf, 10)), u"-9223372036854775808");
    EXPECT_EQ(std::u16string(ConvertXToW(0xBEEF, buf, 0)), u"BEEF");
    EXPECT_EQ(std::u16string(ConvertXToW(0xBEEF, buf, 7)), u"beef");
    {
        // The capture is confined to this block, so the previous handler is back before the
        // conversions that follow.
        stdc_test::VyAssertCapture capture;
        EXPECT_EQ(std::u16string(ConvertIToW(5, buf, 16)), u"");
        if (zqtest::kDebugChecksCompiled) {
            // This must stop the test on failure, since the next check indexes the first report.
            ASSERT_EQ(capture.reports().size(), 1u);
        }
        if (zqtest::kDebugChecksCompiled) {
            EXPECT_EQ(capture.reports()[0].message, "qv::core::stdc::ConvertIToW, Error: Base value has to be within 2 to 10");
        }
    }

    char bytes[8];
    const char16_t wide[] = {0x0041, 0x0141, 0x00E9, 0};
    // Narrowing keeps the low 8 bits of each unit: 0x0141 becomes 0x41, a second 'A', and 0x00E9
    // becomes the byte 0xE9.
    ConvertWToA(bytes, wide);
    EXPECT_EQ(std::string(bytes), "AA\xE9");
    char16_t widened[8];
    // Widening treats the byte as unsigned. Extending its sign would give 0xFFE9.
    ConvertAToW(widened, "\xE9z");
    EXPECT_EQ(widened[0], 0x00E9);
    EXPECT_EQ(widened[1], u'z');
    EXPECT_EQ(widened[2], 0);
}

TEST(WideConversions, NullPointersAreReportedAndNotTouched) {
    ZQ_NEEDS_ASSERTIONS();
    stdc_test::VyAssertCapture capture;
    EXPECT_EQ(WStringLength(nullptr), 0u);
    EXPECT_EQ(ConvertWToA(nullptr, u"x"), nullptr);
    EXPECT_EQ(WCharSearch(nullptr, u'a'), nullptr);
    char16_t buf[4] = u"ab";
    WStringCat(buf, nullptr);
    const auto& r = capture.reports();
    // One report for each call. The texts are matched literally, so the append reports under the
    // byte function's name and the unit search under another namespace.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].message, "qv::core::stdc::WStringLength, Error: NULL Pointer passed as the String parameter");
    EXPECT_EQ(r[1].expression, "destPtr!=0");
    EXPECT_EQ(r[2].message, "qv::font::WCharSearch, Error: NULL Pointer passed as the String parameter");
    EXPECT_EQ(r[3].message, "qv::core::stdc::StringCat, Error: NULL Pointer passed as the source parameter");
}

TEST(WideFormat, StringsCharactersAndIntegers) {
    EXPECT_EQ(WFmt(u"%s|%S", u"wide\u4E2D", "narrow"), u"wide\u4E2D|narrow");
    EXPECT_EQ(WFmt(u"%s %S", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
              u"(null) (null)");
    EXPECT_EQ(WFmt(u"%c%c", 0x4E2D, 0x10041), u"\u4E2DA") << "the low 16 bits";
    EXPECT_EQ(WFmt(u"%-4s|%4S|", u"\u00E9", "ab"), u"\u00E9   |  ab|");
    EXPECT_EQ(WFmt(u"%06d %x %X %u %o", -42, 255u, 255u, 7u, 8u), u"-00042 ff FF 7 10");
    EXPECT_EQ(WFmt(u"%I64d", -9000000000LL), u"-9000000000");
    // U+0164 has the low byte 0x64, which is 'd'. Looking at 8 bits alone would print the 1.
    EXPECT_EQ(WFmt(u"%%\u4E2D%\u0164|", 1), u"%\u4E2D|") << "a unit above 'x' is unsupported and takes its argument";
    int32_t count = 0;
    EXPECT_EQ(WFmt(u"ab%n", &count), u"ab");
    EXPECT_EQ(count, 2);
}

// Integer digits and decimals share the limit of twenty. 123456789012345 has 15 digits, and with
// six decimals that is 21, so it gives up; without decimals it fits. 1e13 has 14 digits and just
// reaches 20. The byte formatter still prints 1e15, which needs 22.
TEST(WideFormat, FixedNotationGivesUpAtTwentyDigitLevels) {
    EXPECT_EQ(WFmt(u"%f", 123456789012345.0), u"?.??????");
    EXPECT_EQ(WFmt(u"%.0f", 123456789012345.0), u"123456789012345");
    EXPECT_EQ(WFmt(u"%f", 1e13), u"10000000000000.000000");
    EXPECT_EQ(WFmt(u"%f", 1e15), u"?.??????");
    char narrow[64];
    Sprintf(narrow, "%f", 1e15);
    EXPECT_EQ(std::string(narrow), "1000000000000000.000000");
    EXPECT_EQ(WFmt(u"%.2f %e %g", 1.5, 1.5e-7, 0.25), u"1.50 1.500000e-7 0.25");
}

TEST(WideFormat, BoundedFormCountsUnits) {
    char16_t buf[16];
    for (char16_t& c : buf) c = u'#';
    // The size is a number of units, not bytes. As in the byte form, the result is the length only
    // if at least one unit stays free after the terminator.
    EXPECT_EQ(Wsnprintf(buf, 6, u"hello"), -1) << "filling the buffer exactly counts as cut";
    EXPECT_EQ(std::u16string(buf), u"hello");
    EXPECT_EQ(Wsnprintf(buf, 7, u"hello"), 5);
    for (char16_t& c : buf) c = u'#';
    // Three units and the terminator fill the four places, so the '#' at index 4 must survive.
    EXPECT_EQ(Wsnprintf(buf, 4, u"%s", u"\u4E2D\u4E2D\u4E2D\u4E2D"), -1);
    EXPECT_EQ(std::u16string(buf), u"\u4E2D\u4E2D\u4E2D");
    EXPECT_EQ(buf[4], u'#');
    EXPECT_EQ(Wsnprintf(buf, 0, u"x"), -1);
}

}  // namespace
