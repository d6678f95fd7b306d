// TimeStretch.
#include "engine/audio/plugins/time_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/audio/core/audio_check.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/core/sample_buffer.h"
#include "engine/audio/core/system.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// The per-channel record was seven 4-byte words where pointers are 4 bytes;
// here it holds the same fields at the machine's pointer size.
static_assert(sizeof(TimeStretch::ChannelData) == 4 * sizeof(void*) + 4 * sizeof(int32_t) ||
              sizeof(TimeStretch::ChannelData) == 28);

// The three constructor parameters in the order of the tool-side table, then the stretch ratio
// attribute; the counts 3 and 1 in the descriptor divide them.
ParameterDescRunTime sParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 1, 15, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_ENUM, 0, 1, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_ENUM, 1, 32, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0.5, 2, nullptr, nullptr},
};
PlugInDescRunTime sDesc = {"TimeStretch", &TimeStretch::Size, &TimeStretch::Create, &TimeStretch::PreProcess,
                           &TimeStretch::Process, kMapAnySame, sParameters, nullptr, nullptr, nullptr,
                           MakeId('T', 'S', 't', '0'), PLUGINTYPE_INPUT_PROCESS, 3, 1, 0, 0, 0, 0};
const EnumMemberDescToolSide sModeMembers[] = {
    {"MULTICHANNELMODE_INDEPENDENT_CHANNELS", "Independent Channels", "Each channel finds its own splice points.", 0},
    {"MULTICHANNELMODE_COMBINED_CHANNELS", "Combine Channels", "All channels splice where their sum correlates best.", 1},
};
const EnumDescToolSide sModeEnum = {"MultiChannelMode", "How the channels of a multichannel sound are searched.", 2,
                                    sModeMembers};
// The enum value is the step itself: Create converts it to an int and BestOffset uses it as the
// distance between coarse offsets, without a lookup.
const EnumMemberDescToolSide sEfficiencyMembers[] = {
    {"EFFICIENCY_1", "Efficiency 1", "Search step of 1 sample.", 1},
    {"EFFICIENCY_2", "Efficiency 2", "Search step of 2 samples.", 2},
    {"EFFICIENCY_3", "Efficiency 3", "Search step of 4 samples.", 4},
    {"EFFICIENCY_4", "Efficiency 4", "Search step of 8 samples.", 8},
    {"EFFICIENCY_5", "Efficiency 5", "Search step of 12 samples.", 12},
    {"EFFICIENCY_6", "Efficiency 6", "Search step of 16 samples (recommended).", 16},
    {"EFFICIENCY_7", "Efficiency 7", "Search step of 20 samples.", 20},
    {"EFFICIENCY_8", "Efficiency 8", "Search step of 24 samples.", 24},
    {"EFFICIENCY_9", "Efficiency 9", "Search step of 28 samples.", 28},
    {"EFFICIENCY_10", "Efficiency 10", "Search step of 32 samples.", 32},
};
const EnumDescToolSide sEfficiencyEnum = {"Efficiency", "Coarse step of the correlation search, in samples.", 10,
                                          sEfficiencyMembers};
const ParameterDescToolSide sTools[] = {
    {"windowSize", "Window Size",
     "Length of the correlation window; it must hold one period of the lowest frequency (9 ms is about 111 Hz).",
     "milliseconds", 9, 5, 10, nullptr, nullptr},
    {"multiChannelMode", "MultiChannel Mode", "Channels searched independently or together.", "N/A", 0, 0, 1,
     &sModeEnum, nullptr},
    {"efficiency", "Efficiency", "Coarse step of the correlation search, in samples; 16 is recommended.", "N/A", 16,
     1, 32, &sEfficiencyEnum, nullptr},
    {"ATTRIBUTE_STRETCHRATIO", "Stretch Ratio",
     "Below 1 shortens, above 1 lengthens. Independent mode guarantees 0.75 to 1.5 (other values are clamped); "
     "combined mode reaches on average 0.625 to 1.75.",
     "linear", 1, 0.625, 1.75, nullptr, nullptr},
};
const PlugInDescToolSide sToolSide = {
    "Changes the length of a sound without changing its pitch, by repeating or cutting whole waveform periods.",
    sTools, nullptr};

