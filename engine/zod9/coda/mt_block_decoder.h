// The MT block decoder of the legacy codec layer: a low-rate predictive
// codec. A frame of 432 samples carries twelve reflection coefficients and
// four subframes of 108 samples, each a long-term (pitch) prediction from
// the excitation history plus a coded excitation; a 12th-order all-pole
// lattice, converted to direct form, turns the excitation into samples on
// the 16-bit scale. Bits are read least significant first.
//
// In header mode every block begins with a marker byte; the marker 0xEE says
// that a patch of raw samples follows the block's bits. The input is outside
// data: every read is bounded by the byte budget given to SetInput (bytes
// beyond it read as zero), so a short input decodes as noise or silence but
// never reads past its end.
#pragma once

#include <cstdint>

namespace Zod9 {

class CMTBLKDecf {
  public:
    static constexpr int kFrameSamples = 432;
    static constexpr int kSubframeSamples = 108;
    static constexpr int kHistorySamples = 324;
    static constexpr int kOrder = 12;
    static constexpr int kGainEntries = 64;
    static constexpr uint8_t kPatchMarker = 0xEE;

    // The words that say where a decoder stands; the unpackers raise
    // readHeader before the first input of a stream and after a loop jump.
    struct State {
        uint32_t bitWindow;
        int32_t pending;
        int32_t readHeader;
    };

    // Through the codec allocation hook ("CMTBLKDecf"); null when refused.
    static CMTBLKDecf* Create();
    static void Destroy(CMTBLKDecf* decoder);

    // 0; -1 for null data or while samples of the earlier input remain.
    int SetInput(const uint8_t* data, int byteBudget, int samples);
    // Writes up to `count` samples from *output on (the pointer is not
    // moved); returns how many.
    int Decode(float** output, int count);
    State GetState() const { return {mBitWindow, mPending, mReadHeader}; }
    void SetState(const State& state) {
        mBitWindow = state.bitWindow;
        mPending = state.pending;
        mReadHeader = state.readHeader;
    }
    void SetHeaderMode(int value) { mHeaderMode = value; }
    int Remaining() const { return mRemaining; }
    float Gain(int index) const { return index >= 0 && index < kGainEntries ? mGain[index] : 0.0f; }

  private:
    CMTBLKDecf() = default;

    uint8_t ByteAt(const uint8_t* p) const;
    void StartBits(const uint8_t* at);
    uint32_t ReadBits(int n);
    void ReadStreamHeader();
    void DecodeFrame();
    void ReadExcitation(float* e, int start, int step, bool entropy);
    void Synthesise(float* block, int samples);
    void ApplyPatch();
    void NextBlock();

    // Bit reader: the next bit is bit 0 of the window; 8 to 15 bits are
    // valid between reads.
    const uint8_t* mpCursor = nullptr;
    uint32_t mBitWindow = 0;
    int32_t mBitCount = 0;
    int32_t mHalfRate = 0;
    int32_t mThreshold = 32;
    float mGain[kGainEntries] = {};
    float mReflection[kOrder] = {};
    // The last twelve outputs, the newest first.
    float mMemory[kOrder] = {};
    // History (324) then the current frame (432): excitation, then output.
    float mExcitation[kHistorySamples + kFrameSamples] = {};
    int32_t mPending = 0;
    const uint8_t* mpBlockStart = nullptr;
    const uint8_t* mpInputStart = nullptr;
    const uint8_t* mpInputEnd = nullptr;
    int16_t mPatchCount = 0;
    int16_t mPatchOffset = 0;
    int32_t mRemaining = 0;
    int32_t mReadHeader = 0;
    int32_t mPatchPending = 0;
    int32_t mHeaderMode = 1;
};

// The reflection coefficient of a 6-bit code.
float MtReflectionCoefficient(int code);

}  // namespace Zod9
