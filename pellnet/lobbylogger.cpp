// The lobby logger: a ring of events, sent in batches as 'tlog' requests.
#include "pellnet/lobbylogger.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pellnet/lobbyapi_internal.h"
#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"

// Keeps the latest events in a fixed ring and drains them from the oldest end into lobby requests.
// Adding an event, connecting and ending a halt each run LobbyLoggerUpdate, which does nothing
// while the logger is halted, empty or without a lobby; events then pile up and the oldest give
// way. Snapshots copy the ring to a flat byte buffer and back, so unsent events can be carried
// over. The lobby handle is borrowed, the entry array is owned.
struct LobbyLoggerRefT {
    LobbyLoggerEntryT* pEntries;
    int32_t iCapacity;
    int32_t iFirst;  // index of the oldest event
    // Between 0 and iCapacity; the live events are the iCount slots from iFirst on, wrapping at
    // the end of the array.
    int32_t iCount;
    bool bHalted;
    LobbyApiRefT* pLobby;
    // Indexed directly by callback kind, so LobbyLoggerSetCallback must refuse other kinds to keep
    // the index in range.
    LobbyLoggerCallbackT* apCallbacks[3];
    void* apContexts[3];
};

namespace {

constexpr int32_t kVersion = 1;
constexpr uint32_t kCommand = PELL_FOURCC('t', 'l', 'o', 'g');

// Writes the high byte first whatever the host's byte order, so 1 becomes 00 00 00 01; Get32 reads
// the same order.
void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Counts i from the oldest event. With capacity 4 and iFirst 3, i = 2 is slot 1. Passing iCount
// gives the free slot behind the newest event, which holds only while the ring is not full.
LobbyLoggerEntryT& At(LobbyLoggerRefT* l, int32_t i) { return l->pEntries[(l->iFirst + i) % l->iCapacity]; }

void Raise(LobbyLoggerRefT* l, int32_t kind) {
    if (l->apCallbacks[kind] != nullptr) l->apCallbacks[kind](l, kind, l->apContexts[kind]);
}

void MakeEntry(LobbyLoggerEntryT* e, uint32_t module, uint32_t group, const char* text) {
    // Slots are reused, so clearing first keeps the tail of an older, longer text out of this
    // event.
    memset(e, 0, sizeof *e);
    e->uModule = module;
    e->uGroup = group;
    // Up to 16 bytes, not necessarily terminated.
    if (text != nullptr) memcpy(e->strText, text, strnlen(text, sizeof e->strText));
}

// Snapshot validity: the header, and exactly the records it announces.
int32_t SnapshotEvents(const uint8_t* p, int32_t size) {
    if (p == nullptr || size < LOBBYLOGGER_SNAPSHOT_HEADER || memcmp(p, "LLOG", 4) != 0 ||
        Get32(p + 4) != uint32_t(kVersion))
        return 0;
    const uint32_t count = Get32(p + 8);
    // Worked out in 64 bits so that a huge announced count cannot wrap and pass the size test.
    // Bytes after the last announced record are tolerated and ignored.
    const int64_t needed = LOBBYLOGGER_SNAPSHOT_HEADER + int64_t(count) * LOBBYLOGGER_SNAPSHOT_RECORD;
    if (count == 0 || count > 0x7FFFFFFFu / LOBBYLOGGER_SNAPSHOT_RECORD || needed > size) return 0;
    return int32_t(count);
}

}  // namespace

