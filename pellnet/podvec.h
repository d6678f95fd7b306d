/*
 * A growable array of trivially copyable records for the library's own
 * lists, with memory from PellMemAlloc. Erasing keeps the order of the rest.
 * Internal to pellnet.
 */
#ifndef PELLNET_PODVEC_H
#define PELLNET_PODVEC_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "pellnet/memgroup.h"

namespace pellnet {

// Keeps records in one block that doubles when full and moves them bytewise, which is why T must
// be trivially copyable. Push may replace the block, so pointers and references into the list last
// only until a Push that grows it. Indexes are not checked: callers keep them within 0 to Size() -
// 1.
template <typename T>
class PodVec {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodVec() = default;
    PodVec(const PodVec&) = delete;
    PodVec& operator=(const PodVec&) = delete;
    ~PodVec() { PellMemFree(m_pItems); }

    int32_t Size() const { return m_iSize; }
    T& operator[](int32_t i) { return m_pItems[i]; }
    const T& operator[](int32_t i) const { return m_pItems[i]; }

    T* Push(const T& item) {
        if (m_iSize == m_iCapacity) {
            // Capacities run 8, 16, 32: the ninth Push moves eight records.
            const int32_t capacity = m_iCapacity ? m_iCapacity * 2 : 8;
            auto* items = static_cast<T*>(PellMemAlloc(sizeof(T) * size_t(capacity)));
            // A failed allocation leaves the list as it was.
            if (!items) return nullptr;
            if (m_iSize) memcpy(static_cast<void*>(items), m_pItems, sizeof(T) * size_t(m_iSize));
            PellMemFree(m_pItems);
            m_pItems = items;
            m_iCapacity = capacity;
        }
        memcpy(static_cast<void*>(&m_pItems[m_iSize]), &item, sizeof(T));
        return &m_pItems[m_iSize++];
    }
    void Erase(int32_t i) {
        // Erasing index 1 of 4 records moves the last two down by one.
        memmove(static_cast<void*>(&m_pItems[i]), &m_pItems[i + 1], sizeof(T) * size_t(m_iSize - i - 1));
        --m_iSize;
    }
    // The block stays allocated for the next Push.
    void Clear() { m_iSize = 0; }

private:
    T* m_pItems = nullptr;
    int32_t m_iSize = 0;
    int32_t m_iCapacity = 0;
};

}  // namespace pellnet

#endif
