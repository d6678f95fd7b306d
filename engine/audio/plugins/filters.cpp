// The filter plug-ins.
#include "engine/audio/plugins/filters.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/audio/core/mixer.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// Runs eleven filter kinds through one class, driven by the table kKinds. MakeDesc builds a
// descriptor per kind, Create and Init set the starting values and the state placed behind the
// object, and Process dispatches to one of three routines by family. Those routines share one
// pattern: read the attributes, decide on bypass, redesign the coefficients if needed, then
// filter. mBypassed links the frames, since leaving bypass forces a redesign and entering it
// clears the history.
constexpr float kPi = 3.1415927f;
// The usable range stops a thousandth of pi short of either end: pi / 1000 is about 0.00314, which
// is 24 Hz at 48 kHz, and pi less that is about 3.13845. The Test constants decide bypass and
// clamping; the float ones are the values clamped to.
constexpr double kOmegaMinTest = 0.0031415928902302215;
constexpr double kOmegaMaxTest = 3.138451188718321;
constexpr float kOmegaMin = 0.003141593f;
constexpr float kOmegaMax = 3.138451f;

// The values index both kSlotEntries and kSlotTools, so the three lists must keep the same order.
enum Slot { SLOT_FREQUENCY, SLOT_BANDWIDTH, SLOT_GAIN, SLOT_Q, SLOT_ORDER };

const ParameterDescRunTime kSlotEntries[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 96000, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 192000, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0.05, 20, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0.2, 20, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 1, 4, nullptr, nullptr},
};
const ParameterDescToolSide kSlotTools[] = {
    {"ATTRIBUTE_SETFREQUENCY", "Frequency", "Cutoff or centre frequency; values that make the filter transparent bypass it.", "hz", 96000, 0, 24000, nullptr, nullptr},
    {"ATTRIBUTE_SETBANDWIDTH", "Bandwidth", "Width of the pass band.", "Hz", 192000, 0, 48000, nullptr, nullptr},
    {"ATTRIBUTE_SETGAIN", "Gain", "Gain of the band; up to +-25 dB, 0 dB elsewhere.", "linear", 1, 0.05, 20, nullptr, nullptr},
    {"ATTRIBUTE_SETQ", "Q", "Quality factor of the peak.", "N/A", 3, 0.2, 20, nullptr, nullptr},
    {"ATTRIBUTE_SETORDER", "Order", "Filter order, 1 to 4.", "linear", 4, 1, 4, nullptr, nullptr},
};

// Describes one filter kind. Position s in slots and initial belongs to attribute s of the
// plug-in; positions from numSlots on are not read.
struct KindInfo {
    const char* name;
    uint32_t id;
    int numSlots;
    Slot slots[3];
    float initial[3];
    // Tail length in samples. A 65-tap FIR filter rings for 64 samples after its input ends, hence
    // 64 for that family.
    float decay;
    // Delay in samples. Symmetric 65-tap filters delay by half their length, 32 samples; the
    // recursive kinds report 0.
    float latency;
    const char* help;
};

