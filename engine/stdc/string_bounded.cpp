// The bounded ("n") byte-string functions and tokens.
#include "engine/stdc/stdc_checks.h"
#include "engine/stdc/string_functions.h"
#include "engine/stdc/text_algorithms.h"

namespace qv::core::stdc {

// Guards the length-limited copy, append and comparison of byte strings, then hands the work to
// the templates in detail. These four functions report a null pointer through the assert macro and
// then test for it again, so the templates receive non-null pointers. The token functions forward
// their arguments without a null test, so their callers must supply valid pointers.
char* StringnCopy(char* destPtr, const char* sourcePtr, uint32_t n) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringnCopy", "source"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringnCopy", "destination"));
    // With a null source, dest keeps its old content; not even a terminator is written.
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    return detail::CopyTextN(destPtr, sourcePtr, n);
}

char* StringnCat(char* destPtr, const char* sourcePtr, uint32_t n) {
    VY_ASSERT_MSG(sourcePtr!=0, QV_STDC_NULL_MESSAGE("StringnCat", "source"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("StringnCat", "destination"));
    if (destPtr == nullptr || sourcePtr == nullptr) return destPtr;
    return detail::CatTextN(destPtr, sourcePtr, n);
}

int32_t StringnCompare(const char* string1Ptr, const char* string2Ptr, uint32_t n) {
    VY_ASSERT_MSG(string1Ptr!=0, QV_STDC_NULL_MESSAGE("StringnCompare", "String1"));
    VY_ASSERT_MSG(string2Ptr!=0, QV_STDC_NULL_MESSAGE("StringnCompare", "String2"));
    // 0 is also the answer for equal texts, so the result alone does not tell a null pointer from
    // a match.
    if (string1Ptr == nullptr || string2Ptr == nullptr) return 0;
    return detail::CompareTextN(string1Ptr, string2Ptr, n);
}

int32_t StringnNoCaseCompare(const char* string1Ptr, const char* string2Ptr, uint32_t n) {
    VY_ASSERT_MSG(string1Ptr!=0, QV_STDC_NULL_MESSAGE("StringnNoCaseCompare", "String1"));
    VY_ASSERT_MSG(string2Ptr!=0, QV_STDC_NULL_MESSAGE("StringnNoCaseCompare", "String2"));
    if (string1Ptr == nullptr || string2Ptr == nullptr) return 0;
    return detail::NoCaseCompareTextN(string1Ptr, string2Ptr, n);
}

bool IsCharInSet(char character, const char* set) { return detail::InSet(character, set); }

const char* GetFirstToken(const char* text, const char* delimiters, uint32_t* length) {
    return detail::FirstToken(text, delimiters, length);
}

// token must be a non-null result of an earlier token call, so a loop has to stop at the first
// null.
const char* GetNextToken(const char* token, const char* delimiters, uint32_t* length) {
    return detail::NextToken(token, delimiters, length);
}

}  // namespace qv::core::stdc
