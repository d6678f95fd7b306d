// The packet player: a sound fed in pieces. The caller submits packets (a
// frame count and one sample pointer per channel) into a ring inside a block
// of its own memory; the mixer's packet unpackers take them channel by
// channel, and the player reports back through two callbacks, queued on the
// mixing side and delivered after each mixed piece, when a packet is no
// longer needed and how many frames have been played.
//
// A handle is a slot index, not a voice handle. Callers hold the System
// lock (create and destroy take it themselves).
#pragma once

#include <cstdint>

#include "engine/zod9/cmn/snd_tags.h"
#include "engine/zod9/cmn/snd_voice.h"

struct SNDPACKET {
    uint32_t reserved0;
    uint32_t numframes;  // frames in bits 0-30; bit 31 continues the previous packet
    uint32_t reserved1;
    const void* psamples[6];
};

using SNDPKTRELEASECB = void (*)(const void* firstSamples, void* userdata);
using SNDPKTFRAMESCB = void (*)(int handle, int frames, void* userdata);

int SNDPKTPLAY_memsize(int packets);
int SNDPKTPLAY_create(SNDPKTRELEASECB release, SNDPKTFRAMESCB frames, void* userdata, void* block, int blocksize);
int SNDPKTPLAY_start(int handle, const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attr, SNDPLAYOPTS* options);
int SNDPKTPLAY_submit(int handle, const SNDPACKET* packet);
int SNDPKTPLAY_submitspace(int handle);
int SNDPKTPLAY_framesoutstanding(int handle);
int SNDPKTPLAY_stop(int handle);
int SNDPKTPLAY_destroy(int handle);

// Mixing side (the packet unpackers, through the packet source table).
const void* SNDPKTPLAYI_get(int handle, int channel, int* frames, int* continuation, int* bytes = nullptr);
// SNDPKTPLAY_submit with the bytes each channel's data may be read from (a
// stream chunk's rest); null or 0 entries leave the channel unbounded.
int SNDPKTPLAYI_submitbounded(int handle, const SNDPACKET* packet, const uint32_t* channelBytes);
void SNDPKTPLAYI_freeframes(int handle, int member, int frames);
// The submitter sends no further packet for the sound, until it submits one
// again: a time-stretched voice then ends with the frames it holds rather
// than wait for frames its stretch data counts but the sound never gets.
void SNDPKTPLAYI_enddata(int handle);
int SNDPKTPLAYI_voicetopackethandle(int voice);
// Delivers the queued callbacks in order.
void SNDPKTPLAYI_docallbacks();
// Calls the release callback at once for every packet not yet released, so
// that an owner that stops the player gets all its buffers back.
void SNDPKTPLAYI_releasequeued(int handle);

namespace Zod9 {
// Start-up and tear-down of the slot table (system layer).
void SNDPKTPLAYI_init(int slots);
void SNDPKTPLAYI_shutdown();
}  // namespace Zod9
