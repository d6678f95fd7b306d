// Buffer policies of the 8-bit and 16-bit strings. A string holds only a
// pointer to its policy and a pointer to its first character; the policy
// allocates and frees buffers, keeps each buffer's length and capacity in a
// header in front of the characters, makes a buffer private before a string
// writes into it, and decides what an assignment between two strings of the
// same kind does.
//
// Kinds: owning (0) draws one block per buffer; reference-counted (1) shares
// one block between assigned strings until one of them writes (the count is
// a plain field: strings that share a buffer stay on one thread); constant
// (2) and constant-copying (3) show a terminated text the caller owns and
// never allocate. Header fields are 32-bit, so buffers are not limited to
// 64K characters; no stored format holds these headers.
//
// The shared empty buffer is one read-only 0 character without a header:
// every kind reports length and capacity 0 for it and never frees, counts or
// writes it.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_allocator.h"

namespace qv::core {

template <typename CharT>
class BasicString;

namespace detail {
template <typename CharT>
inline const CharT kSharedEmptyBuffer[1] = {};
}  // namespace detail

template <typename CharT>
CharT* SharedEmptyBuffer() {
    return const_cast<CharT*>(detail::kSharedEmptyBuffer<CharT>);
}

enum StringAllocatorKind : int32_t {
    kStringKindOwning = 0,
    kStringKindRefCounted = 1,
    kStringKindConst = 2,
    kStringKindConstCopy = 3
};

template <typename CharT>
class BasicStringAllocator {
  public:
    using StringType = BasicString<CharT>;

    // Called before every write into a string's characters; afterwards
    // *string names a buffer that this string alone uses. False when a
    // private copy was needed and could not be allocated: the string must
    // then not be written.
    virtual bool Modify(CharT** string) = 0;
    // A buffer for n characters, the terminator's slot included (capacity
    // n - 1), length 0, characters not initialised; null when no memory (or
    // for the constant kinds).
    virtual CharT* Allocate(uint32_t n) = 0;
    virtual void Free(CharT* string) = 0;
    virtual int32_t GetKind() const = 0;
    // An assignment between two strings whose allocators report the same kind.
    virtual void Assign(StringType& dest, CharT** destString, const StringType& source,
                        const CharT* sourceString) = 0;
    virtual int32_t TryGrow(CharT* string, uint32_t size) { return 0; }
    virtual void SetLength(CharT* string, uint32_t n) = 0;
    virtual uint32_t GetLength(const CharT* string) const = 0;
    virtual uint32_t GetCapacity(const CharT* string) const = 0;
    virtual ~BasicStringAllocator() = default;

    // What the string asks on every operation, answered without a virtual
    // call for the kinds that keep {allocated count, length} right in front
    // of the characters and whose buffers are always private.
    uint32_t LengthOf(const CharT* string) const {
        if (!mbFieldsBeforeText) return GetLength(string);
        return string == SharedEmptyBuffer<CharT>() ? 0 : FieldsOf(string)[1];
    }
    uint32_t CapacityOf(const CharT* string) const {
        if (!mbFieldsBeforeText) return GetCapacity(string);
        return string == SharedEmptyBuffer<CharT>() ? 0 : FieldsOf(string)[0] - 1;
    }
    void StoreLength(CharT* string, uint32_t n) {
        if (!mbFieldsBeforeText) {
            SetLength(string, n);
        } else if (string != SharedEmptyBuffer<CharT>()) {
            FieldsOf(string)[1] = n;
        }
    }
    bool MakePrivate(CharT** string) { return mbAlwaysPrivate || Modify(string); }
    // The {allocated count, length} fields of a buffer the string may write
    // in place without asking the policy anything; null otherwise.
    uint32_t* InPlaceFields(CharT* string) const {
        return KeepsRoom() && string != SharedEmptyBuffer<CharT>() ? FieldsOf(string) : nullptr;
    }

    // Kinds whose buffers the string writes in place keep one more field in
    // front of those two: the character slots the block really holds, its
    // room, never below the allocated count. Growth within the room only
    // raises the allocated count, so the reported capacity follows the
    // growth rules while blocks are fewer.
    bool KeepsRoom() const { return mbFieldsBeforeText && mbAlwaysPrivate; }
    static uint32_t RoomOf(const uint32_t* inPlaceFields) { return inPlaceFields[-1]; }
    // A buffer of `room` slots of which n are allocated (n <= room), for
    // kinds that keep room; null when no memory.
    CharT* AllocateWithRoom(uint32_t n, uint32_t room) {
        CharT* string = Allocate(room);
        if (string != nullptr) FieldsOf(string)[0] = n;
        return string;
    }

  protected:
    BasicStringAllocator() = default;
    BasicStringAllocator(bool fieldsBeforeText, bool alwaysPrivate)
        : mbFieldsBeforeText(fieldsBeforeText), mbAlwaysPrivate(alwaysPrivate) {}

