/*
 * The packets of peer links: "PGL1", one kind byte, the sender's persona in
 * 16 bytes (terminated inside them), then the payload. Internal to pellnet;
 * the parser bounds everything by the datagram's size.
 */
#ifndef PELLNET_CONNPACKET_H
#define PELLNET_CONNPACKET_H

#include <cstddef>
#include <cstdint>

namespace pellnet {

enum ConnPacketKind : uint8_t {
    kPacketHello = 1,
    kPacketAck = 2,
    kPacketBye = 3,
    kPacketPing = 4,
    kPacketLink = 6,  // a game-link datagram (pellnet/gamelink_channel.h)
};

constexpr size_t kConnPacketHeader = 21;
constexpr size_t kConnPacketMax = 1400;

struct ConnPacket {
    uint8_t uKind = 0;
    char strSender[16] = {};
    const uint8_t* pPayload = nullptr;
    size_t uPayloadSize = 0;
};

// False for anything that is not a whole packet of a known kind with a
// terminated, non-empty sender.
bool ConnPacketParse(const uint8_t* pData, size_t uSize, ConnPacket* pPacket);
// Answers the packet size, or 0 when it does not fit kConnPacketMax.
size_t ConnPacketBuild(uint8_t* pOut, uint8_t uKind, const char* pSender, const void* pPayload, size_t uSize);

}  // namespace pellnet

#endif
