// Copy, append, compare, length, case conversion and search on byte strings:
// pointer checks here, the bodies in text_algorithms.h (shared with the
// 16-bit twins).
#include "engine/stdc/string_functions.h"

#include "engine/stdc/stdc_checks.h"
#include "engine/stdc/text_algorithms.h"

namespace qv::core::stdc {

// Checks the pointers of the unbounded byte-string functions and forwards to the templates in
// detail, which do the work. Each function first reports a null pointer through the assert macro,
// then tests for it again and returns a fixed fallback, so the templates are not entered with
// null. Functions that write return destPtr, comparisons and the length return 0, and searches
// return null. No destination size is passed in, so the caller must provide enough room,
// terminator included.
char* StringCopy(char* destPtr, const char* sourcePtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringCopy", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringCopy", "source"));
    // A null source leaves dest untouched, so a buffer that was never filled is still without a
    // terminator after this return.
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    return detail::CopyText(destPtr, sourcePtr);
}

// dest must already hold a terminated text, because its end is found by scanning for the
// terminator.
char* StringCat(char* destPtr, const char* sourcePtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringCat", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringCat", "source"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    return detail::CatText(destPtr, sourcePtr);
}

int32_t StringCompare(const char* string1Ptr, const char* string2Ptr) {
    VY_ASSERT_MSG(string1Ptr!=0, QV_STDC_NULL_MESSAGE("StringCompare", "String1"));
    VY_ASSERT_MSG(string2Ptr!=0, QV_STDC_NULL_MESSAGE("StringCompare", "String2"));
    // This 0 equals the result for matching texts, so callers that must tell the two apart have to
    // test their pointers first.
    if (string1Ptr == nullptr || string2Ptr == nullptr) return 0;
    return detail::CompareText(string1Ptr, string2Ptr);
}

int32_t StringNoCaseCompare(const char* string1Ptr, const char* string2Ptr) {
    VY_ASSERT_MSG(string1Ptr!=0, QV_STDC_NULL_MESSAGE("StringNoCaseCompare", "String1"));
    VY_ASSERT_MSG(string2Ptr!=0, QV_STDC_NULL_MESSAGE("StringNoCaseCompare", "String2"));
    if (string1Ptr == nullptr || string2Ptr == nullptr) return 0;
    return detail::NoCaseCompareText(string1Ptr, string2Ptr);
}

// Counts bytes without the terminator; a copy of the text needs one byte more.
uint32_t StringLength(const char* stringPtr) {
    VY_ASSERT_MSG(stringPtr!=0, QV_STDC_NULL_MESSAGE("StringLength", "String"));
    if (stringPtr == nullptr) return 0;
    return detail::TextLength(stringPtr);
}

char* StringToUpperCase(char* destPtr, const char* sourcePtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringToUpperCase", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringToUpperCase", "source"));
    // On this path nothing is converted: with a null source, dest keeps what it held before.
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    return detail::UpperCaseText(destPtr, sourcePtr);
}

char* StringToLowerCase(char* destPtr, const char* sourcePtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringToLowerCase", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringToLowerCase", "source"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    return detail::LowerCaseText(destPtr, sourcePtr);
}

char* StringToMixedCase(char* destPtr, const char* sourcePtr, const char* separatorsPtr) {
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringToMixedCase", "destination"));
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringToMixedCase", "source"));
    VY_ASSERT_MSG(separatorsPtr!=0, QV_STDC_NULL_MESSAGE("StringToMixedCase", "separators"));
    // A null separator list also stops the conversion. An empty list is accepted and treats the
    // text as one word.
    if (destPtr == nullptr || sourcePtr == nullptr || separatorsPtr == nullptr) return destPtr;
    return detail::MixedCaseText(destPtr, sourcePtr, separatorsPtr);
}

const char* FindFirstCharInString(const char* sourcePtr, char character) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("FindFirstCharInString", "source"));
    // The same null means "not found", so the result must be tested before use in either case.
    if (sourcePtr == nullptr) return nullptr;
    return detail::FindFirst(sourcePtr, character);
}

// Scans backwards from the terminator, so the whole text is measured first even when the match
// lies near its end.
const char* FindLastCharInString(const char* sourcePtr, char character) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("FindLastCharInString", "source"));
    if (sourcePtr == nullptr) return nullptr;
    return detail::FindLast(sourcePtr, character);
}

const char* FindSubStringInString(const char* mainStringPtr, const char* subStringPtr) {
    VY_ASSERT_MSG(mainStringPtr!=0, QV_STDC_NULL_MESSAGE("FindSubStringInString", "main string"));
    VY_ASSERT_MSG(subStringPtr!=0, QV_STDC_NULL_MESSAGE("FindSubStringInString", "sub string"));
    if (mainStringPtr == nullptr || subStringPtr == nullptr) return nullptr;
    // The result points into the main string, and so lives only as long as that text does.
    return detail::FindSub(mainStringPtr, subStringPtr);
}

}  // namespace qv::core::stdc
