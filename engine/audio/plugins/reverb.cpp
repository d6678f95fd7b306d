// ReverbModel1.
#include "engine/audio/plugins/reverb.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/core/stack_allocator.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// Runs a mono signal through six summed combs and one to three all-passes, then copies the
// all-pass results to the output channels. Control and audio are split: Timer compares the
// attributes and the sample rate with the values last applied and calls Configure when they
// differ, while Process runs with the delays and coefficients that Configure left in the filters
// and lines. Until a first Configure has set mConfigured, Process gives silence. Create registers
// the timer; ReleaseEvent removes it and frees the lines.
constexpr int kLocalFloats = 768;
constexpr int kNumPrimes = 1652;

// The first 1652 primes, for the comb delays.
struct Primes {
    int32_t values[kNumPrimes];
    Primes() {
        int count = 0;
        for (int n = 2; count < kNumPrimes; ++n) {
            bool prime = true;
            // Trial division by the primes found so far, up to the square root of n. For n = 9 it
            // tries 2, then 3, as 3 * 3 <= 9, and rejects 9; for n = 2 the list is empty, so 2 is
            // accepted.
            for (int k = 0; k < count && values[k] * values[k] <= n; ++k)
                if (n % values[k] == 0) {
                    prime = false;
                    break;
                }
            if (prime) values[count++] = n;
        }
    }
};
const Primes sPrimes;

// One row each for output rates of 10000, 25000 and 50000 Hz; the nine columns stand for comb
// distances of 0 to 100 in steps of 12.5. Values rise along each row, which Configure relies on
// when it takes the last comb's coefficient as the largest.
const float kLowPassRows[3][9] = {
    {0, 0.03f, 0.07f, 0.11f, 0.14f, 0.16f, 0.18f, 0.22f, 0.24f},
    {0, 0.12f, 0.23f, 0.3f, 0.35f, 0.4f, 0.43f, 0.46f, 0.5f},
    {0, 0.31f, 0.45f, 0.53f, 0.57f, 0.61f, 0.64f, 0.67f, 0.7f},
};

ParameterDescRunTime sParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 100, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 2, 80, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 100, nullptr, nullptr},
};
// One input channel to 1, 2, 4 or 6 outputs; kGroups in Process has a filled row for just these
// output counts.
const uint8_t sMap[] = {1, CHANNELMAP_1246, CHANNELMAP_END};
PlugInDescRunTime sDesc = {"ReverbModel1", &ReverbModel1::Size, &ReverbModel1::Create, nullptr,
                           &ReverbModel1::Process, sMap, sParameters, nullptr, nullptr, nullptr,
                           MakeId('R', 'M', '1', '0'), PLUGINTYPE_STANDARD, 0, 3, 0, 0, 0, 0};
const ParameterDescToolSide sTools[] = {
    {"ATTRIBUTE_SETREVERBTIME", "Reverb time", "Decay time; 0 turns the reverb off; values up to 0.366 become 0.366.", "seconds", 0, 0.366, 5, nullptr, nullptr},
    {"ATTRIBUTE_SETSPACESIZE", "Space size", "Average distance between opposite reflecting surfaces.", "meters", 15, 2, 80, nullptr, nullptr},
    {"ATTRIBUTE_SETBRIGHTNESS", "Brightness", "Above 1 raises, below 1 lowers the cut-off in every comb's feedback.", "N/A", 1, 0, 100, nullptr, nullptr},
};
const PlugInDescToolSide sToolSide = {"A parametric reverb for an effect voice fed by Sends; silent while off.", sTools,
                                      nullptr};

}  // namespace

void AllPassFilter::Init(AllPassFilter* f) {
    f->base = IFilter{&AllPassFilter::Process, &AllPassFilter::Reset, 1, 1};
    f->gain = 0.0f;
    f->scale = 1.0f;
}

