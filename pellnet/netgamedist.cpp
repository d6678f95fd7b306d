// Distribution handles over game links. Each handle keeps two byte buffers
// of [size:4][message] records: the messages the link could not take yet,
// and the messages taken from the link: those of the update in progress,
// behind those kept at its front for a stream not made yet.
#include "pellnet/netgamedist.h"

#include <cstring>
#include <new>

#include "pellnet/bigendian.h"
#include "pellnet/memgroup.h"
#include "pellnet/netgamedist_internal.h"
#include "pellnet/nettick.h"

namespace {

constexpr uint32_t kRecordHead = 4;

// A buffer of [size:4][message] records.
struct RecordBuffer {
    uint8_t *pBytes = nullptr;
    uint32_t uCapacity = 0;
    uint32_t uUsed = 0;

    bool Fits(uint32_t uSize) const { return uUsed + kRecordHead + uSize <= uCapacity; }
    void Append(const uint8_t *pData, uint32_t uSize) {
        pellnet::PutBigEndian32(pBytes + uUsed, uSize);
        memcpy(pBytes + uUsed + kRecordHead, pData, uSize);
        uUsed += kRecordHead + uSize;
    }
};

}  // namespace

struct NetGameDistRefT {
    NetGameLinkRefT *pLink = nullptr;
    NetGameDistLinkStatusT *pStatus = nullptr;
    NetGameDistLinkSendT *pSend = nullptr;
    NetGameDistLinkRecvT *pRecv = nullptr;
    NetGameDistStreamT *pStreams = nullptr;
    RecordBuffer In;   // taken from the link, handed out by the update; its first uKept bytes wait for their streams
    uint32_t uKept = 0;
    RecordBuffer Out;  // waiting for room in the link's window
    bool bUpdating = false;
    bool bDestroyed = false;  // destroyed by a receive function: freed when the update ends
};

namespace {

bool LinkOpen(NetGameDistRefT *pDist) {
    NetGameLinkStatT status{};
    return pDist->pStatus(pDist->pLink, &status) == 0 && status.bIsOpen != 0;
}

// 1: sent, 0: the link's window is full, -1: the link refused it.
int32_t SendToLink(NetGameDistRefT *pDist, const uint8_t *pMessage, uint32_t uSize) {
    NetGamePacketT packet{};
    packet.uKind = NETGAMEDIST_PACKET_KIND;
    packet.uLen = uint16_t(uSize);
    memcpy(packet.aBody, pMessage, uSize);
    const int32_t result = pDist->pSend(pDist->pLink, &packet, NETGAMELINK_SEND_RELIABLE);
    return result > 0 ? 1 : result;
}

// Sends the waiting messages in order while the link takes them.
void Flush(NetGameDistRefT *pDist) {
    uint32_t at = 0;
    while (at + kRecordHead <= pDist->Out.uUsed) {
        const uint32_t size = pellnet::GetBigEndian32(pDist->Out.pBytes + at);
        if (SendToLink(pDist, pDist->Out.pBytes + at + kRecordHead, size) == 0) break;
        at += kRecordHead + size;  // sent, or refused for good
    }
    memmove(pDist->Out.pBytes, pDist->Out.pBytes + at, pDist->Out.uUsed - at);
    pDist->Out.uUsed -= at;
}

int32_t StreamSend(NetGameDistStreamT *pStream, int32_t iSubChan, int32_t iKind, const void *pData, uint32_t uSize) {
    if (!pStream || !pStream->pDist || uSize > NETGAMEDIST_MAX_MESSAGE) return -1;
    if (uSize && !pData) return -1;
    NetGameDistRefT *dist = pStream->pDist;
    uint8_t message[NETGAMELINK_MAX_BODY];
    pellnet::PutBigEndian32(message, pStream->uIdent);
    pellnet::PutBigEndian32(message + 4, uint32_t(iSubChan));
    pellnet::PutBigEndian32(message + 8, uint32_t(iKind));
    if (uSize) memcpy(message + NETGAMEDIST_HEADER, pData, uSize);
    const uint32_t total = NETGAMEDIST_HEADER + uSize;
    // Behind the messages already waiting, so that they keep their order.
    if (dist->Out.uUsed == 0) {
        const int32_t sent = SendToLink(dist, message, total);
        if (sent != 0) return sent > 0 ? int32_t(uSize) : -1;
    }
    if (!dist->Out.Fits(total)) return -1;
    dist->Out.Append(message, total);
    return int32_t(uSize);
}

NetGameDistStreamT *FindStream(NetGameDistRefT *pDist, uint32_t uIdent) {
    for (NetGameDistStreamT *stream = pDist->pStreams; stream; stream = stream->pNext)
        if (stream->uIdent == uIdent) return stream;
    return nullptr;
}

// Whether a message kept in the first `uKept` bytes of the input buffer
// waits for the stream `uIdent`.
bool KeptFor(const NetGameDistRefT *pDist, uint32_t uKept, uint32_t uIdent) {
    for (uint32_t at = 0; at + kRecordHead + 4 <= uKept; at += kRecordHead + pellnet::GetBigEndian32(pDist->In.pBytes + at))
        if (pellnet::GetBigEndian32(pDist->In.pBytes + at + kRecordHead) == uIdent) return true;
    return false;
}

// Takes arriving messages from the link while the input buffer holds them.
// Kept messages give way to arriving ones: the link never waits on a
// stream that is not made.
void Take(NetGameDistRefT *pDist) {
    NetGamePacketT packet;
    while (pDist->pRecv(pDist->pLink, &packet, 0) > 0) {
        const bool ours = packet.uKind == NETGAMEDIST_PACKET_KIND && packet.uLen <= NETGAMELINK_MAX_BODY;
        if (ours && !pDist->In.Fits(packet.uLen) && pDist->uKept > 0 && pDist->In.uUsed == pDist->uKept)
            pDist->In.uUsed = pDist->uKept = 0;
        if (ours && !pDist->In.Fits(packet.uLen)) break;  // left in the link for the next update
        pDist->pRecv(pDist->pLink, &packet, NETGAMELINK_RECV_TAKE);
        if (ours) pDist->In.Append(packet.aBody, packet.uLen);
    }
}

void FreeHandle(NetGameDistRefT *pDist) {
    PellMemFree(pDist->In.pBytes);
    PellMemFree(pDist->Out.pBytes);
    pDist->~NetGameDistRefT();
    PellMemFree(pDist);
}

}  // namespace

