// Fixed, exponent and general notation. The rounding decision is taken on
// the doubles as computed (0.125 with two places gives 0.13), then digits are
// produced from the last decimal place upward with the round-up as a carry.
#include "engine/stdc/format_float.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/stdc/digits.h"

namespace qv::core::stdc::detail {
namespace {

// Writes a double as text into a caller's buffer, without a terminator, and returns the length.
// Fixed notation is the base: the exponent form first reduces the value to a decimal mantissa and
// exponent, prints the mantissa through the fixed routine and appends the exponent. General
// notation picks one of the two forms by that exponent, then trims trailing zeros. No state is
// kept between calls.
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr int kMarkerExponent = 999;  // "cannot print": shown as "??"

int BiasedExponent(double value) { return static_cast<int>((std::bit_cast<uint64_t>(value) >> 52) & 0x7FF); }

// NaNs and finite magnitudes of 2^1023 or more.
bool IsNanLike(double value) { return BiasedExponent(value) >= 2046 && !std::isinf(value); }

// Gives the units digit of a non-negative value by truncation, so 12.5 yields 2. Above 2^63 it
// returns 0 without converting, because a double beyond the range of uint64_t has no defined
// conversion; the low places of huge numbers therefore print as zeros.
int LastDigit(double value) {
    if (value > kTwoPow63) return 0;
    return static_cast<int>(static_cast<uint64_t>(value) % 10u);
}

struct Normalised {
    double mantissa;
    int exponent;  // kMarkerExponent when the value cannot be printed
};

Normalised Normalise(double value) {
    if (value == 0.0) return {0.0, 0};
    if (BiasedExponent(value) >= 2046) return {0.0, kMarkerExponent};
    double magnitude = std::fabs(value);
    int exponent = 0;
    if (magnitude >= 1.0) {
        // Ten decades at a time, then one: 2.5e12 becomes 250 with exponent 10, then 2.5 with
        // exponent 12.
        while (magnitude >= 1e10) { magnitude /= 1e10; exponent += 10; }
        while (magnitude >= 10.0) { magnitude /= 10.0; exponent += 1; }
    } else {
        while (magnitude <= 1e-10) { magnitude *= 1e10; exponent -= 10; }
        while (magnitude < 1.0) { magnitude *= 10.0; exponent -= 1; }
    }
    if (exponent == -312) return {0.0, kMarkerExponent};
    return {value < 0.0 ? -magnitude : magnitude, exponent};
}

int AppendExponent(char* out, int length, char letter, int exponent) {
    out[length++] = letter;
    if (exponent == kMarkerExponent) {
        out[length++] = '?';
        out[length++] = '?';
        return length;
    }
    if (exponent < 0) {
        out[length++] = '-';
        exponent = -exponent;
    }
    char digits[16];
    const char* end = WriteUnsigned(static_cast<uint64_t>(exponent), digits, 10, kUpperDigits);
    for (const char* d = digits; d != end; ++d) out[length++] = *d;
    return length;
}

// Removes trailing zeros after a point, then the point itself. A text without
// a point is left whole: its zeros are integer digits.
int StripFraction(const char* out, int length) {
    bool hasPoint = false;
    for (int i = 0; i < length; ++i) hasPoint = hasPoint || out[i] == '.';
    if (!hasPoint) return length;
    while (length > 0 && out[length - 1] == '0') --length;
    if (length > 0 && out[length - 1] == '.') --length;
    return length;
}

}  // namespace

int FormatFixed(double value, int precision, char* out, double digitLimit) {
    if (IsNanLike(value)) {
        out[0] = '#';
        out[1] = 'N';
        out[2] = 'A';
        out[3] = 'N';
        return 4;
    }
    int length = 0;
    // The sign is taken before rounding, so -0.001 with two places prints as -0.00.
    if (value < 0.0) {
        out[length++] = '-';
        value = -value;
    }
    double scale = 1.0;
    for (int i = 0; i < precision; ++i) scale *= 10.0;
    const double scaled = value * scale;

    if (std::isinf(value) || scaled >= digitLimit) {
        out[length++] = '?';
        if (precision > 0) {
            out[length++] = '.';
            for (int i = 0; i < precision; ++i) out[length++] = '?';
        }
        return length;
    }

    // The first dropped digit sets the carry. For 0.125 with two places, scaled is 12.5 and 125
    // ends in 5, so the loop emits 3, 1, the point and 0, which reverse to 0.13.
    int carry = LastDigit(scaled * 10.0) >= 5 ? 1 : 0;
    char reversed[64];
    int n = 0;
    double level = scaled;
    for (int place = 0;; ++place) {
        int digit = LastDigit(level) + carry;
        carry = digit == 10 ? 1 : 0;
        if (carry) digit = 0;
        if (precision > 0 && place == precision) reversed[n++] = '.';
        reversed[n++] = static_cast<char>('0' + digit);
        // Going on until place reaches precision supplies the zeros of small values, including the
        // one before the point.
        if (level < 10.0 && place >= precision) break;
        level /= 10.0;
    }
    // A carry can outlive the top digit: 9.96 with one place becomes 10.0.
    if (carry) reversed[n++] = '1';
    while (n > 0) out[length++] = reversed[--n];
    return length;
}

int FormatExponent(double value, int precision, char exponentLetter, char* out, double digitLimit) {
    const Normalised n = Normalise(value);
    const int length = FormatFixed(n.mantissa, precision, out, digitLimit);
    return AppendExponent(out, length, exponentLetter, n.exponent);
}

int FormatGeneral(double value, int precision, char exponentLetter, char* out, double digitLimit) {
    const Normalised n = Normalise(value);
    if (n.exponent < -4 || n.exponent >= precision) {
        const int length = StripFraction(out, FormatFixed(n.mantissa, precision, out, digitLimit));
        return AppendExponent(out, length, exponentLetter, n.exponent);
    }
    return StripFraction(out, FormatFixed(value, precision, out, digitLimit));
}

}  // namespace qv::core::stdc::detail
