// The 16-bit twins of the byte-string functions, plus two of their own.
//
// A wide character is an unsigned 16-bit unit; lengths and counts are in
// units. Surrogate pairs get no special treatment. Comparisons return -1, 0
// or 1 and compare units as unsigned values (the byte functions compare
// signed bytes); case folding touches only the 52 ASCII letters. Null
// pointers are reported through VY_ASSERT and never dereferenced.
#pragma once

#include <cstdint>

namespace qv::core::stdc {

char16_t* WStringCopy(char16_t* destPtr, const char16_t* sourcePtr);
char16_t* WStringCat(char16_t* destPtr, const char16_t* sourcePtr);
int32_t WStringCompare(const char16_t* string1Ptr, const char16_t* string2Ptr);
int32_t WStringNoCaseCompare(const char16_t* string1Ptr, const char16_t* string2Ptr);
uint32_t WStringLength(const char16_t* stringPtr);
// dest may equal src.
char16_t* WStringToUpperCase(char16_t* destPtr, const char16_t* sourcePtr);
char16_t* WStringToLowerCase(char16_t* destPtr, const char16_t* sourcePtr);
char16_t* WStringToMixedCase(char16_t* destPtr, const char16_t* sourcePtr, const char16_t* separatorsPtr);

// The character 0 finds the terminator.
const char16_t* FindFirstWCharInWString(const char16_t* sourcePtr, char16_t character);
const char16_t* FindLastWCharInWString(const char16_t* sourcePtr, char16_t character);
const char16_t* FindSubWStringInWString(const char16_t* mainStringPtr, const char16_t* subStringPtr);

char16_t* WStringnCopy(char16_t* destPtr, const char16_t* sourcePtr, uint32_t n);
char16_t* WStringnCat(char16_t* destPtr, const char16_t* sourcePtr, uint32_t n);
int32_t WStringnCompare(const char16_t* string1Ptr, const char16_t* string2Ptr, uint32_t n);
int32_t WStringnNoCaseCompare(const char16_t* string1Ptr, const char16_t* string2Ptr, uint32_t n);

// Tokens (no null checks); lengths in units.
bool IsCharInSet(char16_t character, const char16_t* set);
const char16_t* GetFirstToken(const char16_t* text, const char16_t* delimiters, uint32_t* length);
const char16_t* GetNextToken(const char16_t* token, const char16_t* delimiters, uint32_t* length);

// Looks for the character from the second unit on: the first unit is never
// compared. The character 0 finds the terminator of a non-empty string; an
// empty string gives null.
const char16_t* WCharSearch(const char16_t* stringPtr, char16_t character);
// The Unicode white-space units (ASCII controls 9-13 and space included).
bool IsUnicodeSpace(char16_t character);

}  // namespace qv::core::stdc