// Rows must follow the order of FilterKind, because the kind is the index. The starting values
// make a filter transparent: a low-pass at 1000000 Hz lies far above half the sample rate, and a
// shelf or peak starts at gain 1.
const KindInfo kKinds[FILTER_KIND_COUNT] = {
    {"LowPassIir2", MakeId('L', 'I', '2', '0'), 1, {SLOT_FREQUENCY}, {1000000}, 450, 0, "Second-order low-pass, 12 dB per octave."},
    {"HighPassIir2", MakeId('H', 'I', '2', '0'), 1, {SLOT_FREQUENCY}, {0}, 450, 0, "Second-order high-pass, 12 dB per octave."},
    {"BandPassIir2", MakeId('B', 'I', '2', '0'), 2, {SLOT_FREQUENCY, SLOT_BANDWIDTH}, {1000000, 1000000}, 1000, 0, "Second-order band-pass with a 0 dB peak."},
    {"LowShelfIir2", MakeId('L', 'S', '2', '0'), 2, {SLOT_FREQUENCY, SLOT_GAIN}, {0, 1}, 700, 0, "Low shelf; chains with the others as a parametric equaliser."},
    {"HighShelfIir2", MakeId('H', 'S', '2', '0'), 2, {SLOT_FREQUENCY, SLOT_GAIN}, {96000, 1}, 700, 0, "High shelf; chains with the others as a parametric equaliser."},
    {"PeakingIir2", MakeId('P', 'I', '2', '0'), 3, {SLOT_FREQUENCY, SLOT_GAIN, SLOT_Q}, {96000, 1, 3}, 1500, 0, "Peaking band of a parametric equaliser."},
    {"LowPassFir64", MakeId('L', 'F', '6', '0'), 1, {SLOT_FREQUENCY}, {1000000}, 64, 32, "Linear-phase low-pass, at least 50 dB stop-band attenuation."},
    {"HighPassFir64", MakeId('H', 'F', '6', '0'), 1, {SLOT_FREQUENCY}, {0}, 64, 32, "Linear-phase high-pass, at least 50 dB stop-band attenuation."},
    {"BandPassFir64", MakeId('B', 'F', '6', '0'), 2, {SLOT_FREQUENCY, SLOT_BANDWIDTH}, {1000000, 1000000}, 64, 32, "Linear-phase band-pass."},
    {"LowPassButterworth", MakeId('L', 'P', 'B', '0'), 2, {SLOT_FREQUENCY, SLOT_ORDER}, {96000, 4}, 450, 0, "Butterworth low-pass of order 1 to 4."},
    {"HighPassButterworth", MakeId('H', 'P', 'B', '0'), 2, {SLOT_FREQUENCY, SLOT_ORDER}, {0, 4}, 450, 0, "Butterworth high-pass of order 1 to 4."},
};

// The descriptors point into these arrays, so they need static lifetime. sParameters is filled
// while sDescs is being initialised and therefore has to stay above it.
ParameterDescRunTime sParameters[FILTER_KIND_COUNT][3];
ParameterDescToolSide sTools[FILTER_KIND_COUNT][3];
PlugInDescToolSide sToolSides[FILTER_KIND_COUNT];

// Both tests rely on enum order: the FIR kinds are contiguous and the Butterworth kinds come last.
// A kind added after them would count as Butterworth.
bool IsFir(int kind) { return kind >= FILTER_LOWPASS_FIR64 && kind <= FILTER_BANDPASS_FIR64; }
bool IsButterworth(int kind) { return kind >= FILTER_LOWPASS_BUTTERWORTH; }

// Bytes needed behind the object. The second-order filters return 0 because their state is the
// member array mIir2States.
int StateSize(int kind, int channels) {
    if (IsFir(kind)) return Fir64::GetSize(channels, 64);
    if (IsButterworth(kind)) return ButterworthFilter::GetSize(channels);
    return 0;
}

// The kind is a template argument because Size and Create are stored as plain function pointers
// and have no other way to learn it. Process needs no such variant, since the object remembers
// mKind by then.
template <int Kind>
PlugInDescRunTime MakeDesc() {
    const KindInfo& k = kKinds[Kind];
    for (int s = 0; s < k.numSlots; ++s) sParameters[Kind][s] = kSlotEntries[k.slots[s]];
    return PlugInDescRunTime{k.name, &FilterPlugIn::Size<Kind>, &FilterPlugIn::Create<Kind>, nullptr,
                             &FilterPlugIn::Process, kMap1246Same, sParameters[Kind], nullptr, nullptr, nullptr,
                             k.id, PLUGINTYPE_STANDARD, 0, uint8_t(k.numSlots), 0, 0, 0, 0};
}

