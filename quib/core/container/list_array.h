// ListArray: a fixed-capacity array of equally sized elements stored by value,
// contiguous in index order. It never grows by itself: the capacity changes
// only through SetCapacity. A refused add or an index out of range is
// reported and changes nothing, and never touches memory outside the buffer.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"

namespace Quib {

class ListArray : public Base {
  public:
    // Allocates elementSize * capacity bytes through `strategy` (flags 0).
    ListArray(uint32_t elementSize, uint32_t capacity, MemoryStrategy* strategy);
    // Same element size, capacity and strategy as `other`, its elements copied.
    ListArray(const ListArray& other);
    ListArray& operator=(const ListArray& other);
    ~ListArray() override;

    uint32_t GetNumberOfElements() const { return m_uSize; }
    uint32_t GetCapacity() const { return m_uCapacity; }
    uint32_t GetElementSize() const { return m_uElementSize; }

    // Address of element uIndex, or null (reported) when out of range.
    void* GetElementAt(uint32_t uIndex) const;
    void SetElementAt(uint32_t uIndex, const void* element);
    // Returns the new size.
    uint32_t AddElement(const void* element);
    // uIndex may equal the size (append); later elements move up by one.
    void InsertElementAt(uint32_t uIndex, const void* element);
    // Keeps the order; returns the new size.
    uint32_t RemoveElementAt(uint32_t uIndex);
    // The last element takes the place: one copy.
    void RemoveElementAtUnordered(uint32_t uIndex);
    // Removes the first element with the same bytes, keeping the order.
    void RemoveElement(const void* element);
    // Keeps the first min(size, n) elements. A failed allocation keeps the
    // list as it was.
    void SetCapacity(uint32_t n);

  protected:
    bool CheckIndex(uint32_t uIndex) const;
    bool CheckRoom() const;
    char* ElementAddress(uint32_t uIndex) const { return m_pData + static_cast<size_t>(uIndex) * m_uElementSize; }
    // A buffer for `capacity` elements, or null (reported) when it cannot be had.
    char* AllocateBuffer(uint32_t capacity) const;
    void FreeBuffer(char* buffer) const;

    char* m_pData = nullptr;
    uint32_t m_uSize = 0;
    uint32_t m_uElementSize;
    uint32_t m_uCapacity = 0;
    MemoryStrategy* m_pMemoryStrategy;
};

}  // namespace Quib
