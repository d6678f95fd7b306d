// List<T>: a reference-counted SDK object holding a ListArrayBase of T
// objects. Every member forwards to the list of the same name; the
// destructor releases all elements.
#pragma once

#include <cstdint>

#include "quib/core/container/list_array_base.h"

namespace Quib {

template <class T>
class List : public Base {
  public:
    List(uint32_t capacity, MemoryStrategy* strategy, Comparator* comparator = nullptr)
        : m_Elements(capacity, strategy, comparator) {}
    ~List() override { m_Elements.RemoveAllElements(); }

    uint32_t GetNumberOfElements() const { return m_Elements.GetNumberOfElements(); }
    T* GetElementAt(uint32_t uIndex) const { return static_cast<T*>(m_Elements.GetElementAt(uIndex)); }
    uint32_t AddElement(T* object) { return m_Elements.AddElement(object); }
    bool ContainsElement(T* object) const { return m_Elements.ContainsElement(object); }
    void RemoveElement(T* object) { m_Elements.RemoveElement(object); }
    uint32_t RemoveElementAt(uint32_t uIndex) { return m_Elements.RemoveElementAt(uIndex); }
    // The last element takes the place of the removed one.
    void RemoveElementAtUnordered(uint32_t uIndex) { m_Elements.RemoveElementAtUnordered(uIndex); }
    void RemoveAllElements() { m_Elements.RemoveAllElements(); }

  private:
    ListArrayBase m_Elements;
};

}  // namespace Quib
