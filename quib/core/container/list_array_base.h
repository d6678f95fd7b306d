// ListArrayBase: a ListArray of pointers to SDK objects, each holding one
// reference, with an optional Comparator for searches. An element added to a
// full list is refused before it gains a reference, so nothing leaks.
#pragma once

#include <cstdint>

#include "quib/core/container/list_array.h"

namespace Quib {

class Comparator : public Base {
  public:
    // < 0, 0 (equal) or > 0.
    virtual int Compare(Base* a, Base* b) = 0;
};

// One pointer per element here (4 bytes in the 32-bit design).
inline constexpr uint32_t kObjectElementSize = sizeof(Base*);

class ListArrayBase : public ListArray {
  public:
    // The comparator is not counted: it must outlive the list.
    ListArrayBase(uint32_t capacity, MemoryStrategy* strategy, Comparator* comparator = nullptr);
    // The copy takes its own reference on every element.
    ListArrayBase(const ListArrayBase& other);
    ListArrayBase& operator=(const ListArrayBase&) = delete;
    // Releases every element.
    ~ListArrayBase() override;

    Base* GetElementAt(uint32_t uIndex) const;
    void SetElementAt(uint32_t uIndex, Base* object);
    uint32_t AddElement(Base* object);
    void InsertElementAt(uint32_t uIndex, Base* object);
    // With a comparator the first element it calls equal, else the first
    // identical one; the size when there is none.
    uint32_t FindElement(Base* object) const;
    bool ContainsElement(Base* object) const { return FindElement(object) < GetNumberOfElements(); }
    void RemoveElement(Base* object);
    uint32_t RemoveElementAt(uint32_t uIndex);
    void RemoveElementAtUnordered(uint32_t uIndex);
    void RemoveAllElements();
    // Elements cut off by a smaller capacity lose their references.
    void SetCapacity(uint32_t n);

    Comparator* GetComparator() const { return m_pComparator; }

  private:
    Base* ObjectAt(uint32_t uIndex) const;
    static void Release(Base* object);

    Comparator* m_pComparator;
};

}  // namespace Quib
