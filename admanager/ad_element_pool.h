// The fixed pool of advertising elements: as many entries as the zone may
// hold elements, each with its element built in place in the pool's storage.
// Used under the ad manager's mutex.
#pragma once

#include <cstdint>

#include "admanager/ad_element.h"

namespace AdManager {

inline constexpr size_t kAdElementNameSize = 64;

struct AdElementPoolEntry {
    uint8_t bInUse;
    char strName[kAdElementNameSize];
    AdElementObserver* pObserver;
    uint32_t uContext;
    AdElementConcrete* pElement;  // its slot of the element storage
};

class AdElementPool {
  public:
    // Entries and storage come from the ad manager's allocator; a failed
    // allocation leaves an empty pool.
    explicit AdElementPool(uint32_t count);
    virtual ~AdElementPool();

    // Connects the new element at once when the manager's state is above 1.
    AdElement* Create(const char* name, AdElementObserver* observer, uint32_t context, int32_t managerState);
    AdElement* Find(const char* name) const;
    // Null frees every element in use.
    void Free(AdElement* element);
    // Connects every element on entering a zone, disconnects on leaving it.
    void FollowState(int32_t managerState);
    uint32_t GetCount() const { return m_uCount; }
    uint32_t GetNumInUse() const;

    // The state the pools last followed, process-wide.
    static void ResetFollowedState();

    AdElementPool(const AdElementPool&) = delete;
    AdElementPool& operator=(const AdElementPool&) = delete;

  private:
    uint32_t m_uCount = 0;
    AdElementPoolEntry* m_pEntries = nullptr;
    AdElementConcrete* m_pStorage = nullptr;
};

}  // namespace AdManager
