// The element pool.
#include "admanager/ad_element_pool.h"

#include <cstring>
#include <new>

#include "admanager/admanager_debug.h"
#include "admanager/admanager_memory.h"

namespace AdManager {

namespace {
// Shared by every pool in the process rather than kept per pool, so a new pool compares against
// the state an earlier one followed until ResetFollowedState is called.
int32_t s_iFollowedState = 0;
}

void AdElementPool::ResetFollowedState() { s_iFollowedState = 0; }

AdElementPool::AdElementPool(uint32_t count) {
    AdManagerMemoryManagerConcrete& memory = AdManagerMemoryManagerConcrete::GetInstance();
    if (count == 0) return;
    auto* entries = static_cast<AdElementPoolEntry*>(memory.AdMalloc(count * sizeof(AdElementPoolEntry), __FILE__, __LINE__));
    auto* storage = static_cast<AdElementConcrete*>(memory.AdMalloc(count * sizeof(AdElementConcrete), __FILE__, __LINE__));
    // m_uCount stays 0 unless both blocks were obtained, so on an empty pool the loops of the
    // other methods run zero times and Create reports that it is out of elements.
    if (entries == nullptr || storage == nullptr) {
        memory.AdFree(entries);
        memory.AdFree(storage);
        return;
    }
    m_uCount = count;
    m_pEntries = entries;
    m_pStorage = storage;
    for (uint32_t i = 0; i < count; ++i) {
        memset(&m_pEntries[i], 0, sizeof m_pEntries[i]);
        // Ties entry i to storage slot i for the life of the pool. The slot is still raw memory
        // here; its element is constructed in Create, and bInUse tells whether that has happened.
        m_pEntries[i].pElement = &m_pStorage[i];
    }
}

AdElementPool::~AdElementPool() {
    // Must come before the blocks are released: the elements' destructors disconnect subscribers
    // that live in m_pStorage and log names that live in m_pEntries.
    Free(nullptr);
    AdManagerMemoryManagerConcrete& memory = AdManagerMemoryManagerConcrete::GetInstance();
    if (m_pEntries != nullptr) memory.AdFree(m_pEntries);
    if (m_pStorage != nullptr) memory.AdFree(m_pStorage);
}

AdElement* AdElementPool::Create(const char* name, AdElementObserver* observer, uint32_t context,
                                 int32_t managerState) {
    bool bCreated = false;
    AdElementConcrete* element = nullptr;
    for (uint32_t i = 0; i < m_uCount && !bCreated; ++i) {
        AdElementPoolEntry& entry = m_pEntries[i];
        if (entry.bInUse) continue;
        entry.bInUse = 1;
        entry.pObserver = observer;
        entry.uContext = context;
        // At most 63 characters, so the name the element points at is terminated.
        size_t n = 0;
        while (name != nullptr && n < kAdElementNameSize - 1 && name[n] != '\0') ++n;
        if (n > 0) memcpy(entry.strName, name, n);
        entry.strName[n] = '\0';
        // The element keeps the name pointer it is given, so it gets the entry's copy, which lasts
        // as long as the slot, and not the caller's string.
        element = new (entry.pElement) AdElementConcrete(entry.strName, observer, context);
        if (managerState > 1) element->Connect();
        bCreated = true;
    }
    if (!AD_ASSERT(bCreated, "Out of Ad Elements in pool, returning NULL.")) return nullptr;
    return element;
}

AdElement* AdElementPool::Find(const char* name) const {
    if (name == nullptr) return nullptr;
    // Names are not kept unique by Create; with duplicates, the one in the lowest slot is found.
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_pEntries[i].bInUse && strcmp(m_pEntries[i].strName, name) == 0) return m_pEntries[i].pElement;
    return nullptr;
}

void AdElementPool::Free(AdElement* element) {
    for (uint32_t i = 0; i < m_uCount; ++i) {
        AdElementPoolEntry& entry = m_pEntries[i];
        if (!entry.bInUse || (element != nullptr && entry.pElement != element)) continue;
        // Destroys the element in place, which also disconnects it. The memory stays with the
        // pool, and clearing bInUse lets Create build a new element in the slot.
        entry.pElement->~AdElementConcrete();
        entry.bInUse = 0;
    }
}

void AdElementPool::FollowState(int32_t managerState) {
    if (managerState == s_iFollowedState) return;
    // The edge lies between states 2 and 3: going 2 to 3 connects, 3 to 1 disconnects, and 1 to 2
    // changes no element.
    const bool rose = s_iFollowedState < 3 && managerState > 2;
    const bool fell = s_iFollowedState > 2 && managerState < 3;
    for (uint32_t i = 0; i < m_uCount; ++i) {
        if (!m_pEntries[i].bInUse) continue;
        // One connected at its creation (the manager already up) stays so.
        if (rose && !m_pEntries[i].pElement->IsConnected()) m_pEntries[i].pElement->Connect();
        if (fell) m_pEntries[i].pElement->Disconnect();
    }
    s_iFollowedState = managerState;
}

uint32_t AdElementPool::GetNumInUse() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < m_uCount; ++i) n += m_pEntries[i].bInUse ? 1 : 0;
    return n;
}

}  // namespace AdManager
