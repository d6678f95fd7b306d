// The recent-peer ring.
#include "quib/game/peer/recent_peers.h"

#include <cstdio>
#include <cstring>

#include "quib/core/facade/facade.h"

namespace Quib {

// Keeps a small ring of peer names and their texts; Record writes it and Find reads it, both
// through FindIndex, which skips empty slots and compares with Facade::IsSameUser.
int32_t RecentPeers::FindIndex(const char* name) const {
    if (name == nullptr || name[0] == '\0') return -1;
    for (uint32_t i = 0; i < ENTRIES; ++i)
        if (m_aEntries[i].name[0] != '\0' && Facade::IsSameUser(m_aEntries[i].name, name)) return int32_t(i);
    return -1;
}

void RecentPeers::Record(const char* name, const char* value) {
    if (name == nullptr || name[0] == '\0') return;
    // The slot just before m_uNext: for m_uNext 0 it is (0 + 4 - 1) % 4 = 3.
    const uint32_t newest = (m_uNext + ENTRIES - 1) % ENTRIES;
    const int32_t found = FindIndex(name);
    Entry entry{};
    snprintf(entry.name, sizeof(entry.name), "%s", name);
    if (value != nullptr) {
        // At most 63 bytes go into the zeroed entry, so the text stays terminated.
        memcpy(entry.value, value, strnlen(value, sizeof(entry.value) - 1));
    }
    if (found < 0) {
        m_aEntries[m_uNext] = entry;
        m_uNext = (m_uNext + 1) % ENTRIES;
        return;
    }
    if (uint32_t(found) == newest) return;
    // The entries between the found one and the newest close the gap.
    for (uint32_t at = uint32_t(found); at != newest; at = (at + 1) % ENTRIES)
        m_aEntries[at] = m_aEntries[(at + 1) % ENTRIES];
    // With found 1 and newest 3, slots 2 and 3 have moved to 1 and 2, which frees slot 3; m_uNext
    // stays.
    m_aEntries[newest] = entry;
}

const char* RecentPeers::Find(const char* name) const {
    const int32_t found = FindIndex(name);
    return found >= 0 ? m_aEntries[found].value : nullptr;
}

}  // namespace Quib
