// The fast FIR engine: uniformly partitioned overlap-add convolution of a
// multichannel signal with a long impulse response. The response's partition
// spectra are 16-bit values with a per-partition divisor, cut to the
// low-frequency bins that the response file keeps. One FFT block of B
// samples spans B / M mix frames; a schedule spreads the block's FFTs,
// multiply-accumulates and inverse FFTs over those frames so that no frame
// carries a whole block's work. Runs on the mixing thread.
#pragma once

#include <cstdint>

#include "engine/audio/core/fft.h"

namespace qv::audio::core {

class SampleBuffer;
class System;

class FastFirEngine {
  public:
    // The work one mix frame of a block does.
    struct ScheduleEntry {
        int32_t macBlocks;
        int32_t inputFfts;
        int32_t outputIffts;
    };
    static_assert(sizeof(ScheduleEntry) == 12);

    // Supported: as many inputs as outputs, or one input feeding n outputs.
    int SetChannels(int inputs, int outputs);
    // M mix-frame samples, B block samples, v retained block samples, R
    // retained spectrum floats per partition, F response channels, L
    // response length. `data` is used in place and must outlive the
    // configuration; byteSwap turns big-endian partitions native once.
    int Configure(int M, int B, int v, int R, int F, int L, int16_t* data, bool byteSwap, System* system);
    // One mix frame of M samples from `in` into `out`.
    void Process(const SampleBuffer* in, SampleBuffer* out, System* system);
    void Release();
    // The engine's cost per mix frame, in the profiler's units.
    float EstimateLoad(int L, int B, int v, int M) const;
    void LoadDistributionCalc(int m, int partitions);

    bool IsConfigured() const { return mpBuffer != nullptr; }
    int GetPartitions() const { return mPartitions; }
    int GetFramesPerBlock() const { return mFramesPerBlock; }
    const ScheduleEntry* GetSchedule() const { return mpSchedule; }
    float GetPercentCut() const { return mPercentCut; }

  private:
    float* InputChannel(int set, int channel) const { return mpInput[set] + channel * mStride; }
    float* HistorySlot(int slot) const { return mpHistory + slot * mRetained; }
    const int16_t* Partition(int channel, int partition) const {
        return mpFilter + mPartitionStride * (channel + partition * mNumFilterChannels);
    }
    void ForwardBlock(int channel);
    void MultiplyAccumulate(int block);
    void FinishBlock();

    System* mpSystem = nullptr;
    uint8_t* mpBuffer = nullptr;
    float* mpInput[2] = {};
    float* mpHistory = nullptr;
    int16_t* mpFilter = nullptr;
    float* mpAccumulators = nullptr;
    float* mpOverlap[2] = {};
    ScheduleEntry* mpSchedule = nullptr;
    int32_t mStride = 0;  // floats per channel of the input and accumulator sets
    int32_t mNumFilterChannels = 0;
    int32_t mPartitions = 0;
    int32_t mRingPosition = 0;
    int32_t mLastPartitionLength = 0;
    int32_t mFrameSamples = 0;  // M
    int32_t mBlockSamples = 0;  // B
    int32_t mFftFloats = 0;     // 2B + 2
    int32_t mRetained = 0;      // R
    int32_t mFramesPerBlock = 0;
    int32_t mPartitionStride = 0;  // R + 8 int16 values
    int32_t mFrameIndex = 0;
    float mPercentCut = 0.0f;
    uint8_t mOverlapSelector = 0;
    uint8_t mInputSelector = 0;
    FftDesc mFft;
    int32_t mInputChannels = 0;
    int32_t mOutputChannels = 0;
    int32_t mFftsDone = 0;
    int32_t mMacsDone = 0;
    int32_t mIfftsDone = 0;
};

}  // namespace qv::audio::core