  private:
    // The two 32-bit fields {allocated count, length} that end every header.
    static uint32_t* FieldsOf(const CharT* string) {
        return reinterpret_cast<uint32_t*>(const_cast<CharT*>(string)) - 2;
    }

    bool mbFieldsBeforeText = false;
    bool mbAlwaysPrivate = false;
};

// Owning kind: a 16-byte header ending in {room, allocated count, length} in
// front of the characters; a block from Allocate has room for exactly its
// allocated count.
template <typename CharT>
class BasicStringCoreAllocator final : public BasicStringAllocator<CharT> {
  public:
    explicit BasicStringCoreAllocator(IResourceAllocator* resourceAllocator)
        : BasicStringAllocator<CharT>(true, true), mpResourceAllocator(resourceAllocator) {}

    bool Modify(CharT** string) override { return true; }
    CharT* Allocate(uint32_t n) override;
    void Free(CharT* string) override;
    int32_t GetKind() const override { return kStringKindOwning; }
    void Assign(BasicString<CharT>& dest, CharT** destString, const BasicString<CharT>& source,
                const CharT* sourceString) override;
    void SetLength(CharT* string, uint32_t n) override;
    uint32_t GetLength(const CharT* string) const override;
    uint32_t GetCapacity(const CharT* string) const override;

  private:
    IResourceAllocator* mpResourceAllocator;
};

// Reference-counted kind: header {reference count, allocated count, length}.
template <typename CharT>
class BasicStringRefAllocator final : public BasicStringAllocator<CharT> {
  public:
    explicit BasicStringRefAllocator(IResourceAllocator* resourceAllocator)
        : BasicStringAllocator<CharT>(true, false), mpResourceAllocator(resourceAllocator) {}

    bool Modify(CharT** string) override;
    CharT* Allocate(uint32_t n) override;
    void Free(CharT* string) override;
    int32_t GetKind() const override { return kStringKindRefCounted; }
    // Shares: the destination's buffer is released and the destination takes
    // one more reference to the source's buffer. Only when both draw from the
    // same resource allocator (the last holder's allocator frees the block);
    // otherwise the characters are copied.
    void Assign(BasicString<CharT>& dest, CharT** destString, const BasicString<CharT>& source,
                const CharT* sourceString) override;
    void SetLength(CharT* string, uint32_t n) override;
    uint32_t GetLength(const CharT* string) const override;
    uint32_t GetCapacity(const CharT* string) const override;

    // The share count of a buffer (0 for the shared empty buffer).
    static uint32_t GetReferenceCount(const CharT* string);

  private:
    IResourceAllocator* mpResourceAllocator;
};

// Constant kind: the caller's terminated text; assignment leaves it unchanged.
template <typename CharT>
class BasicStringConstAllocator : public BasicStringAllocator<CharT> {
  public:
    bool Modify(CharT** string) override { return true; }
    CharT* Allocate(uint32_t n) override { return nullptr; }
    void Free(CharT* string) override {}
    int32_t GetKind() const override { return kStringKindConst; }
    void Assign(BasicString<CharT>& dest, CharT** destString, const BasicString<CharT>& source,
                const CharT* sourceString) override {}
    void SetLength(CharT* string, uint32_t n) override {}
    uint32_t GetLength(const CharT* string) const override;
    uint32_t GetCapacity(const CharT* string) const override { return GetLength(string); }
};

// Constant-copying kind: like the constant kind, but an assignment copies the
// source into the caller's text (which must have room for it).
template <typename CharT>
class BasicStringConstCopyAllocator : public BasicStringConstAllocator<CharT> {
  public:
    int32_t GetKind() const override { return kStringKindConstCopy; }
    void Assign(BasicString<CharT>& dest, CharT** destString, const BasicString<CharT>& source,
                const CharT* sourceString) override;
};

using StringAllocator = BasicStringAllocator<char>;
using StringCoreAllocator = BasicStringCoreAllocator<char>;
using StringRefAllocator = BasicStringRefAllocator<char>;
using StringConstAllocator = BasicStringConstAllocator<char>;
using StringConstCopyAllocator = BasicStringConstCopyAllocator<char>;

using WStringAllocator = BasicStringAllocator<char16_t>;
using WStringCoreAllocator = BasicStringCoreAllocator<char16_t>;
using WStringRefAllocator = BasicStringRefAllocator<char16_t>;
using WStringConstAllocator = BasicStringConstAllocator<char16_t>;
using WStringConstCopyAllocator = BasicStringConstCopyAllocator<char16_t>;

extern template class BasicStringCoreAllocator<char>;
extern template class BasicStringRefAllocator<char>;
extern template class BasicStringConstAllocator<char>;
extern template class BasicStringConstCopyAllocator<char>;
extern template class BasicStringCoreAllocator<char16_t>;
extern template class BasicStringRefAllocator<char16_t>;
extern template class BasicStringConstAllocator<char16_t>;
extern template class BasicStringConstCopyAllocator<char16_t>;

}  // namespace qv::core
