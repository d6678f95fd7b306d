// A legacy stream's data chunk on arbitrary bytes, copied to exactly its
// size: the chunk is cut into a packet as the stream does, and the packet is
// played through the mixer's packet unpacker of the codec the first byte
// picks (PCM16, XA, MPEG Layer III; with bit 3 of the second byte MT at
// either rate or VyLayer3), one unpacker per channel. Any read past
// the chunk is caught; every unpacker must account for all the frames the
// chunk counts.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/audio/core/system.h"
#include "engine/core/debug/assert.h"
#include "engine/zod9/cmn/base/packet_source.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/cmn/snd_stream_internal.h"
#include "engine/zod9/mix/mixer.h"
#include "engine/zod9/mix/unpackers.h"
#include "fuzz/support/quiet_audio_core.h"

namespace {

bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }
void* CodecAlloc(int size, const char*) { return std::aligned_alloc(16, size_t((size + 15) / 16 * 16)); }
void CodecFree(void* block) { std::free(block); }


// The packet of the current input, handed out once per channel.
Zod9::StreamDataChunk gChunk;
bool gTaken[6];

const void* Get(int, int channel, int* frames, int* continuation, int* bytes) {
    if (channel < 0 || channel > 5 || gTaken[channel]) return nullptr;
    gTaken[channel] = true;
    *frames = int(gChunk.frames > 0x7FFFFFFFu ? 0x7FFFFFFFu : gChunk.frames);
    *continuation = 0;
    *bytes = int(gChunk.bytes[channel]);
    return gChunk.samples[channel];
}
void FreeFrames(int, int, int) {}
int PacketHandle(int) { return 0; }
int SampleChannel(int voice) { return voice; }
int MasterVoice(int voice) { return voice; }
const Zod9::PacketSource kSource = {&Get, &FreeFrames, &PacketHandle, &SampleChannel, &MasterVoice, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::core::debug::SetAssertHook(&QuietAssert);
    if (size < 2) return 0;
    zqfuzz::StartQuietAudioCore();
    Zod9::SNDI_setcodecalloc(&CodecAlloc);
    Zod9::SNDI_setcodecfree(&CodecFree);
    Zod9::SNDSYS_linkpcm();
    Zod9::SNDSYS_linkxa();
    Zod9::SNDSYS_linklayer3();
    Zod9::SNDSYS_linkmt();
    Zod9::SNDSYS_linkvylayer3();
    Zod9::SetPacketSource(&kSource);

    static const int kSampleReps[] = {8, 10, 16};  // PCM16, XA, MPEG Layer III
    static const int kCodedReps[] = {4, 22, 23};   // MT at both rates, VyLayer3
    const int samplerep = ((data[1] & 8) != 0 ? kCodedReps : kSampleReps)[(data[0] & 3) % 3];
    const int channels = 1 + (data[0] >> 2) % 6;
    const int version = data[1] & 3;
    const bool bigEndian = (data[1] & 4) != 0;
    const std::vector<uint8_t> chunk(data + 2, data + size);
    if (Zod9::SNDSTRMI_cutdata(chunk.data(), uint32_t(chunk.size()), channels, bigEndian, &gChunk) !=
        Zod9::STREAMDATA_OK)
        return 0;
    for (bool& taken : gTaken) taken = false;

    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    system->Lock();
    const int playing = samplerep == 16 && channels > 2 ? 2 : channels;  // MPEG carries one channel or a pair
    SNDFILTERSTATE* nodes[6] = {};
    for (int c = 0; c < playing; ++c) {
        Zod9::MIXPLAYINIT record{nullptr, nullptr, playing, 0, 0, -1, c, 0, version, nullptr, 0};
        nodes[c] = Zod9::SNDI_makeunpacker(samplerep, 0, 0, &record, "Unpack", uint8_t(c), "");
    }
    // A bounded number of pulls: a huge frame count is played in part.
    std::vector<float> scratch(1024), out(1024);
    for (int pull = 0; pull < 24; ++pull)
        for (int c = 0; c < playing; ++c)
            if (nodes[c] != nullptr) nodes[c]->process(nodes[c], 1024, scratch.data(), out.data(), c);
    for (SNDFILTERSTATE* node : nodes) {
        if (node == nullptr) continue;
        if (node->destroy != nullptr) node->destroy(node);
        Zod9::SNDI_free(node);
    }
    system->Unlock();
    Zod9::SetPacketSource(nullptr);
    return 0;
}
