// The 16-bit string functions: pointer checks (with the message texts the
// library has always printed, some of which name the byte function), then the
// shared bodies of text_algorithms.h.
#include "engine/stdc/wstring_functions.h"

#include "engine/stdc/stdc_checks.h"
#include "engine/stdc/text_algorithms.h"

namespace qv::core::stdc {

// Fronts the shared 16-bit text algorithms: a call asserts on null pointers, tests them again in
// plain code, then passes its arguments unchanged to one function in detail. The second test
// settles the result for null, whatever the assertion does: functions that write return destPtr
// with nothing written, comparisons and the length return 0, and searches return null. The token
// functions and IsCharInSet skip both tests, while WCharSearch and IsUnicodeSpace do their work
// here. No state is kept between calls and no destination size is taken, so the caller must
// provide the room.
char16_t* WStringCopy(char16_t* destPtr, const char16_t* sourcePtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("WStringCopy", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("WStringCopy", "source"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    return detail::CopyText(destPtr, sourcePtr);
}

char16_t* WStringCat(char16_t* destPtr, const char16_t* sourcePtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringCat", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringCat", "source"));
    // With a null source the text already in the destination stays as it was, so the result can
    // still be used as a string.
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    return detail::CatText(destPtr, sourcePtr);
}

int32_t WStringCompare(const char16_t* string1Ptr, const char16_t* string2Ptr) {
    VY_ASSERT_MSG(string1Ptr!=0, QV_STDC_NULL_MESSAGE("WStringCompare", "String1"));
    VY_ASSERT_MSG(string2Ptr!=0, QV_STDC_NULL_MESSAGE("WStringCompare", "String2"));
    // 0 is also the answer for equal strings, so null against u"abc" looks like a match. A caller
    // that must tell the two apart has to test its pointers first.
    if (string1Ptr == nullptr || string2Ptr == nullptr) return 0;
    return detail::CompareText(string1Ptr, string2Ptr);
}

int32_t WStringNoCaseCompare(const char16_t* string1Ptr, const char16_t* string2Ptr) {
    VY_ASSERT_MSG(string1Ptr!=0, QV_STDC_NULL_MESSAGE("WStringNoCaseCompare", "String1"));
    VY_ASSERT_MSG(string2Ptr!=0, QV_STDC_NULL_MESSAGE("WStringNoCaseCompare", "String2"));
    if (string1Ptr == nullptr || string2Ptr == nullptr) return 0;
    return detail::NoCaseCompareText(string1Ptr, string2Ptr);
}

uint32_t WStringLength(const char16_t* stringPtr) {
    VY_ASSERT_MSG(stringPtr!=0, QV_STDC_NULL_MESSAGE("WStringLength", "String"));
    // Null and an empty string both give 0.
    if (stringPtr == nullptr) return 0;
    return detail::TextLength(stringPtr);
}

char16_t* WStringToUpperCase(char16_t* destPtr, const char16_t* sourcePtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringToUpperCase", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringToUpperCase", "source"));
    // Nothing is written on this path, not even a terminator, so a fresh destination buffer must
    // not be read as text afterwards.
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    return detail::UpperCaseText(destPtr, sourcePtr);
}

char16_t* WStringToLowerCase(char16_t* destPtr, const char16_t* sourcePtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("WStringToLowerCase", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("WStringToLowerCase", "source"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    return detail::LowerCaseText(destPtr, sourcePtr);
}

char16_t* WStringToMixedCase(char16_t* destPtr, const char16_t* sourcePtr, const char16_t* separatorsPtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringToMixedCase", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringToMixedCase", "source"));
    VY_ASSERT_MSG(separatorsPtr!=0, QV_STDC_NULL_MESSAGE("StringToMixedCase", "separators"));
    // A null separator set stops the whole call: the source is not copied either. To convert
    // without separators, pass an empty set rather than null.
    if (destPtr == nullptr || sourcePtr == nullptr || separatorsPtr == nullptr) return destPtr;
    return detail::MixedCaseText(destPtr, sourcePtr, separatorsPtr);
}

const char16_t* FindFirstWCharInWString(const char16_t* sourcePtr, char16_t character) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("FindFirstCharInString", "source"));
    // The same null answers a missing character, so the result alone does not tell bad input from
    // a failed search.
    if (sourcePtr == nullptr) return nullptr;
    return detail::FindFirst(sourcePtr, character);
}

