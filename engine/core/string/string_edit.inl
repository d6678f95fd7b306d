// Append, insert, erase and replace. Growth: a new buffer receives the text
// before the old one is freed, so every source range may lie inside the
// string itself. Included by string_instances.cpp only.
#pragma once

#include "engine/core/string/string_build.inl"

namespace qv::core {
namespace detail {

template <typename CharT>
bool Overlaps(const CharT* first1, const CharT* last1, const CharT* first2, const CharT* last2) {
    // Disjoint when the second range starts after the first ends or ends at or
    // before its start; compared as addresses since they may be unrelated.
    const uintptr_t f1 = reinterpret_cast<uintptr_t>(first1), l1 = reinterpret_cast<uintptr_t>(last1);
    const uintptr_t f2 = reinterpret_cast<uintptr_t>(first2), l2 = reinterpret_cast<uintptr_t>(last2);
    return !(f2 > l1 || l2 <= f1);
}

inline bool FitsMaxSize(uint64_t length) { return length <= 0xFFFFFFFEu; }

}  // namespace detail

// ---- append

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::operator+=(const BasicString& s) { return Append(s); }
template <typename CharT>
BasicString<CharT>& BasicString<CharT>::operator+=(const CharT* p) { return Append(p); }
template <typename CharT>
BasicString<CharT>& BasicString<CharT>::operator+=(CharT c) {
    PushBack(c);
    return *this;
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Append(const BasicString& s) {
    return Append(s.mString, s.mString + s.GetLength());
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Append(const BasicString& s, size_type pos, size_type n) {
    const size_type length = s.GetLength();
    QV_STRING_CHECK(pos <= length, "pos <= len", "qv::core::String::Append",
                    "String::Append called with a start position in the source string that is out of range");
    if (pos > length) pos = length;
    return Append(s.mString + pos, s.mString + pos + Clamp(pos, n, length));
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Append(size_type n, CharT c) {
    if (n == 0 || !MakeWritable("qv::core::String::Append")) return *this;
    const size_type length = GetLength();
    QV_STRING_CHECK(detail::FitsMaxSize(uint64_t{length} + n), "", "qv::core::String::Append",
                    "String::Append size param or destination string cannot exceed size_t - 2");
    if (!detail::FitsMaxSize(uint64_t{length} + n)) return *this;
    if (GetCapacity() < length + n && !GrowCapacity(GrownCapacity(length, n))) return *this;
    detail::FillCharacters(mString + length, c, n);
    mString[length + n] = 0;
    mAllocator->StoreLength(mString, length + n);
    return *this;
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::AppendGrowing(const CharT* first, const CharT* last) {
    if (last <= first || !MakeWritable("qv::core::String::Append")) return *this;
    const size_type n = static_cast<size_type>(last - first);
    const size_type length = GetLength();
    QV_STRING_CHECK(detail::FitsMaxSize(uint64_t{length} + n), "", "qv::core::String::Append",
                    "String::Append source string or destination string cannot exceed size_t - 2");
    if (!detail::FitsMaxSize(uint64_t{length} + n)) return *this;
    if (length + n > GetCapacity() && !GrowInRoom(GrownCapacity(length, n))) {
        CharT* buffer = GrowthBuffer(GrownCapacity(length, n), "qv::core::String::Append");
        if (buffer == nullptr) return *this;
        detail::CopyCharacters(buffer, mString, length);
        detail::CopyCharacters(buffer + length, first, n);
        buffer[length + n] = 0;
        AdoptBuffer(buffer, length + n);
        return *this;
    }
    detail::CopyCharacters(mString + length, first, n);
    mString[length + n] = 0;
    mAllocator->StoreLength(mString, length + n);
    return *this;
}

template <typename CharT>
void BasicString<CharT>::PushBack(CharT c) {
    Append(1, c);
}

template <typename CharT>
void BasicString<CharT>::PopBack() {
    const size_type length = GetLength();
    QV_STRING_CHECK(length != 0, "mAllocator->GetLength(mString) != 0", "qv::core::String::PopBack",
                    "String::PopBack called on an empty string");
    if (length == 0 || !MakeWritable("qv::core::String::PopBack")) return;
    mString[length - 1] = 0;
    mAllocator->StoreLength(mString, length - 1);
}

// ---- insert

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Insert(size_type pos, const BasicString& s) {
    const size_type length = GetLength();
    QV_STRING_CHECK(pos <= length, "pos <= mAllocator->GetLength(mString)", "qv::core::String::Insert",
                    "String::Insert called with a start position in the current string that is out of range");
    if (pos > length) return *this;
    return Insert(pos, s.mString, s.GetLength());
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Insert(size_type pos, const BasicString& s, size_type beg, size_type n) {
    const size_type length = GetLength();
    const size_type sourceLength = s.GetLength();
    QV_STRING_CHECK(pos <= length && beg <= sourceLength, "", "qv::core::String::Insert",
                    "String::Insert position in current string, or start location in source string is out of range");
    if (pos > length || beg > sourceLength) return *this;
    return Insert(pos, s.mString + beg, Clamp(beg, n, sourceLength));
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::InsertText(size_type pos, const CharT* p, size_type n) {
    const size_type length = GetLength();
    QV_STRING_CHECK(pos <= length, "pos <= mAllocator->GetLength(mString)", "qv::core::String::Insert",
                    "String::Insert position in current string is out of range");
    QV_STRING_CHECK(detail::FitsMaxSize(uint64_t{length} + n), "", "qv::core::String::Insert",
                    "String::Insert destination string cannot exceed size_t - 2");
    if (pos > length || !detail::FitsMaxSize(uint64_t{length} + n) || n == 0) return *this;
    if (!MakeWritable("qv::core::String::Insert")) return *this;
    return Insert(mString + pos, p, p + n);
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Insert(size_type pos, const CharT* p) {
    return Insert(pos, p, TextLength(p));
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Insert(size_type pos, size_type n, CharT c) {
    const size_type length = GetLength();
    if (n == 0 || pos > length || !detail::FitsMaxSize(uint64_t{length} + n)) return *this;
    if (!MakeWritable("qv::core::String::Insert")) return *this;
    if (GetCapacity() - length < n + 1 && !GrowInRoom(GrownCapacity(length, n))) {
        CharT* buffer = GrowthBuffer(GrownCapacity(length, n), "qv::core::String::Insert");
        if (buffer == nullptr) return *this;
        detail::CopyCharacters(buffer, mString, pos);
        detail::FillCharacters(buffer + pos, c, n);
        detail::CopyCharacters(buffer + pos + n, mString + pos, length - pos);
        buffer[length + n] = 0;
        AdoptBuffer(buffer, length + n);
        return *this;
    }
    detail::CopyCharacters(mString + pos + n, mString + pos, length - pos + 1);
    detail::FillCharacters(mString + pos, c, n);
    mAllocator->StoreLength(mString, length + n);
    return *this;
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Insert(CharT* at, const CharT* first, const CharT* last) {
    if (last <= first) return *this;
    // `at` is taken as a position: making the buffer private may move it.
    const size_type length = GetLength();
    const ptrdiff_t offset = at - mString;
    if (offset < 0 || offset > static_cast<ptrdiff_t>(length)) return *this;
    const size_type pos = static_cast<size_type>(offset);
    const size_type n = static_cast<size_type>(last - first);
    if (!detail::FitsMaxSize(uint64_t{length} + n) || !MakeWritable("qv::core::String::Insert")) return *this;
    const bool fromItself = detail::Overlaps(first, last, static_cast<const CharT*>(mString),
                                             static_cast<const CharT*>(mString + length));
    // Characters of the string itself always go through a new block.
    if (fromItself || (GetCapacity() - length < n + 1 && !GrowInRoom(GrownCapacity(length, n)))) {
        CharT* buffer = GrowthBuffer(GrownCapacity(length, n), "qv::core::String::Insert");
        if (buffer == nullptr) return *this;
        detail::CopyCharacters(buffer, mString, pos);
        detail::CopyCharacters(buffer + pos, first, n);
        detail::CopyCharacters(buffer + pos + n, mString + pos, length - pos);
        buffer[length + n] = 0;
        AdoptBuffer(buffer, length + n);
        return *this;
    }
    detail::CopyCharacters(mString + pos + n, mString + pos, length - pos + 1);
    detail::CopyCharacters(mString + pos, first, n);
    mAllocator->StoreLength(mString, length + n);
    return *this;
}

// ---- erase

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Erase(size_type pos, size_type n) {
    const size_type length = GetLength();
    QV_STRING_CHECK(pos <= length, "pos <= mAllocator->GetLength(mString)", "qv::core::String::Erase",
                    "String::Erase position in current string is out of range");
    if (pos > length) return *this;
    const size_type count = Clamp(pos, n, length);
    if (count == 0 || !MakeWritable("qv::core::String::Erase")) return *this;
    return Erase(mString + pos, mString + pos + count);
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Erase(CharT* first, CharT* last) {
    if (first == last) return *this;
    const size_type length = GetLength();
    const ptrdiff_t begin = first - mString;
    const ptrdiff_t end = last - mString;
    if (begin < 0 || end < begin || end > static_cast<ptrdiff_t>(length)) return *this;
    if (!MakeWritable("qv::core::String::Erase")) return *this;
    detail::CopyCharacters(mString + begin, mString + end, static_cast<size_type>(length - end + 1));
    mAllocator->StoreLength(mString, length - static_cast<size_type>(end - begin));
    return *this;
}

// ---- replace

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Replace(size_type pos, size_type n, const BasicString& s) {
    const size_type length = GetLength();
    QV_STRING_CHECK(pos <= length, "pos <= mAllocator->GetLength(mString)", "qv::core::String::Replace",
                    "String::Replace position in current string is out of range");
    if (pos > length) return *this;
    const size_type part = Clamp(pos, n, length);
    const size_type n2 = s.GetLength();
    QV_STRING_CHECK(detail::FitsMaxSize(uint64_t{length} - part + n2), "", "qv::core::String::Replace",
                    "String::Replace destination string cannot exceed size_t - 2");
    if (!detail::FitsMaxSize(uint64_t{length} - part + n2)) return *this;
    if (!MakeWritable("qv::core::String::Replace")) return *this;
    return Replace(mString + pos, mString + pos + part, s.mString, s.mString + n2);
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Replace(size_type pos1, size_type n1, const BasicString& s, size_type pos2,
                                                size_type n2) {
    const size_type length = GetLength();
    const size_type sourceLength = s.GetLength();
    QV_STRING_CHECK(pos1 <= length && pos2 <= sourceLength, "", "qv::core::String::Replace",
                    "String::Replace position in current string, or start location in source string is out of range");
    if (pos1 > length || pos2 > sourceLength) return *this;
    const size_type part = Clamp(pos1, n1, length);
    const size_type count = Clamp(pos2, n2, sourceLength);
    QV_STRING_CHECK(detail::FitsMaxSize(uint64_t{length} - part + count), "", "qv::core::String::Replace",
                    "String::Replace destination string cannot exceed size_t - 2");
    if (!detail::FitsMaxSize(uint64_t{length} - part + count)) return *this;
    if (!MakeWritable("qv::core::String::Replace")) return *this;
    return Replace(mString + pos1, mString + pos1 + part, s.mString + pos2, s.mString + pos2 + count);
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Replace(size_type pos, size_type n, const CharT* p, size_type n2) {
    const size_type length = GetLength();
    QV_STRING_CHECK(pos <= length, "pos <= mAllocator->GetLength(mString)", "qv::core::String::Replace",
                    "String::Replace position in current string is out of range");
    if (pos > length) return *this;
    const size_type part = Clamp(pos, n, length);
    QV_STRING_CHECK(detail::FitsMaxSize(uint64_t{length} - part + n2), "", "qv::core::String::Replace",
                    "String::Replace source string or destination string cannot exceed size_t - 2");
    if (!detail::FitsMaxSize(uint64_t{length} - part + n2)) return *this;
    if (!MakeWritable("qv::core::String::Replace")) return *this;
    return Replace(mString + pos, mString + pos + part, p, p + n2);
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Replace(size_type pos, size_type n, const CharT* p) {
    return Replace(pos, n, p, TextLength(p));
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Replace(size_type pos, size_type n1, size_type n2, CharT c) {
    const size_type length = GetLength();
    QV_STRING_CHECK(pos <= length, "pos <= mAllocator->GetLength(mString)", "qv::core::String::Replace",
                    "String::Replace position in current string is out of range");
    if (pos > length) return *this;
    const size_type part = Clamp(pos, n1, length);
    QV_STRING_CHECK(detail::FitsMaxSize(uint64_t{length} - part + n2), "", "qv::core::String::Replace",
                    "String::Replace source string or destination string cannot exceed size_t - 2");
    if (!detail::FitsMaxSize(uint64_t{length} - part + n2)) return *this;
    if (!MakeWritable("qv::core::String::Replace")) return *this;
    if (part < n2) {
        if (GetCapacity() - length < n2 - part + 1 && !GrowInRoom(GrownCapacity(length, n2 - part))) {
            // The growth of inserting the missing copies, done in one new
            // buffer so a failure leaves the text as it was.
            CharT* buffer = GrowthBuffer(GrownCapacity(length, n2 - part), "qv::core::String::Insert");
            if (buffer == nullptr) return *this;
            detail::CopyCharacters(buffer, mString, pos);
            detail::FillCharacters(buffer + pos, c, n2);
            detail::CopyCharacters(buffer + pos + n2, mString + pos + part, length - pos - part);
            buffer[length - part + n2] = 0;
            AdoptBuffer(buffer, length - part + n2);
            return *this;
        }
        detail::FillCharacters(mString + pos, c, part);
        return Insert(pos + part, n2 - part, c);
    }
    detail::FillCharacters(mString + pos, c, n2);
    return Erase(mString + pos + n2, mString + pos + part);
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Replace(CharT* first1, CharT* last1, const CharT* first2,
                                                const CharT* last2) {
    const size_type length = GetLength();
    const ptrdiff_t begin = first1 - mString;
    const ptrdiff_t end = last1 - mString;
    if (begin < 0 || end < begin || end > static_cast<ptrdiff_t>(length) || last2 < first2) return *this;
    const size_type n1 = static_cast<size_type>(end - begin);
    const size_type n2 = static_cast<size_type>(last2 - first2);
    if (!detail::FitsMaxSize(uint64_t{length} - n1 + n2) || !MakeWritable("qv::core::String::Replace")) return *this;
    first1 = mString + begin;
    last1 = mString + end;
    const bool overlap = detail::Overlaps(static_cast<const CharT*>(first1), static_cast<const CharT*>(last1),
                                          first2, last2);
    if (n1 >= n2) {
        detail::CopyCharacters(first1, first2, n2);
        return Erase(first1 + n2, last1);
    }
    if (!overlap) {
        // Grow before writing, so a failure leaves the text as it was; the
        // source may still lie elsewhere in this string, and the new buffer
        // is filled from the old one before that is freed.
        const bool fromItself = detail::Overlaps(first2, last2, static_cast<const CharT*>(mString),
                                                 static_cast<const CharT*>(mString + length));
        if (fromItself || (GetCapacity() - length < n2 - n1 + 1 && !GrowInRoom(GrownCapacity(length, n2 - n1)))) {
            CharT* buffer = GrowthBuffer(GrownCapacity(length, n2 - n1), "qv::core::String::Replace");
            if (buffer == nullptr) return *this;
            detail::CopyCharacters(buffer, mString, static_cast<size_type>(begin));
            detail::CopyCharacters(buffer + begin, first2, n2);
            detail::CopyCharacters(buffer + begin + n2, mString + end, length - static_cast<size_type>(end));
            buffer[length - n1 + n2] = 0;
            AdoptBuffer(buffer, length - n1 + n2);
            return *this;
        }
        detail::CopyCharacters(first1, first2, n1);
        return Insert(last1, first2 + n1, last2);
    }
    CharT* buffer = GrowthBuffer(GrownCapacity(length, n2 - n1), "qv::core::String::Replace");
    if (buffer == nullptr) return *this;
    detail::CopyCharacters(buffer, mString, static_cast<size_type>(begin));
    detail::CopyCharacters(buffer + begin, first2, n2);
    detail::CopyCharacters(buffer + begin + n2, mString + end, length - static_cast<size_type>(end));
    buffer[length - n1 + n2] = 0;
    AdoptBuffer(buffer, length - n1 + n2);
    return *this;
}

}  // namespace qv::core