// Rounds each buffer to 16 bytes, so that buffers cut one after another from a single allocation
// all keep its alignment. Create must use it for both the total and the pointer steps.
size_t FloatsBytes(int count) { return AlignUp(sizeof(float) * size_t(count), 16); }

float Dot(const float* a, const float* b, int n) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

// Correlation of offset k over the energy of the candidate segment.
float Score(const float* a, const float* b, int W, int k, float energy) {
    // A and B are neighbouring windows of one signal. If it repeats exactly after k samples, the
    // sum equals the energy and the score is 1. A silent segment scores 0 instead of dividing by
    // zero.
    if (energy == 0.0f) return 0.0f;
    return (Dot(a, a + k, W - k) + Dot(a + W - k, b, k)) / energy;
}

// Energy of A[k .. W) followed by B[0 .. k).
float SegmentEnergy(const float* a, const float* b, int W, int k) { return Dot(a + k, a + k, W - k) + Dot(b, b, k); }

// Moves the segment's energy from offset `from` to offset `to`.
float MoveEnergy(float energy, const float* a, const float* b, int from, int to) {
    // Moving the offset up by one drops a[i] from the front of the segment and takes in b[i] at
    // its end. Going from 216 to 232 thus costs 16 steps instead of a new sum over the whole
    // window.
    for (int i = from; i < to; ++i) energy += b[i] * b[i] - a[i] * a[i];
    for (int i = to; i < from; ++i) energy += a[i] * a[i] - b[i] * b[i];
    return energy;
}

}  // namespace

PlugInDescRunTime* TimeStretch::GetPlugInDescRunTime() { return &sDesc; }
const PlugInDescToolSide* TimeStretch::RegisterToolSide() { return LinkToolSide(&sDesc, &sToolSide); }

// The ChannelData records follow the object in the same memory, starting at the next multiple of
// 16. Create stores this same offset in mChannelDataOffset, so the two expressions must agree.
int TimeStretch::Size(const PlugInConfig* config) {
    return int(AlignUp(sizeof(TimeStretch), 16) + sizeof(ChannelData) * config->numOutputChannels);
}

// Window length as a multiple of 8, with a remainder of 4 rounded down. 9 ms at 48000 Hz gives
// 432; at 44100 Hz it gives 396, whose remainder 4 makes it 392. Lengths below 5 samples become 0,
// which Create refuses.
int TimeStretch::WindowSamples(float rate, float milliseconds) {
    int w = int(rate * milliseconds / 1000.0f);
    const int remainder = w % 8;
    return remainder <= 4 ? w - remainder : w + 8 - remainder;
}

// Reads the settings (9 ms, independent channels and a step of 16 if params is null), derives the
// window length and cuts all sample buffers from one allocation. Returns false when the window is
// empty or memory runs out.
bool TimeStretch::Create(PlugIn* plugIn, const void* params) {
    auto* self = new (plugIn) TimeStretch();
    System* system = self->GetSystem();
    const auto* p = static_cast<const ConstructorParams*>(params);
    self->mWindowSize = p != nullptr ? p->windowSize : 9.0f;
    self->mMultiChannelMode = p != nullptr ? int(p->multiChannelMode) : MULTICHANNELMODE_INDEPENDENT_CHANNELS;
    self->mEfficiency = p != nullptr ? int(p->efficiency) : 16;
    // BestOffset divides by this step, so it must be at least 1.
    if (self->mEfficiency < 1) self->mEfficiency = 1;
    self->mChannels = self->GetOutputChannels();
    self->mChannelDataOffset = uint16_t(AlignUp(sizeof(TimeStretch), 16));
    self->SetAttributeFloatNow(ATTRIBUTE_STRETCHRATIO, 1.0f);

    const int W = WindowSamples(system->GetSampleRate(), self->mWindowSize);
    self->mWindowSizeSamples = W;
    // Three windows hold the largest append, which is at most 2W, plus up to W samples left over
    // from earlier steps.
    self->mOutputBufferSizeSamples = 3 * W;
    if (W <= 0) return false;
    const bool combined = self->mMultiChannelMode == MULTICHANNELMODE_COMBINED_CHANNELS;
    // Each channel gets two input windows and one output buffer. With W = 432 that is 2 * 1728 +
    // 5184 = 8640 bytes. Combined mode adds two more windows, shared by all channels, for the sum.
    const size_t perChannel = 2 * FloatsBytes(W) + FloatsBytes(3 * W);
    const size_t total = perChannel * size_t(self->mChannels) + (combined ? 2 * FloatsBytes(W) : 0);
    auto* memory = static_cast<uint8_t*>(system->Alloc(int(total), "qv::audio::core::TimeStretch - Samples Buffers", 16));
    if (memory == nullptr) return false;
    std::memset(memory, 0, total);
    self->mpSamplesBuffers = memory;
    for (int c = 0; c < self->mChannels; ++c) {
        ChannelData* channel = self->Channel(c);
        *channel = ChannelData{};
        channel->window[0] = reinterpret_cast<float*>(memory);
        channel->window[1] = reinterpret_cast<float*>(memory + FloatsBytes(W));
        channel->output = reinterpret_cast<float*>(memory + 2 * FloatsBytes(W));
        memory += perChannel;
    }
    // memory now points just past the last channel, where the space for the two combined windows
    // begins.
    if (combined) {
        self->mpCombined[0] = reinterpret_cast<float*>(memory);
        self->mpCombined[1] = reinterpret_cast<float*>(memory + FloatsBytes(W));
    }
    return true;
}

