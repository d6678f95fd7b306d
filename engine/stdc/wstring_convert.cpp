// 16-bit conversions: the parsers of number_parse.h read units directly; the
// number texts are written as bytes by the byte conversions and widened.
#include "engine/stdc/wstring_convert.h"

#include "engine/stdc/number_parse.h"
#include "engine/stdc/stdc_checks.h"
#include "engine/stdc/string_convert.h"

namespace qv::core::stdc {
namespace {

// Converts between 16-bit text and numbers, and between 16-bit and byte text. Parsing runs
// directly on the 16-bit units, while number output is first written as bytes into a local buffer
// and then copied out by Widen, one unit per byte. Null pointers are reported and then answered
// with 0 or with destPtr, before any parsing or copying starts.
char16_t* Widen(char16_t* dest, const char* source) {
    char16_t* out = dest;
    // The cast to unsigned char keeps high bytes positive: 0xE9 becomes 0x00E9, where a signed
    // char would give 0xFFE9.
    while ((*out++ = static_cast<unsigned char>(*source++)) != 0) {
    }
    return dest;
}

}  // namespace

int32_t ConvertWToI(const char16_t* sourcePtr) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("ConvertWToI", "source"));
    if (sourcePtr == nullptr) return 0;
    // The 64-bit result is cut to its low 32 bits, so "4294967298" gives 2.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(detail::ParseDecimal(sourcePtr))));
}

int64_t ConvertWToI64(const char16_t* sourcePtr) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("ConvertWToI", "source"));
    if (sourcePtr == nullptr) return 0;
    return detail::ParseDecimal(sourcePtr);
}

float ConvertWToF(const char16_t* sourcePtr) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("ConvertWToF", "source"));
    if (sourcePtr == nullptr) return 0.0f;
    return detail::ParseFloat(sourcePtr);
}

uint32_t ConvertWToX(const char16_t* sourcePtr) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("ConvertWToX", "source"));
    if (sourcePtr == nullptr) return 0;
    return detail::ParseHex(sourcePtr);
}

char16_t* ConvertIToW(int32_t value, char16_t* destPtr, int32_t base) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("ConvertIToW", "destination"));
    VY_ASSERT_MSG(((base>=2) && (base<=10)), "qv::core::stdc::ConvertIToW, Error: Base value has to be within 2 to 10");
    if (destPtr == nullptr) return destPtr;
    // Tested here as well as in ConvertIToA, so a bad base is reported under this function's name
    // and ends in an empty text.
    if (base < 2 || base > 10) {
        *destPtr = 0;
        return destPtr;
    }
    char text[kMaxIntegerText];
    // ConvertIToA returns the start of text, which Widen then copies, terminator included, before
    // the local buffer goes away.
    return Widen(destPtr, ConvertIToA(value, text, base));
}

char16_t* ConvertI64ToW(int64_t value, char16_t* destPtr, int64_t base) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("ConvertIToW", "destination"));
    VY_ASSERT_MSG(((base>=2) && (base<=10)), "qv::core::stdc::ConvertIToW, Error: Base value has to be within 2 to 10");
    if (destPtr == nullptr) return destPtr;
    // The base is compared at its full 64 bits, the type ConvertI64ToA also takes.
    if (base < 2 || base > 10) {
        *destPtr = 0;
        return destPtr;
    }
    char text[kMaxIntegerText];
    return Widen(destPtr, ConvertI64ToA(value, text, base));
}

char16_t* ConvertXToW(uint32_t value, char16_t* destPtr, HexFormat16 format) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("ConvertXToW", "destination"));
    if (destPtr == nullptr) return destPtr;
    char text[kMaxIntegerText];
    // Any non-zero format is mapped to lower case.
    return Widen(destPtr, ConvertXToA(value, text, format == 0 ? kHexUpperCase : kHexLowerCase));
}

// Keeps the low byte of each unit, so units above 0xFF lose their high part: 0x0141 becomes 0x41,
// 'A'.
char* ConvertWToA(char* destPtr, const char16_t* sourcePtr) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("ConvertWToA", "source"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("ConvertWToA", "destination"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    char* out = destPtr;
    // sourcePtr[-1] is the unit just copied. Its low byte can be 0 while the unit is not, as in
    // 0x0100, so the loop ends only when the whole unit is 0.
    while ((*out++ = static_cast<char>(*sourcePtr++ & 0xFF)) != 0 || sourcePtr[-1] != 0) {
    }
    return destPtr;
}

char16_t* ConvertAToW(char16_t* destPtr, const char* sourcePtr) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("ConvertAToW", "source"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("ConvertAToW", "destination"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    // Bytes are widened one by one, not decoded: a two-byte UTF-8 sequence becomes two units. dest
    // needs as many units as source has bytes, plus the terminator.
    return Widen(destPtr, sourcePtr);
}

}  // namespace qv::core::stdc
