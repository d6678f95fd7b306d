// The fast FIR engine.
#include "engine/audio/core/fast_fir.h"

#include <cstring>

#include "engine/audio/core/audio_check.h"
#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/sample_buffer.h"
#include "engine/audio/core/system.h"

namespace qv::audio::core {
namespace {

// Cost model, in units of one FFT of the block.
constexpr float kFftCost = 33.62f;
constexpr float kMacCost = 36.32f;
constexpr float kOverlapCost = 15.23f;

// 0x1234 becomes 0x3412.
uint16_t Swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }

}  // namespace

// Has to come before Configure, which sizes its buffers by these counts and refuses unsupported
// pairs. The counts survive Release.
int FastFirEngine::SetChannels(int inputs, int outputs) {
    mInputChannels = inputs;
    mOutputChannels = outputs;
    return 1;
}

// Returns 1 when ready and 0 when refused. An earlier configuration is already released by the
// time most refusals happen, so after a 0 Process does nothing until a Configure succeeds.
int FastFirEngine::Configure(int M, int B, int v, int R, int F, int L, int16_t* data, bool byteSwap,
                             System* system) {
    mpSystem = system;
    if (mInputChannels == mOutputChannels) {
        QVA_CHECK(system, F == mInputChannels || F == 1,
                  "((numFilterChannels == mInputChannels) || (numFilterChannels == 1))",
                  " ReverbIR::Configure: Impulse Response File must be either mono, or have the same number of "
                  "channels the IR Reverb input ");
    } else {
        QVA_CHECK(system, F == mOutputChannels, "(numFilterChannels == mOutputChannels)",
                  " ReverbIR::Configure: Impulse Response File must have the same number of channels the IR "
                  "Reverb output ");
    }
    // Release also drops the FFT instance, so the one created below fits the new block size.
    if (mpBuffer != nullptr) Release();

    // Refuse what the engine cannot run rather than index outside its memory.
    const bool channelsOk = mInputChannels > 0 && mOutputChannels > 0 &&
                            (mInputChannels == mOutputChannels ? (F == mInputChannels || F == 1)
                                                               : (mInputChannels == 1 && F == mOutputChannels));
    if (!channelsOk || M <= 0 || B <= 0 || L <= 0 || R <= 0 || data == nullptr) return 0;

    // Rounded up: L = 1000 with B = 256 gives 4 partitions, the last 232 long. An exact multiple
    // such as 1024 has a full last partition.
    mPartitions = (L + B - 1) / B;
    mLastPartitionLength = L % B != 0 ? L % B : B;
    mFrameSamples = M;
    mBlockSamples = B;
    // Share of the spectrum that is dropped: B = 256 and v = 64 give 75.
    mPercentCut = float(B - v) / float(B) * 100.0f;
    // A real FFT over 2B samples has B + 1 complex bins, hence 2B + 2 floats. With B = 256 that is
    // 514, and the stride becomes 528 so every channel starts aligned.
    mFftFloats = 2 * B + 2;
    mStride = int32_t(AlignUp(uintptr_t(2 * B + 2), 16));

    QVA_CHECK(system, (R & 0x1f) == 0, "((numRetainedFFTSamples & 0x1f)==0)",
              " FastFirEngine::Configure: mFFTSamplesRetained not an acceptable multiple.");
    mFramesPerBlock = B / M;
    QVA_CHECK(system, B % M == 0, "(numBlockSamples % numMixFrameSamples == 0)",
              " FastFirEngine::Configure: invalid filter file!");
    // R may not exceed the spectrum, as ForwardBlock copies R floats out of it. B % M == 0 also
    // rules out M > B, so there is at least one frame per block.
    if ((R & 0x1f) != 0 || R > mFftFloats || B % M != 0) return 0;

    // m ends as log2 of the FFT size: B = 256 gives 512 and m = 9.
    int m = 0;
    for (int temp = 2 * B; temp > 1; temp /= 2) {
        QVA_CHECK(system, temp % 2 == 0, "((temp % 2) == 0)", "FFT Size Not a Power of 2!!");
        if (temp % 2 != 0) return 0;
        ++m;
    }

    // One zero-filled block: two input sets, the spectra history, the
    // accumulators, two overlap sets and the schedule.
    const size_t inputSet = size_t(mInputChannels) * size_t(mStride) * sizeof(float);
    // Only the R retained floats of each past spectrum are stored, one slot per input channel and
    // partition.
    const size_t history = size_t(mPartitions) * size_t(mInputChannels) * size_t(R) * sizeof(float);
    const size_t accumulators = size_t(mOutputChannels) * size_t(mStride) * sizeof(float);
    const size_t overlapSet = size_t(mOutputChannels) * size_t(B) * sizeof(float);
    const size_t schedule = size_t(mFramesPerBlock) * sizeof(ScheduleEntry);
    // The parts are summed in the order in which they are carved below, with the same alignment. A
    // part added or moved here must be added or moved there too.
    uintptr_t size = 0;
    for (size_t part : {inputSet, inputSet, history, accumulators, overlapSet, overlapSet, schedule})
        size = AlignUp(size, 16) + part;
    mpBuffer = static_cast<uint8_t*>(system->Alloc(int(size), "Reverb IR Buffer", 16));
    if (mpBuffer == nullptr) return 0;
    // Zeros stand for silence before the start: the empty history and overlap sets let the first
    // blocks run without a special case.
    std::memset(mpBuffer, 0, size);
    uintptr_t cursor = reinterpret_cast<uintptr_t>(mpBuffer);
    CarveAligned(mpInput[0], cursor, inputSet, 16);
    CarveAligned(mpInput[1], cursor, inputSet, 16);
    CarveAligned(mpHistory, cursor, history, 16);
    CarveAligned(mpAccumulators, cursor, accumulators, 16);
    CarveAligned(mpOverlap[0], cursor, overlapSet, 16);
    CarveAligned(mpOverlap[1], cursor, overlapSet, 16);
    CarveAligned(mpSchedule, cursor, schedule, 16);

    if (mFft.pData == nullptr) {
        const int result = FftCreate(m, false, &mFft);
        QVA_CHECK(system, result >= 0, "fftAllocResult >= 0", "Filter FFT Instance Allocation Failed!!");
        if (result < 0) {
            Release();
            return 0;
        }
        FftInit(mFft.pData, system);
    }

    mNumFilterChannels = F;
    mpFilter = data;
    mRetained = R;
    mPartitionStride = R + 8;
    // Swaps the caller's data in place, the 8 header values of each partition included.
    // Configuring again with the same data needs byteSwap false, or the swap would be undone.
    if (byteSwap) {
        auto* words = reinterpret_cast<uint16_t*>(data);
        const size_t count = size_t(mPartitionStride) * size_t(F) * size_t(mPartitions);
        for (size_t i = 0; i < count; ++i) words[i] = Swap16(words[i]);
    }
    // Comes last because it reads mPercentCut, mFramesPerBlock and the carved schedule.
    LoadDistributionCalc(m, mPartitions);
    return 1;
}

