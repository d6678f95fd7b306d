// Substrings, comparison, searches, hash, case and formatting. Searches are
// straight scans (forward ones through the C library's character search):
// the strings are short and the scans need no tables.
// Included by string_instances.cpp only.
#pragma once

#include <string_view>

#include "engine/core/string/string_edit.inl"

namespace qv::core {
namespace detail {

template <typename CharT>
bool InSet(CharT c, const CharT* set, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (set[i] == c) return true;
    return false;
}

}  // namespace detail

// ---- substrings

template <typename CharT>
BasicString<CharT> BasicString<CharT>::Substr(size_type pos, size_type n) const {
    const size_type length = GetLength();
    QV_STRING_CHECK(pos <= length, "pos <= mAllocator->GetLength(mString)", "qv::core::String::Substr",
                    "String::Substr position in current string is out of range");
    if (pos > length) pos = length;
    return BasicString(mString + pos, Clamp(pos, n, length));
}

template <typename CharT>
BasicString<CharT> BasicString<CharT>::Left(size_type n) const {
    if (n < GetLength()) return Substr(0, n);
    return BasicString(*this);
}

template <typename CharT>
BasicString<CharT> BasicString<CharT>::Right(size_type n) const {
    const size_type length = GetLength();
    if (n < length) return Substr(length - n, n);
    return BasicString(*this);
}

// ---- comparison

template <typename CharT>
int32_t BasicString<CharT>::Compare(const BasicString& s) const {
    return detail::StringTraits<CharT>::CompareRanges(mString, GetLength(), s.mString, s.GetLength());
}

template <typename CharT>
int32_t BasicString<CharT>::Compare(const CharT* p) const {
    return detail::StringTraits<CharT>::CompareRanges(mString, GetLength(), p, TextLength(p));
}

template <typename CharT>
int32_t BasicString<CharT>::Compare(size_type pos1, size_type n1, const BasicString& s) const {
    return Compare(pos1, n1, s.mString, s.GetLength());
}

template <typename CharT>
int32_t BasicString<CharT>::Compare(size_type pos1, size_type n1, const BasicString& s, size_type pos2,
                                    size_type n2) const {
    const size_type length = GetLength();
    const size_type sourceLength = s.GetLength();
    QV_STRING_CHECK(pos1 <= length && pos2 <= sourceLength, "", "qv::core::String::Compare",
                    "String::Compare position in current string or passed string is out of range");
    if (pos1 > length) pos1 = length;
    if (pos2 > sourceLength) pos2 = sourceLength;
    return detail::StringTraits<CharT>::CompareRanges(mString + pos1, Clamp(pos1, n1, length), s.mString + pos2,
                                                      Clamp(pos2, n2, sourceLength));
}

template <typename CharT>
int32_t BasicString<CharT>::Compare(size_type pos1, size_type n1, const CharT* p) const {
    return Compare(pos1, n1, p, TextLength(p));
}

template <typename CharT>
int32_t BasicString<CharT>::Compare(size_type pos1, size_type n1, const CharT* p, size_type n2) const {
    const size_type length = GetLength();
    QV_STRING_CHECK(pos1 <= length, "pos1 <= mAllocator->GetLength(mString)", "qv::core::String::Compare",
                    "String::Compare position in current string is out of range");
    if (pos1 > length) pos1 = length;
    return detail::StringTraits<CharT>::CompareRanges(mString + pos1, Clamp(pos1, n1, length), p, n2);
}

// ---- searches

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::Find(CharT c, size_type pos) const {
    const size_type length = GetLength();
    if (pos >= length) return npos;
    const size_t found = std::basic_string_view<CharT>(mString, length).find(c, pos);
    return found == std::basic_string_view<CharT>::npos ? npos : static_cast<size_type>(found);
}

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::RFind(const CharT* p, size_type pos, size_type n) const {
    const size_type length = GetLength();
    if (n > length) return npos;
    const size_type last = pos < length - n ? pos : length - n;
    if (n == 0) return last;
    for (size_type i = last + 1; i-- > 0;) {
        if (mString[i] != p[0]) continue;
        size_type k = 1;
        while (k < n && mString[i + k] == p[k]) ++k;
        if (k == n) return i;
    }
    return npos;
}

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::RFind(CharT c, size_type pos) const {
    const size_type length = GetLength();
    if (length == 0) return npos;
    for (size_type i = (pos < length - 1 ? pos : length - 1) + 1; i-- > 0;)
        if (mString[i] == c) return i;
    return npos;
}

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::FindFirstOf(const CharT* p, size_type pos,
                                                                      size_type n) const {
    const size_type length = GetLength();
    for (size_type i = pos; n != 0 && i < length; ++i)
        if (detail::InSet(mString[i], p, n)) return i;
    return npos;
}

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::FindLastOf(const CharT* p, size_type pos,
                                                                     size_type n) const {
    const size_type length = GetLength();
    if (length == 0 || n == 0) return npos;
    for (size_type i = (pos < length - 1 ? pos : length - 1) + 1; i-- > 0;)
        if (detail::InSet(mString[i], p, n)) return i;
    return npos;
}

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::FindFirstNotOf(const CharT* p, size_type pos,
                                                                         size_type n) const {
    const size_type length = GetLength();
    for (size_type i = pos; i < length; ++i)
        if (!detail::InSet(mString[i], p, n)) return i;
    return npos;
}

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::FindLastNotOf(const CharT* p, size_type pos,
                                                                        size_type n) const {
    const size_type length = GetLength();
    if (length == 0) return npos;
    for (size_type i = (pos < length - 1 ? pos : length - 1) + 1; i-- > 0;)
        if (!detail::InSet(mString[i], p, n)) return i;
    return npos;
}

// The string and text forms of each family reduce to the pointer-and-count form.
#define QV_STRING_FIND_FORMS(Name)                                                                           \
    template <typename CharT>                                                                                \
    typename BasicString<CharT>::size_type BasicString<CharT>::Name(const BasicString& s, size_type pos) const { \
        return Name(s.mString, pos, s.GetLength());                                                          \
    }                                                                                                        \
    template <typename CharT>                                                                                \
    typename BasicString<CharT>::size_type BasicString<CharT>::Name(const CharT* p, size_type pos) const {   \
        return Name(p, pos, TextLength(p));                                                                  \
    }
template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::Find(const BasicString& s, size_type pos) const {
    return Find(s.mString, pos, s.GetLength());
}
QV_STRING_FIND_FORMS(RFind)
QV_STRING_FIND_FORMS(FindFirstOf)
QV_STRING_FIND_FORMS(FindLastOf)
QV_STRING_FIND_FORMS(FindFirstNotOf)
QV_STRING_FIND_FORMS(FindLastNotOf)
#undef QV_STRING_FIND_FORMS

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::FindFirstOf(CharT c, size_type pos) const {
    return Find(c, pos);
}

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::FindLastOf(CharT c, size_type pos) const {
    return RFind(c, pos);
}

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::FindFirstNotOf(CharT c, size_type pos) const {
    return FindFirstNotOf(&c, pos, 1);
}

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::FindLastNotOf(CharT c, size_type pos) const {
    return FindLastNotOf(&c, pos, 1);
}

// ---- hash, case, formatting

template <typename CharT>
uint32_t BasicString<CharT>::Hash() const {
    const size_type length = GetLength();
    uint32_t h = 0;
    for (size_type i = 0; i < length; ++i) h = h * 5u + (static_cast<uint32_t>(mString[i]) & 0xFFu);
    return h;
}

template <typename CharT>
void BasicString<CharT>::ToLower() {
    // An empty text needs no write (and the shared empty buffer must get none).
    if (IsEmpty() || !MakeWritable("qv::core::String::ToLower")) return;
    detail::StringTraits<CharT>::ToLowerInPlace(mString);
}

template <typename CharT>
void BasicString<CharT>::ToUpper() {
    if (IsEmpty() || !MakeWritable("qv::core::String::ToUpper")) return;
    detail::StringTraits<CharT>::ToUpperInPlace(mString);
}

template <typename CharT>
bool BasicString<CharT>::PlaceFormatted(const CharT* text, size_type n) {
    // The capacity the retry series of SprintfV ends in for an output of n
    // characters: the first attempt fits with a slot to spare, a retry at b
    // fits when n < max(b, length).
    const size_type capacity = GetCapacity();
    if (uint64_t{n} + 2 > capacity) {
        const size_type length = GetLength();
        uint64_t b = 2ull * capacity > detail::StringTraits<CharT>::kFormatRetryStart
                         ? 2ull * capacity
                         : detail::StringTraits<CharT>::kFormatRetryStart;
        while (n >= (b > length ? b : length)) b *= 2;
        const size_type target = static_cast<size_type>(b > length ? b : length);
        if (target != capacity) {
            // Straight to the last buffer of the series; the caller takes the
            // series itself (and its reports) when there is no memory for it.
            CharT* buffer = mAllocator->Allocate(target + 1);
            if (buffer == nullptr) return false;
            AdoptBuffer(buffer, 0);
        }
    }
    detail::CopyCharacters(mString, text, n + 1);
    mAllocator->StoreLength(mString, n);
    return true;
}

template <typename CharT>
void BasicString<CharT>::SprintfV(const CharT* format, va_list args) {
    using Traits = detail::StringTraits<CharT>;
    constexpr uint64_t kRetryLimit = 1000000;
    if (!MakeWritable("qv::core::String::SprintfV")) return;

    // Most outputs are short: formatted once on the stack, their length
    // tells which buffer the series below would end in, without formatting
    // again for every step of it.
    {
        CharT scratch[kFormatScratchSize];
        va_list attempt;
        va_copy(attempt, args);
        const int32_t r = Traits::Vsnprintf(scratch, kFormatScratchSize, format, attempt);
        va_end(attempt);
        if (r >= 0 && PlaceFormatted(scratch, static_cast<size_type>(r))) return;
    }

    // Every attempt formats the same arguments from their start. The first
    // passes the capacity as the size, so a text that fills the buffer
    // exactly counts as cut and goes to the retries.
    auto format_into = [&](uint32_t size) {
        va_list attempt;
        va_copy(attempt, args);
        const int32_t r = Traits::Vsnprintf(mString, size, format, attempt);
        va_end(attempt);
        return r;
    };
    const size_type capacity = GetCapacity();
    int32_t r = format_into(capacity);
    if (r >= 0 && static_cast<uint32_t>(r) >= capacity) {
        // A formatter that reports the length it needs.
        SetCapacity(static_cast<size_type>(r) + 1);
        r = format_into(GetCapacity());
    } else if (r < 0) {
        uint64_t b = 2ull * capacity > Traits::kFormatRetryStart ? 2ull * capacity : Traits::kFormatRetryStart;
        for (; r < 0 && b < kRetryLimit; b *= 2) {
            const size_type before = GetCapacity();
            SetCapacity(static_cast<size_type>(b));
            if (GetCapacity() == before && before < b) break;  // no memory for the larger buffer
            if (GetCapacity() != 0) r = format_into(GetCapacity() + 1);
        }
    }
    if (r >= 0) {
        mAllocator->StoreLength(mString, static_cast<size_type>(r));
    } else if (!IsEmpty() || GetCapacity() != 0) {
        // Given up: the buffer holds a terminated prefix of the output.
        const size_type written = TextLength(mString);
        const size_type capacityNow = GetCapacity();
        mAllocator->StoreLength(mString, written < capacityNow ? written : capacityNow);
    }
}

template <typename CharT>
void BasicString<CharT>::Sprintf(const CharT* format, ...) {
    va_list args;
    va_start(args, format);
    SprintfV(format, args);
    va_end(args);
}

template <typename CharT>
BasicString<CharT> BasicString<CharT>::Concat(const CharT* a, size_type na, const CharT* b, size_type nb) {
    BasicString temporary(ReserveTag{}, na + nb);
    temporary.Append(a, a + na);
    temporary.Append(b, b + nb);
    return BasicString(temporary);
}

}  // namespace qv::core
