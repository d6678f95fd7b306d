// The codec table of the legacy mixer and the unpacker nodes that start every
// voice chain: they turn a voice's stored data into floats on the 16-bit
// scale. Rows by sample representation (8 PCM16, 10 XA, 4 and 22 MT, 16 MPEG
// Layer III, 23 VyLayer3), columns by play mode (one-shot, looped, packet).
#pragma once

#include <cstdint>

#include "engine/zod9/mix/filter_state.h"
#include "engine/zod9/mix/mixer.h"

namespace Zod9 {

using UnpackerInit = int (*)(SNDFILTERSTATE* node, MIXPLAYINIT* record);

struct CodecEntry {
    UnpackerInit init;
    int size;
};

constexpr int kCodecRows = 6;
constexpr int kCodecEntries = kCodecRows * 3;

void SNDSYS_linkpcm();
void SNDSYS_linkxa();
void SNDSYS_linkmt();
void SNDSYS_linklayer3();
void SNDSYS_linkvylayer3();
const CodecEntry* SNDI_codecentry(int index);

// Row of a representation code, -1 when unknown.
int SNDI_codecrow(int samplerep);

// Allocates and initialises the unpacker node for the representation and
// play type; null (after the matching report) when there is none.
SNDFILTERSTATE* SNDI_makeunpacker(int samplerep, int playtype, int loopend, MIXPLAYINIT* record, const char* tag,
                                  uint8_t port, const char* unsupportedMessage);

// An unpacker outside any voice; null data selects the packet mode.
SNDFILTERSTATE* SNDI_unpackallinit(const void* data, int samplerep, int loopstart, int loopend, int channels,
                                   int frames, int voice, int version, int (**getframe)(SNDFILTERSTATE*));

int SFILTER_unpackpcmf(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);
int SFILTER_unpackpcmlf(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);
int SFILTER_unpackxaf(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);
int SFILTER_unpackxalf(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);
// Packet members: the samples taken in this call (0 when no packet was there).
int SFILTER_unpackpcmpf(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);
int SFILTER_unpackxapf(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);
int SFILTER_unpackmpegp(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);
int SFILTER_unpackmtf(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);
int SFILTER_unpackmtlf(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);
int SFILTER_unpackmtpf(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);
int SFILTER_unpackvylayer3(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);
int SFILTER_unpackvylayer3l(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);
int SFILTER_unpackvylayer3p(SNDFILTERSTATE* node, int frames, float* scratch, float* out, int port);

}  // namespace Zod9