// Adds up the FFTs, multiply-accumulates and overlap-adds of a block and divides by its frames. It
// reads the channel counts but no other configuration, and B = 256 counts as log2 8. If M is 0 or
// larger than B, the whole block's load is returned.
float FastFirEngine::EstimateLoad(int L, int B, int v, int M) const {
    int log2B = 0;
    while ((1 << (log2B + 1)) <= B) ++log2B;
    const float fft = kFftCost * float(B) * float(log2B);
    const float load = fft * float(mInputChannels) + fft * float(mOutputChannels) +
                       float(L) * kMacCost * float(mOutputChannels) * (float(v) / float(B)) +
                       float(B) * kOverlapCost * float(mOutputChannels);
    const int frames = M > 0 ? B / M : 0;
    QVA_CHECK(mpSystem, frames >= 1, "numMixFrames >= 1", "FastFirEngine::EstimateLoad: FFT block size too small.");
    return frames >= 1 ? load / float(frames) : load;
}

// Shares out the block's jobs greedily, with one FFT as cost 1. For example, 2 inputs, 2 outputs,
// 4 partitions, m = 9, 75 percent cut and 4 frames total about 4.38, or 1.10 per frame. The frames
// then get 1 FFT; 1 FFT and 2 MACs; 2 MACs and 1 inverse; 1 inverse.
void FastFirEngine::LoadDistributionCalc(int m, int partitions) {
    const float o = float(m - 1) * kFftCost;
    const float macTotal = float(partitions) * kMacCost * float(mOutputChannels) * (1.0f - mPercentCut / 100.0f) / o;
    const float macCost = partitions > 0 ? macTotal / float(partitions) : 0.0f;
    float remaining = float(mInputChannels) + macTotal + float(mOutputChannels) + float(mOutputChannels) * kOverlapCost / o;

    int ffts = 0, macs = 0, iffts = 0;
    // Jobs are handed out in the order they depend on each other: all input FFTs, then all MACs,
    // then the inverse FFTs.
    auto nextCost = [&]() {
        if (ffts < mInputChannels) return 1.0f;
        if (macs < partitions) return macCost;
        return 1.0f;
    };
    auto jobsLeft = [&]() { return ffts < mInputChannels || macs < partitions || iffts < mOutputChannels; };
    for (int j = 0; j < mFramesPerBlock; ++j) {
        ScheduleEntry& entry = mpSchedule[j];
        entry = ScheduleEntry{0, 0, 0};
        // Recomputed per frame from what is left, so a frame that took too much or too little is
        // evened out by the later ones.
        float budget = remaining / float(mFramesPerBlock - j);
        float received = 0.0f;
        while (jobsLeft()) {
            const float cost = nextCost();
            // A job is taken when at least half of it fits, so the budget may go slightly
            // negative, which then ends the frame.
            if (cost / 2.0f > budget) break;
            if (ffts < mInputChannels) {
                ++ffts;
                ++entry.inputFfts;
            } else if (macs < partitions) {
                ++macs;
                ++entry.macBlocks;
            } else {
                ++iffts;
                ++entry.outputIffts;
            }
            budget -= cost;
            received += cost;
        }
        remaining -= received;
    }
    ScheduleEntry& last = mpSchedule[mFramesPerBlock - 1];
    if (iffts < mOutputChannels) {
        QVA_CHECK(mpSystem, false, "0", " FastFirEngine::LoadDistributionCalc: Load balancing scheduling error (IFFTs)");
        last.outputIffts += mOutputChannels - iffts;
    }
    QVA_CHECK(mpSystem, ffts == mInputChannels, "scheduledChannelsFFT_Total == mInputChannels",
              " FastFirEngine::LoadDistributionCalc: Load balancing scheduling error (FFTs)");
    QVA_CHECK(mpSystem, macs == partitions, "scheduledBlocksMAC_Total == blocks",
              " FastFirEngine::LoadDistributionCalc: Load balancing scheduling error (MACs)");
    // Work left over still runs, in the last frame, so no block goes without it.
    last.inputFfts += mInputChannels - ffts;
    last.macBlocks += partitions - macs;
}

