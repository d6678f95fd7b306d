// The bounded ("n") string functions and tokens.
#include "engine/stdc/char_class.h"
#include "engine/stdc/stdc_checks.h"
#include "engine/stdc/string_functions.h"

namespace qv::core::stdc {

using detail::FoldTowards;
using detail::SignedCode;
using detail::ThreeWay;

char* StringnCopy(char* destPtr, const char* sourcePtr, uint32_t n) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringnCopy", "source"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringnCopy", "destination"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    for (uint32_t i = 0; i < n; ++i) {
        destPtr[i] = sourcePtr[i];
        if (sourcePtr[i] == 0) break;  // the one terminator, no padding
    }
    return destPtr;
}

char* StringnCat(char* destPtr, const char* sourcePtr, uint32_t n) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringnCat", "source"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringnCat", "destination"));
    if (destPtr == nullptr || sourcePtr == nullptr || n == 0) return destPtr;
    char* out = destPtr;
    while (*out != 0) ++out;
    for (uint32_t i = 0; i < n && sourcePtr[i] != 0; ++i) *out++ = sourcePtr[i];
    *out = 0;
    return destPtr;
}

int32_t StringnCompare(const char* string1Ptr, const char* string2Ptr, uint32_t n) {
    VY_ASSERT_MSG(string1Ptr!=0, QV_STDC_NULL_MESSAGE("StringnCompare", "String1"));
    VY_ASSERT_MSG(string2Ptr!=0, QV_STDC_NULL_MESSAGE("StringnCompare", "String2"));
    if (string1Ptr == nullptr || string2Ptr == nullptr) return 0;
    for (uint32_t i = 0; i < n; ++i) {
        const char c1 = string1Ptr[i];
        const char c2 = string2Ptr[i];
        if (c1 != c2) return ThreeWay(SignedCode(c1), SignedCode(c2));
        if (c1 == 0) return 0;
    }
    return 0;
}

int32_t StringnNoCaseCompare(const char* string1Ptr, const char* string2Ptr, uint32_t n) {
    VY_ASSERT_MSG(string1Ptr!=0, QV_STDC_NULL_MESSAGE("StringnNoCaseCompare", "String1"));
    VY_ASSERT_MSG(string2Ptr!=0, QV_STDC_NULL_MESSAGE("StringnNoCaseCompare", "String2"));
    if (string1Ptr == nullptr || string2Ptr == nullptr) return 0;
    for (uint32_t i = 0; i < n; ++i) {
        const char c2 = string2Ptr[i];
        const char c1 = FoldTowards(string1Ptr[i], c2);
        if (c1 == 0 || c2 == 0 || c1 != c2) return ThreeWay(SignedCode(c1), SignedCode(c2));
    }
    return 0;
}

bool IsCharInSet(char character, const char* set) {
    for (; *set != 0; ++set)
        if (*set == character) return true;
    return false;
}

const char* GetFirstToken(const char* text, const char* delimiters, uint32_t* length) {
    while (*text != 0 && IsCharInSet(*text, delimiters)) ++text;
    const char* end = text;
    while (*end != 0 && !IsCharInSet(*end, delimiters)) ++end;
    *length = static_cast<uint32_t>(end - text);
    return end == text ? nullptr : text;
}

const char* GetNextToken(const char* token, const char* delimiters, uint32_t* length) {
    while (*token != 0 && !IsCharInSet(*token, delimiters)) ++token;
    return GetFirstToken(token, delimiters, length);
}

}  // namespace qv::core::stdc
