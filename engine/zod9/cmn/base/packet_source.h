// What the mixer's packet unpackers need of the packet player and the voice
// table. Both live above the mixer, so they hand their entry points down
// through this table when the library starts; until then a packet voice
// finds no packets.
#pragma once

#include <cstdint>

namespace Zod9 {

struct PacketSource {
    // The next packet's data for `channel`, null when none is queued, the
    // all-ones pointer when the packet carries nothing for that channel.
    // `bytes` is how many bytes the channel's data may be read from
    // (kUnboundedPacketBytes when the submitter vouches for its memory).
    const void* (*get)(int handle, int channel, int* frames, int* continuation, int* bytes);
    // Samples of the member's packets taken since its last report.
    void (*freeframes)(int handle, int member, int frames);
    // The packet player that plays on a master voice, or -1.
    int (*voicetopackethandle)(int voice);
    // The channel of its sample that a mixer voice plays (0 to 5).
    int (*samplechannel)(int voice);
    // The master voice of a mixer voice.
    int (*mastervoice)(int voice);
    // Frames the packet player holds for its sound, queued or being taken.
    int (*framesoutstanding)(int handle);
    // Non-zero once the submitter has said that no further packet follows
    // for the sound (cleared again by the next packet it submits).
    int (*dataended)(int handle);
    // Packets the ring still takes; 0 when the submitter must wait for the
    // voice to take one before it can send more.
    int (*submitspace)(int handle);
};

void SetPacketSource(const PacketSource* source);
// Null before the library installed its table.
const PacketSource* GetPacketSource();

constexpr int kUnboundedPacketBytes = 0x7FFFFFFF;

// The all-ones pointer of a packet without data for a channel.
inline const void* NoChannelData() { return reinterpret_cast<const void*>(~uintptr_t(0)); }

}  // namespace Zod9