// The delayed sample is read before v is stored for the line. With gain 0.7 and scale 1, an
// impulse of 1 gives v = 1 and output 0.7 at once; when that v comes back D samples later, v =
// -0.7 and the output is 0.7 * -0.7 + 1 = 0.51.
void AllPassFilter::Process(IFilter* filter, int n, int, int, FilterParams* p) {
    // The cast is valid because base is the first member of AllPassFilter.
    auto* f = reinterpret_cast<AllPassFilter*>(filter);
    for (int i = 0; i < n; ++i) {
        const float delayed = p->pDelayed[i];
        const float v = p->pIn[i] - f->gain * delayed;
        p->pDelayZero[i] = v;
        p->pOut[i] = f->scale * (f->gain * v + delayed);
    }
}

PlugInDescRunTime* ReverbModel1::GetPlugInDescRunTime() { return &sDesc; }
const PlugInDescToolSide* ReverbModel1::RegisterToolSide() { return LinkToolSide(&sDesc, &sToolSide); }

// The reverb time starts at 0, so the timer leaves the reverb unconfigured until a caller sets a
// positive time. The lines are only initialized here; Configure gives them their real lengths.
bool ReverbModel1::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) ReverbModel1();
    self->SetAttributeFloatNow(ATTRIBUTE_SETREVERBTIME, 0.0f);
    self->SetAttributeFloatNow(ATTRIBUTE_SETSPACESIZE, 15.0f);
    self->SetAttributeFloatNow(ATTRIBUTE_SETBRIGHTNESS, 1.0f);
    const int outputs = self->GetOutputChannels();
    self->mNumAllPasses = outputs == 1 ? 1 : outputs == 6 ? 3 : 2;
    for (int i = 0; i < NUMBER_OF_COMBS; ++i) {
        ReverbModelFilter::Init(&self->mCombFilters[i]);
        if (!self->mCombLines[i].Initialize(1, 0, 2)) return false;
    }
    for (int i = 0; i < self->mNumAllPasses; ++i) {
        AllPassFilter::Init(&self->mAllPassFilters[i]);
        if (!self->mAllPassLines[i].Initialize(1, 0, 1)) return false;
    }
    // More channels get a lower level: the scale is 2 for mono, 1 for stereo and 0.5 for four
    // channels. With six, one channel stays silent, so the divisor is 5 and the scale 0.4.
    self->mOutputScale = outputs == 6 ? 2.0f / float(outputs - 1) : 2.0f / float(outputs);
    if (self->GetSystem()->AddTimer(&self->mTimer, &Timer, self, "ReverbModel1", TIMERSTAGE_AFTERCOMMANDS, 0) != 0)
        return false;
    self->mTimerRegistered = 1;
    return true;
}

void ReverbModel1::ReleaseEvent() {
    PlugIn::ReleaseEvent();
    for (DelayLine& line : mCombLines) line.Release();
    for (DelayLine& line : mAllPassLines) line.Release();
    // The flag keeps a Create that failed before AddTimer succeeded from removing a timer that was
    // never added.
    if (mTimerRegistered) GetSystem()->RemoveTimer(&mTimer);
    mTimerRegistered = 0;
}

void ReverbModel1::Timer(void* userData, float) {
    auto* self = static_cast<ReverbModel1*>(userData);
    const float time = self->AttributeFloat(ATTRIBUTE_SETREVERBTIME);
    const float rate = self->GetSystem()->GetSampleRate();
    if (time > 0.0f) {
        // Configure writes clamped values back to the attributes and remembers those. A time of
        // 0.2 becomes 0.366 in both places, so the next tick finds them equal and stops here.
        if (time == self->mLastTime && self->AttributeFloat(ATTRIBUTE_SETSPACESIZE) == self->mLastSize &&
            self->AttributeFloat(ATTRIBUTE_SETBRIGHTNESS) == self->mLastBrightness && rate == self->mLastRate)
            return;
        self->Configure(rate);
        return;
    }
    // Runs once on the change from on to off, since mLastTime is then set to the new time.
    // Clearing the lines and filters keeps the old tail from sounding when the reverb is turned on
    // again.
    if (self->mLastTime > 0.0f) {
        for (int i = 0; i < NUMBER_OF_COMBS; ++i) {
            self->mCombLines[i].Reset(self->mCombDelays[i] + 1);
            ReverbModelFilter::Reset(&self->mCombFilters[i].base);
        }
        for (int i = 0; i < self->mNumAllPasses; ++i) self->mAllPassLines[i].Reset(self->mAllPassDelays[i]);
        self->mLastTime = time;
    }
}