void TimeStretch::ReleaseEvent() {
    if (mpSamplesBuffers != nullptr) GetSystem()->Free(mpSamplesBuffers);
    mpSamplesBuffers = nullptr;
}

// Starts a new stretch with empty buffers and no length error. The sample memory isn't cleared,
// since the zeroed counts already mark it as unused.
void TimeStretch::Reset() {
    mInputBufferSamples = 0;
    mWindowIndex = 0;
    for (int c = 0; c < mChannels; ++c) {
        ChannelData* channel = Channel(c);
        channel->drift = 0.0f;
        channel->outputSamplesBuffered = 0;
        channel->outputReadOffset = 0;
    }
}

// Independent channels splice at different offsets and so hold different amounts of output. Only
// the smallest amount can be delivered from all of them at once.
int TimeStretch::SmallestBuffered() {
    int smallest = mChannels > 0 ? Channel(0)->outputSamplesBuffered : 0;
    for (int c = 1; c < mChannels; ++c) smallest = std::min(smallest, Channel(c)->outputSamplesBuffered);
    return smallest;
}

// Takes over a changed ratio, moves the state along and works out how much input is needed for a
// output samples. Process relies on the three values stored here: requested output, requested
// input and smallest buffered output.
int TimeStretch::PreProcess(PlugIn* plugIn, Mixer*, bool, int a) {
    auto* self = static_cast<TimeStretch*>(plugIn);
    float requested = self->AttributeFloat(ATTRIBUTE_STRETCHRATIO);
    if (requested != self->mRatio) {
        // Going back to 1 doesn't bypass at once: samples are still held in the windows and output
        // buffers, and STATE_RETURNING plays them out first. Leaving 1 starts afresh. A change
        // between two other ratios keeps state, buffers and drift.
        if (requested == 1.0f) {
            self->mStretchState = STATE_RETURNING;
        } else if (self->mRatio == 1.0f) {
            self->Reset();
            self->mStretchState = STATE_STRETCHING;
        }
        if (self->mChannels > 1 && self->mMultiChannelMode == MULTICHANNELMODE_INDEPENDENT_CHANNELS) {
            // The clamped value is written back to the attribute, so the comparison with mRatio
            // holds next time and the change isn't handled again.
            requested = std::clamp(requested, 0.75f, 1.5f);
            self->SetAttributeFloatNow(ATTRIBUTE_STRETCHRATIO, requested);
        }
        self->mRatio = requested;
    }
    self->mRequestedOutput = a;
    if (self->mStretchState == STATE_BYPASS) return self->mRequestedInput = a;
    self->mMinOutputSamplesAvailable = self->SmallestBuffered();
    int need;
    if (self->mStretchState == STATE_STRETCHING) {
        // A splice needs both windows full. With W = 432 the first request is 864; after a step
        // that used one window, 432 samples remain and 432 more are asked for. Full windows ask
        // for nothing.
        need = 2 * self->mWindowSizeSamples - self->mInputBufferSamples;
    } else {
        // While returning, output and input already held both count towards the request: for 256
        // samples with 100 in the output and 50 in the windows, 106 are still needed.
        need = std::max(0, a - (self->mMinOutputSamplesAvailable + self->mInputBufferSamples));
    }
    return self->mRequestedInput = need;
}