// Transforms the input set that was filled during the previous block, while Process fills the
// other one. The spectrum's low R floats go into the ring slot of the current block.
void FastFirEngine::ForwardBlock(int channel) {
    float* block = InputChannel(mInputSelector ^ 1, channel);
    // The upper half must be zero for the product to be a linear convolution, and it still holds
    // the spectrum of this set's last in-place FFT.
    std::memset(block + mBlockSamples, 0, sizeof(float) * size_t(mBlockSamples + 2));
    FftForwardReal(mFft.pData, block);
    std::memcpy(HistorySlot(channel + mRingPosition * mInputChannels), block, sizeof(float) * size_t(mRetained));
}

// Adds one response partition times the input spectrum that is `block` blocks old, for every
// output. Partition 0 meets the newest spectrum, so the FFTs of this block must be done.
void FastFirEngine::MultiplyAccumulate(int block) {
    int age = mRingPosition - block;
    // Wraps in the ring: with 4 partitions, position 1 and block 3 give -2, so slot 2.
    if (age < 0) age += mPartitions;
    for (int o = 0; o < mOutputChannels; ++o) {
        float* acc = mpAccumulators + o * mStride;
        // Partition 0 must come first, as it clears the previous block's result. The bins above R
        // stay zero from here on.
        if (block == 0) std::memset(acc, 0, sizeof(float) * size_t(mStride));
        const int16_t* h = Partition(mNumFilterChannels == 1 ? 0 : o, block);
        const float divisor = float(h[0]);
        // A zero divisor makes the partition silent instead of dividing by zero.
        const float scale = divisor != 0.0f ? 1.0f / divisor : 0.0f;
        // Skips the partition's 8 header values, of which the first is the divisor.
        h += 8;
        // A single input feeds every output from the same slot; otherwise output o reads input o.
        const float* x = HistorySlot(mInputChannels == 1 ? age : o + age * mInputChannels);
        // Complex product on interleaved real and imaginary parts. R is a multiple of 32, so pairs
        // are never split.
        for (int k = 0; k < mRetained; k += 2) {
            const float hr = float(h[k]) * scale;
            const float hi = float(h[k + 1]) * scale;
            acc[k] += x[k] * hr - x[k + 1] * hi;
            acc[k + 1] += x[k] * hi + x[k + 1] * hr;
        }
    }
}