extern "C" int32_t NetGameDistParse(const uint8_t *pData, uint32_t uSize, NetGameDistMessageT *pMessage) {
    if (!pData || !pMessage || uSize < NETGAMEDIST_HEADER || uSize - NETGAMEDIST_HEADER > NETGAMEDIST_MAX_MESSAGE)
        return 0;
    pMessage->uIdent = pellnet::GetBigEndian32(pData);
    pMessage->iSubChan = int32_t(pellnet::GetBigEndian32(pData + 4));
    pMessage->iKind = int32_t(pellnet::GetBigEndian32(pData + 8));
    pMessage->pData = pData + NETGAMEDIST_HEADER;
    pMessage->uSize = uSize - NETGAMEDIST_HEADER;
    return 1;
}

extern "C" int32_t NetGameLinkStatus(NetGameLinkRefT *pLink, NetGameLinkStatT *pStat) {
    if (!pLink || !pStat) return -1;
    *pStat = NetGameLinkStatT{};
    pStat->uTick = NetTick();
    pStat->bIsOpen = pellnet::ConnApiIsConnected(pLink->pConnApi, pLink->strName) ? 1 : 0;
    return 0;
}

extern "C" NetGameDistRefT *NetGameDistCreate(NetGameLinkRefT *pLink, NetGameDistLinkStatusT *pStatus,
                                              NetGameDistLinkSendT *pSend, NetGameDistLinkRecvT *pRecv,
                                              int32_t iInSize, int32_t iOutSize) {
    if (!pLink || !pStatus || !pSend || !pRecv) return nullptr;
    if (iInSize < NETGAMEDIST_MIN_BUFFER || iOutSize < NETGAMEDIST_MIN_BUFFER) return nullptr;
    void *memory = PellMemAlloc(sizeof(NetGameDistRefT));
    if (!memory) return nullptr;
    auto *dist = new (memory) NetGameDistRefT;
    dist->In.pBytes = static_cast<uint8_t *>(PellMemAlloc(size_t(iInSize)));
    dist->Out.pBytes = static_cast<uint8_t *>(PellMemAlloc(size_t(iOutSize)));
    if (!dist->In.pBytes || !dist->Out.pBytes) {
        FreeHandle(dist);
        return nullptr;
    }
    dist->In.uCapacity = uint32_t(iInSize);
    dist->Out.uCapacity = uint32_t(iOutSize);
    dist->pLink = pLink;
    dist->pStatus = pStatus;
    dist->pSend = pSend;
    dist->pRecv = pRecv;
    return dist;
}

extern "C" void NetGameDistDestroy(NetGameDistRefT *pDist) {
    if (!pDist) return;
    // What waits for the link goes before the handle: the last messages of
    // a match (a player's word of leaving) are sent while the peer is there.
    if (LinkOpen(pDist)) Flush(pDist);
    while (pDist->pStreams) NetGameDistDestroyStream(pDist, pDist->pStreams);
    if (pDist->bUpdating)
        pDist->bDestroyed = true;
    else
        FreeHandle(pDist);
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
    // Only a connected peer is sent to; what arrived before it went is
    // still delivered.
    if (LinkOpen(pDist)) Flush(pDist);
    Take(pDist);
    // A receive function may send, make or destroy streams or even destroy
    // this handle, whose buffers then go when the delivery ends. A message
    // whose stream is not made yet (the peer's side started first) is kept
    // at the front for it, with what comes after it for the same stream,
    // in the order they came, while half the buffer holds them.
    const uint32_t total = pDist->In.uUsed;
    uint32_t kept = 0;
    for (uint32_t at = 0; at + kRecordHead <= total && !pDist->bDestroyed;) {
        const uint32_t size = pellnet::GetBigEndian32(pDist->In.pBytes + at);
        NetGameDistMessageT message;
        if (NetGameDistParse(pDist->In.pBytes + at + kRecordHead, size, &message)) {
            NetGameDistStreamT *stream = FindStream(pDist, message.uIdent);
            if (!stream || KeptFor(pDist, kept, message.uIdent)) {
                if (kept + kRecordHead + size <= pDist->In.uCapacity / 2) {
                    memmove(pDist->In.pBytes + kept, pDist->In.pBytes + at, kRecordHead + size);
                    kept += kRecordHead + size;
                }
            } else if (stream->Recv) {
                stream->Recv(stream, message.iSubChan, message.iKind, message.pData, message.uSize);
            }
        }
        at += kRecordHead + size;
    }
    if (pDist->bDestroyed) {
        FreeHandle(pDist);
        return;
    }
    pDist->In.uUsed = pDist->uKept = kept;
    pDist->bUpdating = false;
}
