// ListArray's storage and element moves.
#include "quib/core/container/list_array.h"

#include <algorithm>
#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/util/safe_memory.h"

namespace Quib {

ListArray::ListArray(uint32_t elementSize, uint32_t capacity, MemoryStrategy* strategy)
    : m_uElementSize(elementSize), m_pMemoryStrategy(strategy) {
    QUIB_CHECK(strategy != NULL, kNullObjectMessage);
    m_pData = AllocateBuffer(capacity);
    // Capacity is recorded only once a buffer exists, so after a refused allocation CheckRoom
    // keeps elements from being written through a null pointer.
    if (m_pData != nullptr) m_uCapacity = capacity;
}

ListArray::ListArray(const ListArray& other)
    : Base(), m_uElementSize(other.m_uElementSize), m_pMemoryStrategy(other.m_pMemoryStrategy) {
    // The full capacity is allocated, not just the used part, so the copy has the same room left
    // as its source. If that fails the copy is empty.
    m_pData = AllocateBuffer(other.m_uCapacity);
    if (m_pData == nullptr) return;
    m_uCapacity = other.m_uCapacity;
    m_uSize = other.m_uSize;
    if (m_uSize > 0) memcpy(m_pData, other.m_pData, static_cast<size_t>(m_uSize) * m_uElementSize);
}

ListArray& ListArray::operator=(const ListArray& other) {
    if (&other == this) return *this;
    // The old elements go before the new buffer is requested, so a refusal leaves an empty list,
    // not the previous contents. This list keeps its own strategy, which both frees the old buffer
    // and supplies the new one.
    FreeBuffer(m_pData);
    // Must precede AllocateBuffer, which multiplies the capacity by this size.
    m_uElementSize = other.m_uElementSize;
    m_pData = AllocateBuffer(other.m_uCapacity);
    m_uCapacity = m_pData != nullptr ? other.m_uCapacity : 0;
    m_uSize = m_pData != nullptr ? other.m_uSize : 0;
    if (m_uSize > 0) memcpy(m_pData, other.m_pData, static_cast<size_t>(m_uSize) * m_uElementSize);
    return *this;
}

ListArray::~ListArray() { FreeBuffer(m_pData); }

char* ListArray::AllocateBuffer(uint32_t capacity) const {
    // Widened before multiplying: where size_t has 64 bits, 70000 elements of 70000 bytes give
    // 4900000000, which 32 bits cannot hold.
    const size_t bytes = static_cast<size_t>(capacity) * m_uElementSize;
    if (bytes == 0 || m_pMemoryStrategy == nullptr) return nullptr;
    void* buffer = AllocateFrom(m_pMemoryStrategy, bytes, __FILE__, __LINE__, 0);
    QUIB_CHECK(buffer != NULL, "List buffer of [%u] elements could not be allocated.", capacity);
    return static_cast<char*>(buffer);
}

void ListArray::FreeBuffer(char* buffer) const {
    // A non-null buffer implies a strategy, since AllocateBuffer returns null without one.
    if (buffer != nullptr) m_pMemoryStrategy->MemoryDeallocate(buffer);
}

bool ListArray::CheckIndex(uint32_t uIndex) const {
    return QUIB_CHECK(uIndex < m_uSize, "uIndex must be less than the size of the list.");
}

bool ListArray::CheckRoom() const {
    return QUIB_CHECK(m_uSize < m_uCapacity, "You cannot insert into a list that is full.");
}

void* ListArray::GetElementAt(uint32_t uIndex) const {
    if (!CheckIndex(uIndex)) return nullptr;
    // The address points into the buffer: SetCapacity or an assignment invalidates it, and an
    // insertion or removal may put another element there.
    return ElementAddress(uIndex);
}

void ListArray::SetElementAt(uint32_t uIndex, const void* element) {
    if (!CheckIndex(uIndex)) return;
    memcpy(ElementAddress(uIndex), element, m_uElementSize);
}

uint32_t ListArray::AddElement(const void* element) {
    if (!CheckRoom()) return m_uSize;
    memcpy(ElementAddress(m_uSize), element, m_uElementSize);
    // Returns the new size, not the index: adding to 3 elements gives 4. A full list returns its
    // unchanged size.
    return ++m_uSize;
}

void ListArray::InsertElementAt(uint32_t uIndex, const void* element) {
    if (!CheckRoom()) return;
    if (!QUIB_CHECK(uIndex <= m_uSize, "uIndex must be less than or equal to the size of the list.")) return;
    // The ranges overlap, hence memmove. With 4 elements, inserting at 1 moves three of them from
    // 1 to 2; at the end it moves none.
    memmove(ElementAddress(uIndex + 1), ElementAddress(uIndex), static_cast<size_t>(m_uSize - uIndex) * m_uElementSize);
    memcpy(ElementAddress(uIndex), element, m_uElementSize);
    ++m_uSize;
}

uint32_t ListArray::RemoveElementAt(uint32_t uIndex) {
    if (!CheckIndex(uIndex)) return m_uSize;
    // With 5 elements, removing index 1 moves three of them from 2 down to 1, keeping their order.
    memmove(ElementAddress(uIndex), ElementAddress(uIndex + 1),
            static_cast<size_t>(m_uSize - uIndex - 1) * m_uElementSize);
    return --m_uSize;
}

void ListArray::RemoveElementAtUnordered(uint32_t uIndex) {
    if (!CheckIndex(uIndex)) return;
    // Cannot wrap below zero: CheckIndex passes only when the list has an element.
    const uint32_t last = m_uSize - 1;
    if (uIndex != last) memcpy(ElementAddress(uIndex), ElementAddress(last), m_uElementSize);
    m_uSize = last;
}

void ListArray::RemoveElement(const void* element) {
    for (uint32_t i = 0; i < m_uSize; ++i) {
        // Elements match by their raw bytes, padding included, and only the first match is
        // removed.
        if (MemCompare(ElementAddress(i), element, m_uElementSize) == 0) {
            RemoveElementAt(i);
            return;
        }
    }
}

void ListArray::SetCapacity(uint32_t n) {
    char* buffer = AllocateBuffer(n);
    // Null is a failure only when room was asked for; the list is then unchanged. For n = 0 it is
    // the expected empty buffer.
    if (buffer == nullptr && n > 0) return;
    // Shrinking drops the tail: 10 elements with n = 6 keep the first 6.
    const uint32_t kept = std::min(m_uSize, n);
    if (kept > 0) memcpy(buffer, m_pData, static_cast<size_t>(kept) * m_uElementSize);
    FreeBuffer(m_pData);
    m_pData = buffer;
    m_uSize = kept;
    m_uCapacity = n;
}

}  // namespace Quib
