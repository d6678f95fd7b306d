// Text-to-number and number-to-text conversions. Digits are produced least
// significant first into a small scratch and then reversed into dest.
#include "engine/stdc/string_convert.h"

#include "engine/stdc/number_parse.h"
#include "engine/stdc/digits.h"
#include "engine/stdc/stdc_checks.h"

namespace qv::core::stdc {
namespace {

using detail::kLowerDigits;
using detail::kUpperDigits;
using detail::WriteUnsigned;

// Shared body of the two signed conversions: base 10 keeps the sign, the
// other bases print the value's two's-complement pattern.
void WriteSigned(int64_t value, uint64_t unsignedPattern, char* dest, uint32_t base) {
    if (base == 10 && value < 0) {
        *dest++ = '-';
        // The negation is done in uint64_t because -value would overflow for the smallest int64_t:
        // there 0 - 2^63 wraps to 2^63, whose digits are the right ones.
        WriteUnsigned(0u - static_cast<uint64_t>(value), dest, 10, kUpperDigits);
        return;
    }
    // The pattern comes from the caller because it carries the width of the original type: an
    // int32_t of -1 in base 8 prints as 37777777777 (32 bits), not as 64 bits of ones.
    WriteUnsigned(base == 10 ? static_cast<uint64_t>(value) : unsignedPattern, dest, base, kUpperDigits);
}

}  // namespace

namespace {

// Constant bases let the compiler replace the division by a multiplication.
template <uint32_t kBase>
int ReversedDigits(uint64_t value, char* scratch, const char* digitChars) {
    int n = 0;
    // The test comes after the first digit so that 0 still yields one digit. 123 in base 10 leaves
    // "321" in scratch and returns 3.
    do {
        scratch[n++] = digitChars[value % kBase];
        value /= kBase;
    } while (value != 0);
    return n;
}

}  // namespace

// Writes the digits and a terminator at dest. The base must be at least 2, since 0 would divide by
// zero and 1 would never shrink the value, and digitChars needs an entry for each digit of that
// base.
char* detail::WriteUnsigned(uint64_t value, char* dest, uint32_t base, const char* digitChars) {
    // The longest case is a 64-bit value in base 2, which fills 64 of these places.
    char scratch[kMaxIntegerText];
    int n = 0;
    switch (base) {
        case 10: n = ReversedDigits<10>(value, scratch, digitChars); break;
        case 16: n = ReversedDigits<16>(value, scratch, digitChars); break;
        case 8: n = ReversedDigits<8>(value, scratch, digitChars); break;
        default:
            do {
                scratch[n++] = digitChars[value % base];
                value /= base;
            } while (value != 0);
            break;
    }
    while (n > 0) *dest++ = scratch[--n];
    *dest = 0;
    // Points at the terminator, not at the start of the text, so a caller can append from here.
    return dest;
}

int32_t ConvertAToI(const char* sourcePtr) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("ConvertAToI", "source"));
    if (sourcePtr == nullptr) return 0;
    // Parses in 64 bits and keeps the low 32: "4294967297" (2^32 + 1) gives 1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(detail::ParseDecimal(sourcePtr))));
}

int64_t ConvertAToI64(const char* sourcePtr) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("ConvertAToI", "source"));
    if (sourcePtr == nullptr) return 0;
    return detail::ParseDecimal(sourcePtr);
}

float ConvertAToF(const char* sourcePtr) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("ConvertAToF", "source"));
    if (sourcePtr == nullptr) return 0.0f;
    return detail::ParseFloat(sourcePtr);
}

uint32_t ConvertAToX(const char* sourcePtr) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("ConvertAToX", "source"));
    if (sourcePtr == nullptr) return 0;
    return detail::ParseHex(sourcePtr);
}

// Returns the start of the text. In base 2 a negative value takes 32 digits, so dest needs up to
// 33 bytes.
char* ConvertIToA(int32_t value, char* destPtr, int32_t base) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("ConvertIToA", "destination"));
    VY_ASSERT_MSG(((base>=2) && (base<=10)), "qv::core::stdc::ConvertIToA, Error: Base value has to be within 2 to 10");
    if (destPtr == nullptr) return destPtr;
    if (base < 2 || base > 10) {
        *destPtr = 0;
        return destPtr;
    }
    WriteSigned(value, static_cast<uint32_t>(value), destPtr, static_cast<uint32_t>(base));
    return destPtr;
}

char* ConvertI64ToA(int64_t value, char* destPtr, int64_t base) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("ConvertIToA", "destination"));
    VY_ASSERT_MSG(((base>=2) && (base<=10)), "qv::core::stdc::ConvertIToA, Error: Base value has to be within 2 to 10");
    if (destPtr == nullptr) return destPtr;
    // The test uses the full 64-bit base, before the cast below narrows it; otherwise 2^32 + 10
    // would pass as base 10.
    if (base < 2 || base > 10) {
        *destPtr = 0;
        return destPtr;
    }
    WriteSigned(value, static_cast<uint64_t>(value), destPtr, static_cast<uint32_t>(base));
    return destPtr;
}

// Writes at most 8 digits and a terminator, so 9 bytes are enough.
char* ConvertXToA(uint32_t value, char* destPtr, HexFormat format) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("ConvertXToA", "destination"));
    if (destPtr == nullptr) return destPtr;
    WriteUnsigned(value, destPtr, 16, format == kHexUpperCase ? kUpperDigits : kLowerDigits);
    return destPtr;
}

}  // namespace qv::core::stdc
