// The engine's byte-string functions: copy, append, compare, length, case,
// search, the bounded ("n") variants and tokens.
//
// They differ from the C library on purpose and callers rely on it:
// comparisons return exactly -1, 0 or 1 and compare characters as signed
// 8-bit values (bytes 0x80-0xFF order below 0x01-0x7F); case folding touches
// only the 26 ASCII letters; StringnCopy never pads. Nothing here allocates or
// checks the size of a destination. Null pointers are reported through
// VY_ASSERT and never dereferenced.
#pragma once

#include <cstdint>

namespace qv::core::stdc {

char* StringCopy(char* destPtr, const char* sourcePtr);
char* StringCat(char* destPtr, const char* sourcePtr);
int32_t StringCompare(const char* string1Ptr, const char* string2Ptr);
// Letters compare without regard to case among themselves; only the first
// string's character is folded, towards the second's, so a letter against a
// non-letter compares by the letter's own code ('A' < '_' < 'a').
int32_t StringNoCaseCompare(const char* string1Ptr, const char* string2Ptr);
uint32_t StringLength(const char* stringPtr);
// dest may equal src.
char* StringToUpperCase(char* destPtr, const char* sourcePtr);
char* StringToLowerCase(char* destPtr, const char* sourcePtr);
// Capitalises the first letter of each word and lowers the rest; a word
// starts after any character of `separators`, even when digits or punctuation
// come before its first letter.
char* StringToMixedCase(char* destPtr, const char* sourcePtr, const char* separatorsPtr);

// The character 0 finds the terminator.
const char* FindFirstCharInString(const char* sourcePtr, char character);
const char* FindLastCharInString(const char* sourcePtr, char character);
// An empty sub matches at the start of a non-empty main; an empty main never matches.
const char* FindSubStringInString(const char* mainStringPtr, const char* subStringPtr);

// Copies at most n characters; writes a terminator only when src ended before
// n characters were copied. Never pads.
char* StringnCopy(char* destPtr, const char* sourcePtr, uint32_t n);
// Appends at most n characters and always terminates (n + 1 bytes at most);
// n = 0 writes nothing.
char* StringnCat(char* destPtr, const char* sourcePtr, uint32_t n);
int32_t StringnCompare(const char* string1Ptr, const char* string2Ptr, uint32_t n);
int32_t StringnNoCaseCompare(const char* string1Ptr, const char* string2Ptr, uint32_t n);

// Tokens (no null checks). The character 0 is never in a set.
bool IsCharInSet(char character, const char* set);
// Skips delimiters and returns the token's first character with its length;
// null and length 0 when only delimiters remain.
const char* GetFirstToken(const char* text, const char* delimiters, uint32_t* length);
// Steps over the token at `token`, then continues as GetFirstToken.
const char* GetNextToken(const char* token, const char* delimiters, uint32_t* length);

}  // namespace qv::core::stdc
