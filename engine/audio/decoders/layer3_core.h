// The Layer III core: one coded granule of MPEG-1 or MPEG-2 (LSF) Layer III
// audio into requantised, stereo-processed spectral lines, and from there
// through the synthesis stages into 576 samples per channel in 16-bit range
// (full scale 32768).
//
// The core reads granule header, side information, scale factors and
// Huffman data through a bounded bit reader, keeps the scale factors of each
// channel for the scale-factor reuse of MPEG-1 granule 1, and holds two
// histories per channel: the hybrid overlap ("MP3HybridHistory") and the
// polyphase history ("PolySynthHistoryF" or "PolySynthHistoryS"). Working
// arrays live on the stack of one granule; nothing is allocated per granule.
#pragma once

#include <cstdint>

#include "engine/audio/decoders/layer3_bits.h"

namespace qv::audio::core {
class System;
}

namespace qv::audio::core::layer3 {

constexpr uint8_t HELPER_BLOCKTYPE_SHORT = 2;
// The largest magnitude of a big-value pair: 15 plus 13 linbits.
constexpr int kLargestMagnitude = 15 + (1 << 13) - 1;

struct GranuleInfo {
    uint16_t part2_3_length;
    uint16_t big_values;
    uint16_t scalefac_compress;
    uint8_t global_gain;
    uint8_t window_switching_flag;
    uint8_t blockType;
    uint8_t mixed_block_flag;
    uint8_t region0_count;
    uint8_t region1_count;
    uint8_t table_select[3];
    uint8_t count1table_select;
    uint8_t subblock_gain[3];
    uint8_t preflag;
    int32_t scalefac_scale;

    bool IsShort() const { return window_switching_flag && blockType == HELPER_BLOCKTYPE_SHORT; }
};

struct ScaleFactors {
    int16_t l[23];     // bands 0-20 read, 21 and 22 always 0
    int16_t s[3][13];  // [window][band]; bands 0-11 read, 12 always 0
};

// The polyphase path is chosen once per process: the 16-bit form when the
// processor has MMX (always, on x86-64), else the float form.
bool HasMmx();
// Tests select either path; `hasMmx` false forces the float path.
void OverrideMmx(bool hasMmx);

class CMpegL3Base {
  public:
    // Header fields (granule header or MPEG frame header).
    int32_t sampleRate = 0;
    int32_t bitrateKbps = 0;
    int32_t bytesConsumed = 0;   // granule bytes; for an MPEG header the frame length - 4
    uint16_t samplesPerFrame = 576;
    uint8_t mLayer = 3;
    uint8_t phase[2] = {1, 1};
    uint8_t mpeg25 = 0, lsf = 0, bandRow = 3, mpeg1Id = 1;
    uint8_t protectionBit = 1, bitrateIndex = 0, sampleRateIndex = 0, paddingBit = 0;
    uint8_t mode = 0, modeExtension = 0;
    uint8_t numChannels = 2;
    bool headerValid = true;  // false for the version and rate codes without band tables
    // MPEG-2.5 (band rows 6-8) is decoded only by the decoders that set this;
    // the others refuse its headers.
    bool acceptMpeg25 = false;
    // n^(4/3) for every magnitude a big-value pair can give (0 to
    // kLargestMagnitude), for the decoders that requantise by table; null:
    // magnitudes from 32 on by the cubic of their octave.
    const float* powerTable = nullptr;

    uint8_t scfsi[2][4] = {};
    GranuleInfo granules[2][2] = {};
    ScaleFactors scaleFactors[2] = {};

    BitReader bits;

    // Histories, per channel; null until allocated.
    float* hybridHistory = nullptr;      // 576 floats per channel, group layout
    void* polyphaseHistory = nullptr;    // 576 floats or 576 int16 per channel
    bool polyphaseS16 = false;           // the kind of the polyphase history
    int historyChannels = 0;             // channels the histories were sized for

    // Parses the 8-bit granule header (version, rate code, mode, extension).
    void ParseGranuleHeader(uint32_t header);
    // The side information of the granule form (no main_data_begin, scfsi
    // with granule 1). False on window switching with block type 0.
    bool ReadSideInfo(int gr);
    // One channel's side-information record.
    bool ReadGranuleRecord(GranuleInfo& gi);
    void ReadScaleFactors(int ch, int gr);
    void ReadScaleFactorsLsf(int ch, int gr);
    void DecodeHuffman(int ch, int gr, float* xr, int32_t part2Start);
    void ApplyScaleFactors(int ch, int gr, float* xr);
    void ProcessStereo(int gr, float* xr0, float* xr1);

    // Reads scale factors, Huffman data and scale-factor gains of every
    // channel, then the stereo stage. xr holds numChannels arrays of 576.
    void DecodeSpectrum(int gr, float* xr);
    // The synthesis stages for one channel: lines in xr (576, may be
    // overwritten), scratch of 576, output of 576 samples.
    void SynthesizeChannel(int ch, int gr, float* xr, float* scratch, float* out);

    // The granule at the cursor: header byte, granule index bit, side
    // information and spectrum into xr (two channels of 576). Returns the
    // granule index, or -1 when the granule cannot be decoded (reserved
    // header codes, window switching with block type 0); its lines are then
    // zero. The reader is left on the byte after the granule and
    // bytesConsumed holds the granule's length.
    int ReadGranule(float* xr);

    // Allocates the histories for `channels` (zero-filled, 16-byte
    // aligned). False when an allocation fails.
    bool AllocateHybridHistory(System* system, int channels);
    bool AllocatePolyphaseHistory(System* system, int channels, bool s16);
    void FreeHistories(System* system);
    void ClearPolyphaseHistory(int channels);
    void ResetPhases() { phase[0] = phase[1] = 1; }
};

}  // namespace qv::audio::core::layer3
