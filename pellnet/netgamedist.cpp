// Distribution handles over ConnApi's links. Each handle keeps a byte queue
// of the messages that arrived since its last update; the registry of live
// handles lets ConnApi find the handles of a link without owning them.
#include "pellnet/netgamedist.h"

#include <cstring>
#include <new>

#include "pellnet/bigendian.h"
#include "pellnet/memgroup.h"
#include "pellnet/netgamedist_internal.h"
#include "pellnet/nettick.h"

namespace {

constexpr uint32_t kHeaderSize = 12;
constexpr int kMaxHandles = 64;

}  // namespace

struct NetGameDistRefT {
    NetGameLinkRefT *pLink = nullptr;
    NetGameDistStreamT *pStreams = nullptr;
    uint8_t aQueue[NETGAMEDIST_QUEUE_SIZE] = {};  // [size:4][message] records
    uint32_t uQueued = 0;
    bool bUpdating = false;
};

namespace {

NetGameDistRefT *g_aHandles[kMaxHandles] = {};

int32_t StreamSend(NetGameDistStreamT *pStream, int32_t iSubChan, int32_t iKind, const void *pData, uint32_t uSize) {
    if (!pStream || !pStream->pDist || !pStream->pDist->pLink || uSize > NETGAMEDIST_MAX_MESSAGE) return -1;
    if (uSize && !pData) return -1;
    NetGameLinkRefT *link = pStream->pDist->pLink;
    uint8_t message[kHeaderSize + NETGAMEDIST_MAX_MESSAGE];
    pellnet::PutBigEndian32(message, pStream->uIdent);
    pellnet::PutBigEndian32(message + 4, uint32_t(iSubChan));
    pellnet::PutBigEndian32(message + 8, uint32_t(iKind));
    if (uSize) memcpy(message + kHeaderSize, pData, uSize);
    if (!pellnet::ConnApiSendData(link->pConnApi, link->strName, message, kHeaderSize + uSize)) return -1;
    return int32_t(uSize);
}

NetGameDistStreamT *FindStream(NetGameDistRefT *pDist, uint32_t uIdent) {
    for (NetGameDistStreamT *stream = pDist->pStreams; stream; stream = stream->pNext)
        if (stream->uIdent == uIdent) return stream;
    return nullptr;
}

bool IsLive(const NetGameDistRefT *pDist) {
    for (NetGameDistRefT *handle : g_aHandles)
        if (handle == pDist) return true;
    return false;
}

}  // namespace

namespace pellnet {

void NetGameDistReceive(NetGameLinkRefT *pLink, const uint8_t *pPayload, size_t uSize) {
    NetGameDistMessageT message;
    if (!pLink || !NetGameDistParse(pPayload, uint32_t(uSize), &message)) return;
    for (NetGameDistRefT *dist : g_aHandles) {
        if (!dist || dist->pLink != pLink) continue;
        if (dist->uQueued + 4 + uSize > sizeof(dist->aQueue)) continue;  // full: dropped
        pellnet::PutBigEndian32(dist->aQueue + dist->uQueued, uint32_t(uSize));
        memcpy(dist->aQueue + dist->uQueued + 4, pPayload, uSize);
        dist->uQueued += uint32_t(4 + uSize);
    }
}

}  // namespace pellnet

extern "C" int32_t NetGameDistParse(const uint8_t *pData, uint32_t uSize, NetGameDistMessageT *pMessage) {
    if (!pData || !pMessage || uSize < kHeaderSize || uSize - kHeaderSize > NETGAMEDIST_MAX_MESSAGE) return 0;
    pMessage->uIdent = pellnet::GetBigEndian32(pData);
    pMessage->iSubChan = int32_t(pellnet::GetBigEndian32(pData + 4));
    pMessage->iKind = int32_t(pellnet::GetBigEndian32(pData + 8));
    pMessage->pData = pData + kHeaderSize;
    pMessage->uSize = uSize - kHeaderSize;
    return 1;
}

extern "C" int32_t NetGameLinkStatus(NetGameLinkRefT *pLink, NetGameLinkStatT *pStat) {
    if (!pLink || !pStat) return -1;
    *pStat = NetGameLinkStatT{};
    pStat->uTick = NetTick();
    pStat->bIsOpen = pellnet::ConnApiIsConnected(pLink->pConnApi, pLink->strName) ? 1 : 0;
    return 0;
}

extern "C" NetGameDistRefT *NetGameDistCreate(NetGameLinkRefT *pLink) {
    if (!pLink) return nullptr;
    int slot = 0;
    while (slot < kMaxHandles && g_aHandles[slot]) ++slot;
    if (slot == kMaxHandles) return nullptr;
    void *memory = PellMemAlloc(sizeof(NetGameDistRefT));
    if (!memory) return nullptr;
    auto *dist = new (memory) NetGameDistRefT;
    dist->pLink = pLink;
    g_aHandles[slot] = dist;
    return dist;
}

extern "C" void NetGameDistDestroy(NetGameDistRefT *pDist) {
    if (!pDist) return;
    for (NetGameDistRefT *&handle : g_aHandles)
        if (handle == pDist) handle = nullptr;
    while (pDist->pStreams) NetGameDistDestroyStream(pDist, pDist->pStreams);
    pDist->~NetGameDistRefT();
    PellMemFree(pDist);
}

extern "C" NetGameDistStreamT *NetGameDistCreateStream(NetGameDistRefT *pDist, int32_t iSubChan, uint32_t uIdent,
                                                       int32_t iInSize, int32_t iOutSize, int32_t iExtra) {
    if (!pDist || FindStream(pDist, uIdent)) return nullptr;
    void *memory = PellMemAlloc(sizeof(NetGameDistStreamT));
    if (!memory) return nullptr;
    auto *stream = new (memory) NetGameDistStreamT{};
    stream->pDist = pDist;
    stream->iSubChan = iSubChan;
    stream->uIdent = uIdent;
    stream->iInSize = iInSize;
    stream->iOutSize = iOutSize;
    stream->iExtra = iExtra;
    stream->Send = StreamSend;
    stream->pNext = pDist->pStreams;
    pDist->pStreams = stream;
    return stream;
}

extern "C" void NetGameDistDestroyStream(NetGameDistRefT *pDist, NetGameDistStreamT *pStream) {
    if (!pDist || !pStream) return;
    for (NetGameDistStreamT **link = &pDist->pStreams; *link; link = &(*link)->pNext) {
        if (*link != pStream) continue;
        *link = pStream->pNext;
        PellMemFree(pStream);
        return;
    }
}

extern "C" void NetGameDistUpdate(NetGameDistRefT *pDist) {
    if (!pDist || pDist->bUpdating) return;
    pDist->bUpdating = true;
    // Messages are taken out before delivery: a receive function may send,
    // destroy streams or even destroy this handle.
    uint8_t pending[NETGAMEDIST_QUEUE_SIZE];
    const uint32_t total = pDist->uQueued;
    memcpy(pending, pDist->aQueue, total);
    pDist->uQueued = 0;
    for (uint32_t at = 0; at + 4 <= total;) {
        const uint32_t size = pellnet::GetBigEndian32(pending + at);
        NetGameDistMessageT message;
        if (NetGameDistParse(pending + at + 4, size, &message)) {
            NetGameDistStreamT *stream = FindStream(pDist, message.uIdent);
            if (stream && stream->Recv)
                stream->Recv(stream, message.iSubChan, message.iKind, message.pData, message.uSize);
            if (!IsLive(pDist)) return;
        }
        at += 4 + size;
    }
    pDist->bUpdating = false;
}
