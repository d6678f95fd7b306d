// The resource service over the HTTP client; see netresource.h.
#include "pellnet/netresource.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pellnet/memgroup.h"
#include "pellnet/nettick.h"
#include "pellnet/protohttp.h"

namespace {

// Downloads named items over HTTP and delivers them to a callback in steps, keeping finished ones
// in a block of memory the caller lends. NetResourceFetchString only claims a slot and picks its
// source: a complete cache entry or a new HTTP client. Callbacks run from NetResourceUpdate, which
// moves each busy slot forward through StepFromCache or StepFromNetwork until Finish ends it. A
// callback may cancel its own fetch and start another in the same slot, so the code compares
// sequence numbers after a report before it touches the slot again.
constexpr int32_t kMaxCached = 64;
constexpr int32_t kBaseSize = 256;
constexpr int32_t kPieceSize = 4096;

// One item's place in the lent block: iLength bytes from iOffset, packed in the order of
// reservation. Until bComplete is set the bytes may be only partly written, so whoever wants the
// content must test it. An empty name marks an abandoned entry; no lookup matches it, because
// ItemName refuses empty names.
struct Cached {
    char strName[NETRSRC_MAX_NAME];
    int32_t iOffset;
    int32_t iLength;
    bool bComplete;
};

struct Fetch {
    int32_t iSequence = 0;  // 0: the slot is free
    NetResourceXferT* pXfer = nullptr;
    NetResourceCallbackT* pCallback = nullptr;
    ProtoHttpRefT* pHttp = nullptr;
    int32_t iCached = -1;   // the cache entry it reads from or fills
    bool bFromCache = false;
    bool bSized = false;
    uint32_t uDeadline = 0;
    int32_t iTimeoutMs = 0;
    char strName[NETRSRC_MAX_NAME] = {};
};

}  // namespace

struct NetResourceRefT {
    char strBase[kBaseSize] = {};
    uint8_t* pCache = nullptr;
    int32_t iCacheSize = 0;
    int32_t iCacheUsed = 0;
    Cached aCached[kMaxCached] = {};
    int32_t iCachedCount = 0;
    Fetch aFetches[NETRSRC_MAX_FETCHES];
    int32_t iNextSequence = 1;
    // Receive buffer shared by the fetches. An item without a cache entry is handed to its
    // callback from here, so the callback must take the bytes before it returns: the next receive
    // writes over them.
    uint8_t aPiece[kPieceSize] = {};
};

