// What differs between the 8-bit and the 16-bit string besides the width:
// the C-library functions they call, the names their blocks carry, the start
// of the formatting retry series and how two ranges compare.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/stdc/memory_functions.h"
#include "engine/stdc/string_functions.h"
#include "engine/stdc/string_print.h"
#include "engine/stdc/wstring_functions.h"
#include "engine/stdc/wstring_print.h"

namespace qv::core::detail {

inline int32_t CompareLengths(uint32_t n1, uint32_t n2) { return n1 < n2 ? -1 : (n1 > n2 ? 1 : 0); }

template <typename CharT>
struct StringTraits;

template <>
struct StringTraits<char> {
    static constexpr const char* kCoreAllocateName = "qv::core::StringCoreAllocator::Allocate";
    static constexpr const char* kRefAllocateName = "qv::core::StringRefAllocator::Allocate";
    static constexpr const char* kRefModifyName = "qv::core::StringRefAllocator::Modify";
    static constexpr uint32_t kFormatRetryStart = 7;

    // A null text is reported by the C-library layer and counts 0.
    static uint32_t Length(const char* p) {
        return p != nullptr ? static_cast<uint32_t>(__builtin_strlen(p)) : stdc::StringLength(p);
    }
    static void ToLowerInPlace(char* p) { stdc::StringToLowerCase(p, p); }
    static void ToUpperInPlace(char* p) { stdc::StringToUpperCase(p, p); }
    static int32_t Vsnprintf(char* dest, uint32_t size, const char* format, va_list args) {
        return stdc::Vsnprintf(dest, size, format, args);
    }
    // Bytes compare as signed values: 0x80-0xFF order below 0x00-0x7F. The C
    // library's vectorised memcmp tells equal ranges (the common case) at
    // once; only ranges that differ are ordered byte by byte.
    static int32_t CompareRanges(const char* p1, uint32_t n1, const char* p2, uint32_t n2) {
        const uint32_t n = n1 < n2 ? n1 : n2;
        if (__builtin_memcmp(p1, p2, n) == 0) return CompareLengths(n1, n2);
        return stdc::MemoryCompare(p1, p2, n);
    }
};

template <>
struct StringTraits<char16_t> {
    static constexpr const char* kCoreAllocateName = "qv::core::WStringCoreAllocator::Allocate";
    static constexpr const char* kRefAllocateName = "qv::core::WStringRefAllocator::Allocate";
    static constexpr const char* kRefModifyName = "qv::core::WStringRefAllocator::Modify";
    static constexpr uint32_t kFormatRetryStart = 15;

    static uint32_t Length(const char16_t* p) { return stdc::WStringLength(p); }
    static void ToLowerInPlace(char16_t* p) { stdc::WStringToLowerCase(p, p); }
    static void ToUpperInPlace(char16_t* p) { stdc::WStringToUpperCase(p, p); }
    static int32_t Vsnprintf(char16_t* dest, uint32_t size, const char16_t* format, va_list args) {
        return stdc::Wvsnprintf(dest, size, format, args);
    }
    // Units compare as unsigned 16-bit values, as the wide C-library
    // comparisons do (a comparison of the bytes in memory would order 0x0100
    // below 0x0001).
    static int32_t CompareRanges(const char16_t* p1, uint32_t n1, const char16_t* p2, uint32_t n2) {
        const uint32_t n = n1 < n2 ? n1 : n2;
        for (uint32_t i = 0; i < n; ++i)
            if (p1[i] != p2[i]) return p1[i] < p2[i] ? -1 : 1;
        return CompareLengths(n1, n2);
    }
};

}  // namespace qv::core::detail
