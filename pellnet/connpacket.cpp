// Peer packet reading and writing.
#include "pellnet/connpacket.h"

#include <cstring>

namespace pellnet {

namespace {
constexpr uint8_t kMagic[4] = {'P', 'G', 'L', '1'};

bool IsKnownKind(uint8_t kind) {
    switch (kind) {
    case kPacketHello:
    case kPacketAck:
    case kPacketBye:
    case kPacketPing:
    case kPacketLink: return true;
    default: return false;
    }
}
}  // namespace

bool ConnPacketParse(const uint8_t* pData, size_t uSize, ConnPacket* pPacket) {
    if (!pData || !pPacket || uSize < kConnPacketHeader || uSize > kConnPacketMax) return false;
    if (memcmp(pData, kMagic, sizeof(kMagic)) != 0) return false;
    const uint8_t kind = pData[4];
    if (!IsKnownKind(kind)) return false;
    const char* sender = reinterpret_cast<const char*>(pData + 5);
    const size_t length = strnlen(sender, sizeof(pPacket->strSender));
    if (length == 0 || length == sizeof(pPacket->strSender)) return false;
    pPacket->uKind = kind;
    memset(pPacket->strSender, 0, sizeof(pPacket->strSender));
    memcpy(pPacket->strSender, sender, length);
    pPacket->pPayload = pData + kConnPacketHeader;
    pPacket->uPayloadSize = uSize - kConnPacketHeader;
    return true;
}

size_t ConnPacketBuild(uint8_t* pOut, uint8_t uKind, const char* pSender, const void* pPayload, size_t uSize) {
    if (!pOut || !pSender || uSize > kConnPacketMax - kConnPacketHeader) return 0;
    memcpy(pOut, kMagic, sizeof(kMagic));
    pOut[4] = uKind;
    memset(pOut + 5, 0, 16);
    strncpy(reinterpret_cast<char*>(pOut + 5), pSender, 15);
    if (uSize) memcpy(pOut + kConnPacketHeader, pPayload, uSize);
    return kConnPacketHeader + uSize;
}

}  // namespace pellnet