namespace {

// "netres:NAME" or "netres://NAME" -> NAME; false for anything else or a
// name that could climb out of the base address.
bool ItemName(const char* url, char* name) {
    if (url == nullptr || strncmp(url, "netres:", 7) != 0) return false;
    const char* p = url + 7;
    while (*p == '/') ++p;
    const size_t length = strlen(p);
    // At most 127 characters pass, so the copy with its terminator fits the caller's buffer of
    // NETRSRC_MAX_NAME.
    if (length == 0 || length >= NETRSRC_MAX_NAME || strstr(p, "..") != nullptr) return false;
    for (const char* c = p; *c != '\0'; ++c)
        if (*c <= ' ' || *c == '?' || *c == '#' || *c == '%' || *c == '\\') return false;
    memcpy(name, p, length + 1);
    return true;
}

int32_t FindCached(NetResourceRefT* ref, const char* name) {
    for (int32_t i = 0; i < ref->iCachedCount; ++i)
        if (strcmp(ref->aCached[i].strName, name) == 0) return i;
    return -1;
}

// A new cache entry of `length` bytes, or -1 when it does not fit. Entries
// are never evicted: items handed out from the cache stay valid.
int32_t Reserve(NetResourceRefT* ref, const char* name, int32_t length) {
    // Comparing with the space left avoids a sum that could overflow. With 1000 bytes lent and 600
    // used, 400 fits and 401 does not. The caller has already refused a negative length.
    if (ref->pCache == nullptr || ref->iCachedCount >= kMaxCached || length > ref->iCacheSize - ref->iCacheUsed)
        return -1;
    Cached& entry = ref->aCached[ref->iCachedCount];
    snprintf(entry.strName, sizeof entry.strName, "%s", name);
    entry.iOffset = ref->iCacheUsed;
    entry.iLength = length;
    entry.bComplete = false;
    ref->iCacheUsed += length;
    return ref->iCachedCount++;
}

// The client is destroyed first because the reset drops the pointer to it; the reset also sets
// iSequence to 0, which frees the slot. The cache entry is not touched, so whoever gives up a
// half-filled one clears its name before coming here.
void Release(Fetch& fetch) {
    if (fetch.pHttp != nullptr) ProtoHttpDestroy(fetch.pHttp);
    fetch = Fetch{};
}

void Report(Fetch& fetch, int32_t status, uint8_t* data, int32_t length) {
    fetch.pXfer->iStatus = status;
    fetch.pCallback(fetch.pXfer, data, length);
}

// Ends the fetch with `status` (DONE, MISSING, ERROR, TIMEOUT) and FINISH.
void Finish(NetResourceRefT* ref, Fetch& fetch, int32_t status) {
    if (status != NETRSRC_STAT_DONE && fetch.iCached >= 0 && !ref->aCached[fetch.iCached].bComplete) {
        // A reserved entry that never filled stays reserved but unused.
        ref->aCached[fetch.iCached].strName[0] = '\0';
    }
    // Kept in a local because a cancel inside the callback resets the slot. If fetch 7 cancels
    // itself and fetch 8 takes the slot, 8 differs from 7, and neither FINISH nor Release reaches
    // the newcomer.
    const int32_t sequence = fetch.iSequence;
    Report(fetch, status, nullptr, 0);
    if (fetch.iSequence == sequence) Report(fetch, NETRSRC_STAT_FINISH, nullptr, 0);
    if (fetch.iSequence == sequence) Release(fetch);
}

// Plays a finished item in one update with the same statuses as a download; the timeout is not
// looked at. An empty item gets no DATA, so a callback should take DONE, not DATA, as the sign
// that the item is whole.
void StepFromCache(NetResourceRefT* ref, Fetch& fetch) {
    Cached& entry = ref->aCached[fetch.iCached];
    uint8_t* data = ref->pCache + entry.iOffset;
    const int32_t sequence = fetch.iSequence;
    fetch.pXfer->iLength = entry.iLength;
    Report(fetch, NETRSRC_STAT_START, nullptr, 0);
    if (fetch.iSequence == sequence) Report(fetch, NETRSRC_STAT_SIZE, data, entry.iLength);
    if (fetch.iSequence == sequence && entry.iLength > 0) Report(fetch, NETRSRC_STAT_DATA, data, entry.iLength);
    if (fetch.iSequence == sequence) Finish(ref, fetch, NETRSRC_STAT_DONE);
}

void StepFromNetwork(NetResourceRefT* ref, Fetch& fetch) {
    const int32_t sequence = fetch.iSequence;
    // The signed difference stays right when the clock wraps: with the deadline at 0x10 and the
    // tick at 0xFFFFFFF0 it is -32, and the fetch goes on. A timeout of 0 or less means no limit.
    if (fetch.iTimeoutMs > 0 && int32_t(NetTick() - fetch.uDeadline) >= 0) {
        Finish(ref, fetch, NETRSRC_STAT_TIMEOUT);
        return;
    }
    ProtoHttpUpdate(fetch.pHttp);
    const int32_t done = ProtoHttpStatus(fetch.pHttp, PELL_FOURCC('d', 'o', 'n', 'e'), nullptr, 0);
    const int32_t code = ProtoHttpStatus(fetch.pHttp, PELL_FOURCC('c', 'o', 'd', 'e'), nullptr, 0);
    if (done < 0) {
        Finish(ref, fetch, code == 404 ? NETRSRC_STAT_MISSING : NETRSRC_STAT_ERROR);
        return;
    }
    // Passed once per fetch, as soon as the headers are in. The length has to be known before
    // START, since it sizes the cache entry and the block offered at SIZE. When Reserve answers -1
    // the download still goes on, but SIZE carries no block.
    if (!fetch.bSized) {
        if (ProtoHttpStatus(fetch.pHttp, PELL_FOURCC('h', 'e', 'a', 'd'), nullptr, 0) < 0) return;
        const int32_t length = ProtoHttpStatus(fetch.pHttp, PELL_FOURCC('b', 'o', 'd', 'y'), nullptr, 0);
        if (length < 0) {
            Finish(ref, fetch, NETRSRC_STAT_ERROR);  // the service needs each item's length
            return;
        }
        fetch.bSized = true;
        fetch.pXfer->iLength = length;
        fetch.iCached = Reserve(ref, fetch.strName, length);
        uint8_t* block = fetch.iCached >= 0 ? ref->pCache + ref->aCached[fetch.iCached].iOffset : nullptr;
        Report(fetch, NETRSRC_STAT_START, nullptr, 0);
        if (fetch.iSequence == sequence) Report(fetch, NETRSRC_STAT_SIZE, block, length);
        if (fetch.iSequence != sequence) return;
    }
    int32_t delivered = 0;
    for (;;) {
        const int32_t got = ProtoHttpRecv(fetch.pHttp, reinterpret_cast<char*>(ref->aPiece), 0, kPieceSize);
        if (got == PROTOHTTP_RECVDONE) {
            const bool whole = delivered <= fetch.pXfer->iLength;
            if (fetch.iCached >= 0) ref->aCached[fetch.iCached].bComplete = whole;
            Finish(ref, fetch, NETRSRC_STAT_DONE);
            return;
        }
        if (got < 0) {
            Finish(ref, fetch, NETRSRC_STAT_ERROR);
            return;
        }
        // Nothing more to read for now; the next update goes on from here.
        if (got == 0) return;
        uint8_t* piece = ref->aPiece;
        if (fetch.iCached >= 0) {
            Cached& entry = ref->aCached[fetch.iCached];
            // The count is taken to include the piece just read, so subtracting got gives the
            // piece's start. With 5000 counted and 904 read the piece goes to offset 4096, and
            // 4096 + 904 just fits an item of 5000 bytes.
            const int32_t at = ProtoHttpStatus(fetch.pHttp, PELL_FOURCC('d', 'a', 't', 'a'), nullptr, 0) - got;
            if (at < 0 || at + got > entry.iLength) {
                Finish(ref, fetch, NETRSRC_STAT_ERROR);  // more than the length it announced
                return;
            }
            piece = ref->pCache + entry.iOffset + at;
            memcpy(piece, ref->aPiece, size_t(got));
        }
        delivered += got;
        Report(fetch, NETRSRC_STAT_DATA, piece, got);
        if (fetch.iSequence != sequence) return;
    }
}

}  // namespace