extern "C" {

LobbyLoggerRefT* LobbyLoggerCreate(int32_t iNumEvents, int32_t iReserved) {
    // The upper limit keeps the byte count of a full ring's snapshot records within int32_t.
    if (iNumEvents < 1 || iReserved != 0 || iNumEvents > 0x7FFFFFFF / LOBBYLOGGER_SNAPSHOT_RECORD) return nullptr;
    void* block = PellMemAlloc(sizeof(LobbyLoggerRefT));
    void* entries = PellMemAlloc(sizeof(LobbyLoggerEntryT) * size_t(iNumEvents));
    if (block == nullptr || entries == nullptr) {
        PellMemFree(block);
        PellMemFree(entries);
        return nullptr;
    }
    // Value initialization gives an empty, unhalted ring with no lobby and no callbacks. The
    // entries stay uninitialized, since a slot is written before it counts as live.
    auto* l = new (block) LobbyLoggerRefT{};
    l->pEntries = static_cast<LobbyLoggerEntryT*>(entries);
    l->iCapacity = iNumEvents;
    return l;
}

void LobbyLoggerDestroy(LobbyLoggerRefT* pLogger) {
    if (pLogger == nullptr) return;
    PellMemFree(pLogger->pEntries);
    PellMemFree(pLogger);
}

void LobbyLoggerSetCallback(LobbyLoggerRefT* pLogger, int32_t iKind, LobbyLoggerCallbackT* pCallback,
                            void* pContext) {
    if (pLogger == nullptr || (iKind != LOBBYLOGGER_CB_BUFFERFULL && iKind != LOBBYLOGGER_CB_FULLSENDCOMPLETE)) return;
    pLogger->apCallbacks[iKind] = pCallback;
    pLogger->apContexts[iKind] = pContext;
}

int32_t LobbyLoggerControl(LobbyLoggerRefT* pLogger, uint32_t uSelector, int32_t iValue, int32_t) {
    if (pLogger == nullptr || uSelector != PELL_FOURCC('h', 'a', 'l', 't')) return -1;
    pLogger->bHalted = iValue != 0;
    // Ending a halt sends the events gathered meanwhile at once, if a lobby is connected.
    if (!pLogger->bHalted) LobbyLoggerUpdate(pLogger);
    return 0;
}

int32_t LobbyLoggerStatus(LobbyLoggerRefT* pLogger, uint32_t uSelector, void* pBuffer, int32_t iBufSize) {
    if (pLogger == nullptr) return -1;
    switch (uSelector) {
        case PELL_FOURCC('s', 's', 'i', 'z'):
            return LOBBYLOGGER_SNAPSHOT_HEADER + pLogger->iCapacity * LOBBYLOGGER_SNAPSHOT_RECORD;
        case PELL_FOURCC('m', 'a', 'x', 'e'): return pLogger->iCapacity;
        case PELL_FOURCC('n', 'u', 'm', 'e'): return pLogger->iCount;
        case PELL_FOURCC('h', 'a', 'l', 't'): return pLogger->bHalted ? 1 : 0;
        case PELL_FOURCC('c', 'o', 'n', 'n'): return pLogger->pLobby != nullptr ? 1 : 0;
        case PELL_FOURCC('l', 'o', 'c', 'l'):
        case PELL_FOURCC('c', 't', 'r', 'y'): {
            // Stays empty without a lobby, so 'ctry' then answers 0 and 'locl' -1.
            char locale[8] = {};
            if (pLogger->pLobby != nullptr)
                TagFieldGetString(TagFieldFind(pellnet::LobbyCreateParams(pLogger->pLobby), "LOC"), locale,
                                  sizeof locale, "");
            // 'ctry' tells whether LOC has exactly four characters; 'locl' needs only the first
            // two, plus room for a terminator.
            if (uSelector == PELL_FOURCC('c', 't', 'r', 'y')) return strlen(locale) == 4 ? 1 : 0;
            if (strlen(locale) < 2) return -1;
            if (pBuffer == nullptr || iBufSize < 3) return -1;
            memcpy(pBuffer, locale, 2);
            static_cast<char*>(pBuffer)[2] = '\0';
            return 2;
        }
        default: return -1;
    }
}

void LobbyLoggerEvent(LobbyLoggerRefT* pLogger, uint32_t uModule, uint32_t uGroup, const char* pText) {
    if (pLogger == nullptr) return;
    // A full ring gives up its oldest event to take the new one: with capacity 4 and iFirst 3,
    // iFirst becomes 0 and the count 3. The callback runs after that drop and before the new event
    // is stored.
    if (pLogger->iCount == pLogger->iCapacity) {
        pLogger->iFirst = (pLogger->iFirst + 1) % pLogger->iCapacity;
        --pLogger->iCount;
        Raise(pLogger, LOBBYLOGGER_CB_BUFFERFULL);
    }
    MakeEntry(&At(pLogger, pLogger->iCount), uModule, uGroup, pText);
    ++pLogger->iCount;
    LobbyLoggerUpdate(pLogger);
}

int32_t LobbyLoggerConnect(LobbyLoggerRefT* pLogger, LobbyApiRefT* pLobby) {
    // Only a logged-in lobby is accepted; a refusal leaves any earlier connection as it was.
    if (pLogger == nullptr || pLobby == nullptr ||
        LobbyApiStatus(pLobby, PELL_FOURCC('l', 'o', 'g', 'n'), nullptr, 0) != 1)
        return 0;
    pLogger->pLobby = pLobby;
    LobbyLoggerUpdate(pLogger);
    return 1;
}

void LobbyLoggerDisconnect(LobbyLoggerRefT* pLogger) {
    if (pLogger != nullptr) pLogger->pLobby = nullptr;
}

void LobbyLoggerUpdate(LobbyLoggerRefT* pLogger) {
    // The empty case returns here so that idle updates do not raise the send-complete callback
    // again.
    if (pLogger == nullptr || pLogger->pLobby == nullptr || pLogger->bHalted || pLogger->iCount == 0) return;
    while (pLogger->iCount > 0) {
        char text[LOBBYLOGGER_EVENTS_PER_REQUEST * 64];
        text[0] = '\0';
        int32_t sent = 0;
        for (; sent < pLogger->iCount && sent < LOBBYLOGGER_EVENTS_PER_REQUEST; ++sent) {
            const LobbyLoggerEntryT& e = At(pLogger, sent);
            char key[16];
            char value[48];
            // One byte longer than the stored text, which may fill its field without a terminator.
            char eventText[LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT + 1] = {};
            memcpy(eventText, e.strText, LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT);
            snprintf(key, sizeof key, "E%d", int(sent));
            // Module and group take eight hex digits each and the text follows directly: module 1,
            // group 0x2A and "start" give "000000010000002Astart".
            snprintf(value, sizeof value, "%08X%08X%s", e.uModule, e.uGroup, eventText);
            // When the request text is full, the events already in it go out and this one opens
            // the next batch.
            if (TagFieldSetString(text, sizeof text, key, value) < 0) break;
        }
        // Events leave the ring only after the lobby has taken the request, so a refused send
        // keeps them for a later update. No reply callback is given, so the server's answer is not
        // looked at. Stopping at sent == 0 prevents an endless loop.
        if (sent == 0 || LobbyApiRequestCB(pLogger->pLobby, kCommand, text, nullptr, nullptr) < 0) return;
        pLogger->iFirst = (pLogger->iFirst + sent) % pLogger->iCapacity;
        pLogger->iCount -= sent;
    }
    // Reached only once the ring has been emptied, however many requests that took.
    Raise(pLogger, LOBBYLOGGER_CB_FULLSENDCOMPLETE);
}

int32_t LobbyLoggerSnapshotSave(LobbyLoggerRefT* pLogger, void* pBuffer, int32_t iBufSize) {
    if (pLogger == nullptr || pBuffer == nullptr || pLogger->iCount == 0) return 0;
    const int64_t needed = LOBBYLOGGER_SNAPSHOT_HEADER + int64_t(pLogger->iCount) * LOBBYLOGGER_SNAPSHOT_RECORD;
    // A buffer that is too small is left untouched. Saving does not remove the events from the
    // ring.
    if (needed > iBufSize) return 0;
    auto* p = static_cast<uint8_t*>(pBuffer);
    memcpy(p, "LLOG", 4);
    Put32(p + 4, kVersion);
    Put32(p + 8, uint32_t(pLogger->iCount));
    for (int32_t i = 0; i < pLogger->iCount; ++i) {
        uint8_t* r = p + LOBBYLOGGER_SNAPSHOT_HEADER + i * LOBBYLOGGER_SNAPSHOT_RECORD;
        const LobbyLoggerEntryT& e = At(pLogger, i);
        Put32(r, e.uModule);
        Put32(r + 4, e.uGroup);
        memcpy(r + 8, e.strText, LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT);
    }
    return int32_t(needed);
}

int32_t LobbyLoggerSnapshotSize(const void* pBuffer, int32_t iBufSize) {
    return SnapshotEvents(static_cast<const uint8_t*>(pBuffer), iBufSize);
}

int32_t LobbyLoggerSnapshotLoad(LobbyLoggerRefT* pLogger, const void* pBuffer, int32_t iBufSize) {
    const auto* p = static_cast<const uint8_t*>(pBuffer);
    const int32_t count = SnapshotEvents(p, iBufSize);
    if (pLogger == nullptr || count == 0) return 0;
    // A snapshot larger than the ring loses its oldest events: 10 records into capacity 4 start at
    // record 6 and keep 6 to 9. An invalid snapshot has already returned, leaving the ring's
    // contents alone; a valid one replaces them. Nothing is sent until the next update.
    const int32_t first = count > pLogger->iCapacity ? count - pLogger->iCapacity : 0;
    pLogger->iFirst = 0;
    pLogger->iCount = 0;
    for (int32_t i = first; i < count; ++i) {
        const uint8_t* r = p + LOBBYLOGGER_SNAPSHOT_HEADER + int64_t(i) * LOBBYLOGGER_SNAPSHOT_RECORD;
        LobbyLoggerEntryT& e = At(pLogger, pLogger->iCount++);
        e.uModule = Get32(r);
        e.uGroup = Get32(r + 4);
        memcpy(e.strText, r + 8, LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT);
    }
    return pLogger->iCount;
}

const LobbyLoggerEntryT* LobbyLoggerPopBack(LobbyLoggerRefT* pLogger, LobbyLoggerEntryT* pEntry) {
    if (pLogger == nullptr || pEntry == nullptr || pLogger->iCount == 0) return nullptr;
    *pEntry = At(pLogger, pLogger->iCount - 1);
    // Takes the newest event; the caller has its own copy, as the slot may be overwritten by the
    // next event.
    --pLogger->iCount;
    return pEntry;
}

int32_t LobbyLoggerPushFront(LobbyLoggerRefT* pLogger, const LobbyLoggerEntryT* pEntry) {
    if (pLogger == nullptr || pEntry == nullptr) return LOBBYLOGGER_ERR_BADARG;
    if (pLogger->iCount == pLogger->iCapacity) return LOBBYLOGGER_ERR_FULL;
    // Steps back one slot, adding the capacity so the index cannot go negative: with capacity 4,
    // iFirst 0 becomes 3. The event becomes the oldest and is sent first. Unlike LobbyLoggerEvent,
    // a full ring refuses it instead of dropping another.
    pLogger->iFirst = (pLogger->iFirst + pLogger->iCapacity - 1) % pLogger->iCapacity;
    pLogger->pEntries[pLogger->iFirst] = *pEntry;
    ++pLogger->iCount;
    return 0;
}

void LobbyLoggerEventsPrint(LobbyLoggerRefT* pLogger) {
    if (pLogger == nullptr) return;
    for (int32_t i = 0; i < pLogger->iCount; ++i) {
        const LobbyLoggerEntryT& e = At(pLogger, i);
        char text[LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT + 1] = {};
        memcpy(text, e.strText, LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT);
        // Output goes through the lobby's debug channel, so nothing is printed while disconnected.
        if (pLogger->pLobby != nullptr)
            pellnet::LobbyDebug(pLogger->pLobby, "lobbylogger: %08X-%08X-%s\n", e.uModule, e.uGroup, text);
    }
}

}  // extern "C"