// Overlap-add at the end of a block: the first half of each result joins the tail saved last time,
// and the second half becomes the tail for the next block. Then the ring and both selectors move
// on.
void FastFirEngine::FinishBlock() {
    float* next = mpOverlap[mOverlapSelector ^ 1];
    float* tail = mpOverlap[mOverlapSelector];
    for (int o = 0; o < mOutputChannels; ++o) {
        const float* acc = mpAccumulators + o * mStride;
        float* sum = next + o * mBlockSamples;
        float* keep = tail + o * mBlockSamples;
        for (int i = 0; i < mBlockSamples; ++i) {
            sum[i] += acc[i];
            // This set has been played to its end by now, so it can be overwritten.
            keep[i] = acc[mBlockSamples + i];
        }
    }
    mRingPosition = mRingPosition + 1 < mPartitions ? mRingPosition + 1 : 0;
    mOverlapSelector ^= 1;
    mInputSelector ^= 1;
    mFrameIndex = 0;
    mFftsDone = mMacsDone = mIfftsDone = 0;
}

// Stores one input frame, does this frame's share of the previous block's work and copies out one
// finished frame. The output lags the input by 2B - M samples, 448 for B = 256 and M = 64. Without
// a configuration, `out` is left untouched.
void FastFirEngine::Process(const SampleBuffer* in, SampleBuffer* out, System*) {
    if (mpBuffer == nullptr) return;
    const int M = mFrameSamples;
    for (int c = 0; c < mInputChannels; ++c)
        std::memcpy(InputChannel(mInputSelector, c) + mFrameIndex * M, in->GetChannel(c), sizeof(float) * size_t(M));

    const ScheduleEntry& work = mpSchedule[mFrameIndex];
    // The done counters run across the frames of a block, so each frame resumes where the last one
    // stopped.
    for (int i = 0; i < work.inputFfts && mFftsDone < mInputChannels; ++i) ForwardBlock(mFftsDone++);
    for (int i = 0; i < work.macBlocks && mMacsDone < mPartitions; ++i) MultiplyAccumulate(mMacsDone++);
    for (int i = 0; i < work.outputIffts && mIfftsDone < mOutputChannels; ++i)
        FftInverseReal(mFft.pData, mpAccumulators + (mIfftsDone++) * mStride);

    // Advances before the output copy: the last frame of a block finishes the next output and
    // plays its first frame at once, so all inverse FFTs must be done by then.
    if (mFrameIndex + 1 < mFramesPerBlock) {
        ++mFrameIndex;
    } else {
        FinishBlock();
    }
    const float* current = mpOverlap[mOverlapSelector];
    for (int o = 0; o < mOutputChannels; ++o)
        std::memcpy(out->GetChannel(o), current + o * mBlockSamples + mFrameIndex * M, sizeof(float) * size_t(M));
}

// May be called repeatedly, and also cleans up after a failed FFT creation. The response data
// belongs to the caller and is only forgotten.
void FastFirEngine::Release() {
    if (mpBuffer != nullptr && mpSystem != nullptr) mpSystem->Free(mpBuffer);
    mpBuffer = nullptr;
    mpInput[0] = mpInput[1] = nullptr;
    mpHistory = mpAccumulators = nullptr;
    mpOverlap[0] = mpOverlap[1] = nullptr;
    mpSchedule = nullptr;
    mpFilter = nullptr;
    // Configure creates an FFT only when pData is null, so a kept instance would have the old
    // size.
    if (mFft.pData != nullptr) FftRelease(&mFft);
    mFrameIndex = 0;
    mRingPosition = 0;
    mOverlapSelector = mInputSelector = 0;
    mFftsDone = mMacsDone = mIfftsDone = 0;
}

}  // namespace qv::audio::core
