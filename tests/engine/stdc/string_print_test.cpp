// The formatter's own rules, one group per behaviour: flags and widths,
// integer and string conversions, floats, and the bounded form's results.
#include "engine/stdc/string_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "vy_assert_capture.h"

namespace {

using namespace qv::core::stdc;

// Formats with the unbounded form and checks that the returned count matches.
template <typename... Args>
std::string Fmt(const char* format, Args... args) {
    char buf[512];
    // The fill removes any zero bytes left in the buffer, so the length found below depends on the
    // terminator Sprintf writes.
    std::memset(buf, '#', sizeof buf);
    const int32_t count = Sprintf(buf, format, args...);
    // The count excludes the terminator. Since strlen is the reference, output with an embedded
    // zero character cannot be tested through this helper.
    EXPECT_EQ(count, static_cast<int32_t>(std::strlen(buf))) << format;
    return buf;
}

struct Bounded {
    int32_t result;
    std::string text;
};

template <typename... Args>
Bounded Bnd(uint32_t size, const char* format, Args... args) {
    // The size passed in must stay below 64, because buf[size] is inspected afterwards.
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    const int32_t result = Snprintf(buf, size, format, args...);
    // With size 0 there is no terminator to rely on, so just the first raw byte is returned; '#'
    // means that it was left alone.
    if (size == 0) return {result, std::string(buf, 1)};
    EXPECT_LT(std::strlen(buf), size) << "terminator must lie inside the buffer";
    EXPECT_EQ(buf[size], '#') << "nothing written past size";
    return {result, buf};
}

// At most one flag is read after '%'. In "%0-5d" that is the '0', so the '-' becomes the
// conversion and "5d" is printed as text. The flags '+', ' ' and '#' are accepted without effect.
TEST(Format, OneFlagCharacterThenWidth) {
    EXPECT_EQ(Fmt("%-05d|", 42), "42   |");  // the '0' belongs to the width
    EXPECT_EQ(Fmt("%05d", 42), "00042");
    EXPECT_EQ(Fmt("%+d % d %#d", 42, 42, 42), "42 42 42");
    EXPECT_EQ(Fmt("%0-5d", 42), "5d");  // '-' is an unsupported conversion that eats the 42
    EXPECT_EQ(Fmt("%*d|%-*d|", 4, 7, 3, 8), "   7|8  |");
    EXPECT_EQ(Fmt("%*d|", -4, 7), "7|");  // a negative width is no width
    EXPECT_EQ(Fmt("%6d|%-6d|", -42, -42), "   -42|-42   |");
}

TEST(Format, ZeroPaddingPutsTheSignFirst) {
    EXPECT_EQ(Fmt("%06d", -42), "-00042");
    // The width includes the sign: '-', one zero and ten digits make 12. At width 5 the text is
    // already longer and is printed whole.
    EXPECT_EQ(Fmt("%012d", INT32_MIN), "-02147483648");
    EXPECT_EQ(Fmt("%05d", INT32_MIN), "-2147483648");
    // The zero flag alone pads nothing; it needs a width.
    EXPECT_EQ(Fmt("%0I64d", -5LL), "-5");
}

TEST(Format, SizePrefixAndUnsupportedConversions) {
    // 'l' is no size prefix here but an unsupported conversion: it consumes the 7, prints nothing,
    // and the 'd' follows as text. The same happens to 'h' and 'L' below.
    EXPECT_EQ(Fmt("%ld", 7), "d");
    EXPECT_EQ(Fmt("%I64d", -5000000000LL), "-5000000000");
    EXPECT_EQ(Fmt("%I64u %I64x", 18446744073709551615ULL, 0x123456789ABCULL), "18446744073709551615 123456789abc");
    // Only the full "I64" selects a 64-bit argument. "I" and "I6" are passed over and the argument
    // is read as a normal int.
    EXPECT_EQ(Fmt("%Id", 7), "7");
    EXPECT_EQ(Fmt("%I6d", 7), "7");
    EXPECT_EQ(Fmt("%hd|%Ld|%y|", 1, 2, 3), "d|d||");
    EXPECT_EQ(Fmt("100%"), "100");  // a lone '%' at the end prints nothing
    EXPECT_EQ(Fmt("%%|%5%|"), "%|%|");
}

TEST(Format, IntegerConversions) {
    EXPECT_EQ(Fmt("%d %i %u", -1, 2147483647, 4294967295u), "-1 2147483647 4294967295");
    EXPECT_EQ(Fmt("%x|%X|%o|%x", 0u, 0xBEEFu, 0xFFFFFFFFu, 0xabcu), "0|BEEF|37777777777|abc");
    EXPECT_EQ(Fmt("%08x|%-6X|", 0xbeefu, 0xbeefu), "0000beef|BEEF  |");
    // Every digit of a pointer of this target, upper case, with leading zeros.
    EXPECT_EQ(Fmt("%p", reinterpret_cast<void*>(0x1234)), std::string(sizeof(void*) * 2 - 4, '0') + "1234");
    EXPECT_EQ(Fmt("%20p|", reinterpret_cast<void*>(0xab)), std::string(20 - sizeof(void*) * 2, ' ') +
                                                              std::string(sizeof(void*) * 2 - 2, '0') + "AB|");
}

// The zero flag pads strings with '0' but characters with spaces. A width never shortens text, so
// "(null)" is complete at width 3.
TEST(Format, CharactersAndStrings) {
    EXPECT_EQ(Fmt("%5.2s", "abc"), "  abc");  // no precision for strings
    EXPECT_EQ(Fmt("%05s", "ab"), "000ab");
    EXPECT_EQ(Fmt("%05c", 'A'), "    A");
    EXPECT_EQ(Fmt("%-3c|", 'A'), "A  |");
    EXPECT_EQ(Fmt("%c", 0x141), "A");  // low 8 bits
    EXPECT_EQ(Fmt("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(Fmt("%3s", static_cast<const char*>(nullptr)), "(null)");
    const char16_t wide[] = {u'a', 0x0142, u'c', 0};
    // In this formatter %S takes 16-bit text and keeps the low 8 bits of each unit, so 0x0142
    // prints as 0x42, 'B'.
    EXPECT_EQ(Fmt("%S|%5S|%-4S|", wide, wide, wide), "aBc|  aBc|aBc |");
    EXPECT_EQ(Fmt("%S", static_cast<const char16_t*>(nullptr)), "(null)");
}

TEST(Format, CountStoresCharactersSoFar) {
    int32_t first = -1;
    int32_t second = -1;
    // Each %n stores the count at its own position: 2 after "ab", and 7 after "abcd123".
    EXPECT_EQ(Fmt("ab%ncd%d%n", &first, 123, &second), "abcd123");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 7);
}

TEST(Format, FixedNotation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* format; double value; const char* expected; };
    // Halves round away from zero (0.5 to 1, 2.5 to 3), a carry may add a digit (9.96 to 10.0),
    // and precision stops at ten digits. Negative zero prints no sign. A value too large for the
    // digit search prints '?' in place of its digits and keeps the decimals' layout. The zero flag
    // pads floats with spaces.
    const Case cases[] = {
        {"%.0f", 0.5, "1"}, {"%.0f", 2.5, "3"}, {"%.0f", 1e20, "100000000000000000000"},
        {"%.1f", 9.96, "10.0"}, {"%f", -0.0, "0.000000"}, {"%.12f", 1.0, "1.0000000000"},
        {"%.2f", 0.125, "0.13"}, {"%f", 3.14159265, "3.141593"}, {"%.3f", -1.0005, "-1.001"},
        {"%f", 0.0, "0.000000"}, {"%.0f", 0.4, "0"}, {"%f", 1e15, "1000000000000000.000000"},
        {"%f", 1e300, "?.??????"}, {"%.0f", 1e45, "?"}, {"%f", inf, "?.??????"}, {"%f", -inf, "-?.??????"},
        {"%.0f", 1e50, "?"}, {"%f", nan, "#NAN"}, {"%f", 1e308, "#NAN"},  // 2^1023 or more
        {"%10.2f|", 3.14159, "      3.14|"}, {"%-8.1f|", 2.25, "2.3     |"}, {"%08.2f", 1.5, "    1.50"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fmt(c.format, c.value), c.expected) << c.format << " " << c.value;
}

TEST(Format, ExponentAndGeneralNotation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* format; double value; const char* expected; };
    // The exponent has neither '+' nor leading zeros. A carry in the mantissa is not shifted into
    // the exponent, so 9.9999999 prints as 10.000000e0. For %g, 100000 and 0.0001 are the last
    // powers of ten written in fixed notation on either side, and trailing zeros of the fraction
    // are dropped.
    const Case cases[] = {
        {"%e", 0.0, "0.000000e0"}, {"%E", 12345.678, "1.234568E4"}, {"%e", 12345.678, "1.234568e4"},
        {"%e", -1.5e-7, "-1.500000e-7"}, {"%e", nan, "0.000000e??"}, {"%e", 9.9999999, "10.000000e0"},
        {"%.2e", 1e100, "1.00e100"},
        {"%g", 1000000.0, "1e6"}, {"%g", 123.456, "123.456"}, {"%g", 100000.0, "100000"},
        {"%g", 0.0001, "0.0001"}, {"%g", 0.00001, "1e-5"}, {"%g", 0.0, "0"}, {"%g", nan, "0e??"},
        {"%g", inf, "0e??"}, {"%G", 2.5e-9, "2.5E-9"}, {"%g", -42.5, "-42.5"},
        {"%.0g", 0.0, "0e0"}, {"%.0g", 9.6, "10e0"},  // integer zeros are kept
        {"%.0g", 0.04, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fmt(c.format, c.value), c.expected) << c.format << " " << c.value;
}

TEST(Snprintf, ReturnsMinusOneUnlessTheOutputFitsWithRoomToSpare) {
    struct Case { uint32_t size; int32_t result; const char* text; };
    // "hello" needs six bytes with its terminator. Size 6 holds all of it and still returns -1, so
    // -1 does not prove that text was lost; the first size to return the length is 7.
    const Case cases[] = {{7, 5, "hello"}, {6, -1, "hello"}, {4, -1, "hel"}, {1, -1, ""}};
    for (const Case& c : cases) {
        const Bounded b = Bnd(c.size, "hello");
        EXPECT_EQ(b.result, c.result) << c.size;
        EXPECT_EQ(b.text, c.text) << c.size;
        // The same text is sent through %s because literal text and converted arguments must be
        // cut by the same rule.
        const Bounded viaString = Bnd(c.size, "%s", "hello");
        EXPECT_EQ(viaString.result, c.result) << c.size;
        EXPECT_EQ(viaString.text, c.text) << c.size;
    }
    const Bounded none = Bnd(0, "hello");
    EXPECT_EQ(none.result, -1);
    EXPECT_EQ(none.text, "#");  // nothing written

    // Room for four characters: "123|" fills it, and the cut falls between two pieces of output.
    const Bounded mixed = Bnd(5, "%d|%s", 123, "xyz");
    EXPECT_EQ(mixed.result, -1);
    EXPECT_EQ(mixed.text, "123|");
}

TEST(Snprintf, CutsPaddingAndZeroPaddedSignsAtTheRoom) {
    EXPECT_EQ(Bnd(4, "%10d", 5).text, "   ");
    // The full text is "-00042"; two characters fit, the sign and the first padding zero.
    EXPECT_EQ(Bnd(3, "%06d", -42).text, "-0");
    EXPECT_EQ(Bnd(8, "%-10s|", "ab").text, "ab     ");
    // Six characters, the bar and five padded characters add up to 12.
    EXPECT_EQ(Bnd(20, "%06d|%5s", -42, "ab").result, 12);
    // A huge width is counted, not written character by character.
    EXPECT_EQ(Bnd(8, "%2000000000d", 1).result, -1);
}

TEST(PrintChecks, NullPointersAreReportedAndNotDereferenced) {
    stdc_test::VyAssertCapture capture;
    char buf[8] = "x";
    EXPECT_EQ(Snprintf(nullptr, 8, "a"), -1);
    // With a null format the unbounded form still writes a terminator, which turns "x" into an
    // empty string.
    EXPECT_EQ(Sprintf(buf, nullptr), 0);
    EXPECT_STREQ(buf, "");
#if defined(ZQ_DEBUG)
    const auto& r = capture.reports();
    ASSERT_EQ(r.size(), 4u);  // each front end checks, then the argument-list form again
    EXPECT_EQ(r[0].expression, "destPtr!=0");
    EXPECT_EQ(r[0].message, "qv::core::stdc::Snprintf, Error: NULL Pointer passed as the destination parameter");
    EXPECT_EQ(r[1].message, "qv::core::stdc::Vsnprintf, Error: NULL Pointer passed as the destination parameter");
    EXPECT_EQ(r[2].message, "qv::core::stdc::Sprintf, Error: NULL Pointer passed as the format parameter");
    EXPECT_EQ(r[3].expression, "formatPtr!=NULL");
    EXPECT_EQ(r[3].message, "qv::core::stdc::Vsprintf, Error: NULL Pointer passed as the format parameter");
#endif
}

}  // namespace
