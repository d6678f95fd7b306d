// References of the object lists. An element is always out of the array
// before it loses its reference, so a destructor that runs then sees a
// consistent list.
#include "quib/core/container/list_array_base.h"

#include <cstring>

#include "quib/core/base/debug_report.h"

namespace Quib {

ListArrayBase::ListArrayBase(uint32_t capacity, MemoryStrategy* strategy, Comparator* comparator)
    : ListArray(kObjectElementSize, capacity, strategy), m_pComparator(comparator) {}

ListArrayBase::ListArrayBase(const ListArrayBase& other) : ListArray(other), m_pComparator(other.m_pComparator) {
    for (uint32_t i = 0; i < GetNumberOfElements(); ++i)
        if (Base* object = ObjectAt(i)) object->IncrementReferenceCount();
}

ListArrayBase::~ListArrayBase() { RemoveAllElements(); }

Base* ListArrayBase::ObjectAt(uint32_t uIndex) const {
    Base* object = nullptr;
    memcpy(&object, ElementAddress(uIndex), sizeof object);
    return object;
}

void ListArrayBase::Release(Base* object) {
    if (object != nullptr) object->DecrementReferenceCount();
}

Base* ListArrayBase::GetElementAt(uint32_t uIndex) const {
    if (!CheckIndex(uIndex)) return nullptr;
    return ObjectAt(uIndex);
}

void ListArrayBase::SetElementAt(uint32_t uIndex, Base* object) {
    if (!CheckIndex(uIndex)) return;
    Base* old = ObjectAt(uIndex);
    if (old == object) return;
    if (object != nullptr) object->IncrementReferenceCount();
    ListArray::SetElementAt(uIndex, &object);
    Release(old);
}

uint32_t ListArrayBase::AddElement(Base* object) {
    if (!CheckRoom()) return GetNumberOfElements();
    if (object != nullptr) object->IncrementReferenceCount();
    return ListArray::AddElement(&object);
}

void ListArrayBase::InsertElementAt(uint32_t uIndex, Base* object) {
    if (!CheckRoom()) return;
    if (!QUIB_CHECK(uIndex <= m_uSize, "uIndex must be less than or equal to the size of the list.")) return;
    if (object != nullptr) object->IncrementReferenceCount();
    ListArray::InsertElementAt(uIndex, &object);
}

uint32_t ListArrayBase::FindElement(Base* object) const {
    for (uint32_t i = 0; i < GetNumberOfElements(); ++i) {
        Base* element = ObjectAt(i);
        if (m_pComparator != nullptr ? m_pComparator->Compare(element, object) == 0 : element == object) return i;
    }
    return GetNumberOfElements();
}

void ListArrayBase::RemoveElement(Base* object) {
    const uint32_t index = FindElement(object);
    if (!QUIB_CHECK_AS(index < GetNumberOfElements(), "false", "Invalid Index.")) return;
    RemoveElementAt(index);
}

uint32_t ListArrayBase::RemoveElementAt(uint32_t uIndex) {
    if (!CheckIndex(uIndex)) return GetNumberOfElements();
    Base* object = ObjectAt(uIndex);
    const uint32_t size = ListArray::RemoveElementAt(uIndex);
    Release(object);
    return size;
}

void ListArrayBase::RemoveElementAtUnordered(uint32_t uIndex) {
    if (!CheckIndex(uIndex)) return;
    Base* object = ObjectAt(uIndex);
    ListArray::RemoveElementAtUnordered(uIndex);
    Release(object);
}

void ListArrayBase::RemoveAllElements() {
    // From the back, one at a time: a destructor may touch this list.
    while (GetNumberOfElements() > 0) {
        Base* object = ObjectAt(GetNumberOfElements() - 1);
        --m_uSize;
        Release(object);
    }
    QUIB_CHECK(GetNumberOfElements() == 0, "Some elements weren't removed.");
}

void ListArrayBase::SetCapacity(uint32_t n) {
    while (GetNumberOfElements() > n) RemoveElementAt(GetNumberOfElements() - 1);
    ListArray::SetCapacity(n);
}

}  // namespace Quib
