// The SDK's guarded string operations on terminated 8-bit texts. Each checks
// its arguments and reports every violated condition through the debug
// strategy; a null pointer then skips the operation and yields the neutral
// result named below (it would only crash), a zero count does not. Case rules
// cover A-Z and a-z only.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Quib {

// Unbounded copy and append; return the destination.
char* StringCopy(char* pDest, const char* pSource);
char* StringCat(char* pDest, const char* pSource);
// -1, 0 or 1; 0 when either text is null.
int StringCompare(const char* pSource1, const char* pSource2);
int StringNoCaseCompare(const char* pSource1, const char* pSource2);
// 0 for null.
size_t StringLength(const char* pString);
// Converted copies; the destination may be the source.
char* StringToUpperCase(char* pDest, const char* pSource);
char* StringToLowerCase(char* pDest, const char* pSource);
// The first letter at the start and after each separator upper case, every
// other letter lower case; a non-letter at a word's start leaves the next
// letter as the word's first.
char* StringToMixedCase(char* pDest, const char* pSource, const char* pSeparators);
// First / last occurrence, or null. Searching for '\0' finds the terminator.
const char* FindFirstCharInString(const char* pSource, int character);
const char* FindLastCharInString(const char* pSource, int character);
const char* FindSubStringInString(const char* pMainString, const char* pSubString);

// Copies until the terminator or until `uNumChars` characters were copied; a
// terminator is written only when fewer were copied.
char* StringnCopy(char* pDest, const char* pSource, size_t uNumChars);
// The usual SDK copy into a buffer of `uNumChars` bytes: always terminated,
// at most uNumChars - 1 bytes, and never a part of a UTF-8 character (a cut
// ends before the character it would split); 0 writes nothing.
char* StringnCopyTerminated(char* pDest, const char* pSource, size_t uNumChars);
// Whether `pText` fits whole into a buffer of `uSize` bytes with its
// terminator, and ends on a whole UTF-8 character (a text its giver cut to
// a buffer may not). Reads at most `uSize` bytes.
bool StringFitsWhole(const char* pText, size_t uSize);
// Appends at most `uNumChars` characters and terminates.
char* StringnCat(char* pDest, const char* pSource, size_t uNumChars);
// At most `uNumChars` characters compared; -1, 0 or 1.
int StringnCompare(const char* pSource1, const char* pSource2, size_t uNumChars);
int StringnNoCaseCompare(const char* pSource1, const char* pSource2, size_t uNumChars);

// Formatting: the formatter's character count, -1 when nothing was written.
int Sprintf(char* pDest, const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
int Vsprintf(char* pDest, const char* pFormat, va_list args) __attribute__((format(printf, 2, 0)));
int Snprintf(char* pDest, size_t uSize, const char* pFormat, ...) __attribute__((format(printf, 3, 4)));
int Vsnprintf(char* pDest, size_t uSize, const char* pFormat, va_list args) __attribute__((format(printf, 3, 0)));

// Leading blanks, a sign and decimal digits, a plain value (pellnet::ParseWireValue);
// 0 for no number; values beyond 32 bits clamp.
int32_t ConvertAToI(const char* pSource);
double ConvertAToF(const char* pSource);
// Base 2 to 36; a negative value carries '-' in base 10 only (other bases
// show its 32-bit pattern). `pDest` needs 34 bytes at most.
char* ConvertIToA(int32_t value, char* pDest, int base);

// Skips leading delimiters and returns the token up to the next delimiter or
// the end, with its length; null and length 0 when the token is empty.
const char* StringFindToken(const char* pSource, const char* pDelimiters, size_t* pLength);
// Skips the current token first, then works as StringFindToken.
const char* StringFindNextToken(const char* pSource, const char* pDelimiters, size_t* pLength);

}  // namespace Quib
