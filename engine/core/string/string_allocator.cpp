// The four buffer policies. Blocks come from the resource allocator given to
// the owning and shared kinds, named for the operation that asked, aligned to
// 4; the header sits at the start of the block and the characters follow it.
#include "engine/core/string/string_allocator.h"

#include <cstddef>

#include "engine/core/string/basic_string.h"
#include "engine/core/string/string_traits.h"
#include "engine/stdc/memory_functions.h"

namespace qv::core {
namespace {

constexpr uint32_t kBlockAlignment = 4;

// Sixteen bytes, so that the characters keep the block's 16-byte alignment
// (moves and copies of the text run as they do on a plain heap block).
struct CoreHeader {
    uint32_t unused;
    uint32_t room;       // character slots of the block
    uint32_t allocated;  // the n of Allocate (capacity + 1), at most the room
    uint32_t length;
};

struct RefHeader {
    uint32_t references;
    uint32_t allocated;
    uint32_t length;
};

// The string reads the last two fields in place (BasicStringAllocator::LengthOf),
// and the owning kind's room in front of them (RoomOf).
static_assert(offsetof(CoreHeader, room) + 4 == offsetof(CoreHeader, allocated) &&
              offsetof(CoreHeader, allocated) + 4 == offsetof(CoreHeader, length) &&
              offsetof(CoreHeader, length) + 4 == sizeof(CoreHeader));
static_assert(offsetof(RefHeader, allocated) + 4 == offsetof(RefHeader, length) &&
              offsetof(RefHeader, length) + 4 == sizeof(RefHeader));

template <typename Header, typename CharT>
Header* HeaderOf(const CharT* string) {
    return reinterpret_cast<Header*>(reinterpret_cast<uintptr_t>(string) - sizeof(Header));
}

template <typename CharT>
bool IsSharedEmpty(const CharT* string) {
    return string == SharedEmptyBuffer<CharT>();
}

// The block for n characters behind a header, or null when its size does not
// fit a resource's 32-bit size or the resource allocator has no memory.
template <typename Header, typename CharT>
Header* AllocateBlock(IResourceAllocator* allocator, uint32_t n, const char* name) {
    const uint64_t size = sizeof(Header) + static_cast<uint64_t>(n) * sizeof(CharT);
    if (size > UINT32_MAX) return nullptr;
    // Main memory only: the plain request, which allocators serve without
    // building a multi-part resource.
    return static_cast<Header*>(allocator->Alloc(static_cast<size_t>(size), name, 0, kBlockAlignment));
}

template <typename Header, typename CharT>
CharT* CharactersOf(Header* header) {
    return reinterpret_cast<CharT*>(header + 1);
}

}  // namespace

// ---- owning kind

template <typename CharT>
CharT* BasicStringCoreAllocator<CharT>::Allocate(uint32_t n) {
    CoreHeader* header =
        AllocateBlock<CoreHeader, CharT>(mpResourceAllocator, n, detail::StringTraits<CharT>::kCoreAllocateName);
    if (header == nullptr) return nullptr;
    *header = {0, n, n, 0};
    return CharactersOf<CoreHeader, CharT>(header);
}

template <typename CharT>
void BasicStringCoreAllocator<CharT>::Free(CharT* string) {
    if (string == nullptr || IsSharedEmpty(string)) return;
    mpResourceAllocator->Free(HeaderOf<CoreHeader>(string));
}

template <typename CharT>
void BasicStringCoreAllocator<CharT>::Assign(BasicString<CharT>& dest, CharT** destString,
                                             const BasicString<CharT>& source, const CharT* sourceString) {
    dest.Assign(sourceString, sourceString + source.GetLength());
}

template <typename CharT>
void BasicStringCoreAllocator<CharT>::SetLength(CharT* string, uint32_t n) {
    if (!IsSharedEmpty(string)) HeaderOf<CoreHeader>(string)->length = n;
}

template <typename CharT>
uint32_t BasicStringCoreAllocator<CharT>::GetLength(const CharT* string) const {
    return IsSharedEmpty(string) ? 0 : HeaderOf<CoreHeader>(string)->length;
}

template <typename CharT>
uint32_t BasicStringCoreAllocator<CharT>::GetCapacity(const CharT* string) const {
    return IsSharedEmpty(string) ? 0 : HeaderOf<CoreHeader>(string)->allocated - 1;
}

// ---- reference-counted kind

template <typename CharT>
bool BasicStringRefAllocator<CharT>::Modify(CharT** string) {
    if (IsSharedEmpty(*string)) return true;
    RefHeader* old = HeaderOf<RefHeader>(*string);
    if (old->references < 2) return true;
    RefHeader* copy =
        AllocateBlock<RefHeader, CharT>(mpResourceAllocator, old->allocated, detail::StringTraits<CharT>::kRefModifyName);
    if (copy == nullptr) return false;
    stdc::MemoryCopy(copy, old, static_cast<uint32_t>(sizeof(RefHeader) + old->allocated * sizeof(CharT)));
    copy->references = 1;
    --old->references;
    *string = CharactersOf<RefHeader, CharT>(copy);
    return true;
}

template <typename CharT>
CharT* BasicStringRefAllocator<CharT>::Allocate(uint32_t n) {
    RefHeader* header =
        AllocateBlock<RefHeader, CharT>(mpResourceAllocator, n, detail::StringTraits<CharT>::kRefAllocateName);
    if (header == nullptr) return nullptr;
    *header = {1, n, 0};
    return CharactersOf<RefHeader, CharT>(header);
}

template <typename CharT>
void BasicStringRefAllocator<CharT>::Free(CharT* string) {
    if (string == nullptr || IsSharedEmpty(string)) return;
    RefHeader* header = HeaderOf<RefHeader>(string);
    if (--header->references == 0) mpResourceAllocator->Free(header);
}

template <typename CharT>
void BasicStringRefAllocator<CharT>::Assign(BasicString<CharT>& dest, CharT** destString,
                                            const BasicString<CharT>& source, const CharT* sourceString) {
    // A block is shared only between holders that free it to the same
    // resource allocator; from any other one the characters are copied.
    const auto* sourceAllocator = static_cast<const BasicStringRefAllocator<CharT>*>(source.GetAllocator());
    if (sourceAllocator->mpResourceAllocator != mpResourceAllocator) {
        dest.Assign(sourceString, sourceString + source.GetLength());
        return;
    }
    // Take the new reference first: when both already share the block, the
    // release below must not free it.
    if (!IsSharedEmpty(sourceString)) ++HeaderOf<RefHeader>(sourceString)->references;
    Free(*destString);
    *destString = const_cast<CharT*>(sourceString);
}

template <typename CharT>
void BasicStringRefAllocator<CharT>::SetLength(CharT* string, uint32_t n) {
    if (!IsSharedEmpty(string)) HeaderOf<RefHeader>(string)->length = n;
}

template <typename CharT>
uint32_t BasicStringRefAllocator<CharT>::GetLength(const CharT* string) const {
    return IsSharedEmpty(string) ? 0 : HeaderOf<RefHeader>(string)->length;
}

template <typename CharT>
uint32_t BasicStringRefAllocator<CharT>::GetCapacity(const CharT* string) const {
    return IsSharedEmpty(string) ? 0 : HeaderOf<RefHeader>(string)->allocated - 1;
}

template <typename CharT>
uint32_t BasicStringRefAllocator<CharT>::GetReferenceCount(const CharT* string) {
    return IsSharedEmpty(string) ? 0 : HeaderOf<RefHeader>(string)->references;
}

// ---- constant kinds

template <typename CharT>
uint32_t BasicStringConstAllocator<CharT>::GetLength(const CharT* string) const {
    return detail::StringTraits<CharT>::Length(string);
}

template <typename CharT>
void BasicStringConstCopyAllocator<CharT>::Assign(BasicString<CharT>& dest, CharT** destString,
                                                  const BasicString<CharT>& source, const CharT* sourceString) {
    dest.Assign(sourceString, sourceString + source.GetLength());
}

template class BasicStringCoreAllocator<char>;
template class BasicStringRefAllocator<char>;
template class BasicStringConstAllocator<char>;
template class BasicStringConstCopyAllocator<char>;
template class BasicStringCoreAllocator<char16_t>;
template class BasicStringRefAllocator<char16_t>;
template class BasicStringConstAllocator<char16_t>;
template class BasicStringConstCopyAllocator<char16_t>;

}  // namespace qv::core