const char16_t* FindLastWCharInWString(const char16_t* sourcePtr, char16_t character) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("FindFirstCharInString", "source"));
    if (sourcePtr == nullptr) return nullptr;
    return detail::FindLast(sourcePtr, character);
}

const char16_t* FindSubWStringInWString(const char16_t* mainStringPtr, const char16_t* subStringPtr) {
    VY_ASSERT_MSG(mainStringPtr!=0, QV_STDC_NULL_MESSAGE("FindSubWStringInWString", "main string"));
    VY_ASSERT_MSG(subStringPtr!=0, QV_STDC_NULL_MESSAGE("FindSubWStringInWString", "sub string"));
    if (mainStringPtr == nullptr || subStringPtr == nullptr) return nullptr;
    return detail::FindSub(mainStringPtr, subStringPtr);
}

char16_t* WStringnCopy(char16_t* destPtr, const char16_t* sourcePtr, uint32_t n) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("WStringnCopy", "source"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("WStringnCopy", "destination"));
    // The pointers are tested before n is looked at, so a null pointer is reported even when n is
    // 0.
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    return detail::CopyTextN(destPtr, sourcePtr, n);
}

char16_t* WStringnCat(char16_t* destPtr, const char16_t* sourcePtr, uint32_t n) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("WStringnCat", "source"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("WStringnCat", "destination"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    return detail::CatTextN(destPtr, sourcePtr, n);
}

int32_t WStringnCompare(const char16_t* string1Ptr, const char16_t* string2Ptr, uint32_t n) {
    VY_ASSERT_MSG(string1Ptr!=0, QV_STDC_NULL_MESSAGE("WStringnCompare", "String1"));
    VY_ASSERT_MSG(string2Ptr!=0, QV_STDC_NULL_MESSAGE("WStringnCompare", "String2"));
    // As in the uncounted comparison, null reads as equal, whatever n is.
    if (string1Ptr == nullptr || string2Ptr == nullptr) return 0;
    return detail::CompareTextN(string1Ptr, string2Ptr, n);
}

int32_t WStringnNoCaseCompare(const char16_t* string1Ptr, const char16_t* string2Ptr, uint32_t n) {
    VY_ASSERT_MSG(string1Ptr!=0, QV_STDC_NULL_MESSAGE("WStringnNoCaseCompare", "String1"));
    VY_ASSERT_MSG(string2Ptr!=0, QV_STDC_NULL_MESSAGE("WStringnNoCaseCompare", "String2"));
    if (string1Ptr == nullptr || string2Ptr == nullptr) return 0;
    return detail::NoCaseCompareTextN(string1Ptr, string2Ptr, n);
}

// Neither this function nor the two token functions below assert or test for null, so the caller
// has to rule it out.
bool IsCharInSet(char16_t character, const char16_t* set) { return detail::InSet(character, set); }

const char16_t* GetFirstToken(const char16_t* text, const char16_t* delimiters, uint32_t* length) {
    return detail::FirstToken(text, delimiters, length);
}

const char16_t* GetNextToken(const char16_t* token, const char16_t* delimiters, uint32_t* length) {
    return detail::NextToken(token, delimiters, length);
}

const char16_t* WCharSearch(const char16_t* stringPtr, char16_t character) {
    VY_ASSERT_MSG(stringPtr!=0, "qv::font::WCharSearch, Error: NULL Pointer passed as the String parameter");
    // The empty string has to leave here, because the loop starts one unit further on and would
    // begin reading behind the terminator.
    if (stringPtr == nullptr || *stringPtr == 0) return nullptr;
    for (const char16_t* p = stringPtr + 1;; ++p) {
        // The match is tested before the end, which is why searching for 0 returns the terminator
        // instead of null. In u"abca" a search for 'a' skips index 0 and returns index 3; in
        // u"abc" it reaches the terminator and returns null.
        if (*p == character) return p;
        if (*p == 0) return nullptr;
    }
}

bool IsUnicodeSpace(char16_t c) {
    // Each value fits one 16-bit unit, so a unit can be judged without its neighbours. Both ends
    // of the ranges belong to them: 0x200A is a space, while 0x200B, the zero-width space, is not.
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 || c == 0x1680 ||
           c == 0x180E || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace qv::core::stdc