// Appends n samples per channel behind those already held, filling the current window first and
// then the other. In combined mode it also builds the sum of all channels.
void TimeStretch::WriteInput(const SampleBuffer* in, int n) {
    const int W = mWindowSizeSamples;
    // The windows hold 2W samples; anything beyond would land outside them.
    n = std::min(n, 2 * W - mInputBufferSamples);
    const bool combined = mMultiChannelMode == MULTICHANNELMODE_COMBINED_CHANNELS;
    for (int c = 0; c < mChannels; ++c) {
        const float* samples = in->GetChannel(c);
        ChannelData* channel = Channel(c);
        for (int i = 0; i < n; ++i) {
            const int at = mInputBufferSamples + i;
            // Positions from W onwards fall into the other window: with W = 432, position 500 is
            // sample 68 there.
            const int window = at < W ? mWindowIndex : mWindowIndex ^ 1;
            const int pos = at < W ? at : at - W;
            channel->window[window][pos] = samples[i];
            // Channel 0 overwrites and the later channels add, which clears old sums without a
            // separate pass. This depends on the channel loop being the outer one.
            if (combined) mpCombined[window][pos] = c == 0 ? samples[i] : mpCombined[window][pos] + samples[i];
        }
    }
    mInputBufferSamples += std::max(n, 0);
}

// Finds the offset from W/2 to W - 1 at which the signal best matches itself. A coarse pass tries
// every e-th offset, then a walk in single steps climbs from the best one. On a tie the earlier
// offset stays, so two silent windows give W/2.
int TimeStretch::BestOffset(const float* a, const float* b, int W, int e) {
    const int half = W / 2;
    // Rounded up, so the coarse offsets cover the upper half of the window without reaching W. W =
    // 432 and e = 16 give 14 offsets, from 216 to 424.
    const int coarse = (half + e - 1) / e;
    int best = half;
    float energy = SegmentEnergy(a, b, W, half);
    float bestScore = Score(a, b, W, half, energy);
    int bestIndex = 0;
    for (int i = 1; i < coarse; ++i) {
        const int k = half + i * e;
        energy = MoveEnergy(energy, a, b, k - e, k);
        const float score = Score(a, b, W, k, energy);
        if (score > bestScore) {
            bestScore = score;
            best = k;
            bestIndex = i;
        }
    }
    const int last = half + (coarse - 1) * e;
    // The walk stops short of the next coarse offset, which has already been tried. After the last
    // one it may go on to W - 1: from 424 that is 7 steps.
    const int upSteps = bestIndex == coarse - 1 ? (W - last) - 1 : e - 1;
    // The running energy belongs to the last coarse offset by now, so it is computed anew for the
    // best one.
    const float coarseEnergy = SegmentEnergy(a, b, W, best);
    int k = best;
    energy = coarseEnergy;
    float score = bestScore;
    bool improvedUp = false;
    for (int s = 0; s < upSteps && k + 1 < W; ++s) {
        const float nextEnergy = MoveEnergy(energy, a, b, k, k + 1);
        const float next = Score(a, b, W, k + 1, nextEnergy);
        // Stops at the first step that brings no gain; a higher peak beyond a dip is not looked
        // for.
        if (next <= score) break;
        ++k;
        energy = nextEnergy;
        score = next;
        improvedUp = true;
    }
    // Once going up has helped, the downward side isn't tried.
    if (improvedUp) return k;
    k = best;
    energy = coarseEnergy;
    score = bestScore;
    // From the first offset there is no way down, because offsets below W/2 are outside the
    // search.
    const int downSteps = bestIndex == 0 ? 0 : e - 1;
    for (int s = 0; s < downSteps; ++s) {
        const float nextEnergy = MoveEnergy(energy, a, b, k, k - 1);
        const float next = Score(a, b, W, k - 1, nextEnergy);
        if (next <= score) break;
        --k;
        energy = nextEnergy;
        score = next;
    }
    return k;
}

