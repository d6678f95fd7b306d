// Text-to-number bodies shared by the byte conversions and their 16-bit
// twins. Leading text is skipped up to the first character that can start a
// number; there is no '+', no "0x" prefix and no error result; overflow wraps.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/stdc/char_class.h"

namespace qv::core::stdc::detail {

template <typename C>
int HexDigitValue(C c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    return -1;
}

// Decimal with wrap-around in signed 64-bit arithmetic (done unsigned so the
// wrap is defined).
template <typename C>
int64_t ParseDecimal(const C* text) {
    while (*text != 0 && *text != '-' && !IsDigit(*text)) ++text;
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    uint64_t value = 0;
    for (; IsDigit(*text); ++text) value = value * 10u + static_cast<uint64_t>(*text - '0');
    if (negative) value = 0u - value;
    return static_cast<int64_t>(value);
}

// Single precision at every step; '-' anywhere in the mantissa makes it
// negative, exponents take digits and '-' only ('1e+5' reads as 1).
template <typename C>
float ParseFloat(const C* p) {
    while (*p != 0 && *p != '-' && *p != '.' && !IsDigit(*p)) ++p;

    float value = 0.0f;
    float divisor = 1.0f;
    bool fraction = false;
    bool negative = false;
    for (; IsDigit(*p) || *p == '.' || *p == '-'; ++p) {
        if (*p == '.') {
            fraction = true;
        } else if (*p == '-') {
            negative = true;
        } else {
            value = value * 10.0f + static_cast<float>(*p - '0');
            if (fraction) divisor *= 10.0f;
        }
    }
    value /= divisor;
    if (negative) value = -value;

    if (*p == 'E' || *p == 'e') {
        // Saturated so that absurd exponents cannot overflow the counter.
        constexpr int kExponentLimit = 100000;
        int exponent = 0;
        bool negativeExponent = false;
        for (++p; IsDigit(*p) || *p == '-'; ++p) {
            if (*p == '-') negativeExponent = true;
            else if (exponent < kExponentLimit) exponent = exponent * 10 + static_cast<int>(*p - '0');
        }
        // Scaling stops early once the value can no longer change (0 or infinite).
        const bool down = negativeExponent;
        while (exponent > 3 && value != 0.0f && !std::isinf(value)) {
            value = down ? value / 10000.0f : value * 10000.0f;
            exponent -= 4;
        }
        while (exponent > 0 && value != 0.0f && !std::isinf(value)) {
            value = down ? value / 10.0f : value * 10.0f;
            exponent -= 1;
        }
    }
    return value;
}

template <typename C>
uint32_t ParseHex(const C* p) {
    while (*p != 0 && *p != '-' && HexDigitValue(*p) < 0) ++p;
    uint32_t value = 0;
    for (; HexDigitValue(*p) >= 0; ++p) value = value * 16u + static_cast<uint32_t>(HexDigitValue(*p));
    return value;
}

}  // namespace qv::core::stdc::detail
