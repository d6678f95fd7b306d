// Any bytes as a run of raw game-link datagrams from a peer (each prefixed
// by one length byte): the receiving end never holds more than its window,
// reads back only whole packets, and its acknowledgements stay sane.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pellnet/gamelink_channel.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

void Ignore(void*, const uint8_t* data, size_t size) {
    Check(data != nullptr && size >= pellnet::kGameLinkHeader && size <= pellnet::kGameLinkDatagramMax);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One channel for every input (it is large); Reset starts each afresh.
    static pellnet::GameLinkChannel* channel = new pellnet::GameLinkChannel;
    channel->Reset();
    NetGamePacketT packet{};
    for (uint32_t i = 0; i < 3; ++i) channel->Send(packet, true, 0, Ignore, nullptr);
    uint32_t now = 0;
    for (size_t at = 0; at < size;) {
        const size_t length = data[at++];
        const size_t take = length < size - at ? length : size - at;
        // A private copy, so a read past the datagram is caught by the sanitizers.
        std::vector<uint8_t> datagram(data + at, data + at + take);
        channel->Arrive(datagram.data(), datagram.size(), now);
        at += take;
        now += 40;
        channel->Service(now, Ignore, nullptr);
        Check(channel->Waiting() <= NETGAMELINK_WINDOW);
        Check(channel->InFlight() <= 3);
        if (channel->Peek(&packet)) {
            Check(packet.uLen <= NETGAMELINK_MAX_BODY);
            channel->Pop();
        }
    }
    return 0;
}