// Derives everything from the three attributes and the rate, in dependency order: distances, then
// delays and low-pass values, then gains, which need the low-pass values. It returns false when a
// line can't be resized.
bool ReverbModel1::Configure(float rate) {
    System* system = GetSystem();
    float size = AttributeFloat(ATTRIBUTE_SETSPACESIZE);
    if (size < 2.0f || size > 83.3f) SetAttributeFloatNow(ATTRIBUTE_SETSPACESIZE, size = size < 2.0f ? 2.0f : 83.3f);
    // The comb distances run evenly from 0.8 to 1.2 times the size. A size of 15 gives 12, 13.2,
    // 14.4, 15.6, 16.8 and 18.
    float a = size / 1.25f, b = 1.5f * a;
    if (b >= 100.0f) {
        a = 66.666664f;
        b = 100.0f;
    }
    for (int i = 0; i < NUMBER_OF_COMBS; ++i) mCombDistances[i] = a + (b - a) * float(i) / 5.0f;

    // Delays: distinct increasing primes just above the travel times.
    const float effective = rate < 48000.0f ? rate : 48000.0f;
    int search = 0;
    for (int i = 0; i < NUMBER_OF_COMBS; ++i) {
        QVA_CHECK(system, mCombDistances[i] <= 100.0f, "(combDistances[i] <= 100)", "Comb Delay Out of Range!!");
        // Travel time in samples at 344.8 meters per second. At 48000 Hz a distance of 12 takes
        // about 1670.5 samples, so the comb gets the next prime, 1693; 13.2 takes about 1837.6 and
        // gets 1847.
        const float t = mCombDistances[i] / 344.8f * effective;
        while (search < kNumPrimes - 1 && float(sPrimes.values[search]) <= t) ++search;
        int delay = sPrimes.values[search];
        // Stepping past the prime just used keeps two close distances from getting the same delay.
        ++search;
        // Above 48000 Hz the prime is found for 48000 and then scaled, which keeps the search
        // within the table. At 96000 Hz 1693 becomes 3386, which is no longer prime.
        if (rate > 48000.0f) delay = int(float(delay) * rate / 48000.0f);
        mCombDelays[i] = delay;
    }
    QVA_CHECK(system, mCombDelays[NUMBER_OF_COMBS - 1] > 0, "(combDelays[NUMBER_OF_COMBS - 1] > 0)", "Invalid Comb Delay(s)!!");

    // Low-pass coefficients from the blended rate rows.
    float r = rate < 10000.0f ? 10000.0f : rate > 50000.0f ? 50000.0f : rate;
    float row[9];
    for (int k = 0; k < 9; ++k) {
        // Blends the two rows around the rate. At 48000 Hz c is 0.08, so column 1 becomes 0.08 *
        // 0.12 + 0.92 * 0.31 = 0.2948.
        if (r <= 25000.0f) {
            const float c = (25000.0f - r) / 15000.0f;
            row[k] = c * kLowPassRows[0][k] + (1.0f - c) * kLowPassRows[1][k];
        } else {
            const float c = (50000.0f - r) / 25000.0f;
            row[k] = c * kLowPassRows[1][k] + (1.0f - c) * kLowPassRows[2][k];
        }
    }
    for (int i = 0; i < NUMBER_OF_COMBS; ++i) {
        // The column at or above the distance; the value is then interpolated from the column
        // below. A distance of 12 gives index 1 and, at 48000 Hz, 0.2948 * 12 / 12.5, about 0.283.
        int index = int(std::ceil(mCombDistances[i] / 12.5f));
        QVA_CHECK(system, index < 9, "(index < 9)", "Comb Distance Out of Range!!");
        if (index > 8) index = 8;
        if (index == 0) {
            mCombLowPass[i] = row[0];
            continue;
        }
        const float below = float(index - 1) * 12.5f;
        mCombLowPass[i] = row[index - 1] + (row[index] - row[index - 1]) * (mCombDistances[i] - below) / 12.5f;
    }
    float brightness = AttributeFloat(ATTRIBUTE_SETBRIGHTNESS);
    const bool brightnessChanged = brightness != mLastBrightness;
    // The last comb has the largest coefficient, so this floor keeps all six below 1 after the
    // division. If it is 0.5, brightness is at least 0.501 and the quotient about 0.998.
    if (brightness < mCombLowPass[5] + 0.001f) SetAttributeFloatNow(ATTRIBUTE_SETBRIGHTNESS, brightness = mCombLowPass[5] + 0.001f);
    // The coefficients always carry the brightness, whatever else changed.
    for (float& lp : mCombLowPass) lp /= brightness;

    float time = AttributeFloat(ATTRIBUTE_SETREVERBTIME);
    if (time < 0.366f) SetAttributeFloatNow(ATTRIBUTE_SETREVERBTIME, time = 0.366f);
    // At the minimum time of 0.366 the second factor is 0 and the combs have no feedback. At 3.66
    // it is 0.9, so a low-pass value of 0.3 gives a gain of 0.7 * 0.9 = 0.63, and longer times
    // approach but don't reach 1 - 0.3.
    for (int i = 0; i < NUMBER_OF_COMBS; ++i) mCombGains[i] = (1.0f - mCombLowPass[i]) * (1.0f - 0.366f / time);

    for (int i = 0; i < NUMBER_OF_COMBS; ++i) {
        ReverbModelFilter::SetCoefficients(&mCombFilters[i], -mCombLowPass[i], -mCombGains[i], -mCombLowPass[i], 1.0f / 6.0f);
        if (brightnessChanged) ReverbModelFilter::Reset(&mCombFilters[i].base);
        // The line delay is one more than the comb delay, here and in Timer. When neither the
        // delay nor the brightness changed, as with a new reverb time alone, the line keeps its
        // contents and the tail goes on with the new gains.
        if (mCombLines[i].GetDelay() != mCombDelays[i] + 1 || brightnessChanged) {
            if (!mCombLines[i].Resize(mCombDelays[i] + 3)) return false;  // retried next tick
            mCombLines[i].Reset(mCombDelays[i] + 1);
        }
    }

    const bool sizeChanged = size != mLastSize;
    // All-pass gains and delays depend on the channel layout and the rate, not on the attributes,
    // so they are set up on the first run and on a rate change. At 48000 Hz the single mono delay
    // of 0.006 seconds is 288 samples.
    if (!mConfigured || rate != mLastRate) {
        static const float kGains[3][3] = {{0.7f}, {0.63f, 0.7777778f}, {0.63f, 0.7f, 0.7777778f}};
        static const float kDelays[3][3] = {{0.006f}, {0.006666667f, 0.0054f}, {0.006666667f, 0.006f, 0.0054f}};
        const int set = mNumAllPasses - 1;
        for (int i = 0; i < mNumAllPasses; ++i) {
            mAllPassGains[i] = kGains[set][i] < 0.99f ? kGains[set][i] : 0.99f;
            mAllPassDelays[i] = int(std::lround(kDelays[set][i] * rate));
            mAllPassFilters[i].gain = mAllPassGains[i];
            mAllPassFilters[i].scale = mOutputScale;
            if (!mAllPassLines[i].Resize(mAllPassDelays[i] + 2)) return false;
            mAllPassLines[i].Reset(mAllPassDelays[i]);
        }
        mConfigured = 1;
    } else if (sizeChanged) {
        for (int i = 0; i < mNumAllPasses; ++i) mAllPassLines[i].Reset(mAllPassDelays[i]);
    }
    // Stored only once the lines have been resized: an early return leaves the old values, so
    // Timer still sees a difference and calls again.
    mLastTime = time;
    mLastSize = size;
    mLastBrightness = AttributeFloat(ATTRIBUTE_SETBRIGHTNESS);
    mLastRate = rate;

    float longestAllPass = 0.0f, largestGain = 0.0f;
    for (int i = 0; i < mNumAllPasses; ++i) {
        longestAllPass = std::fmax(longestAllPass, float(mAllPassDelays[i]));
        largestGain = std::fmax(largestGain, mAllPassGains[i]);
    }
    const float d6 = float(mCombDelays[NUMBER_OF_COMBS - 1]);
    // A loop with gain g falls to 1e-10 after -10 / log10(g) passes, so each stage counts its
    // delay once plus that many times; for g = 0.7 that is about 65 passes. Comb 0 has the largest
    // gain and the last comb the longest delay, so pairing them gives a cautious length. A comb
    // gain of 0 makes the logarithm minus infinity and its term 0.
    SetDecaySamples(d6 - 10.0f * d6 / std::log10(mCombGains[0]) + longestAllPass -
                    10.0f * longestAllPass / std::log10(largestGain));
    return true;
}

