// Conversions: leading text is skipped, '-' is the only sign, overflow wraps,
// floats are single precision with the engine's exponent rules, and the
// integer texts cover the extremes and the unsigned view of other bases.
#include "engine/stdc/string_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vy_assert_capture.h"

namespace {

using namespace qv::core::stdc;

// Text before the number is skipped, '+' included, and reading ends at the first character that is
// not a digit. "0x1F" therefore gives the 0 before the 'x'. In "--5" the first '-' is taken as the
// sign and the second ends the number, giving 0. 4294967297 is 2^32 + 1 and wraps to 1.
TEST(ConvertAToI, SkipsLeadingTextAndWraps) {
    struct Case { const char* text; int32_t expected; };
    const Case cases[] = {
        {"abc-12x", -12}, {"  +42", 42}, {"-", 0}, {"", 0}, {"4294967297", 1},
        {"0x1F", 0}, {"x7y8", 7}, {"--5", 0}, {"2147483648", INT32_MIN}, {"-2147483648", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertAToI(c.text), c.expected) << c.text;
}

TEST(ConvertAToI64, ReadsTheWholeSixtyFourBitValue) {
    EXPECT_EQ(ConvertAToI64("id=-5000000000;"), -5000000000LL);
    EXPECT_EQ(ConvertAToI64("9223372036854775807"), INT64_MAX);
    // The text is 2^64 + 1, so the low 64 bits leave 1.
    EXPECT_EQ(ConvertAToI64("18446744073709551617"), 1);  // wraps
}

TEST(ConvertAToF, FollowsTheEngineRules) {
    struct Case { const char* text; float expected; };
    // A '-' is honoured after the digits too, so "2.5-" is negative. The exponent accepts '-' but
    // not '+', which ends the number: "1e+5" has an empty exponent and stays 1.
    const Case cases[] = {
        {"1.5e2", 150.0f}, {"-2.5", -2.5f}, {"2.5-", -2.5f}, {"1e+5", 1.0f}, {"x.5", 0.5f},
        {"1.2.5", 1.25f},     // a second point is accepted: digits 125 over 100
        {"2e-3", 0.002f}, {"3E5", 300000.0f}, {"", 0.0f}, {"abc", 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ConvertAToF(c.text), c.expected) << c.text;
}

// The exponents have twenty digits and exceed even a 64-bit integer, so they may neither wrap to a
// small value nor drive a loop with one step per unit.
TEST(ConvertAToF, HugeExponentsEndQuickly) {
    EXPECT_TRUE(std::isinf(ConvertAToF("1e99999999999999999999")));
    EXPECT_EQ(ConvertAToF("1e-99999999999999999999"), 0.0f);
    // A zero mantissa has to stay 0. Multiplying it by an infinite power of ten would give NaN,
    // which does not compare equal to 0.
    EXPECT_EQ(ConvertAToF("0e99999999999999999999"), 0.0f);
}

TEST(ConvertAToX, ReadsHexDigitsAfterLeadingText) {
    struct Case { const char* text; uint32_t expected; };
    // Letters that are not hex digits are skipped, but a '-' in front ends the read with 0. Nine
    // digits overflow 32 bits, and the first one is shifted out: 123456789 becomes 0x23456789.
    const Case cases[] = {
        {"ff", 255u}, {"0x1F", 0u}, {"-1F", 0u}, {"zzBEEF!", 0xBEEFu}, {"123456789", 0x23456789u}, {"", 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertAToX(c.text), c.expected) << c.text;
}

TEST(ConvertIToA, WritesSignedDecimalAndUnsignedOtherBases) {
    struct Case { int32_t value; int32_t base; const char* expected; };
    // Outside base 10 the value is written as its unsigned 32-bit pattern. -5 is 0xFFFFFFFB, in
    // binary 29 ones followed by 011. The string is a named variable because the table keeps a
    // pointer into it.
    const std::string minusFiveBinary = std::string(29, '1') + "011";
    // -1 in base 8 takes eleven digits, and the first is 3 since only two of the 32 bits remain
    // for it. 100 in base 7 is 2 * 49 + 0 * 7 + 2, hence "202".
    const Case cases[] = {
        {-2147483648, 10, "-2147483648"}, {2147483647, 10, "2147483647"}, {0, 8, "0"}, {-42, 10, "-42"},
        {-5, 2, minusFiveBinary.c_str()}, {-1, 8, "37777777777"}, {255, 2, "11111111"}, {100, 7, "202"},
    };
    char buf[kMaxIntegerText];
    for (const Case& c : cases) {
        // This compares addresses: the function returns the destination, so a call can be used
        // directly as an argument, as the tests below do.
        EXPECT_EQ(ConvertIToA(c.value, buf, c.base), buf);
        EXPECT_STREQ(buf, c.expected) << c.value << " base " << c.base;
    }
}

TEST(ConvertI64ToA, WritesTheSixtyFourBitExtremes) {
    char buf[kMaxIntegerText];
    EXPECT_STREQ(ConvertI64ToA(INT64_MIN, buf, 10), "-9223372036854775808");
    // 64 bits are 21 groups of three and one bit over, so the text is a 1 followed by 21 sevens.
    EXPECT_STREQ(ConvertI64ToA(-1, buf, 8), "1777777777777777777777");
    // The longest text of all: 64 digits and a terminator, which sets the least size
    // kMaxIntegerText can have.
    EXPECT_STREQ(ConvertI64ToA(-1, buf, 2), std::string(64, '1').c_str());
    EXPECT_STREQ(ConvertI64ToA(0, buf, 10), "0");
}

TEST(ConvertXToA, HexWithoutLeadingZerosInTheChosenCase) {
    char buf[16];
    EXPECT_STREQ(ConvertXToA(0xBEEF, buf, 0), "BEEF");
    EXPECT_STREQ(ConvertXToA(0xBEEF, buf, 1), "beef");
    EXPECT_STREQ(ConvertXToA(0, buf, 0), "0");
    // The last argument is a flag, not a width or a base: 0 selects upper case and any other value
    // tried here selects lower case.
    EXPECT_STREQ(ConvertXToA(0xFFFFFFFFu, buf, 7), "ffffffff");
}

TEST(ConvertChecks, BadBaseIsReportedAndNeverDividesByIt) {
    stdc_test::VyAssertCapture capture;
    char buf[kMaxIntegerText] = "x";
    // A rejected base leaves an empty string, replacing the "x" in the buffer. This holds whether
    // or not the checks are compiled in; only the reports below depend on the build.
    for (int32_t base : {0, 1, -3, 16}) EXPECT_STREQ(ConvertIToA(12, buf, base), "");
    EXPECT_STREQ(ConvertI64ToA(12, buf, 0), "");
    EXPECT_EQ(ConvertAToI64(nullptr), 0);
#if defined(ZQ_DEBUG)
    const auto& r = capture.reports();
    // Four bases from the loop, the 64-bit call and the null source make six reports, in call
    // order. The texts are compared literally, including the names the 64-bit functions share with
    // the 32-bit ones.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].expression, "((base>=2) && (base<=10))");
    EXPECT_EQ(r[0].message, "qv::core::stdc::ConvertIToA, Error: Base value has to be within 2 to 10");
    EXPECT_EQ(r[4].message, r[0].message);  // the 64-bit form names the 32-bit one
    EXPECT_EQ(r[5].message, "qv::core::stdc::ConvertAToI, Error: NULL Pointer passed as the source parameter");
#endif
}

}  // namespace
