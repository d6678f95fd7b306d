// Raw packets on ConnApi's game links: the calls over each link's channel.
#include "pellnet/netgamelink.h"

#include "pellnet/gamelink_channel.h"
#include "pellnet/netgamedist_internal.h"
#include "pellnet/nettick.h"

namespace {

struct RawLinkSend {
    NetGameLinkRefT* pLink;
    bool bSent;
};

void EmitRawLink(void* pContext, const uint8_t* pData, size_t uSize) {
    auto* send = static_cast<RawLinkSend*>(pContext);
    send->bSent = pellnet::ConnApiSendLink(send->pLink->pConnApi, send->pLink->strName, pData, uSize);
}

constexpr int32_t kRawPacketHead = 8;  // uWhen, uLen, uKind, uPad

}  // namespace

extern "C" int32_t NetGameLinkSend(NetGameLinkRefT* pLink, NetGamePacketT* pPacket, int32_t iFlags) {
    if (!pLink || !pLink->pChannel || !pPacket || pPacket->uLen > NETGAMELINK_MAX_BODY) return -1;
    if (!pellnet::ConnApiIsConnected(pLink->pConnApi, pLink->strName)) return -1;
    pPacket->uWhen = NetTick();
    RawLinkSend send{pLink, false};
    const bool reliable = (iFlags & NETGAMELINK_SEND_RELIABLE) != 0;
    if (!pLink->pChannel->Send(*pPacket, reliable, pPacket->uWhen, EmitRawLink, &send)) return 0;
    // A reliable packet that did not leave now goes with the next resend.
    if (!send.bSent && !reliable) return -1;
    return kRawPacketHead + pPacket->uLen;
}

extern "C" int32_t NetGameLinkRecv(NetGameLinkRefT* pLink, NetGamePacketT* pPacket, int32_t iFlags) {
    if (!pLink || !pLink->pChannel || !pPacket) return -1;
    if (!pLink->pChannel->Peek(pPacket)) return 0;
    if (iFlags & NETGAMELINK_RECV_TAKE) pLink->pChannel->Pop();
    return kRawPacketHead + pPacket->uLen;
}