int ReverbModel1::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<ReverbModel1*>(plugIn);
    System* system = self->GetSystem();
    const int outputs = self->GetOutputChannels();
    if (self->AttributeFloat(ATTRIBUTE_SETREVERBTIME) <= 0.0f || !self->mConfigured) {
        // The silence goes into the input buffer without a swap, because the normal path also
        // leaves its result there after its last swap.
        for (int c = 0; c < outputs; ++c) std::memset(mixer->GetInputBuffer()->GetChannel(c), 0, sizeof(float) * MIXER_FRAME_SIZE);
        mixer->SetSrcNumChannels(outputs);
        return BUFFERSTATUS_AVAILABLE;
    }
    StackAllocator::Handle scratch;
    auto* local = static_cast<float*>(system->GetStackAllocator()->Alloc(&scratch, kLocalFloats * int(sizeof(float))));
    if (local == nullptr) return BUFFERSTATUS_AVAILABLE;
    for (int i = 0; i < NUMBER_OF_COMBS; ++i) {
        self->mCombLines[i].SetFilter(&self->mCombFilters[i].base);
        self->mCombLines[i].SetLocalBuffer(local, kLocalFloats);
        // Each comb reads the same input. The first overwrites what the output buffer held and the
        // others add to it.
        self->mCombLines[i].Process(MIXER_FRAME_SIZE, mixer->GetInputBuffer(), mixer->GetOutputBuffer(),
                                    i == 0 ? IFilter::OVERWRITE : 1);
    }
    mixer->SwapBuffers();
    // The comb sum is channel 0 of the input now; each all-pass writes its
    // own output channel of the other buffer.
    alignas(16) static thread_local float sum[MIXER_FRAME_SIZE];
    std::memcpy(sum, mixer->GetInputBuffer()->GetChannel(0), sizeof sum);
    // Indexed by output count, then channel; the value picks the all-pass, and -1 means silence.
    // Four channels use all-passes 0 and 1 twice, while six use three all-passes and silence
    // channel 5. The empty rows belong to counts that sMap doesn't offer.
    static const int kGroups[7][6] = {{}, {0}, {0, 1}, {}, {0, 1, 0, 1}, {}, {0, 1, 2, 0, 2, -1}};
    alignas(16) uint8_t headerMemory[2][sizeof(SampleBuffer)];
    SampleBuffer* in = SampleBuffer::Construct(headerMemory[0], 1, MIXER_FRAME_SIZE, sum, system);
    alignas(16) static thread_local float passed[3][MIXER_FRAME_SIZE];
    // Every all-pass filters the same comb sum, side by side and not in a chain, so the groups
    // differ only by their gains and delays.
    for (int a = 0; a < self->mNumAllPasses; ++a) {
        SampleBuffer* out = SampleBuffer::Construct(headerMemory[1], 1, MIXER_FRAME_SIZE, passed[a], system);
        self->mAllPassLines[a].SetFilter(&self->mAllPassFilters[a].base);
        self->mAllPassLines[a].SetLocalBuffer(local, kLocalFloats);
        self->mAllPassLines[a].Process(MIXER_FRAME_SIZE, in, out, IFilter::OVERWRITE);
    }
    for (int c = 0; c < outputs; ++c) {
        const int group = kGroups[outputs][c];
        float* o = mixer->GetOutputBuffer()->GetChannel(c);
        if (group < 0) std::memset(o, 0, sizeof(float) * MIXER_FRAME_SIZE);
        else std::memcpy(o, passed[group], sizeof(float) * MIXER_FRAME_SIZE);
    }
    mixer->SwapBuffers();
    mixer->SetSrcNumChannels(outputs);
    system->GetStackAllocator()->Free(&scratch);
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
