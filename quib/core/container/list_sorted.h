// ListSorted: a sorted view over a ListArrayBase. It keeps a permutation of
// the list's positions (room for a fixed number, from a memory strategy) and
// the list with a reference. Handing it a list resets the permutation to the
// list's order and sorts; sorting again starts from the current order. The
// sort is the SDK's exchange sort: for each position i and each later
// position j, the two entries change places when the comparator says that
// the entry at i comes after the one at j.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list_array_base.h"

namespace Quib {

class ListSorted final : public Base {
  public:
    ListSorted(uint32_t capacity, MemoryStrategy* strategy);
    ~ListSorted() override;

    // Reports a list larger than the room and keeps the room's worth.
    void SetList(ListArrayBase* list, Comparator* comparator);
    // Reports a list whose size changed since SetList and sorts nothing.
    void Sort();
    uint32_t GetNumberOfElements() const { return m_uCount; }
    // The element at a sorted position, or null.
    Base* GetElementAt(uint32_t position) const;

    ListSorted(const ListSorted&) = delete;
    ListSorted& operator=(const ListSorted&) = delete;

  private:
    uint32_t m_uCapacity;
    uint32_t m_uCount = 0;
    uint32_t* m_pPermutation = nullptr;
    MemoryStrategy* m_pStrategy;
    RefPtr<ListArrayBase> m_pList;
    RefPtr<Comparator> m_pComparator;
};

}  // namespace Quib
