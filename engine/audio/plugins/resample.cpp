// Resample.
#include "engine/audio/plugins/resample.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/core/stack_allocator.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// The run-time range reaches 32, but SetRatio limits the resulting step to 4 input samples per
// output sample.
ParameterDescRunTime sParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 32, nullptr, nullptr},
};
PlugInDescRunTime sDesc = {"Resample", &Resample::Size, &Resample::Create, &Resample::PreProcess, &Resample::Process,
                           kMapAnySame, sParameters, nullptr, nullptr, nullptr, MakeId('R', 's', 'p', '0'),
                           PLUGINTYPE_INPUT_2, 0, 1, 0, 0, 0, 0};
const ParameterDescToolSide sTools[] = {
    {"ATTRIBUTE_SETPITCH", "Pitch",
     "1 unchanged, 0.5 an octave down, 2 an octave up; 0 holds the current sample. The plug-ins above must produce "
     "samples in proportion to the pitch; pitches above 2 are not recommended.",
     "linear", 1, 0, 2, nullptr, nullptr},
};
const PlugInDescToolSide sToolSide = {"Resample Help here", sTools, nullptr};

}  // namespace

PlugInDescRunTime* Resample::GetPlugInDescRunTime() { return &sDesc; }
const PlugInDescToolSide* Resample::RegisterToolSide() { return LinkToolSide(&sDesc, &sToolSide); }

// The object is followed by one history block of MAX_HISTORY floats per output channel. The
// rounding to 16 must match mHistoryOffset in Create, or the histories would not lie where the
// space was reserved.
int Resample::Size(const PlugInConfig* config) {
    return int(AlignUp(sizeof(Resample), 16)) + config->numOutputChannels * MAX_HISTORY * int(sizeof(float));
}

bool Resample::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) Resample();
    self->mHistoryOffset = uint16_t(AlignUp(sizeof(Resample), 16));
    std::memset(self->History(0), 0, sizeof(float) * MAX_HISTORY * size_t(self->GetOutputChannels()));
    self->SetAttributeFloatNow(ATTRIBUTE_SETPITCH, 1.0f);
    // The system rate is assumed until the source announces another one through Process.
    self->mSourceRate = self->GetSystem()->GetSampleRate();
    return true;
}

// Turns the ratio into a 16.16 fixed-point step: 1.5 becomes 98304 (0x18000), and the limit
// 0x40000 is 4.0. mRequestedRatio keeps the value before the upper clamp, because PreProcess
// compares against it; storing the clamped one would make a ratio of 8 look new in every frame and
// repeat the warning.
void Resample::SetRatio(float ratio) {
    System* system = GetSystem();
    QVA_CHECK(system, ratio >= 0.0f, "resampleRatio >= 0", "Illegal (negative) resample ratio");
    if (ratio < 0.0f) ratio = 0.0f;
    mRequestedRatio = ratio;
    mEffectiveRatio = ratio;
    mStep = Ftoi(ratio * 65536.0f);
    if (mStep > 0x40000) {
        mEffectiveRatio = 4.0f;
        mStep = 0x40000;
        if (system->IsDebugFeatureEnabled(DEBUGFEATURE_RANGEWARNINGS))
            std::printf("[Resample::Resample] Warning - PITCH SET ABOVE SOFTWARE MIXER CAPABILITY, CLAMPING...\n");
    }
}

// Counts the outputs that t input samples allow while still leaving two for the next
// interpolation. With t = 10, step 1.5 and phase 0 the result is 5: the position ends at 7.5, so
// samples 7 to 9 remain. A sixth output would end at 9 and leave one.
int Resample::Obtainable(int t) const {
    QVA_CHECK(GetSystem(), t <= MAX_INPUTSIZE, "t <= MAX_INPUTSIZE", "Too many input samples");
    if (t < mTargetHistorySamples) return 0;
    // A zero step consumes no input and would divide by zero below; Process cuts this result to
    // the requested count.
    if (mStep == 0) return MAX_OUTPUTSIZE;
    return int(((int64_t(t - 2) << 16) - mPhase + 0xFFFF) / mStep);
}

int Resample::PreProcess(PlugIn* plugIn, Mixer* mixer, bool, int r) {
    auto* self = static_cast<Resample*>(plugIn);
    const float outputRate = mixer->GetOutputSampleRate();
    // A 44100 source on a 48000 output at pitch 1 gives 0.91875. Without a valid output rate the
    // ratio falls back to 1.
    const float ratio = outputRate > 0.0f ? self->AttributeFloat(ATTRIBUTE_SETPITCH) * self->mSourceRate / outputRate : 1.0f;
    if (ratio != self->mRequestedRatio) self->SetRatio(ratio);
    QVA_CHECK(self->GetSystem(), r <= MAX_OUTPUTSIZE, "r <= MAX_OUTPUTSIZE", "Too many output samples");
    self->mRequestedOutput = uint16_t(r > MAX_OUTPUTSIZE ? MAX_OUTPUTSIZE : r);
    // The clamped ratio is passed on, so the pitch seen upstream matches the rate at which samples
    // are really consumed.
    mixer->MultiplyPitchFactor(self->mEffectiveRatio);
    // The whole samples the position will advance, plus the two that Obtainable leaves over, minus
    // those already in the history. For 256 outputs at step 1.5 from phase 0 that is 384 + 2 =
    // 386, or 384 when two are held.
    const int64_t need = ((int64_t(self->mRequestedOutput) * self->mStep + self->mPhase) >> 16) + 2 - self->mHistoryCount;
    return need > 0 ? int(need) : 0;
}

