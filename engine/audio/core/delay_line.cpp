// Delay line, its feedback filter and the model reverb's filter.
#include "engine/audio/core/delay_line.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/sample_buffer.h"
#include "engine/audio/core/system.h"

namespace qv::audio::core {
namespace {

// Keeps a ring of past samples per channel and runs a replaceable filter over it. Process has
// Gather copy the needed history into the local buffer, lets the filter write its new samples
// right behind that history, and stores them back in the ring. Initialize comes first, because
// SetFilter, SetLocalBuffer and Reset test against the sizes it sets, and SetDelay needs the
// filter. SetDelay only records the old and new delay; the next Process carries out the fade. The
// two filters at the end hold their own state and are reached through the function pointers in
// IFilter.
System* Sys() { return System::GetInstance(); }

// Prints only while range warnings are enabled. fputs adds no line end, so the text must bring its
// own.
void Warn(const char* text) {
    System* system = Sys();
    if (system != nullptr && system->IsDebugFeatureEnabled(DEBUGFEATURE_RANGEWARNINGS)) std::fputs(text, stdout);
}

}  // namespace

// Room for the run of the old delay during a fade, rounded up to whole blocks, plus a frame of
// history, a frame of new samples and two spare blocks. For a read size of 2, the first part is
// 129 rounded up to 160.
int DelayLine::LocalBufferSize(int maxReadSize) {
    return int(AlignUp(uintptr_t(CROSSFADE_SIZE_SAMPLES + maxReadSize - 1), BLOCK_SIZE_SAMPLES)) + 2 * MIXER_FRAME_SIZE +
           2 * BLOCK_SIZE_SAMPLES;
}

// Fails without touching the line when it already has a buffer, when a size is not positive or
// when the allocation fails. The members are set only once the allocation has succeeded.
bool DelayLine::Initialize(int channels, int maxDelay, int maxReadSize) {
    QVA_CHECK(Sys(), mpBuffer == nullptr, "mpBuffer == 0", "qv::audio::core::DelayLine::Initialize() - delay line already initialized");
    QVA_CHECK(Sys(), 0 < maxReadSize, "0 < maxReadSize", "qv::audio::core::DelayLine::Initialize() - invalid read size");
    if (mpBuffer != nullptr || maxReadSize <= 0 || channels <= 0) return false;
    // The longest delay is raised to at least the read size plus 255, so a small request still
    // gets a usable ring. A maximum delay of 100 with a read size of 2 becomes 257.
    const int longest = (maxReadSize + 255 > maxDelay) ? maxReadSize + 255 : maxDelay;
    // Both parts are multiples of 32, so the stride is too, and the zero index stays block aligned
    // when it wraps. In the same example the stride is 288 + 32 = 320.
    const int stride = int(AlignUp(uintptr_t(longest + 1), 32) + AlignUp(uintptr_t(maxReadSize - 1), 32));
    auto* buffer = static_cast<float*>(Sys()->Alloc(int(sizeof(float)) * channels * stride,
                                                    "qv::audio::core::DelayLine::DelayBuffer", 128));
    if (buffer == nullptr) return false;
    std::memset(buffer, 0, sizeof(float) * size_t(channels) * size_t(stride));
    mpBuffer = buffer;
    mMaxDelaySamples = longest;
    mMaxReadSize = maxReadSize;
    mStride = stride;
    mZeroIndex = 0;
    mChannels = channels;
    // The cleared ring counts as valid history, so a fade to a long delay is allowed before
    // anything has been written.
    mValidSamples = stride;
    return true;
}

// On a line without a buffer this falls back to Initialize with the channel count and read size
// kept from before, which fails if they were never set. A failed allocation leaves the old ring
// and its history in use.
bool DelayLine::Resize(int maxDelay) {
    QVA_CHECK(Sys(), mWrittenSamples % BLOCK_SIZE_SAMPLES == 0, "mWrittenSamples % BLOCK_SIZE_SAMPLES == 0",
              "qv::audio::core::DelayLine::Resize() - written sample count must be a multiple of the block size");
    if (mpBuffer == nullptr) return Initialize(mChannels, maxDelay, mMaxReadSize);
    const int needed = int(AlignUp(uintptr_t(maxDelay + 1), 32));
    // A ring that is already long enough is kept with its history, and only the limit moves. A
    // stride of 320 serves every limit up to 319.
    if (mStride >= needed) {
        mMaxDelaySamples = maxDelay;
        return true;
    }
    auto* buffer = static_cast<float*>(Sys()->Alloc(int(sizeof(float)) * mChannels * needed,
                                                    "qv::audio::core::DelayLine::DelayBuffer", 128));
    if (buffer == nullptr) return false;
    std::memset(buffer, 0, sizeof(float) * size_t(mChannels) * size_t(needed));
    for (int c = 0; c < mChannels; ++c) {
        // The history goes to the end of the new ring. With the zero index set to 0 below, the
        // newest sample, at time -1, wraps to the last slot, where this copy put it.
        float* dst = buffer + size_t(c) * size_t(needed) + (needed - mWrittenSamples);
        // SampleAt still works on the old buffer, stride and zero index here, so those members may
        // change only after this loop.
        for (int t = -mWrittenSamples; t < 0; ++t) *dst++ = SampleAt(c, t);
    }
    Sys()->Free(mpBuffer);
    mpBuffer = buffer;
    mMaxDelaySamples = maxDelay;
    mStride = needed;
    mZeroIndex = 0;
    return true;
}

// Frees the ring alone. The filter and the local buffer belong to the caller and are merely
// forgotten.
void DelayLine::Release() {
    if (mpBuffer != nullptr) Sys()->Free(mpBuffer);
    mpBuffer = nullptr;
    mpFilter = nullptr;
    mpLocalBuffer = nullptr;
    mMaxDelaySamples = 0;
}

// The pointer is borrowed, so the filter must outlive its use by Process.
void DelayLine::SetFilter(IFilter* filter) {
    QVA_CHECK(Sys(), filter->IsChannelSupported(mChannels), "pFilter->IsChannelSupported(mChannels)",
              "qv::audio::core::DelayLine::SetFilter() - filter object supports fewer channels than the delay line");
    QVA_CHECK(Sys(), filter->GetReadLength() <= mMaxReadSize, "pFilter->GetReadLength() <= mMaxReadSize",
              "qv::audio::core::DelayLine::SetFilter() - filter object read size is too large");
    mpFilter = filter;
}

// The buffer stays the caller's and must remain valid as long as Process runs. Its contents are
// rebuilt for each channel, so nothing in it has to survive between calls.
void DelayLine::SetLocalBuffer(float* pLocalBuffer, int localBufferSize) {
    QVA_CHECK(Sys(), LocalBufferSize(mMaxReadSize) <= localBufferSize,
              "AlignUp(CROSSFADE_SIZE_SAMPLES + mMaxReadSize -1, BLOCK_SIZE_SAMPLES) + 2 * MIXER_FRAME_SIZE + 2 * BLOCK_SIZE_SAMPLES <= localBufferSize",
              "qv::audio::core::DelayLine::SetLocalBuffer() - local buffer too small");
    QVA_CHECK(Sys(), localBufferSize % BLOCK_SIZE_SAMPLES == 0, "localBufferSize % BLOCK_SIZE_SAMPLES == 0",
              "qv::audio::core::DelayLine::SetLocalBuffer() - local buffer size must be a multiple of the block size");
    QVA_CHECK(Sys(), (reinterpret_cast<uintptr_t>(pLocalBuffer) & 127) == 0, "!(reinterpret_cast<uintptr_t>(pLocalBuffer) & 127)",
              "qv::audio::core::DelayLine::SetLocalBuffer() - local buffer not block aligned");
    mpLocalBuffer = pLocalBuffer;
    mLocalBufferSize = localBufferSize;
}

void DelayLine::Reset(int delay) {
    QVA_CHECK(Sys(), delay <= mMaxDelaySamples, "delaySamples <= mMaxDelaySamples",
              "qv::audio::core::DelayLine::Reset() - invalid delay size, too large");
    // The ring is not cleared. With no written samples, SampleAt returns silence for all older
    // times, which hides what the ring still holds.
    mWrittenSamples = 0;
    mValidSamples = mStride;
    mZeroIndex = 0;
    mCurrDelaySamples = delay <= mMaxDelaySamples ? delay : mMaxDelaySamples;
    // Drops a pending fade, so the next Process starts directly at the given delay. The filter's
    // own state is not touched and needs its own reset.
    mIsCrossFade = false;
}

// A delay outside the range from the filter's read length minus 1 to the maximum is ignored, and
// the current delay stays.
void DelayLine::SetDelay(int delay) {
    QVA_CHECK(Sys(), mpFilter != nullptr, "mpFilter", "qv::audio::core::DelayLine::SetDelay() - filter object not initialized");
    if (mpFilter == nullptr) return;
    QVA_CHECK(Sys(), mpFilter->GetReadLength() - 1 <= delay, "mpFilter->GetReadLength() - 1 <= delaySamples",
              "qv::audio::core::DelayLine::SetDelay() - invalid delay size, too small");
    QVA_CHECK(Sys(), delay <= mMaxDelaySamples, "delaySamples <= mMaxDelaySamples",
              "qv::audio::core::DelayLine::SetDelay() - invalid delay size, too large");
    if (delay > mMaxDelaySamples || delay < mpFilter->GetReadLength() - 1) return;
    // Returns before the fade state is touched, so repeating the current delay starts no fade and
    // leaves a pending one in place.
    if (delay == mCurrDelaySamples) return;
    QVA_CHECK(Sys(), delay <= mValidSamples, "delaySamples <= mValidSamples",
              "qv::audio::core::DelayLine::SetDelay() - fading beyond the valid length of the delay");
    mLastDelaySamples = mCurrDelaySamples;
    mCurrDelaySamples = delay;
    mIsCrossFade = true;
}

float DelayLine::SampleAt(int channel, int time) const {
    // Before the first written sample the history is silence.
    if (-time > mWrittenSamples || -time > mStride) return 0.0f;
    // One correction is enough, because time reaches back at most one stride. With a zero index of
    // 32, a stride of 320 and time -40, the index is -8 and becomes 312.
    int index = mZeroIndex + time;
    if (index < 0) index += mStride;
    return mpBuffer[size_t(channel) * size_t(mStride) + size_t(index)];
}

// Fills the local buffer for one channel, points pDelayed and, in a fade, pLastDelayed into it,
// and returns the place where the filter writes its first new sample. For a delay of 100 and 256
// samples, 100 history samples are copied and pDelayed[100] is the returned position.
float* DelayLine::Gather(int channel, int numSamples, FilterParams* params) {
    struct Request {
        int delay;
        int length;
        const float** pointer;
    } requests[2];
    int count = 0;
    const int readExtra = mMaxReadSize - 1;
    requests[count++] = {mCurrDelaySamples, numSamples + readExtra, &params->pDelayed};
    if (mIsCrossFade) {
        const int fade = numSamples < CROSSFADE_SIZE_SAMPLES ? numSamples : CROSSFADE_SIZE_SAMPLES;
        requests[count++] = {mLastDelaySamples, fade + readExtra, &params->pLastDelayed};
        // Runs are only extended forward in time, so the older start has to be handled first.
        if (requests[1].delay > requests[0].delay) {
            const Request t = requests[0];
            requests[0] = requests[1];
            requests[1] = t;
        }
    }
    // Runs of history in time order, larger delay first; a request that
    // starts inside the previous run continues it instead of reading again.
    int pos = 0;
    int runStartTime = 0, runStartPos = 0, runEndTime = 0;
    bool haveRun = false;
    for (int r = 0; r < count; ++r) {
        const int start = -requests[r].delay;
        // History ends at time 0. What a request reads beyond that are samples the filter writes
        // during this call.
        const int end = (start + requests[r].length < 0) ? start + requests[r].length : 0;
        int from = start;
        // With delays 300 and 200, 256 samples and a read size of 2, the first run covers -300 to
        // -171. The second request starts inside it at offset 100, and only the samples from -171
        // to 0 are added.
        if (haveRun && start >= runStartTime && start <= runEndTime) {
            *requests[r].pointer = mpLocalBuffer + runStartPos + (start - runStartTime);
            from = runEndTime;
        } else {
            *requests[r].pointer = mpLocalBuffer + pos;
            runStartTime = runEndTime = start;
            runStartPos = pos;
            haveRun = true;
        }
        for (int t = from; t < end && pos < mLocalBufferSize; ++t) mpLocalBuffer[pos++] = SampleAt(channel, t);
        if (end > runEndTime) runEndTime = end;
    }
    // New samples follow the last run; when it reached the zero point they
    // continue its timeline without a gap.
    float* zero = mpLocalBuffer + pos;
    QVA_CHECK(Sys(), zero + numSamples <= mpLocalBuffer + mLocalBufferSize,
              "pParams->pDelayZero + numSamples <= mpLocalBuffer + mLocalBufferSize",
              "qv::audio::core::DelayLine::Process() - local buffer overrun");
    return zero;
}

void DelayLine::Process(int numSamples, SampleBuffer* in, SampleBuffer* out, int mode) {
    System* system = Sys();
    QVA_CHECK(system, mpFilter != nullptr, "mpFilter", "qv::audio::core::DelayLine::Process() - no filter set");
    QVA_CHECK(system, numSamples % BLOCK_SIZE_SAMPLES == 0, "numSamples % BLOCK_SIZE_SAMPLES == 0",
              "qv::audio::core::DelayLine::Process() - can only filter a multiple of the block size");
    QVA_CHECK(system, numSamples >= BLOCK_SIZE_SAMPLES, "numSamples >= BLOCK_SIZE_SAMPLES",
              "qv::audio::core::DelayLine::Process() - need to process at least BLOCK_SIZE_SAMPLES samples for a crossfade");
    if (mIsCrossFade)
        QVA_CHECK(system, numSamples >= CROSSFADE_SIZE_SAMPLES, "numSamples >= CROSSFADE_SIZE_SAMPLES",
                  "qv::audio::core::DelayLine::Process() - need to process at least CROSSFADE_SIZE_SAMPLES samples for a crossfade");
    QVA_CHECK(system, mCurrDelaySamples != 0, "mCurrDelaySamples != 0", "qv::audio::core::DelayLine::Process() - zero delay not supported");
    if (mIsCrossFade)
        QVA_CHECK(system, mLastDelaySamples != 0, "mLastDelaySamples != 0",
                  "qv::audio::core::DelayLine::Process() - zero delay crossfade not supported");
    // Without filter, local buffer or ring, the output is left as it was and a pending fade stays
    // pending.
    if (mpFilter == nullptr || mpLocalBuffer == nullptr || mpBuffer == nullptr || numSamples <= 0) return;
    const bool crossFade = mIsCrossFade && numSamples >= CROSSFADE_SIZE_SAMPLES;

    float weights[CROSSFADE_SIZE_SAMPLES];
    // Weights of the old delay, falling from 127/128 to 0. The last faded sample is wholly the new
    // delay, so the plain pass after it joins without a step.
    if (crossFade)
        for (int i = 0; i < CROSSFADE_SIZE_SAMPLES; ++i) weights[i] = float(127 - i) / 128.0f;

    for (int c = 0; c < mChannels; ++c) {
        FilterParams params{};
        params.pIn = in->GetChannel(c);
        params.pOut = out->GetChannel(c);
        params.pLastDelayed = nullptr;
        float* zero = Gather(c, numSamples, &params);
        // The amount gathered depends on the delays and not on the channel, so this exit is taken
        // on the first channel, before a filter has run or the ring has changed.
        if (zero + numSamples > mpLocalBuffer + mLocalBufferSize) return;
        params.pDelayZero = zero;
        if (crossFade) {
            params.pCrossFade = weights;
            mpFilter->process(mpFilter, CROSSFADE_SIZE_SAMPLES, mode, c, &params);
            const int n = CROSSFADE_SIZE_SAMPLES;
            // The rest of the call runs as a plain pass, so every pointer it uses has to move on
            // by the 128 samples already done.
            params.pIn += n;
            params.pDelayed += n;
            params.pDelayZero += n;
            params.pOut += n;
            params.pLastDelayed = nullptr;
            params.pCrossFade = nullptr;
            if (numSamples > n) mpFilter->process(mpFilter, numSamples - n, mode, c, &params);
        } else {
            params.pLastDelayed = nullptr;
            params.pCrossFade = nullptr;
            mpFilter->process(mpFilter, numSamples, mode, c, &params);
        }
        // zero still marks the first new sample, since only the pointers in params were advanced.
        float* ring = mpBuffer + size_t(c) * size_t(mStride);
        int index = mZeroIndex;
        for (int i = 0; i < numSamples; ++i) {
            ring[index] = zero[i];
            if (++index == mStride) index = 0;
        }
    }
    // Moved once after all channels, because each channel writes from the same start position.
    mZeroIndex = (mZeroIndex + numSamples) % mStride;
    QVA_CHECK(system, mZeroIndex % BLOCK_SIZE_SAMPLES == 0, "mZeroIndex % BLOCK_SIZE_SAMPLES == 0",
              "qv::audio::core::DelayLine::Process() - zero delay point lost block alignment");
    mWrittenSamples = (mWrittenSamples + numSamples < mStride) ? mWrittenSamples + numSamples : mStride;
    // This lies below the stride only after Resize has enlarged the ring, and then grows back as
    // new samples arrive.
    mValidSamples = (mValidSamples + numSamples < mStride) ? mValidSamples + numSamples : mStride;
    mIsCrossFade = false;
}

void DelayFilter::Init(DelayFilter* f) {
    // Reads one sample per output and keeps no state per channel, so one filter can serve any
    // number of channels.
    f->base = IFilter{&DelayFilter::Process, &DelayFilter::Reset, 1, 0};
    f->feedback = 0.0f;
    f->lastFeedback = 0.0f;
}

void DelayFilter::Process(IFilter* filter, int n, int mode, int, FilterParams* p) {
    // The cast relies on base being the first member.
    auto* f = reinterpret_cast<DelayFilter*>(filter);
    QVA_CHECK(Sys(), mode == IFilter::OVERWRITE, "mode == IFilter::OVERWRITE", "qv::audio::core::DelayFilter::Process() - filter mode not implemented");
    if (p->pLastDelayed == nullptr) {
        // Must run in ascending order: with a delay of 32, pDelayed[32] is the value written to
        // pDelayZero[0] earlier in this loop.
        for (int i = 0; i < n; ++i) {
            const float d = p->pDelayed[i];
            p->pDelayZero[i] = f->feedback * d + p->pIn[i];
            p->pOut[i] = d;
        }
        return;
    }
    // The feedback fades along with the delay, so each tap keeps the gain that belonged to it. At
    // i = 63 the weight is 0.5 and both count equally.
    for (int i = 0; i < n; ++i) {
        const float w = p->pCrossFade[i];
        const float d = p->pDelayed[i];
        const float l = p->pLastDelayed[i];
        p->pDelayZero[i] = w * f->lastFeedback * l + p->pIn[i] + (1.0f - w) * f->feedback * d;
        p->pOut[i] = w * l + (1.0f - w) * d;
    }
}

// Also clears the feedback, so it has to be set again after a reset.
void DelayFilter::Reset(IFilter* filter) {
    auto* f = reinterpret_cast<DelayFilter*>(filter);
    f->feedback = 0.0f;
    f->lastFeedback = 0.0f;
}

void DelayFilter::SetFeedback(DelayFilter* f, float value) {
    // A magnitude of 1 or more would keep the recirculating signal from dying away. A value of
    // -1.5 becomes -0.99.
    if (std::fabs(value) > 0.99f) {
        Warn("[qv::audio::core::Delay::Process] Warning - Feedback magnitude cannot be greater than 0.99.\n");
        value = value < 0 ? -0.99f : 0.99f;
    }
    // The previous value is kept for the old tap of a fade. Without a fade the new feedback
    // applies at once.
    f->lastFeedback = f->feedback;
    f->feedback = value;
}

void ReverbModelFilter::Init(ReverbModelFilter* f) {
    // Reads two neighbouring samples per output and accepts a single channel, because e is one
    // value that would otherwise mix channels.
    f->base = IFilter{&ReverbModelFilter::Process, &ReverbModelFilter::Reset, 2, 1};
    f->k1 = f->k2 = f->k3 = f->g = 0.0f;
    f->e = 0.0f;
}

// Leaves e alone, so coefficients can change while the signal runs on. They take effect without
// smoothing.
void ReverbModelFilter::SetCoefficients(ReverbModelFilter* f, float k1, float k2, float k3, float g) {
    f->k1 = k1;
    f->k2 = k2;
    f->k3 = k3;
    f->g = g;
}

void ReverbModelFilter::Process(IFilter* filter, int n, int mode, int, FilterParams* p) {
    auto* f = reinterpret_cast<ReverbModelFilter*>(filter);
    if (p->pLastDelayed != nullptr) {
        std::memset(p->pOut, 0, sizeof(float) * size_t(n));
        return;
    }
    const float* D = p->pDelayed;
    float e = f->e;
    for (int i = 0; i < n; ++i) {
        // e is the sample written one step earlier, and D[i + 1] is one sample newer than D[i].
        // With a delay of 2 or more, D[i + 1] has already been written when it is read.
        const float w = p->pIn[i] - f->k1 * e - f->k2 * D[i + 1];
        p->pDelayZero[i] = w;
        const float y = f->g * (f->k3 * D[i] + D[i + 1]);
        // Modes other than OVERWRITE add to the output, so several filters can sum into one
        // buffer.
        if (mode == IFilter::OVERWRITE) p->pOut[i] = y;
        else p->pOut[i] += y;
        e = w;
    }
    // Carries the last written sample into the next call, whose first step needs it.
    f->e = e;
}

void ReverbModelFilter::Reset(IFilter* filter) { reinterpret_cast<ReverbModelFilter*>(filter)->e = 0.0f; }

}  // namespace qv::audio::core