extern "C" NetResourceRefT* NetResourceCreate(const char* pConfig) {
    void* memory = PellMemAlloc(sizeof(NetResourceRefT));
    if (memory == nullptr) return nullptr;
    auto* ref = new (memory) NetResourceRefT;
    snprintf(ref->strBase, sizeof ref->strBase, "%s", pConfig != nullptr ? pConfig : "");
    return ref;
}

// Running fetches are dropped without a callback. The object was built by placement new in
// PellMemAlloc memory, so destructor and free are separate steps. The cache block is the caller's
// and is not freed.
extern "C" void NetResourceDestroy(NetResourceRefT* pRef) {
    if (pRef == nullptr) return;
    for (Fetch& fetch : pRef->aFetches) Release(fetch);
    pRef->~NetResourceRefT();
    PellMemFree(pRef);
}

extern "C" int32_t NetResourceCache(NetResourceRefT* pRef, void* pBlock, int32_t iSize) {
    // Pointer and size must agree: NULL with 0, or a block with a positive size.
    if (pRef == nullptr || iSize < 0 || (pBlock == nullptr) != (iSize == 0)) return NETRSRC_ERROR_BADARG;
    pRef->pCache = static_cast<uint8_t*>(pBlock);
    pRef->iCacheSize = iSize;
    pRef->iCacheUsed = 0;
    pRef->iCachedCount = 0;
    // Fetches filling the old block keep going without it.
    for (Fetch& fetch : pRef->aFetches) fetch.iCached = fetch.bFromCache ? fetch.iCached : -1;
    // Fetches reading finished items depend on the old block, so they end here without a callback.
    // Downloads lost only their entry above and deliver from aPiece from now on.
    for (Fetch& fetch : pRef->aFetches)
        if (fetch.iSequence != 0 && fetch.bFromCache) Release(fetch);
    return NETRSRC_ERROR_NONE;
}