// Decides whether to splice at k. drift is the output made so far minus the output the ratio asks
// for, in samples. The result is k to repeat a period, -k to cut one, or 0 to copy unchanged,
// whichever leaves the smaller error. It updates drift, so it must run once per step and channel.
int TimeStretch::DecideDelta(ChannelData* channel, int k) const {
    const float W = float(mWindowSizeSamples);
    if (mRatio >= 1.0f) {
        // Example with W = 432, ratio 1.5 and no drift: a plain copy would leave -216, while
        // repeating 300 leaves 84, so the period is repeated. The next step starts at 84 - 216 =
        // -132; another 300 would give 168, so it copies.
        const float b = channel->drift + W * (1.0f - mRatio);
        const float c = b + float(k);
        if (std::fabs(c) <= std::fabs(b)) {
            channel->drift = c;
            return k;
        }
        channel->drift = b;
        return 0;
    }
    // A shortening step uses two windows, hence 2W. With ratio 0.75 and W = 432 a plain copy
    // leaves 216 samples too many; cutting 300 leaves -84, so the cut is made.
    const float b = channel->drift + 2.0f * W * (1.0f - mRatio);
    const float c = b - float(k);
    if (std::fabs(c) <= std::fabs(b)) {
        channel->drift = c;
        return -k;
    }
    channel->drift = b;
    return 0;
}

// Moves the unread output to the front, so that an append has the whole free space behind it.
// memmove is needed because source and target may overlap.
void TimeStretch::Compact(ChannelData* channel) {
    if (channel->outputReadOffset != 0 && channel->outputSamplesBuffered > 0)
        std::memmove(channel->output, channel->output + channel->outputReadOffset,
                     sizeof(float) * size_t(channel->outputSamplesBuffered));
    channel->outputReadOffset = 0;
}

// Appends the output of one step. a and b are the current and the following window, and delta
// comes from DecideDelta, so its sign agrees with the ratio: positive or 0 from 1 upwards,
// negative or 0 below.
void TimeStretch::AppendWindow(ChannelData* channel, int delta, const float* a, const float* b) {
    const int W = mWindowSizeSamples;
    Compact(channel);
    const int d = delta < 0 ? -delta : delta;
    // With W = 432 and a period of 300, repeating adds 732 samples and cutting adds 564. Without a
    // splice a stretching step adds 432 and a shortening one 864.
    const int adds = mRatio >= 1.0f ? W + d : (delta == 0 ? 2 * W : 2 * W - d);
    QVA_CHECK(GetSystem(), channel->outputSamplesBuffered + adds <= mOutputBufferSizeSamples,
              "(pTSChanData->outputSamplesBuffered + mWindowSizeSamples <= mOutputBufferSizeSamples)",
              "TimeStretch output buffer overflow");
    if (channel->outputSamplesBuffered + adds > mOutputBufferSizeSamples) return;
    float* out = channel->output + channel->outputSamplesBuffered;
    if (delta == 0) {
        std::memcpy(out, a, sizeof(float) * size_t(W));
        if (mRatio < 1.0f) std::memcpy(out + W, b, sizeof(float) * size_t(W));
    } else {
        float* fade = out;
        // To repeat, the first d samples are played as they are, and the fade then leads from
        // sample d back to the start of the window. A cut begins the fade at once.
        if (delta > 0) {
            std::memcpy(out, a, sizeof(float) * size_t(d));
            fade = out + d;
        }
        const float step = 1.0f / float(W);
        // The weight belongs to the later of two stretches of signal d samples apart. It falls
        // when repeating, moving back in time, and rises when cutting, moving ahead.
        float w = delta > 0 ? 1.0f : 0.0f;
        const float dw = delta > 0 ? -step : step;
        // The two loops form a single fade of W samples, with w carried across. The second takes
        // over where the later stretch runs out of a and continues in b.
        for (int i = d; i < W; ++i, w += dw) fade[i - d] = w * a[i] + (1.0f - w) * a[i - d];
        for (int j = 0; j < d; ++j, w += dw) fade[j + W - d] = w * b[j] + (1.0f - w) * a[j + W - d];
        // After a cut the fade has arrived at b[d - 1], so the rest of b follows without a seam.
        if (delta < 0) std::memcpy(out + W, b + d, sizeof(float) * size_t(W - d));
    }
    channel->outputSamplesBuffered += adds;
}