// Element i must be MakeDesc<i>, as lookups use the kind as the index.
PlugInDescRunTime sDescs[FILTER_KIND_COUNT] = {
    MakeDesc<0>(), MakeDesc<1>(), MakeDesc<2>(), MakeDesc<3>(), MakeDesc<4>(), MakeDesc<5>(),
    MakeDesc<6>(), MakeDesc<7>(), MakeDesc<8>(), MakeDesc<9>(), MakeDesc<10>(),
};

// True when the band extends beyond both 0 and pi, so a band-pass would remove nothing. The edge
// farther from the centre decides: with w = 1 that is pi, and wb must exceed 2 * (3.1416 - 1),
// about 4.28.
bool CoversEverything(float w, float wb) { return (w <= kPi / 2 && wb > 2 * (kPi - w)) || (w > kPi / 2 && wb > 2 * w); }

// Divides by a0 so that the kernel can assume a leading 1. Arguments come numerator first, but the
// result is stored as a1, a2, b0, b1, b2.
Iir2Coefficients Normalise(float b0, float b1, float b2, float a0, float a1, float a2) {
    return Iir2Coefficients{a1 / a0, a2 / a0, b0 / a0, b1 / a0, b2 / a0};
}

}  // namespace

PlugInDescRunTime* FilterPlugIn::GetPlugInDescRunTime(FilterKind kind) { return &sDescs[kind]; }

const PlugInDescToolSide* FilterPlugIn::RegisterToolSide(FilterKind kind) {
    const KindInfo& k = kKinds[kind];
    for (int s = 0; s < k.numSlots; ++s) {
        sTools[kind][s] = kSlotTools[k.slots[s]];
        // These kinds show 0 Hz as the tool's default instead of the 96000 in kSlotTools. The
        // change is made on the copy, because kSlotTools is shared by all kinds; the run-time
        // starting value still comes from KindInfo::initial.
        const bool lowDefault = kind == FILTER_HIGHPASS_IIR2 || kind == FILTER_HIGHPASS_FIR64 ||
                                kind == FILTER_HIGHPASS_BUTTERWORTH || kind == FILTER_LOWSHELF_IIR2 ||
                                kind == FILTER_BANDPASS_IIR2 || kind == FILTER_BANDPASS_FIR64;
        if (k.slots[s] == SLOT_FREQUENCY && lowDefault) sTools[kind][s].defaultValue = 0;
        if (k.slots[s] == SLOT_FREQUENCY && kind == FILTER_LOWPASS_FIR64) sTools[kind][s].displayName = "frequency";
    }
    sToolSides[kind] = PlugInDescToolSide{k.help, sTools[kind], nullptr};
    return LinkToolSide(&sDescs[kind], &sToolSides[kind]);
}

// The object size is rounded up to a multiple of 16 and the family's state follows. Init computes
// mStateOffset with the same expression; if the two differ, the state runs past the allocation.
template <int Kind>
int FilterPlugIn::Size(const PlugInConfig* config) {
    return int(AlignUp(sizeof(FilterPlugIn), 16)) + StateSize(Kind, config->numOutputChannels);
}

// Constructs in memory the caller provides, which must hold at least Size<Kind> bytes.
template <int Kind>
bool FilterPlugIn::Create(PlugIn* plugIn, const void*) {
    return (new (plugIn) FilterPlugIn())->Init(FilterKind(Kind));
}

bool FilterPlugIn::Init(FilterKind kind) {
    mKind = kind;
    const KindInfo& k = kKinds[kind];
    for (int s = 0; s < k.numSlots; ++s) SetAttributeFloatNow(s, k.initial[s]);
    SetDecaySamples(k.decay);
    SetLatencyInSamples(k.latency);
    // Has to be set before FirState or ButterState is called, since both add it to the object's
    // address.
    mStateOffset = int32_t(AlignUp(sizeof(FilterPlugIn), 16));
    if (IsFir(kind)) Fir64::Initialize(FirState(), GetOutputChannels(), 64);
    if (IsButterworth(kind)) {
        ButterState()->numChannels = GetOutputChannels();
        ButterworthReset(ButterState());
        mLastOmega = 15000.0f;  // the last frequency, in hertz for this family
    }
    // Starting as bypassed makes the first active frame design its coefficients whatever the mLast
    // values hold.
    mBypassed = true;
    return true;
}