extern "C" int32_t NetResourceCacheCheck(NetResourceRefT* pRef, const char* pUrl, int32_t, int32_t) {
    char name[NETRSRC_MAX_NAME];
    if (pRef == nullptr || !ItemName(pUrl, name)) return 0;
    const int32_t index = FindCached(pRef, name);
    return index >= 0 && pRef->aCached[index].bComplete ? 1 : 0;
}

extern "C" int32_t NetResourceFetchString(NetResourceRefT* pRef, NetResourceXferT* pXfer, const char* pUrl,
                                         NetResourceCallbackT* pCallback, int32_t iTimeoutMs, int32_t) {
    if (pRef == nullptr || pXfer == nullptr || pCallback == nullptr) return NETRSRC_ERROR_BADARG;
    char name[NETRSRC_MAX_NAME];
    if (!ItemName(pUrl, name)) return NETRSRC_ERROR_ADDRESS;
    Fetch* slot = nullptr;
    for (Fetch& fetch : pRef->aFetches)
        if (fetch.iSequence == 0) {
            slot = &fetch;
            break;
        }
    if (slot == nullptr) return NETRSRC_ERROR_FULL;
    const int32_t cached = FindCached(pRef, name);
    // An entry still being filled does not count, so a second fetch of the same name opens its own
    // download.
    if (cached >= 0 && pRef->aCached[cached].bComplete) {
        slot->bFromCache = true;
        slot->iCached = cached;
    } else {
        char address[kBaseSize + NETRSRC_MAX_NAME];
        if (pRef->strBase[0] == '\0') return NETRSRC_ERROR_ADDRESS;
        snprintf(address, sizeof address, "%s%s", pRef->strBase, name);
        // The slot counts as free until iSequence is set below, so a failing return must leave it
        // empty. That is why a refused address goes through Release, which destroys the client
        // just made.
        slot->pHttp = ProtoHttpCreate(kPieceSize);
        if (slot->pHttp == nullptr) return NETRSRC_ERROR_FULL;
        if (ProtoHttpGet(slot->pHttp, address, 0) < 0) {
            Release(*slot);
            return NETRSRC_ERROR_ADDRESS;
        }
    }
    slot->iSequence = pRef->iNextSequence++;
    if (pRef->iNextSequence <= 0) pRef->iNextSequence = 1;
    slot->pXfer = pXfer;
    slot->pCallback = pCallback;
    slot->iTimeoutMs = iTimeoutMs;
    slot->uDeadline = NetTick() + uint32_t(iTimeoutMs);
    snprintf(slot->strName, sizeof slot->strName, "%s", name);
    return slot->iSequence;
}

extern "C" int32_t NetResourceCancel(NetResourceRefT* pRef, int32_t iSequence) {
    if (pRef == nullptr || iSequence <= 0) return NETRSRC_ERROR_BADARG;
    for (Fetch& fetch : pRef->aFetches)
        if (fetch.iSequence == iSequence) {
            // Clearing the name keeps later lookups from finding a half-filled entry. Its bytes
            // stay used until a cache block is lent anew.
            if (fetch.iCached >= 0 && !pRef->aCached[fetch.iCached].bComplete)
                pRef->aCached[fetch.iCached].strName[0] = '\0';
            Release(fetch);
            return NETRSRC_ERROR_NONE;
        }
    return NETRSRC_ERROR_BADARG;
}

// Slots are visited in order, so a fetch started inside a callback is stepped in this same pass if
// it lands in a later slot, otherwise in the next update.
extern "C" void NetResourceUpdate(NetResourceRefT* pRef) {
    if (pRef == nullptr) return;
    for (Fetch& fetch : pRef->aFetches) {
        if (fetch.iSequence == 0) continue;
        if (fetch.bFromCache)
            StepFromCache(pRef, fetch);
        else
            StepFromNetwork(pRef, fetch);
    }
}