// Appends the held input unstretched when the ratio has gone back to 1. Every channel ends with
// minimum + fromCurrent + fromOther samples, however much it held before, so the channels are
// level again.
void TimeStretch::AppendRemaining(ChannelData* channel, int fromCurrent, int fromOther, int minimum) {
    Compact(channel);
    const float* current = channel->window[mWindowIndex];
    const float* other = channel->window[mWindowIndex ^ 1];
    int skip = 0;
    if (channel->outputSamplesBuffered > minimum) {
        // Blend the samples beyond the minimum into the window so every
        // channel ends on the same count without a click.
        const int t = std::min({channel->outputSamplesBuffered - minimum, 16, fromCurrent});
        if (t > 0) {
            float* tail = channel->output + minimum;
            const float step = 1.0f / float(t);
            float w = 1.0f;
            for (int i = 0; i < t; ++i, w -= step) tail[i] = w * tail[i] + (1.0f - w) * current[i];
        }
        // Output beyond the blend is dropped. With a minimum of 100 and 130 held, 16 samples are
        // blended, 14 are lost and the count becomes 116. The blended part already contains the
        // first 16 input samples, so they are skipped below.
        channel->outputSamplesBuffered = minimum + t;
        skip = t;
    }
    const int adds = fromCurrent - skip + fromOther;
    QVA_CHECK(GetSystem(), channel->outputSamplesBuffered + adds <= mOutputBufferSizeSamples,
              "pTSChanData[i].outputSamplesBuffered <= pThis->mOutputBufferSizeSamples", "TimeStretch output buffer overflow");
    if (channel->outputSamplesBuffered + adds > mOutputBufferSizeSamples) return;
    float* out = channel->output + channel->outputSamplesBuffered;
    std::memcpy(out, current + skip, sizeof(float) * size_t(fromCurrent - skip));
    std::memcpy(out + fromCurrent - skip, other, sizeof(float) * size_t(fromOther));
    channel->outputSamplesBuffered += adds;
}

// Copies count samples of every channel to position at in the output. count must not exceed
// SmallestBuffered. Only the read offset moves; Compact reclaims the space at the next append.
int TimeStretch::Transfer(SampleBuffer* out, int at, int count) {
    if (count <= 0) return 0;
    for (int c = 0; c < mChannels; ++c) {
        ChannelData* channel = Channel(c);
        std::memcpy(out->GetChannel(c) + at, channel->output + channel->outputReadOffset, sizeof(float) * size_t(count));
        channel->outputReadOffset += count;
        channel->outputSamplesBuffered -= count;
    }
    return count;
}

