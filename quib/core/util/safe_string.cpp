// The guarded string operations. Case conversion and comparison are ASCII,
// so results never depend on the process locale.
#include "quib/core/util/safe_string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quib/core/base/debug_report.h"
#include "pellnet/wire_values.h"

namespace Quib {
namespace {

// Checks pointers and counts, then does the string work with the C library or with small ASCII
// loops. The private helpers carry the shared rules: CheckPair and CheckSources report both
// pointers, CompareTexts serves the folding and bounded comparisons, and CharacterBoundary keeps a
// cut from splitting a UTF-8 character. Most functions that write return pDest, even when a null
// pointer made them do nothing. Tokens are found without changing the source, by returning a start
// and a length.
char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

bool IsDelimiter(char c, const char* delimiters) {
    // strchr also finds the terminator, so '\0' is ruled out first; otherwise StringFindToken
    // would skip past the end of the text.
    return c != '\0' && delimiters != nullptr && strchr(delimiters, c) != nullptr;
}

// Compares at most `limit` characters, folding case when asked.
int CompareTexts(const char* a, const char* b, size_t limit, bool foldCase) {
    for (size_t i = 0; i < limit; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        const unsigned char ca = static_cast<unsigned char>(foldCase ? ToLower(a[i]) : a[i]);
        const unsigned char cb = static_cast<unsigned char>(foldCase ? ToLower(b[i]) : b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        // The characters are equal here, so one terminator means both texts have ended; this also
        // stops a SIZE_MAX limit.
        if (ca == '\0') return 0;
    }
    return 0;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a text of at least `length` bytes may end at or before `length`
// without splitting a UTF-8 character: a cut that lands on a continuation
// byte backs up to the character's first byte. Bytes that are no UTF-8
// (a lone continuation byte) are left as they are.
size_t CharacterBoundary(const char* text, size_t length) {
    // Reads the byte at `length` itself, so that byte must be readable; the terminator will do.
    // For the bytes 61 C3 A9 and length 2, it sees A9, steps back to C3 and returns 1.
    if (!IsContinuation(text[length])) return length;
    // Three steps are enough, as a UTF-8 character has at most four bytes.
    for (size_t back = 1; back <= 3 && back <= length; ++back) {
        const unsigned char c = static_cast<unsigned char>(text[length - back]);
        if ((c & 0xC0) == 0xC0) return length - back;
        if ((c & 0xC0) != 0x80) break;
    }
    return length;
}

bool CheckPair(const void* pDest, const void* pSource) {
    const bool destOk = QUIB_CHECK(pDest != NULL, kNullObjectMessage);
    const bool sourceOk = QUIB_CHECK(pSource != NULL, kNullObjectMessage);
    return destOk && sourceOk;
}

bool CheckSources(const char* pSource1, const char* pSource2) {
    const bool firstOk = QUIB_CHECK(pSource1 != NULL, kNullObjectMessage);
    const bool secondOk = QUIB_CHECK(pSource2 != NULL, kNullObjectMessage);
    return firstOk && secondOk;
}

}  // namespace

char* StringCopy(char* pDest, const char* pSource) {
    // memmove lets the two texts overlap; the extra byte carries the terminator. No size is
    // checked, so pDest must have room for the whole source.
    if (CheckPair(pDest, pSource)) memmove(pDest, pSource, strlen(pSource) + 1);
    return pDest;
}

char* StringCat(char* pDest, const char* pSource) {
    if (CheckPair(pDest, pSource)) strcat(pDest, pSource);
    return pDest;
}

int StringCompare(const char* pSource1, const char* pSource2) {
    if (!CheckSources(pSource1, pSource2)) return 0;
    // strcmp promises only a sign; reducing it to -1, 0 or 1 matches what CompareTexts returns.
    return Sign(strcmp(pSource1, pSource2));
}

int StringNoCaseCompare(const char* pSource1, const char* pSource2) {
    if (!CheckSources(pSource1, pSource2)) return 0;
    return CompareTexts(pSource1, pSource2, SIZE_MAX, true);
}

size_t StringLength(const char* pString) {
    if (!QUIB_CHECK(pString != NULL, kNullObjectMessage)) return 0;
    return strlen(pString);
}

char* StringToUpperCase(char* pDest, const char* pSource) {
    if (!CheckPair(pDest, pSource)) return pDest;
    size_t i = 0;
    // Each character is read before its place is written, so pDest may be pSource itself.
    for (; pSource[i] != '\0'; ++i) pDest[i] = ToUpper(pSource[i]);
    pDest[i] = '\0';
    return pDest;
}

char* StringToLowerCase(char* pDest, const char* pSource) {
    if (!CheckPair(pDest, pSource)) return pDest;
    size_t i = 0;
    for (; pSource[i] != '\0'; ++i) pDest[i] = ToLower(pSource[i]);
    pDest[i] = '\0';
    return pDest;
}

char* StringToMixedCase(char* pDest, const char* pSource, const char* pSeparators) {
    const bool pairOk = CheckPair(pDest, pSource);
    if (!QUIB_CHECK(pSeparators != NULL, kNullObjectMessage) || !pairOk) return pDest;
    bool wordStart = true;
    size_t i = 0;
    for (; pSource[i] != '\0'; ++i) {
        const char c = pSource[i];
        if (IsDelimiter(c, pSeparators)) {
            pDest[i] = c;
            wordStart = true;
        } else if (IsLetter(c)) {
            pDest[i] = wordStart ? ToUpper(c) : ToLower(c);
            wordStart = false;
        } else {
            // Other characters leave wordStart as it was. With a blank as separator, "3rd o'NEIL"
            // becomes "3Rd O'neil": the digit does not use up the word start, and the apostrophe
            // does not begin a new word.
            pDest[i] = c;
        }
    }
    pDest[i] = '\0';
    return pDest;
}

const char* FindFirstCharInString(const char* pSource, int character) {
    if (!QUIB_CHECK(pSource != NULL, kNullObjectMessage)) return nullptr;
    // A character of 0 finds the terminator, not null.
    return strchr(pSource, character);
}

const char* FindLastCharInString(const char* pSource, int character) {
    if (!QUIB_CHECK(pSource != NULL, kNullObjectMessage)) return nullptr;
    return strrchr(pSource, character);
}

const char* FindSubStringInString(const char* pMainString, const char* pSubString) {
    const bool mainOk = QUIB_CHECK(pMainString != NULL, kNullObjectMessage);
    const bool subOk = QUIB_CHECK(pSubString != NULL, kNullObjectMessage);
    if (!mainOk || !subOk) return nullptr;
    return strstr(pMainString, pSubString);
}

char* StringnCopy(char* pDest, const char* pSource, size_t uNumChars) {
    const bool pairOk = CheckPair(pDest, pSource);
    QUIB_CHECK(uNumChars > 0, "Attempt to copy string of 0 characters.");
    if (!pairOk) return pDest;
    size_t i = 0;
    for (; i < uNumChars && pSource[i] != '\0'; ++i) pDest[i] = pSource[i];
    // A source of uNumChars characters or more leaves pDest without a terminator. Unlike strncpy,
    // a shorter one is not padded with zeros.
    if (i < uNumChars) pDest[i] = '\0';
    return pDest;
}

char* StringnCopyTerminated(char* pDest, const char* pSource, size_t uNumChars) {
    const bool pairOk = CheckPair(pDest, pSource);
    QUIB_CHECK(uNumChars > 0, "Attempt to copy string of 0 characters.");
    if (!pairOk || uNumChars == 0) return pDest;
    // With a size of 1 only the terminator fits, and StringnCopy would report a count of 0.
    if (uNumChars > 1) StringnCopy(pDest, pSource, uNumChars - 1);
    pDest[uNumChars - 1] = '\0';
    // A text cut to the buffer keeps whole characters only.
    const size_t copied = strnlen(pDest, uNumChars - 1);
    // A full buffer may mean a cut, and the source shows whether it split a character. Size 3 and
    // the bytes 61 C3 A9 62 first give 61 C3; the source's next byte is A9, so the end moves back
    // to 1 and C3 is cleared, leaving "a".
    if (copied == uNumChars - 1) {
        const size_t end = CharacterBoundary(pSource, copied);
        memset(pDest + end, 0, copied - end);
    }
    return pDest;
}

bool StringFitsWhole(const char* pText, size_t uSize) {
    if (!QUIB_CHECK(pText != NULL, kNullObjectMessage)) return true;
    const size_t length = strnlen(pText, uSize);
    // uSize counts the terminator, so four characters need a size of 5.
    if (length >= uSize) return false;
    // The text's last character must be whole: its first byte announces
    // how many follow.
    size_t start = length;
    while (start > 0 && length - start < 3 && IsContinuation(pText[start - 1])) --start;
    // Nothing precedes the continuation bytes, or the text is empty, so there is no first byte to
    // judge by.
    if (start == 0) return true;
    const unsigned char first = static_cast<unsigned char>(pText[start - 1]);
    if (first < 0xC0) return true;
    const size_t needed = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    // Counts the bytes from the first byte to the end. For 61 E2 82, `start` is 2, E2 needs 3
    // bytes and 3 - 1 = 2 are there, so the text does not fit whole.
    return length - (start - 1) >= needed;
}

char* StringnCat(char* pDest, const char* pSource, size_t uNumChars) {
    const bool pairOk = CheckPair(pDest, pSource);
    QUIB_CHECK(uNumChars > 0, "Attempt to string cat 0 characters.");
    // uNumChars limits what is taken from the source, not the size of pDest, which needs room for
    // its old text, up to uNumChars more characters and a terminator.
    if (pairOk) strncat(pDest, pSource, uNumChars);
    return pDest;
}

int StringnCompare(const char* pSource1, const char* pSource2, size_t uNumChars) {
    const bool sourcesOk = CheckSources(pSource1, pSource2);
    QUIB_CHECK(uNumChars > 0, "Attempt to compare 0 bytes.");
    if (!sourcesOk) return 0;
    return CompareTexts(pSource1, pSource2, uNumChars, false);
}

int StringnNoCaseCompare(const char* pSource1, const char* pSource2, size_t uNumChars) {
    const bool sourcesOk = CheckSources(pSource1, pSource2);
    QUIB_CHECK(uNumChars > 0, "Attempt to compare 0 bytes.");
    if (!sourcesOk) return 0;
    return CompareTexts(pSource1, pSource2, uNumChars, true);
}

int Sprintf(char* pDest, const char* pFormat, ...) {
    va_list args;
    va_start(args, pFormat);
    const int count = Vsprintf(pDest, pFormat, args);
    va_end(args);
    return count;
}

int Vsprintf(char* pDest, const char* pFormat, va_list args) {
    const bool destOk = QUIB_CHECK(pDest != NULL, kNullObjectMessage);
    const bool formatOk = QUIB_CHECK(pFormat != NULL, kNullObjectMessage);
    if (!destOk || !formatOk) return -1;
    // Nothing bounds the output, so pDest must hold the full formatted text.
    return vsprintf(pDest, pFormat, args);
}

int Snprintf(char* pDest, size_t uSize, const char* pFormat, ...) {
    const bool destOk = QUIB_CHECK(pDest != NULL, kNullObjectMessage);
    QUIB_CHECK(uSize > 0, "Attempt to Snprintf into zero length buffer.");
    const bool formatOk = QUIB_CHECK(pFormat != NULL, kNullObjectMessage);
    if (!destOk || !formatOk) return -1;
    va_list args;
    va_start(args, pFormat);
    const int count = vsnprintf(pDest, uSize, pFormat, args);
    va_end(args);
    // This is the length the full text needs, so a result of uSize or more means it was cut.
    return count;
}

int Vsnprintf(char* pDest, size_t uSize, const char* pFormat, va_list args) {
    const bool destOk = QUIB_CHECK(pDest != NULL, kNullObjectMessage);
    QUIB_CHECK(uSize > 0, "Attempt to Vsnprintf into zero length buffer.");
    const bool formatOk = QUIB_CHECK(pFormat != NULL, kNullObjectMessage);
    if (!destOk || !formatOk) return -1;
    return vsnprintf(pDest, uSize, pFormat, args);
}

int32_t ConvertAToI(const char* pSource) {
    if (!QUIB_CHECK(pSource != NULL, kNullObjectMessage)) return 0;
    return pellnet::ParseWireValue(pSource, 0);
}

double ConvertAToF(const char* pSource) {
    if (!QUIB_CHECK(pSource != NULL, kNullObjectMessage)) return 0.0;
    return pellnet::ParseWireReal(pSource, 0.0);
}

char* ConvertIToA(int32_t value, char* pDest, int base) {
    if (!QUIB_CHECK(pDest != NULL, kNullObjectMessage)) return pDest;
    if (base < 2 || base > 36) {
        pDest[0] = '\0';
        return pDest;
    }
    // Only base 10 shows a sign; other bases print the 32-bit pattern, so -1 in base 16 is
    // "ffffffff".
    const bool negative = value < 0 && base == 10;
    // Negating as unsigned also works for the lowest value: -2147483648 gives 2147483648, which
    // int32_t could not hold.
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Base 2 needs the most digits, 32.
    char digits[33];
    size_t count = 0;
    // The body runs at least once, so 0 prints as "0". Digits come out lowest first and are copied
    // in reverse below; pDest needs up to 33 bytes in base 2 and 12 in base 10.
    do {
        const uint32_t digit = magnitude % static_cast<uint32_t>(base);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= static_cast<uint32_t>(base);
    } while (magnitude != 0);
    size_t out = 0;
    if (negative) pDest[out++] = '-';
    while (count > 0) pDest[out++] = digits[--count];
    pDest[out] = '\0';
    return pDest;
}

// The result points into pSource and is not terminated at the token's end, so callers need
// *pLength: ",,ab,c" with "," gives "ab,c" and 2. Null delimiters make the whole text one token,
// and null is returned when no token is left.
const char* StringFindToken(const char* pSource, const char* pDelimiters, size_t* pLength) {
    if (pLength != nullptr) *pLength = 0;
    if (!QUIB_CHECK(pSource != NULL, kNullObjectMessage)) return nullptr;
    while (IsDelimiter(*pSource, pDelimiters)) ++pSource;
    size_t length = 0;
    while (pSource[length] != '\0' && !IsDelimiter(pSource[length], pDelimiters)) ++length;
    if (length == 0) return nullptr;
    if (pLength != nullptr) *pLength = length;
    return pSource;
}

const char* StringFindNextToken(const char* pSource, const char* pDelimiters, size_t* pLength) {
    if (pLength != nullptr) *pLength = 0;
    if (!QUIB_CHECK(pSource != NULL, kNullObjectMessage)) return nullptr;
    while (*pSource != '\0' && !IsDelimiter(*pSource, pDelimiters)) ++pSource;
    // Expects pSource at the current token, whose rest was skipped above: from "ab,c" it finds
    // "c". If pSource starts on a delimiter, nothing is skipped and the first token after it is
    // returned.
    return StringFindToken(pSource, pDelimiters, pLength);
}

}  // namespace Quib