// Forgets the signal history but keeps the coefficients and the mLast values.
void FilterPlugIn::ClearState() {
    for (Iir2State& s : mIir2States) Iir2Reset(&s);
    if (IsFir(mKind)) Fir64::Reset(FirState());
    if (IsButterworth(mKind)) ButterworthReset(ButterState());
}

int FilterPlugIn::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<FilterPlugIn*>(plugIn);
    if (IsFir(self->mKind)) self->ProcessFir64(mixer);
    else if (IsButterworth(self->mKind)) self->ProcessButterworth(mixer);
    else self->ProcessIir2(mixer);
    // Also returned when bypassed: the routines then leave the audio untouched in the input buffer
    // and do not swap.
    return BUFFERSTATUS_AVAILABLE;
}

// Clamps the settings, decides on bypass, redesigns mIir2 if a value changed, and filters channel
// by channel.
void FilterPlugIn::ProcessIir2(Mixer* mixer) {
    const float rate = mixer->GetOutputSampleRate();
    float w = AngularFrequency(AttributeFloat(0), rate);
    float second = 0.0f, third = 0.0f;
    bool bypass = false;
    // A frequency beyond the transparent end bypasses the filter, while one beyond the opposite
    // end is clamped. At 48 kHz a low-pass at 24 kHz gives w = pi and is bypassed; at 10 Hz it
    // gives 0.0013 and is raised to 0.00314.
    switch (mKind) {
        case FILTER_LOWPASS_IIR2:
            bypass = w >= kOmegaMaxTest;
            if (w < kOmegaMinTest) w = kOmegaMin;
            break;
        case FILTER_HIGHPASS_IIR2:
            bypass = w <= kOmegaMinTest;
            if (w > kOmegaMaxTest) w = kOmegaMax;
            break;
        case FILTER_BANDPASS_IIR2:
            if (w < kOmegaMin) w = kOmegaMin;
            if (w > kOmegaMax) w = kOmegaMax;
            second = AngularFrequency(AttributeFloat(1), rate);
            // The floor keeps w / second finite in the design below when the bandwidth is 0.
            if (second < kOmegaMinTest) second = kOmegaMin;
            bypass = CoversEverything(w, second);
            break;
        case FILTER_LOWSHELF_IIR2:
            second = AttributeFloat(1);
            // At gain 1 the numerator and denominator of a shelf are equal, so filtering would
            // change nothing.
            bypass = w <= kOmegaMinTest || second == 1.0f;
            if (w > kOmegaMaxTest) w = kOmegaMax;
            break;
        case FILTER_HIGHSHELF_IIR2:
            second = AttributeFloat(1);
            bypass = w >= kOmegaMaxTest || second == 1.0f;
            if (w < kOmegaMinTest) w = kOmegaMin;
            break;
        default:  // peaking
            if (w < kOmegaMin) w = kOmegaMin;
            if (w > kOmegaMax) w = kOmegaMax;
            second = AttributeFloat(1);
            third = AttributeFloat(2);
            bypass = second == 1.0f;
            // Q is a divisor in the design, so it must stay away from 0. The clamped value is
            // written back, and the attribute then shows the Q in use.
            if (third < 0.2f || third > 20.0f) {
                third = third < 0.2f ? 0.2f : 20.0f;
                SetAttributeFloatNow(2, third);
            }
            break;
    }
    if (bypass) {
        // Clearing on entry keeps old samples from sounding when the filter becomes active again;
        // later bypassed frames skip it.
        if (!mBypassed) ClearState();
        mBypassed = true;
        mLastOmega = w;
        mLastSecond = second;
        mLastThird = third;
        return;
    }
    // Since w is an angular frequency, a new output rate also shows up here as a changed w.
    if (mBypassed || w != mLastOmega || second != mLastSecond || third != mLastThird) {
        const float c = std::cos(w), s = std::sin(w);
        switch (mKind) {
            // The numerator sums to 2 * (1 - c), as does the denominator, so the gain at 0 Hz is
            // 1. At w = pi / 2, c = 0 and alpha = 0.5, giving b = 1/3, 2/3, 1/3 and a2 = 1/3 after
            // normalising.
            case FILTER_LOWPASS_IIR2: {
                const float alpha = s / 2;
                mIir2 = Normalise((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
                break;
            }
            // Mirror image of the low-pass: the numerator sums to 0, which blocks 0 Hz, and the
            // gain at half the sample rate is 1.
            case FILTER_HIGHPASS_IIR2: {
                const float alpha = s / 2;
                mIir2 = Normalise((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
                break;
            }
            case FILTER_BANDPASS_IIR2: {
                // Q is the centre over the bandwidth. With w = 0.5, a bandwidth of 0.1 gives 5,
                // while 0.01 would give 50 and is capped at 20.
                float q = w / second;
                if (q > 20.0f) q = 20.0f;
                const float alpha = s / (2 * q);
                mIir2 = Normalise(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
                break;
            }
            case FILTER_LOWSHELF_IIR2:
            case FILTER_HIGHSHELF_IIR2: {
                // The shelf's full gain is A squared, hence the square root: a gain of 4 gives A =
                // 2, and the low shelf then reaches 4 at 0 Hz. The gain must be positive here.
                const float A = std::sqrt(second);
                const float alpha = s / 1.414214f;
                const float k = 2 * std::sqrt(A) * alpha;
                if (mKind == FILTER_LOWSHELF_IIR2)
                    mIir2 = Normalise(A * ((A + 1) - (A - 1) * c + k), 2 * A * ((A - 1) - (A + 1) * c),
                                      A * ((A + 1) - (A - 1) * c - k), (A + 1) + (A - 1) * c + k,
                                      -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - k);
                else
                    mIir2 = Normalise(A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c),
                                      A * ((A + 1) + (A - 1) * c - k), (A + 1) - (A - 1) * c + k,
                                      2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - k);
                break;
            }
            default: {
                // At the centre frequency the response is (alpha * A) / (alpha / A), which is A
                // squared and so the requested gain.
                const float A = std::sqrt(second);
                const float alpha = s / (2 * third);
                mIir2 = Normalise(1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A);
                break;
            }
        }
        mLastOmega = w;
        mLastSecond = second;
        mLastThird = third;
    }
    mBypassed = false;
    // Channels share the coefficients but keep separate histories; mIir2States has room for six.
    for (int ch = 0; ch < GetOutputChannels(); ++ch)
        Iir2Process(&mIir2States[ch], mixer->GetOutputBuffer()->GetChannel(ch), mixer->GetInputBuffer()->GetChannel(ch),
                    &mIir2, GetSystem());
    // The result is in the output buffer; swapping makes it the input of whatever runs next.
    mixer->SwapBuffers();
}

// Bypass is tested at exactly 0 and pi, without the margin used for the recursive filters, because
// the tap formulas hold right up to both ends. A low-pass at w = 0 gets all-zero taps and is
// silent.
void FilterPlugIn::ProcessFir64(Mixer* mixer) {
    const float rate = mixer->GetOutputSampleRate();
    float w = AngularFrequency(AttributeFloat(0), rate);
    float wb = 0.0f;
    bool bypass;
    if (mKind == FILTER_LOWPASS_FIR64) {
        bypass = w >= kPi;
        if (w < 0) w = 0;
    } else if (mKind == FILTER_HIGHPASS_FIR64) {
        bypass = w <= 0;
        if (w > kPi) w = kPi;
    } else {
        if (w < 0) w = 0;
        if (w > kPi) w = kPi;
        wb = AngularFrequency(AttributeFloat(1), rate);
        if (wb < 0) wb = 0;
        bypass = CoversEverything(w, wb);
    }
    if (bypass) {
        if (!mBypassed) ClearState();
        mBypassed = true;
        mLastOmega = w;
        mLastSecond = wb;
        return;
    }
    if (mBypassed || w != mLastOmega || wb != mLastSecond) {
        // Band edges are cut to the range 0 to pi: w = 0.3 with wb = 1 gives 0 and 0.8 instead of
        // -0.2 and 0.8.
        const float w1 = (w - wb / 2) > 0 ? w - wb / 2 : 0.0f;
        const float w2 = (w + wb / 2) < kPi ? w + wb / 2 : kPi;
        // The taps are symmetric, so half of them plus the centre are enough. n runs from -32 to
        // -1 and never divides by zero.
        for (int i = 0; i < 32; ++i) {
            const float n = float(i - 32);
            switch (mKind) {
                case FILTER_LOWPASS_FIR64: mFir[i] = std::sin(w * n) / (kPi * n); break;
                case FILTER_HIGHPASS_FIR64: mFir[i] = (std::sin(kPi * n) - std::sin(w * n)) / (kPi * n); break;
                default: mFir[i] = (std::sin(w2 * n) - std::sin(w1 * n)) / (kPi * n); break;
            }
        }
        // The centre tap is the limit of the formulas above at n = 0. A low-pass at w = pi / 2
        // gets 0.5 here and about 0.318 in the tap beside it.
        mFir[32] = mKind == FILTER_LOWPASS_FIR64 ? w / kPi : mKind == FILTER_HIGHPASS_FIR64 ? 1 - w / kPi : (w2 - w1) / kPi;
        // Runs after the centre tap is set, so the window sees the complete half response.
        Fir64::ApplyHammingWindow(mFir, 64);
        mLastOmega = w;
        mLastSecond = wb;
    }
    mBypassed = false;
    Fir64::Process(FirState(), mixer, mFir);
}

// Unlike the other two routines this one works in hertz, so mLastOmega holds a frequency in hertz.
void FilterPlugIn::ProcessButterworth(Mixer* mixer) {
    const float rate = mixer->GetOutputSampleRate();
    const float nyquist = rate / 2;
    float f = AttributeFloat(0);
    const float order = AttributeFloat(1);
    bool bypass;
    if (mKind == FILTER_LOWPASS_BUTTERWORTH) {
        // The margin is one percent of half the sample rate. At 48 kHz a low-pass above 23760 Hz
        // is bypassed, and one below 240 Hz is raised to 240 and written back to the attribute.
        bypass = f > nyquist - nyquist / 100;
        if (!bypass && f < nyquist / 100) {
            f = nyquist / 100;
            SetAttributeFloatNow(0, f);
        }
    } else {
        // The same limits with the roles exchanged: below 240 Hz the high-pass is bypassed, above
        // 23760 Hz it is lowered to that value.
        bypass = f < nyquist / 100;
        if (!bypass && f > nyquist - nyquist / 100) {
            f = nyquist - nyquist / 100;
            SetAttributeFloatNow(0, f);
        }
    }
    if (bypass) {
        if (!mBypassed) ClearState();
        mBypassed = true;
        mLastOmega = f;
        mLastSecond = order;
        return;
    }
    if (mBypassed || f != mLastOmega || order != mLastSecond) {
        // The cast drops any fraction, so an order of 2.9 designs a second-order filter.
        ButterworthDesign(&ButterState()->coefficients, f, unsigned(order), rate,
                          mKind == FILTER_LOWPASS_BUTTERWORTH ? BUTTERWORTH_LOWPASS : BUTTERWORTH_HIGHPASS, GetSystem());
        mLastOmega = f;
        mLastSecond = order;
    }
    mBypassed = false;
    ButterworthProcess(ButterState(), mixer);
}

}  // namespace qv::audio::plugins