// Stores the new input, makes at most one step if the buffered output can't meet the request, and
// delivers what is ready. It uses the values PreProcess left, so PreProcess must have run for the
// same frame.
int TimeStretch::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<TimeStretch*>(plugIn);
    System* system = self->GetSystem();
    if (self->mStretchState == STATE_BYPASS || self->mpSamplesBuffers == nullptr) return BUFFERSTATUS_AVAILABLE;
    const int W = self->mWindowSizeSamples;
    const int n = mixer->GetSrcNumSamples();
    bool step = self->mMinOutputSamplesAvailable < self->mRequestedOutput;
    if (self->mStretchState == STATE_STRETCHING) {
        // With the windows not yet full no splice is possible; the input stays held and only
        // buffered output is delivered.
        step = step && self->mInputBufferSamples + n >= 2 * W;
        if (step)
            QVA_CHECK(system, self->mInputBufferSamples + n == 2 * W,
                      "pThis->mInputBufferSamples + inputSamples == 2 * pThis->mWindowSizeSamples",
                      "TimeStretch received more input than its windows hold");
    }
    self->WriteInput(mixer->GetInputBuffer(), n);

    SampleBuffer* out = mixer->GetOutputBuffer();
    int moved = 0;
    int consumed = 0;
    if (step) {
        const int minimum = self->mMinOutputSamplesAvailable;
        if (self->mStretchState == STATE_STRETCHING) {
            // When stretching, the second window is kept and becomes the first of the next step.
            // When shortening, a cut may reach into the second window, so both are used up.
            consumed = self->mRatio >= 1.0f ? W : 2 * W;
            const int wi = self->mWindowIndex;
            int sharedDelta = 0;
            if (self->mMultiChannelMode == MULTICHANNELMODE_COMBINED_CHANNELS) {
                ChannelData* first = self->Channel(0);
                // The search runs once, on the sum, and every channel gets the same splice, which
                // keeps the channels aligned with each other. DecideDelta is called for channel 0
                // only and its drift is copied to the rest.
                first->bestOffset = BestOffset(self->mpCombined[wi], self->mpCombined[wi ^ 1], W, self->mEfficiency);
                sharedDelta = self->DecideDelta(first, first->bestOffset);
                for (int c = 1; c < self->mChannels; ++c) {
                    self->Channel(c)->bestOffset = first->bestOffset;
                    self->Channel(c)->drift = first->drift;
                }
            }
            // Delivering before appending makes room in the output buffers; the channels that hold
            // more than the minimum keep their surplus.
            const int transferred = self->Transfer(out, moved, minimum);
            QVA_CHECK(system, transferred == minimum, "samplesTransferred == pThis->mMinOutputSamplesAvailable",
                      "TimeStretch transfer mismatch");
            moved += transferred;
            for (int c = 0; c < self->mChannels; ++c) {
                ChannelData* channel = self->Channel(c);
                int delta = sharedDelta;
                if (self->mMultiChannelMode != MULTICHANNELMODE_COMBINED_CHANNELS) {
                    channel->bestOffset = BestOffset(channel->window[wi], channel->window[wi ^ 1], W, self->mEfficiency);
                    delta = self->DecideDelta(channel, channel->bestOffset);
                }
                self->AppendWindow(channel, delta, channel->window[wi], channel->window[wi ^ 1]);
            }
        } else {
            consumed = self->mInputBufferSamples;
            const int fromCurrent = std::min(consumed, W);
            const int fromOther = consumed - fromCurrent;
            int floor = minimum;
            // The returning step has already brought all channels to one count, so delivering the
            // minimum empties them and the input can be appended from 0.
            if (self->mStretchState == STATE_DRAINING) {
                moved += self->Transfer(out, moved, minimum);
                floor = 0;
            }
            for (int c = 0; c < self->mChannels; ++c) self->AppendRemaining(self->Channel(c), fromCurrent, fromOther, floor);
            if (self->mStretchState == STATE_RETURNING) self->mStretchState = STATE_DRAINING;
        }
        for (int c = 0; c < self->mChannels; ++c)
            QVA_CHECK(system, self->Channel(c)->outputSamplesBuffered <= self->mOutputBufferSizeSamples,
                      "pTSChanData[i].outputSamplesBuffered <= pThis->mOutputBufferSizeSamples",
                      "TimeStretch output buffer overflow");
    }
    // Tops up the request from what the step produced. The smallest channel sets the limit, so
    // fewer samples than requested may be delivered.
    moved += self->Transfer(out, moved, std::min(self->SmallestBuffered(), self->mRequestedOutput - moved));

    self->mInputBufferSamples -= consumed;
    // The second window becomes the current one without copying any samples. After a step that
    // used 2W both windows are empty and the index can stay.
    if (consumed == W) self->mWindowIndex ^= 1;
    // The bypass begins only when nothing is held any more, so no sample is lost or reordered.
    // Channel 0 speaks for all here, since the counts are equal while draining.
    if (self->mStretchState == STATE_DRAINING && self->mInputBufferSamples == 0 &&
        self->Channel(0)->outputSamplesBuffered == 0)
        self->mStretchState = STATE_BYPASS;
    mixer->SwapBuffers();
    mixer->SetSrcNumSamples(moved);
    self->SetLatencyInSamples(float(self->mInputBufferSamples));
    self->SetDecaySamples(float(self->mInputBufferSamples));
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
