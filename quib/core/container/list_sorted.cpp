#include "quib/core/container/list_sorted.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_strategy.h"

namespace Quib {

ListSorted::ListSorted(uint32_t capacity, MemoryStrategy* strategy) : m_uCapacity(capacity), m_pStrategy(strategy) {
    if (capacity > 0 && strategy != nullptr)
        m_pPermutation =
            static_cast<uint32_t*>(AllocateFrom(strategy, sizeof(uint32_t) * capacity, __FILE__, __LINE__, 0));
    if (m_pPermutation == nullptr) m_uCapacity = 0;
}

ListSorted::~ListSorted() {
    if (m_pPermutation != nullptr) m_pStrategy->MemoryDeallocate(m_pPermutation);
}

void ListSorted::SetList(ListArrayBase* list, Comparator* comparator) {
    m_pList = list;
    m_pComparator = comparator;
    uint32_t count = list != nullptr ? list->GetNumberOfElements() : 0;
    if (!QUIB_CHECK_AS(count <= m_uCapacity, "uSize <= m_uCapacity",
                       "This list is too large for the capacity in this ListSorted object."))
        count = m_uCapacity;
    m_uCount = count;
    for (uint32_t i = 0; i < count; ++i) m_pPermutation[i] = i;
    Sort();
}

void ListSorted::Sort() {
    if (m_pList == nullptr) return;
    const uint32_t size = m_pList->GetNumberOfElements();
    if (!QUIB_CHECK_AS(size >= m_uCount && (size == m_uCount || m_uCount == m_uCapacity), "uSize == m_uCount",
                       "List cannot changed under the permutor.  This permutor can't handle that."))
        return;
    if (m_pComparator == nullptr) return;
    for (uint32_t i = 0; i + 1 < m_uCount; ++i) {
        for (uint32_t j = i + 1; j < m_uCount; ++j) {
            if (m_pComparator->Compare(m_pList->GetElementAt(m_pPermutation[i]), m_pList->GetElementAt(m_pPermutation[j])) >
                0) {
                const uint32_t swap = m_pPermutation[i];
                m_pPermutation[i] = m_pPermutation[j];
                m_pPermutation[j] = swap;
            }
        }
    }
}

Base* ListSorted::GetElementAt(uint32_t position) const {
    if (m_pList == nullptr || position >= m_uCount) return nullptr;
    return m_pList->GetElementAt(m_pPermutation[position]);
}

}  // namespace Quib