int Resample::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<Resample*>(plugIn);
    System* system = self->GetSystem();
    const int n = mixer->GetSrcNumSamples();
    const int m = mixer->GetSrcNumChannels();
    QVA_CHECK(system, m == self->GetOutputChannels(), "m == GetOutputChannels()", "Incorrect number of input channels!\n");
    // A rate change arrives without samples. The new rate is stored for the next PreProcess, which
    // derives the ratio from it; history and phase are kept.
    if (mixer->GetSrcSampleRate() != self->mSourceRate) {
        QVA_CHECK(system, n == 0, "numSamples == 0", "Source PlugIn did not send zero samples on a SampleRate change!");
        QVA_CHECK(system, mixer->GetSrcSampleRate() >= 0, "sampleRate >= 0", "Source PlugIn set a negative sample rate!");
        self->mSourceRate = mixer->GetSrcSampleRate();
        mixer->SetSrcSampleRate(mixer->GetOutputSampleRate());
        return BUFFERSTATUS_AVAILABLE;
    }
    const int t = self->mHistoryCount + n;
    int out = self->Obtainable(t);
    if (out > self->mRequestedOutput) out = self->mRequestedOutput;
    // An overfull pull is refused before any scratch is taken, so the frame's
    // scratch stack stays balanced.
    if (t > MAX_INPUTSIZE) return BUFFERSTATUS_AVAILABLE;
    StackAllocator::Handle scratchHandle;
    // Room for one channel at a time: the new samples plus the longest possible history.
    auto* scratch = static_cast<float*>(system->GetStackAllocator()->Alloc(&scratchHandle, (n + MAX_HISTORY) * int(sizeof(float))));
    if (scratch == nullptr) return BUFFERSTATUS_AVAILABLE;
    // Declared outside the loop because the final values set mHistoryCount and mPhase. Each
    // channel restarts from the same phase, which keeps the channels aligned.
    int k = 0, frac = self->mPhase;
    const int channels = m < self->GetOutputChannels() ? m : self->GetOutputChannels();
    for (int c = 0; c < channels; ++c) {
        // The history goes in front of the new samples so that interpolation runs across the block
        // boundary.
        std::memcpy(scratch, self->History(c), sizeof(float) * self->mHistoryCount);
        std::memcpy(scratch + self->mHistoryCount, mixer->GetInputBuffer()->GetChannel(c), sizeof(float) * size_t(n));
        float* y = mixer->GetOutputBuffer()->GetChannel(c);
        k = 0;
        frac = self->mPhase;
        for (int i = 0; i < out; ++i) {
            QVA_CHECK(system, k + 1 < t, "k + 1 < t", "Insufficient Input Samples for Linear Interpolation!");
            if (k + 1 >= t) break;
            // The constant is about 1/65536, so a frac of 32768 lies halfway between the two
            // samples.
            y[i] = scratch[k] + (scratch[k + 1] - scratch[k]) * float(frac) * 0.000015258f;
            // The carry out of the fraction moves k. At step 1.5 from phase 0, k runs 0, 1, 3, 4
            // while frac alternates between 0 and 0x8000.
            k += (self->mStep + frac) >> 16;
            frac = (frac + self->mStep) & 0xFFFF;
        }
        // Samples from k onwards are still needed: with t = 386 and k = 384, the last two are
        // saved and scratch[384] becomes the first sample of the next frame.
        int left = t - k;
        if (left > MAX_HISTORY) left = MAX_HISTORY;  // the history holds at most six samples
        if (left < 0) left = 0;
        std::memcpy(self->History(c), scratch + (t - left), sizeof(float) * size_t(left));
    }
    int left = t - k;
    // Updated after the loop because every channel reads the old count when it joins its history
    // to the input.
    self->mHistoryCount = uint8_t(left < 0 ? 0 : left > MAX_HISTORY ? MAX_HISTORY : left);
    self->mPhase = frac;
    mixer->SwapBuffers();
    mixer->SetSrcNumSamples(out);
    mixer->SetSrcSampleRate(mixer->GetOutputSampleRate());
    system->GetStackAllocator()->Free(&scratchHandle);
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
