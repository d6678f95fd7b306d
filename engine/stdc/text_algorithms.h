// The bodies of the string functions, written once over the character type:
// the byte functions and their 16-bit twins check their pointers and then
// call these. Pointers are not null here.
#pragma once

#include <cstdint>

#include "engine/stdc/char_class.h"

namespace qv::core::stdc::detail {

// Walks zero-terminated texts unit by unit to copy, append, compare, change case, search and split
// into tokens. Lengths and limits count units of C, not bytes, and dest arrives without a size, so
// the caller must provide the room. Writers return the start of dest, and comparisons pass the
// deciding pair through CompareCode and ThreeWay. The append functions rest on TextLength, and the
// mixed-case and token functions on InSet.
template <typename C>
C* CopyText(C* dest, const C* source) {
    C* out = dest;
    while ((*out++ = *source++) != 0) {
    }
    return dest;
}

template <typename C>
uint32_t TextLength(const C* text) {
    const C* end = text;
    while (*end != 0) ++end;
    return static_cast<uint32_t>(end - text);
}

template <typename C>
C* CatText(C* dest, const C* source) {
    // source must not share dest's terminator: appending a text to itself would overwrite the 0
    // that ends the copy.
    CopyText(dest + TextLength(dest), source);
    return dest;
}

template <typename C>
int32_t CompareText(const C* s1, const C* s2) {
    // Testing s1 alone for the end is enough: if only s2 has ended, the two units differ and the
    // loop stops.
    while (*s1 != 0 && *s1 == *s2) {
        ++s1;
        ++s2;
    }
    return ThreeWay(CompareCode(*s1), CompareCode(*s2));
}

template <typename C>
int32_t NoCaseCompareText(const C* s1, const C* s2) {
    for (;; ++s1, ++s2) {
        // The second text's unit is read first because the fold of the first depends on it.
        const C c2 = *s2;
        const C c1 = FoldTowards(*s1, c2);
        if (c1 == 0 || c2 == 0 || c1 != c2) return ThreeWay(CompareCode(c1), CompareCode(c2));
    }
}

template <typename C>
C* UpperCaseText(C* dest, const C* source) {
    C* out = dest;
    // Each unit is read before its place is written, which is what allows dest to equal source.
    for (; *source != 0; ++source) *out++ = ToUpper(*source);
    *out = 0;
    return dest;
}

template <typename C>
C* LowerCaseText(C* dest, const C* source) {
    C* out = dest;
    for (; *source != 0; ++source) *out++ = ToLower(*source);
    *out = 0;
    return dest;
}

template <typename C>
bool InSet(C character, const C* set) {
    for (; *set != 0; ++set)
        if (*set == character) return true;
    return false;
}

template <typename C>
C* MixedCaseText(C* dest, const C* source, const C* separators) {
    bool atWordStart = true;
    C* out = dest;
    for (; *source != 0; ++source) {
        C c = *source;
        if (atWordStart) {
            c = ToUpper(c);
            // Only a capital letter ends the word start, so "3d view" with a space as separator
            // becomes "3D View".
            if (IsUpper(c)) atWordStart = false;
        } else {
            c = ToLower(c);
        }
        // The test sees the converted character, so a letter in separators has to match the case
        // just written.
        if (InSet(c, separators)) atWordStart = true;
        *out++ = c;
    }
    *out = 0;
    return dest;
}

// The character 0 finds the terminator.
template <typename C>
const C* FindFirst(const C* source, C character) {
    for (;; ++source) {
        if (*source == character) return source;
        if (*source == 0) return nullptr;
    }
}

template <typename C>
const C* FindLast(const C* source, C character) {
    const C* p = source + TextLength(source);
    for (;; --p) {
        // The comparison precedes the start test, so the first unit is examined too and p never
        // moves below source.
        if (*p == character) return p;
        if (p == source) return nullptr;
    }
}

// An empty sub matches at the start of a non-empty main; an empty main never matches.
template <typename C>
const C* FindSub(const C* main, const C* sub) {
    for (const C* start = main; *start != 0; ++start) {
        const C* m = start;
        const C* s = sub;
        // The end of main needs no test of its own, since its 0 cannot equal a non-zero *s. For
        // "aab" in "aaab", start 0 fails at the third unit and start 1 matches.
        while (*s != 0 && *m == *s) {
            ++m;
            ++s;
        }
        if (*s == 0) return start;
    }
    return nullptr;
}

template <typename C>
C* CopyTextN(C* dest, const C* source, uint32_t n) {
    // With n = 3, "ab" is copied with its terminator, but "abcd" leaves "abc" without one.
    for (uint32_t i = 0; i < n; ++i) {
        dest[i] = source[i];
        if (source[i] == 0) break;  // the one terminator, no padding
    }
    return dest;
}

template <typename C>
C* CatTextN(C* dest, const C* source, uint32_t n) {
    if (n == 0) return dest;
    C* out = dest + TextLength(dest);
    // The limit is tested before source[i] is read, so source needs no terminator within its first
    // n units.
    for (uint32_t i = 0; i < n && source[i] != 0; ++i) *out++ = source[i];
    *out = 0;
    return dest;
}

template <typename C>
int32_t CompareTextN(const C* s1, const C* s2, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        const C c1 = s1[i];
        const C c2 = s2[i];
        if (c1 != c2) return ThreeWay(CompareCode(c1), CompareCode(c2));
        // The units are equal here, so both texts ended together; nothing behind the terminators
        // is read.
        if (c1 == 0) return 0;
    }
    return 0;
}

template <typename C>
int32_t NoCaseCompareTextN(const C* s1, const C* s2, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        const C c2 = s2[i];
        const C c1 = FoldTowards(s1[i], c2);
        if (c1 == 0 || c2 == 0 || c1 != c2) return ThreeWay(CompareCode(c1), CompareCode(c2));
    }
    return 0;
}

// Skips delimiters and returns the token's first character with its length;
// null and length 0 when only delimiters remain.
template <typename C>
const C* FirstToken(const C* text, const C* delimiters, uint32_t* length) {
    while (*text != 0 && InSet(*text, delimiters)) ++text;
    // The zero test below is essential: InSet is false for 0, so without it the scan would run
    // past the end.
    const C* end = text;
    while (*end != 0 && !InSet(*end, delimiters)) ++end;
    *length = static_cast<uint32_t>(end - text);
    return end == text ? nullptr : text;
}

// Runs of delimiters give no empty tokens: in "a,,b" the step from "a" skips both commas and finds
// "b". token must not be null.
template <typename C>
const C* NextToken(const C* token, const C* delimiters, uint32_t* length) {
    while (*token != 0 && !InSet(*token, delimiters)) ++token;
    return FirstToken(token, delimiters, length);
}

}  // namespace qv::core::stdc::detail
