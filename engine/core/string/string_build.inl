// Construction, destruction, buffers, access, capacity and assignment.
// Included by string_instances.cpp only.
#pragma once

#include "engine/core/resource/resource_allocator.h"
#include "engine/core/string/basic_string.h"
#include "engine/core/string/string_check.h"
#include "engine/core/string/string_traits.h"
#include "engine/stdc/memory_functions.h"

namespace qv::core {
namespace detail {

template <typename CharT>
void CopyCharacters(CharT* dest, const CharT* source, uint32_t n) {
    // Ranges may overlap; the compiler's memmove inlines short copies.
    if (n != 0) __builtin_memmove(dest, source, n * sizeof(CharT));
}

template <typename CharT>
void FillCharacters(CharT* dest, CharT c, uint32_t n) {
    if constexpr (sizeof(CharT) == 1) {
        stdc::MemoryFill8(dest, static_cast<uint8_t>(c), n);
    } else {
        stdc::MemoryFill16(dest, c, n * 2u);
    }
}

// A string without any allocator reports and then uses this owning one over
// the engine's default resource allocator rather than a null pointer.
template <typename CharT>
BasicStringAllocator<CharT>* FallbackAllocator() {
    static BasicStringCoreAllocator<CharT> fallback(qv::GetDefaultAllocator());
    return &fallback;
}

}  // namespace detail

template <typename CharT>
void BasicString<CharT>::SetDefaultAllocator(Allocator* allocator) {
    sDefaultAllocator = allocator;
}

template <typename CharT>
typename BasicString<CharT>::Allocator* BasicString<CharT>::GetDefaultAllocator() {
    return sDefaultAllocator;
}

template <typename CharT>
typename BasicString<CharT>::Allocator* BasicString<CharT>::ResolveAllocator(Allocator* allocator) {
    if (allocator == nullptr) allocator = sDefaultAllocator;
    QV_STRING_CHECK(allocator != nullptr, "mAllocator != 0", "qv::core::String::String",
                    "String::String mAllocator is NULL");
    return allocator != nullptr ? allocator : detail::FallbackAllocator<CharT>();
}

template <typename CharT>
CharT* BasicString<CharT>::NewBuffer(size_type capacity, const char* function) {
    CharT* buffer = mAllocator->Allocate(capacity + 1);
    QV_STRING_CHECK(buffer != nullptr, "pBuffer != 0", function, "String buffer allocation failed");
    return buffer;
}

template <typename CharT>
CharT* BasicString<CharT>::GrowthBuffer(size_type capacity, const char* function) {
    if (!mAllocator->KeepsRoom()) return NewBuffer(capacity, function);
    constexpr uint32_t kFirstRoom = kFirstRoomBytes / sizeof(CharT);
    constexpr uint32_t kAheadRoom = kAheadRoomBytes / sizeof(CharT);
    const uint32_t slots = capacity + 1;
    const uint32_t room = slots <= kAheadRoom / 2 ? (slots * 2 > kFirstRoom ? slots * 2 : kFirstRoom) : slots;
    CharT* buffer = mAllocator->AllocateWithRoom(slots, room);
    QV_STRING_CHECK(buffer != nullptr, "pBuffer != 0", function, "String buffer allocation failed");
    return buffer;
}

template <typename CharT>
bool BasicString<CharT>::GrowInRoom(size_type capacity) {
    uint32_t* fields = mAllocator->InPlaceFields(mString);
    if (fields == nullptr || capacity >= Allocator::RoomOf(fields)) return false;
    if (capacity >= fields[0]) fields[0] = capacity + 1;
    return true;
}

template <typename CharT>
bool BasicString<CharT>::GrowCapacity(size_type capacity) {
    if (GrowInRoom(capacity)) return true;
    const size_type length = GetLength();
    CharT* buffer = GrowthBuffer(capacity, "qv::core::String::SetCapacity");
    if (buffer == nullptr) return false;
    detail::CopyCharacters(buffer, mString, length);
    buffer[length] = 0;
    AdoptBuffer(buffer, length);
    return true;
}

template <typename CharT>
bool BasicString<CharT>::MakeWritable(const char* function) {
    const bool writable = mAllocator->MakePrivate(&mString);
    QV_STRING_CHECK(writable, "pBuffer != 0", function, "String buffer allocation failed");
    return writable;
}

template <typename CharT>
void BasicString<CharT>::AdoptBuffer(CharT* buffer, size_type length) {
    mAllocator->Free(mString);
    mString = buffer;
    mAllocator->StoreLength(mString, length);
}

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::GrownCapacity(size_type length, size_type added) {
    const uint64_t grown = static_cast<uint64_t>(length) + (length > added ? length : added);
    return grown < GetMaxSize() ? static_cast<size_type>(grown) : GetMaxSize();
}

template <typename CharT>
void BasicString<CharT>::RangeInitialize(const CharT* p, size_type n) {
    QV_STRING_CHECK(n <= GetMaxSize(), "n <= GetMaxSize()", "qv::core::String::RangeInitialize",
                    "String::RangeInitialize source string cannot exceed size_t - 2");
    QV_STRING_CHECK(!((p == 0) && (n != 0)), "!((p == 0) && (n != 0))", "qv::core::String::RangeInitialize",
                    "String::RangeInitialize called with an invalid buffer");
    if (n > GetMaxSize() || (p == nullptr && n != 0)) n = 0;
    CharT* buffer = NewBuffer(n, "qv::core::String::RangeInitialize");
    if (buffer == nullptr) return;  // stays on the shared empty buffer
    detail::CopyCharacters(buffer, p, n);
    buffer[n] = 0;
    mString = buffer;
    mAllocator->StoreLength(mString, n);
}

template <typename CharT>
void BasicString<CharT>::SizeInitialize(size_type n, CharT c) {
    QV_STRING_CHECK(n <= GetMaxSize(), "n <= GetMaxSize()", "qv::core::String::SizeInitialize",
                    "String::SizeInitialize source string cannot exceed size_t - 2");
    if (n > GetMaxSize()) n = 0;
    CharT* buffer = NewBuffer(n, "qv::core::String::SizeInitialize");
    if (buffer == nullptr) return;
    detail::FillCharacters(buffer, c, n);
    buffer[n] = 0;
    mString = buffer;
    mAllocator->StoreLength(mString, n);
}

template <typename CharT>
BasicString<CharT>::BasicString() : mAllocator(ResolveAllocator(nullptr)), mString(SharedEmptyBuffer<CharT>()) {}

template <typename CharT>
BasicString<CharT>::BasicString(Allocator* allocator)
    : mAllocator(ResolveAllocator(allocator)), mString(SharedEmptyBuffer<CharT>()) {}

template <typename CharT>
BasicString<CharT>::BasicString(AdoptTag, const CharT* text, Allocator* allocator)
    : mAllocator(ResolveAllocator(allocator)), mString(const_cast<CharT*>(text)) {
    if (mString == nullptr) mString = SharedEmptyBuffer<CharT>();
}

template <typename CharT>
BasicString<CharT>::BasicString(const BasicString& s)
    : mAllocator(ResolveAllocator(nullptr)), mString(SharedEmptyBuffer<CharT>()) {
    RangeInitialize(s.mString, s.GetLength());
}

template <typename CharT>
BasicString<CharT>::BasicString(const BasicString& s, Allocator* allocator)
    : mAllocator(ResolveAllocator(allocator)), mString(SharedEmptyBuffer<CharT>()) {
    RangeInitialize(s.mString, s.GetLength());
}

template <typename CharT>
BasicString<CharT>::BasicString(const BasicString& s, size_type pos, size_type n, Allocator* allocator)
    : mAllocator(ResolveAllocator(allocator)), mString(SharedEmptyBuffer<CharT>()) {
    const size_type length = s.GetLength();
    QV_STRING_CHECK(pos <= length, "pos <= s.mAllocator->GetLength(s.mString)", "qv::core::String::String",
                    "String::String called with a start position in the source string that is out of range");
    if (pos > length) pos = length;
    RangeInitialize(s.mString + pos, Clamp(pos, n, length));
}

template <typename CharT>
BasicString<CharT>::BasicString(const CharT* p, size_type n, Allocator* allocator)
    : mAllocator(ResolveAllocator(allocator)), mString(SharedEmptyBuffer<CharT>()) {
    QV_STRING_CHECK(p != 0, "p != 0", "qv::core::String::String", "String::String called with an invalid buffer");
    if (p == nullptr) n = 0;
    RangeInitialize(p, n);
}

template <typename CharT>
BasicString<CharT>::BasicString(const CharT* p, Allocator* allocator)
    : mAllocator(nullptr), mString(SharedEmptyBuffer<CharT>()) {
    QV_STRING_CHECK(p != 0, "p != 0", "qv::core::String::String", "String::String called with an invalid buffer");
    mAllocator = ResolveAllocator(allocator);
    RangeInitialize(p, p != nullptr ? TextLength(p) : 0);
}

template <typename CharT>
BasicString<CharT>::BasicString(size_type n, CharT c, Allocator* allocator)
    : mAllocator(ResolveAllocator(allocator)), mString(SharedEmptyBuffer<CharT>()) {
    SizeInitialize(n, c);
}

template <typename CharT>
BasicString<CharT>::BasicString(const CharT* first, const CharT* last, Allocator* allocator)
    : mAllocator(ResolveAllocator(allocator)), mString(SharedEmptyBuffer<CharT>()) {
    RangeInitialize(first, last > first ? static_cast<size_type>(last - first) : 0);
}

template <typename CharT>
BasicString<CharT>::BasicString(ReserveTag, size_type n, Allocator* allocator)
    : mAllocator(nullptr), mString(SharedEmptyBuffer<CharT>()) {
    QV_STRING_CHECK(n <= GetMaxSize(), "n <= GetMaxSize()", "qv::core::String::String",
                    "String::String called with a space to reserve size that is larger than size_t - 2");
    mAllocator = ResolveAllocator(allocator);
    if (n > GetMaxSize()) n = 0;
    CharT* buffer = NewBuffer(n, "qv::core::String::String");
    if (buffer == nullptr) return;
    buffer[0] = 0;
    mString = buffer;
    mAllocator->StoreLength(mString, 0);
}

template <typename CharT>
BasicString<CharT>::BasicString(FormatTag, const CharT* format, ...)
    : BasicString(ReserveTag{}, format != nullptr ? TextLength(format) : 0, nullptr) {
    va_list args;
    va_start(args, format);
    SprintfV(format, args);
    va_end(args);
}

template <typename CharT>
BasicString<CharT>::BasicString(FormatTag, Allocator* allocator, const CharT* format, ...)
    : BasicString(ReserveTag{}, format != nullptr ? TextLength(format) : 0, allocator) {
    va_list args;
    va_start(args, format);
    SprintfV(format, args);
    va_end(args);
}

template <typename CharT>
BasicString<CharT>::~BasicString() {
    if (mAllocator != nullptr && mString != nullptr) mAllocator->Free(mString);
    mAllocator = nullptr;
    mString = nullptr;
}

// ---- access and capacity

template <typename CharT>
CharT BasicString<CharT>::operator[](size_type i) const {
    const size_type length = GetLength();
    QV_STRING_CHECK(i < length, "n < mAllocator->GetLength(mString)", "qv::core::String::operator[]",
                    "String::operator[] called with an index out of range");
    return i <= length ? mString[i] : 0;
}

template <typename CharT>
CharT BasicString<CharT>::GetAt(size_type i) const {
    const size_type length = GetLength();
    QV_STRING_CHECK(i < length, "n < mAllocator->GetLength(mString)", "qv::core::String::GetAt",
                    "String::GetAt called with an index out of range");
    return i <= length ? mString[i] : 0;
}

template <typename CharT>
void BasicString<CharT>::SetAt(size_type i, CharT c) {
    QV_STRING_CHECK(i < GetLength(), "n < mAllocator->GetLength(mString)", "qv::core::String::SetAt",
                    "String::SetAt called with an index out of range");
    if (i >= GetLength() || !MakeWritable("qv::core::String::SetAt")) return;
    mString[i] = c;
    if (c == 0) mAllocator->StoreLength(mString, i);
}

template <typename CharT>
void BasicString<CharT>::SetCapacity(size_type n) {
    QV_STRING_CHECK(n <= GetMaxSize(), "n <= GetMaxSize()", "qv::core::String::SetCapacity",
                    "String::SetCapacity called with a space to reserve size that is larger than size_t - 2");
    if (n > GetMaxSize()) return;
    const size_type length = GetLength();
    const size_type target = n > length ? n : length;
    if (target == GetCapacity()) return;
    CharT* buffer = NewBuffer(target, "qv::core::String::SetCapacity");
    if (buffer == nullptr) return;
    detail::CopyCharacters(buffer, mString, length);
    buffer[length] = 0;
    AdoptBuffer(buffer, length);
}

template <typename CharT>
void BasicString<CharT>::Clear() {
    if (IsEmpty() || !MakeWritable("qv::core::String::Clear")) return;
    mString[0] = 0;
    mAllocator->StoreLength(mString, 0);
}

// ---- assignment

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::operator=(const BasicString& s) {
    if (&s == this) return *this;
    if (s.mAllocator->GetKind() == mAllocator->GetKind()) {
        mAllocator->Assign(*this, &mString, s, s.mString);
    } else {
        Assign(s.mString, s.mString + s.GetLength());
    }
    return *this;
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Assign(const BasicString& s) {
    if (&s == this || !MakeWritable("qv::core::String::Assign")) return *this;
    return operator=(s);
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::operator=(const CharT* p) {
    return Assign(p);
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Assign(const CharT* p) {
    return Assign(p, p + TextLength(p));
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::operator=(CharT c) {
    return Assign(1, c);
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Assign(const BasicString& s, size_type pos, size_type n) {
    const size_type length = s.GetLength();
    QV_STRING_CHECK(pos <= length, "pos <= s.mAllocator->GetLength(s.mString)", "qv::core::String::Assign",
                    "String::Assign called with a start position in the source string that is out of range");
    if (pos > length) pos = length;
    return Assign(s.mString + pos, s.mString + pos + Clamp(pos, n, length));
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Assign(const CharT* p, size_type n) {
    return Assign(p, p + n);
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Assign(size_type n, CharT c) {
    if (!MakeWritable("qv::core::String::Assign")) return *this;
    const size_type length = GetLength();
    // Grows as appending the missing n - length copies would.
    if (GetCapacity() < n && !GrowCapacity(GrownCapacity(length, n - length))) return *this;
    detail::FillCharacters(mString, c, n);
    mString[n] = 0;
    mAllocator->StoreLength(mString, n);
    return *this;
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::Assign(const CharT* first, const CharT* last) {
    const size_type m = last > first ? static_cast<size_type>(last - first) : 0;
    const size_type length = GetLength();
    if (m > GetCapacity()) {
        // Grows as copying over the old characters and appending the rest
        // would, but into a new buffer first, so a failure changes nothing and
        // the source may lie inside this string; within the block's room the
        // copy below moves the characters in place.
        QV_STRING_CHECK(m <= GetMaxSize(), "", "qv::core::String::Append",
                        "String::Append source string or destination string cannot exceed size_t - 2");
        if (m > GetMaxSize()) return *this;
        const size_type capacity = GrownCapacity(length, m - length);
        if (!GrowInRoom(capacity)) {
            CharT* buffer = GrowthBuffer(capacity, "qv::core::String::Assign");
            if (buffer == nullptr) return *this;
            detail::CopyCharacters(buffer, first, m);
            buffer[m] = 0;
            AdoptBuffer(buffer, m);
            return *this;
        }
    }
    if (m == 0 && length == 0) return *this;
    if (!MakeWritable("qv::core::String::Assign")) return *this;
    detail::CopyCharacters(mString, first, m);
    mString[m] = 0;
    mAllocator->StoreLength(mString, m);
    return *this;
}

}  // namespace qv::core
