// Copy, append, compare, length, case conversion and search on byte strings.
#include "engine/stdc/string_functions.h"

#include "engine/stdc/char_class.h"
#include "engine/stdc/stdc_checks.h"

namespace qv::core::stdc {

using detail::FoldTowards;
using detail::SignedCode;
using detail::ThreeWay;

char* StringCopy(char* destPtr, const char* sourcePtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringCopy", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringCopy", "source"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    char* out = destPtr;
    while ((*out++ = *sourcePtr++) != 0) {
    }
    return destPtr;
}

char* StringCat(char* destPtr, const char* sourcePtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringCat", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringCat", "source"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    char* end = destPtr;
    while (*end != 0) ++end;
    StringCopy(end, sourcePtr);
    return destPtr;
}

int32_t StringCompare(const char* string1Ptr, const char* string2Ptr) {
    VY_ASSERT_MSG(string1Ptr!=0, QV_STDC_NULL_MESSAGE("StringCompare", "String1"));
    VY_ASSERT_MSG(string2Ptr!=0, QV_STDC_NULL_MESSAGE("StringCompare", "String2"));
    if (string1Ptr == nullptr || string2Ptr == nullptr) return 0;
    while (*string1Ptr != 0 && *string1Ptr == *string2Ptr) {
        ++string1Ptr;
        ++string2Ptr;
    }
    return ThreeWay(SignedCode(*string1Ptr), SignedCode(*string2Ptr));
}

int32_t StringNoCaseCompare(const char* string1Ptr, const char* string2Ptr) {
    VY_ASSERT_MSG(string1Ptr!=0, QV_STDC_NULL_MESSAGE("StringNoCaseCompare", "String1"));
    VY_ASSERT_MSG(string2Ptr!=0, QV_STDC_NULL_MESSAGE("StringNoCaseCompare", "String2"));
    if (string1Ptr == nullptr || string2Ptr == nullptr) return 0;
    for (;; ++string1Ptr, ++string2Ptr) {
        const char c2 = *string2Ptr;
        const char c1 = FoldTowards(*string1Ptr, c2);
        if (c1 == 0 || c2 == 0 || c1 != c2) return ThreeWay(SignedCode(c1), SignedCode(c2));
    }
}

uint32_t StringLength(const char* stringPtr) {
    VY_ASSERT_MSG(stringPtr!=0, QV_STDC_NULL_MESSAGE("StringLength", "String"));
    if (stringPtr == nullptr) return 0;
    const char* end = stringPtr;
    while (*end != 0) ++end;
    return static_cast<uint32_t>(end - stringPtr);
}

char* StringToUpperCase(char* destPtr, const char* sourcePtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringToUpperCase", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringToUpperCase", "source"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    char* out = destPtr;
    for (; *sourcePtr != 0; ++sourcePtr) *out++ = detail::ToUpper(*sourcePtr);
    *out = 0;
    return destPtr;
}

char* StringToLowerCase(char* destPtr, const char* sourcePtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringToLowerCase", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringToLowerCase", "source"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    char* out = destPtr;
    for (; *sourcePtr != 0; ++sourcePtr) *out++ = detail::ToLower(*sourcePtr);
    *out = 0;
    return destPtr;
}

char* StringToMixedCase(char* destPtr, const char* sourcePtr, const char* separatorsPtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringToMixedCase", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringToMixedCase", "source"));
    VY_ASSERT_MSG(separatorsPtr!=0, QV_STDC_NULL_MESSAGE("StringToMixedCase", "separators"));
    if (destPtr == nullptr || sourcePtr == nullptr || separatorsPtr == nullptr) return destPtr;
    bool atWordStart = true;
    char* out = destPtr;
    for (; *sourcePtr != 0; ++sourcePtr) {
        char c = *sourcePtr;
        if (atWordStart) {
            c = detail::ToUpper(c);
            if (detail::IsUpper(c)) atWordStart = false;
        } else {
            c = detail::ToLower(c);
        }
        if (IsCharInSet(c, separatorsPtr)) atWordStart = true;
        *out++ = c;
    }
    *out = 0;
    return destPtr;
}

const char* FindFirstCharInString(const char* sourcePtr, char character) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("FindFirstCharInString", "source"));
    if (sourcePtr == nullptr) return nullptr;
    for (;; ++sourcePtr) {
        if (*sourcePtr == character) return sourcePtr;
        if (*sourcePtr == 0) return nullptr;
    }
}

const char* FindLastCharInString(const char* sourcePtr, char character) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("FindLastCharInString", "source"));
    if (sourcePtr == nullptr) return nullptr;
    const char* p = sourcePtr + StringLength(sourcePtr);
    for (;; --p) {
        if (*p == character) return p;
        if (p == sourcePtr) return nullptr;
    }
}

const char* FindSubStringInString(const char* mainStringPtr, const char* subStringPtr) {
    VY_ASSERT_MSG(mainStringPtr!=0, QV_STDC_NULL_MESSAGE("FindSubStringInString", "main string"));
    VY_ASSERT_MSG(subStringPtr!=0, QV_STDC_NULL_MESSAGE("FindSubStringInString", "sub string"));
    if (mainStringPtr == nullptr || subStringPtr == nullptr) return nullptr;
    for (const char* start = mainStringPtr; *start != 0; ++start) {
        const char* m = start;
        const char* s = subStringPtr;
        while (*s != 0 && *m == *s) {
            ++m;
            ++s;
        }
        if (*s == 0) return start;
    }
    return nullptr;
}

}  // namespace qv::core::stdc
