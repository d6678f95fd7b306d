// qv::HashContainer: open addressing with linear probing over a slot array
// that its user supplies and keeps. It never allocates and never grows.
// Removal shifts later members of a cluster back (no tombstones), so every
// key stays reachable from its home slot by a probe that meets no empty slot.
//
// Invariant: `size` is the number of slots whose key is not the empty key,
// and a probe for an absent key ends at its first empty slot, or, in a full
// table, when it comes back to its start.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"

namespace qv {

// Reported once per process, for whichever container first passes half full.
extern int qvHashContainerAssertOnHalfFull;

// A slot that keeps the key beside the datum.
template <typename KeyT, typename DatumT>
struct SeparateKeyAndDatumContained {
    KeyT key;
    DatumT datum;
};

// The user's slot array; constructing it empties every slot.
template <typename SlotT, typename TraitsT>
struct PreallocatedBufferPolicy {
    PreallocatedBufferPolicy(SlotT* first, uint32_t count) : slots(first), numSlots(count) {
        for (uint32_t i = 0; i < count; ++i) slots[i] = TraitsT::EmptySlot();
    }
    SlotT* slots;
    uint32_t numSlots;
};

template <typename SlotT, typename TraitsT>
class HashContainer {
  public:
    using Slot = SlotT;
    using Key = decltype(SlotT{}.key);
    using Buffer = PreallocatedBufferPolicy<SlotT, TraitsT>;

    class Index {
      public:
        Index(uint32_t pos, uint32_t size) : m_pos(pos), m_size(size) {
            QV_ASSERT_MSG(pos < size, "Invalid index. pos must be less than size");
        }
        uint32_t Get() const { return m_pos; }
        Index& operator++() {
            m_pos = m_pos + 1 == m_size ? 0 : m_pos + 1;
            return *this;
        }
        bool operator==(const Index&) const = default;

      private:
        uint32_t m_pos;
        uint32_t m_size;
    };

    template <typename S>
    class IteratorT {
      public:
        IteratorT(S* ptr, S* end) : m_ptr(ptr), m_end(end) {}
        IteratorT& operator++() {
            QV_ASSERT_MSG(m_ptr <= m_end, "Invalid iterator: ptr is greater than end");
            if (m_ptr < m_end) ++m_ptr;
            while (m_ptr < m_end && TraitsT::IsEmpty(*m_ptr)) ++m_ptr;
            return *this;
        }
        S* operator->() const {
            QV_ASSERT_MSG(m_ptr < m_end, "Invalid iterator: ptr is greater than end");
            return m_ptr;
        }
        bool operator==(const IteratorT& rhs) const {
            QV_ASSERT_MSG(m_end == rhs.m_end, "Invalid iterator comparison: end ptrs differ.");
            return m_ptr == rhs.m_ptr;
        }
        S* GetSlot() const { return m_ptr; }

      private:
        S* m_ptr;
        S* m_end;
    };
    using Iterator = IteratorT<SlotT>;

    explicit HashContainer(const Buffer& buffer) : m_contents(buffer.slots), m_capacity(buffer.numSlots) {}

    uint32_t Capacity() const { return m_capacity; }
    uint32_t Size() const { return m_size; }

    Iterator Begin() {
        Iterator it(m_contents, m_contents + m_capacity);
        if (m_capacity != 0 && TraitsT::IsEmpty(m_contents[0])) ++it;
        return it;
    }
    Iterator End() { return Iterator(m_contents + m_capacity, m_contents + m_capacity); }

    Iterator Find(Key key) {
        uint32_t i;
        if (FindIndexForKey(key, i) && !TraitsT::IsEmpty(m_contents[i])) return Iterator(m_contents + i, m_contents + m_capacity);
        return End();
    }

    // False, with nothing written, for the empty key, a key already present
    // or a full table.
    bool Insert(Key key, decltype(SlotT{}.datum) datum) {
        if (TraitsT::EqualTo(TraitsT::BadKey(), key)) {
            QV_FAIL_MSG("HashContainer::Insert: the empty key cannot be stored.");
            return false;
        }
        uint32_t i;
        if (!FindIndexForKey(key, i)) return false;
        if (!TraitsT::IsEmpty(m_contents[i])) {
            QV_ASSERT_MSG(TraitsT::EqualTo(TraitsT::BadKey(), m_contents[i].key),
                          "HashContainer::Insert: Key is already in the table.");
            return false;
        }
        m_contents[i].key = key;
        m_contents[i].datum = datum;
        ++m_size;
        if (m_size > m_capacity / 2 && qvHashContainerAssertOnHalfFull) {
            QV_ASSERT_MSG((m_size < Capacity() / 2) && qvHashContainerAssertOnHalfFull,
                          "HashTable is 50%% full. qvHashContainerAssertOnHalfFull now disabled.");
            qvHashContainerAssertOnHalfFull = 0;
        }
        return true;
    }

    void Remove(Iterator it) { Remove(Index(static_cast<uint32_t>(it.GetSlot() - m_contents), m_capacity)); }

    void Remove(Index index) {
        const uint32_t i = index.Get();
        if (TraitsT::IsEmpty(m_contents[i])) {
            QV_ASSERT_MSG(!TraitsT::EqualTo(TraitsT::BadKey(), m_contents[i].key),
                          "Removed object wasn't in hash container.");
            return;
        }
        uint32_t hole = i;
        for (uint32_t j = Next(i); j != i && !TraitsT::IsEmpty(m_contents[j]); j = Next(j)) {
            const uint32_t home = HomeSlot(m_contents[j].key);
            // A member stays when its home lies cyclically in (hole, j]: its
            // probe never passed the hole.
            const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (stays) continue;
            m_contents[hole] = m_contents[j];
            hole = j;
        }
        m_contents[hole] = TraitsT::EmptySlot();
        --m_size;
    }

    void Clear() {
        for (uint32_t i = 0; i < m_capacity; ++i) m_contents[i] = TraitsT::EmptySlot();
        m_size = 0;
    }

  private:
    uint32_t Next(uint32_t i) const { return i + 1 == m_capacity ? 0 : i + 1; }
    uint32_t HomeSlot(Key key) const { return TraitsT::Hash(key) % m_capacity; }

    // The slot holding `key` or the first empty slot of its probe; false
    // (reported) when the table holds neither.
    bool FindIndexForKey(Key key, uint32_t& out) const {
        if (m_capacity == 0) return false;
        const uint32_t start = HomeSlot(key);
        uint32_t i = start;
        do {
            if (TraitsT::IsEmpty(m_contents[i]) || TraitsT::EqualTo(m_contents[i].key, key)) {
                out = i;
                return true;
            }
            i = Next(i);
        } while (i != start);
        QV_ASSERT_MSG((i != start), "HashTable is full.");
        return false;
    }

    SlotT* m_contents;
    uint32_t m_capacity;
    uint32_t m_size = 0;
};

}  // namespace qv
