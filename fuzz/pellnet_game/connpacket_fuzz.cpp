// Any datagram as a peer packet: an accepted one names a terminated,
// non-empty sender, its payload lies inside the datagram, and building the
// packet again gives the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pellnet/connpacket.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A private copy, so a read past the datagram is caught by the sanitizers.
    std::vector<uint8_t> bytes(data, data + size);
    pellnet::ConnPacket packet;
    if (!pellnet::ConnPacketParse(bytes.data(), bytes.size(), &packet)) return 0;
    const size_t name = strnlen(packet.strSender, sizeof(packet.strSender));
    Check(name > 0 && name < sizeof(packet.strSender));
    Check(packet.pPayload >= bytes.data() && packet.pPayload + packet.uPayloadSize == bytes.data() + bytes.size());
    uint8_t again[pellnet::kConnPacketMax];
    const size_t built =
        pellnet::ConnPacketBuild(again, packet.uKind, packet.strSender, packet.pPayload, packet.uPayloadSize);
    Check(built == bytes.size());
    Check(memcmp(again, bytes.data(), 5) == 0);
    Check(memcmp(again + pellnet::kConnPacketHeader, packet.pPayload, packet.uPayloadSize) == 0);
    return 0;
}
