/*
 * The lobby's index of user names: a persona (compared as LobbyNameCmp
 * does, ASCII case folded) to the user id the server gave it, in constant
 * time, so a list the server pushes costs linear time in what it sends.
 * Open addressing with linear probing; removals leave tombstones, and the
 * table grows (and drops them) before it is half full. Memory from
 * PellMemAlloc. Internal to pellnet.
 */
#ifndef PELLNET_NAME_INDEX_H
#define PELLNET_NAME_INDEX_H

#include <cstdint>

#include "pellnet/lobbyapi.h"

namespace pellnet {

class NameIndex {
public:
    NameIndex() = default;
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;
    ~NameIndex();

    // The id of `pName`, 0 when the index has none.
    int32_t Find(const char* pName) const;
    // Names `pName` for `iId`, in place of what it named; false without memory.
    bool Set(const char* pName, int32_t iId);
    void Remove(const char* pName);
    void Clear();

private:
    struct Slot {
        enum : uint8_t { kEmpty, kUsed, kTombstone } eState;
        char strName[LOBBYUSER_PERSONA_LEN];  // folded, zero-filled
        int32_t iId;
    };
    // The slot of `pName` (folded), or the empty slot where it would go.
    uint32_t Probe(const char* pFolded) const;
    bool Reserve(uint32_t uCount);

    Slot* m_pSlots = nullptr;
    uint32_t m_uMask = 0;
    uint32_t m_uUsed = 0;
    uint32_t m_uTombstones = 0;
};

}  // namespace pellnet

#endif
