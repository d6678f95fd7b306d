// MapChannels, Rechannel, MatrixPanner and Pan2D.
#include "engine/audio/plugins/channels.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// Four plug-ins that change the mixer's channel count by copying, folding or panning. Each is
// described by a static descriptor that ties its name and parameter tables to its functions;
// Create constructs the object in memory it is given, and Process works on one mixer frame. Where
// Process writes new samples, it puts them in the output buffer, swaps the buffers and then sets
// the new source channel count. The two panners read input channel 0 and remember their last
// gains, so that a changed attribute is ramped in and not heard as a step.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// MapChannels: 64 constructor parameters, one per output channel.
ParameterDescRunTime sMapParameters[64];
ParameterDescToolSide sMapTools[64];
char sMapNames[64][32];
char sMapDisplay[64][32];
const uint8_t sAnyAny[] = {CHANNELMAP_ANY, CHANNELMAP_ANY, CHANNELMAP_END};
PlugInDescRunTime sMapDesc = {"MapChannels", &MapChannels::Size, &MapChannels::Create, &MapChannels::PreProcess,
                              &MapChannels::Process, sAnyAny, sMapParameters, nullptr, nullptr, nullptr,
                              MakeId('M', 'C', 'h', '0'), PLUGINTYPE_INPUT_1, 64, 0, 0, 1, 0, 0};
const PlugInDescToolSide sMapToolSide = {"Gives the chain a fixed channel count by a table of input channels; -1 "
                                         "or a channel the source lacks gives silence.",
                                         sMapTools, nullptr};

PlugInDescRunTime sRechannelDesc = {"Rechannel", &Rechannel::Size, &Rechannel::Create, &Rechannel::PreProcess,
                                    &Rechannel::Process, sAnyAny, nullptr, nullptr, nullptr, nullptr,
                                    MakeId('R', 'c', 'h', '0'), PLUGINTYPE_INPUT_1, 0, 0, 0, 1, 0, 0};

const uint8_t sMonoToMany[] = {1, 2, 1, 4, 1, 6, CHANNELMAP_END};
ParameterDescRunTime sMatrixParameters[6];
// The order here is the order of the attribute slots, with the centre at 1 between the front
// speakers. The rows in MatrixPanner::Process index the same slots, so both must change together.
const char* const kSpeakerNames[6] = {"FRONTLEFT", "CENTER", "FRONTRIGHT", "REARLEFT", "REARRIGHT", "LFE"};
const char* const kSpeakerDisplay[6] = {"Gain - Front Left", "Gain - Center", "Gain - Front Right",
                                        "Gain - Rear Left", "Gain - Rear Right", "Gain - LFE"};
ParameterDescToolSide sMatrixTools[6];
char sMatrixIds[6][40];
PlugInDescRunTime sMatrixDesc = {"MatrixPanner", &MatrixPanner::Size, &MatrixPanner::Create, nullptr,
                                 &MatrixPanner::Process, sMonoToMany, sMatrixParameters, nullptr, nullptr, nullptr,
                                 MakeId('M', 't', 'P', '0'), PLUGINTYPE_STANDARD, 0, 6, 0, 0, 0, 0};
const PlugInDescToolSide sMatrixToolSide = {"Gives each output speaker of a mono source its own gain.", sMatrixTools,
                                            nullptr};

// The first two rows are the constructor's angles, the next five the attributes in slot order 0 to
// 4. sPanTools describes the same seven in the same order.
ParameterDescRunTime sPanParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 1, 90, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 91, 179, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 360, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 1, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 1, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 1, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 1, nullptr, nullptr},
};
PlugInDescRunTime sPanDesc = {"Pan2D", &Pan2D::Size, &Pan2D::Create, nullptr, &Pan2D::Process, sMonoToMany,
                              sPanParameters, nullptr, nullptr, nullptr, MakeId('P', 'n', '2', '0'),
                              PLUGINTYPE_STANDARD, 2, 5, 0, 0, 0, 0};
const ParameterDescToolSide sPanTools[] = {
    {"frontAngle", "Front angle", "Angle of the front speakers from centre, degrees.", "N/A", 45, 1, 90, nullptr, nullptr},
    {"rearAngle", "Rear angle", "Angle of the rear speakers, degrees.", "N/A", 135, 91, 179, nullptr, nullptr},
    {"ATTRIBUTE_SETAZIMUTH", "Azimuth", "Direction of the sound, clockwise from straight ahead.", "degrees", 0, 0, 360, nullptr, nullptr},
    {"ATTRIBUTE_SETRADIUS", "Radius", "1 on the circle (sharpest), 0 evenly around the listener.", "N/A", 1, 0, 1, nullptr, nullptr},
    {"ATTRIBUTE_SETCENTERLEVEL", "Center level", "Share of a front image taken by the centre speaker.", "linear", 1, 0, 1, nullptr, nullptr},
    {"ATTRIBUTE_SETMAINLEVEL", "Main level", "Level into all speakers but the LFE.", "linear", 1, 0, 1, nullptr, nullptr},
    {"ATTRIBUTE_SETLFELEVEL", "LFE level", "Level into the LFE speaker.", "linear", 0, 0, 1, nullptr, nullptr},
};
const PlugInDescToolSide sPanToolSide = {"Places a mono source on a circle of 2, 4 or 6 speakers.", sPanTools, nullptr};

// Pan2D::Create reads these for an instance without angles of its own; a later change does not
// reach instances already made.
float sDefaultFront = 45.0f;
float sDefaultRear = 135.0f;

bool InitTables() {
    for (int c = 0; c < 64; ++c) {
        sMapParameters[c] = {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, -1, 63, nullptr, nullptr};
        std::snprintf(sMapNames[c], sizeof sMapNames[c], "outputChannel%d", c);
        std::snprintf(sMapDisplay[c], sizeof sMapDisplay[c], "Output Channel %d", c);
        sMapTools[c] = {sMapNames[c], sMapDisplay[c], "Defines which input channel to receive from", "channel",
                        double(c), -1, 63, nullptr, nullptr};
    }
    for (int k = 0; k < 6; ++k) {
        sMatrixParameters[k] = {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, -2, 2, nullptr, nullptr};
        std::snprintf(sMatrixIds[k], sizeof sMatrixIds[k], "ATTRIBUTE_SETGAIN_%s", kSpeakerNames[k]);
        sMatrixTools[k] = {sMatrixIds[k], kSpeakerDisplay[k], "Gain of that speaker; negative inverts.", "linear", 1, 0, 1,
                           nullptr, nullptr};
    }
    return true;
}
// Initialising this constant is what fills the parameter tables, as a side effect of InitTables.
const bool sTablesReady = InitTables();

}  // namespace

// MapChannels

PlugInDescRunTime* MapChannels::GetPlugInDescRunTime() { return &sMapDesc; }
const PlugInDescToolSide* MapChannels::RegisterToolSide() { return LinkToolSide(&sMapDesc, &sMapToolSide); }
// The map lies directly behind the object, one byte per output channel, so six outputs need
// sizeof(MapChannels) + 6 bytes. Create stores the offset that leads to it.
int MapChannels::Size(const PlugInConfig* config) { return int(sizeof(MapChannels)) + config->numOutputChannels; }

bool MapChannels::Create(PlugIn* plugIn, const void* params) {
    auto* self = new (plugIn) MapChannels();
    self->mMapOffset = uint16_t(sizeof(MapChannels));
    const auto* values = static_cast<const float*>(params);
    // Without parameters each output takes the input of the same number. Values from -1 to 63 fit
    // the int8_t entries.
    for (int c = 0; c < self->GetOutputChannels(); ++c) self->Map()[c] = int8_t(values != nullptr ? int(values[c]) : c);
    return sTablesReady;
}

int MapChannels::PreProcess(PlugIn*, Mixer*, bool, int samplesWanted) { return samplesWanted; }

int MapChannels::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<MapChannels*>(plugIn);
    const int n = mixer->GetSrcNumSamples();
    const int m = mixer->GetSrcNumChannels();
    const int o = self->GetOutputChannels();
    if (n == 0) self->SetInputChannels(m);
    bool identity = true;
    for (int c = 0; c < (m < o ? m : o); ++c) identity &= self->Map()[c] == c;
    if (identity) {
        for (int c = m; c < o; ++c) std::memset(mixer->GetInputBuffer()->GetChannel(c), 0, sizeof(float) * MIXER_FRAME_SIZE);
    } else if (n > 0) {
        for (int c = 0; c < o; ++c) {
            // As unsigned, -1 becomes 4294967295, so the one comparison with m below sends both -1
            // and a channel the source lacks to silence.
            const unsigned from = unsigned(int(self->Map()[c]));
            float* out = mixer->GetOutputBuffer()->GetChannel(c);
            if (from < unsigned(m)) std::memcpy(out, mixer->GetInputBuffer()->GetChannel(int(from)), sizeof(float) * size_t(n));
            else std::memset(out, 0, sizeof(float) * size_t(n));
        }
        // Swapped only where the output buffer was written; on the other paths the samples to pass
        // on are still in the input buffer.
        mixer->SwapBuffers();
    }
    mixer->SetSrcNumChannels(o);
    return BUFFERSTATUS_AVAILABLE;
}

// Rechannel

PlugInDescRunTime* Rechannel::GetPlugInDescRunTime() { return &sRechannelDesc; }

bool Rechannel::Create(PlugIn* plugIn, const void*) {
    new (plugIn) Rechannel();
    return true;
}

int Rechannel::PreProcess(PlugIn*, Mixer*, bool, int samplesWanted) { return samplesWanted; }

int Rechannel::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<Rechannel*>(plugIn);
    const int n = mixer->GetSrcNumSamples();
    const int m = mixer->GetSrcNumChannels();
    const int o = self->GetOutputChannels();
    // A call with zero samples announces a new input format. The check that follows fails if the
    // channel count changes without one.
    if (n == 0) self->SetInputChannels(m);
    QVA_CHECK(self->GetSystem(), self->GetInputChannels() == m,
              "pThis->GetInputChannels() == static_cast<unsigned char>(numChannels)",
              "ZURO:Rechannel::Process: Number of input channels changed without sending zero samples through!");
    // With equal counts the samples stay in the input buffer, so this must return before the swap
    // below.
    if (o == m) return BUFFERSTATUS_AVAILABLE;
    if (n > 0) {
        float* src[6];
        float* dst[64];
        const int used = m < 6 ? m : 6;
        for (int c = 0; c < used; ++c) src[c] = mixer->GetInputBuffer()->GetChannel(c);
        for (int c = 0; c < o && c < 64; ++c) dst[c] = mixer->GetOutputBuffer()->GetChannel(c);
        FoldDownCopy(dst, src, 1.0f, unsigned(o), unsigned(used), n, self->GetSystem());
    }
    mixer->SwapBuffers();
    mixer->SetSrcNumChannels(o);
    return BUFFERSTATUS_AVAILABLE;
}

// MatrixPanner

PlugInDescRunTime* MatrixPanner::GetPlugInDescRunTime() { return &sMatrixDesc; }
const PlugInDescToolSide* MatrixPanner::RegisterToolSide() { return LinkToolSide(&sMatrixDesc, &sMatrixToolSide); }

bool MatrixPanner::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) MatrixPanner();
    System* system = self->GetSystem();
    const int outputs = self->GetOutputChannels();
    QVA_CHECK(system, outputs <= 6, "pThis->GetOutputChannels() <= MAX_CHANNELS", "qv::audio::core::MatrixPanner - too many output channels");
    if (outputs == 2) self->mLayout = 0;
    else if (outputs == 4) self->mLayout = 1;
    else {
        QVA_CHECK(system, outputs == 6, "pThis->GetOutputChannels() == 6", "qv::audio::core::MatrixPanner - only 2, 4 and 6 outputs are supported");
        self->mLayout = 2;
    }
    // The remembered gains match the attributes' starting value, so the first frame has no ramp
    // unless a gain was changed before it.
    for (int k = 0; k < 6; ++k) {
        self->SetAttributeFloatNow(k, 1.0f);
        self->mPrevious[k] = 1.0f;
    }
    return true;
}

int MatrixPanner::Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed) {
    auto* self = static_cast<MatrixPanner*>(plugIn);
    // Maps each output channel of a layout to its attribute slot. With four outputs, channel 1 is
    // the front right speaker and takes slot 2, skipping the centre; with six, channel and slot
    // are the same.
    static const int kRows[3][6] = {{0, 2}, {0, 2, 3, 4}, {0, 1, 2, 3, 4, 5}};
    static const int kCounts[3] = {2, 4, 6};
    const float* in = mixer->GetInputBuffer()->GetChannel(0);
    for (int k = 0; k < kCounts[self->mLayout]; ++k) {
        const int slot = kRows[self->mLayout][k];
        const float gain = self->AttributeFloat(slot);
        // After an unprimed start there is no earlier sound to join, so the gain applies at once:
        // with both ends equal the ramp is flat.
        if (upstreamUnprimed) self->mPrevious[slot] = gain;
        // The step is a sixty-fourth of the change, for example -0.015625 when the gain goes from
        // 1 to 0.
        CopyWithGainRamp(mixer->GetOutputBuffer()->GetChannel(k), in, self->mPrevious[slot],
                         (gain - self->mPrevious[slot]) / 64.0f, MIXER_FRAME_SIZE, self->GetSystem());
        self->mPrevious[slot] = gain;
    }
    mixer->SwapBuffers();
    mixer->SetSrcNumChannels(self->GetOutputChannels());
    return BUFFERSTATUS_AVAILABLE;
}

// Pan2D

PlugInDescRunTime* Pan2D::GetPlugInDescRunTime() { return &sPanDesc; }
const PlugInDescToolSide* Pan2D::RegisterToolSide() { return LinkToolSide(&sPanDesc, &sPanToolSide); }

void Pan2D::SetDefaultFrontSpeakerAngle(float degrees) {
    QVA_CHECK(nullptr, degrees > 0.0f && degrees <= 90.0f, "(frontAngle > 0.0f) && (frontAngle <= 90.0f)", "The front angle must be between zero and 90.");
    sDefaultFront = degrees;
}

void Pan2D::SetDefaultRearSpeakerAngle(float degrees) {
    QVA_CHECK(nullptr, degrees > 90.0f && degrees < 180.0f, "(rearAngle > 90.0f) && (rearAngle < 180.0f)", "The rear angle must be between 90 and 180.");
    sDefaultRear = degrees;
}

bool Pan2D::Create(PlugIn* plugIn, const void* params) {
    auto* self = new (plugIn) Pan2D();
    if (params != nullptr) {
        const auto* p = static_cast<const ConstructorParams*>(params);
        self->mOwnFront = p->frontAngle;
        self->mOwnRear = p->rearAngle;
        self->mOwnAngles = 1;
    }
    const float initial[5] = {0, 1, 1, 1, 0};
    for (int k = 0; k < 5; ++k) self->SetAttributeFloatNow(k, initial[k]);
    const float front = self->mOwnAngles ? self->mOwnFront : sDefaultFront;
    const float rear = self->mOwnAngles ? self->mOwnRear : sDefaultRear;
    self->mFront = front * kPi / 180.0f;
    self->mRear = rear * kPi / 180.0f;
    // Two speakers at equal gain g, each at this angle from the centre line, add up to 2 *
    // cos(angle) * g along it. At 45 degrees the factor is 1.414. The rear angle is first turned
    // into the angle from straight behind, so 135 degrees gives the same factor.
    self->mFrontFactor = 2.0f * std::cos(self->mFront);
    self->mRearFactor = 2.0f * std::cos(kPi - self->mRear);
    // Pairs clockwise: front (FL, FR), right (FR, RR), rear (RR, RL), left (RL, FL).
    const float f = self->mFront, r = self->mRear;
    // The angles run on past a full half turn without wrapping, so each pair has its first angle
    // below its second: with 45 and 135 degrees the pairs are -45 to 45, 45 to 135, 135 to 225 and
    // 225 to 315.
    const float pairs[4][2] = {{-f, f}, {f, r}, {r, kTwoPi - r}, {kTwoPi - r, kTwoPi - f}};
    std::memcpy(self->mPairAngles, pairs, sizeof pairs);
    self->ComputeDiffuse();
    self->ComputeGains();
    return true;
}

// Finds gains for a sound with no direction: front and rear each add up to 1 along the centre line
// and cancel, then e scales the squares to a sum of 1. At 45 and 135 degrees with centre level 1,
// the front pair gets 0, each rear speaker 0.5 and the centre 0.707. Needs both factors, so Create
// sets them first.
void Pan2D::ComputeDiffuse() {
    const float a = GetOutputChannels() == 6 ? AttributeFloat(ATTRIBUTE_SETCENTERLEVEL) : 0.0f;
    const float c = (1.0f - a) / mFrontFactor;
    const float d = 1.0f / mRearFactor;
    const float e = 1.0f / std::sqrt(a * a + 2 * c * c + 2 * d * d);
    mDiffuse[0] = mDiffuse[1] = c * e;
    mDiffuse[2] = mDiffuse[3] = d * e;
    mDiffuse[4] = a * e;
}

// Solves for the two gains whose speaker directions, so weighted, add up to a unit vector at angle
// v. At v = t1 the gains are 1 and 0; midway between -45 and 45 degrees both are 0.707.
void Pan2D::PairGains(int pair, float v, float* g1, float* g2) const {
    const float t1 = mPairAngles[pair][0], t2 = mPairAngles[pair][1];
    const float s = std::sin(t1 - t2);
    *g1 = std::sin(v - t2) / s;
    *g2 = std::sin(t1 - v) / s;
}

void Pan2D::ComputeGains() {
    const float v = AttributeFloat(ATTRIBUTE_SETAZIMUTH) * kPi / 180.0f;
    const float radius = AttributeFloat(ATTRIBUTE_SETRADIUS);
    const float main = AttributeFloat(ATTRIBUTE_SETMAINLEVEL);
    const int outputs = GetOutputChannels();
    if (outputs == 2) {
        // l is the right speaker's share of the power: 0.5 straight ahead, 1 at 90 degrees. The
        // square roots keep the summed power at main squared. Front and back fold together, so 30
        // and 150 degrees give the same gains.
        const float l = std::sin(v) * 0.5f + 0.5f;
        mGains[0] = main * std::sqrt(1.0f - l);
        mGains[1] = main * std::sqrt(l);
        return;
    }
    // The diffuse part gets sqrt(1 - radius^2) and the directed part radius, so their squares add
    // up to 1: radius 0.6 leaves 0.8 for the diffuse part. A radius above 1 counts as no diffuse
    // part here.
    const float spread = std::sqrt(std::fmax(0.0f, 1.0f - radius * radius));
    for (int k = 0; k < 5; ++k) mGains[k] = mDiffuse[k] * spread;
    // The LFE gain stands apart: neither the main level nor the power scaling at the end touches
    // slot 5.
    mGains[5] = AttributeFloat(ATTRIBUTE_SETLFELEVEL);
    // Wraps the azimuth into the range from -front up to a full turn minus front, which the pair
    // tests below rely on. With front at 45, 350 degrees becomes -10 and falls in the front pair.
    float w = (v + mFront) / kTwoPi;
    w = (w - std::floor(w)) * kTwoPi - mFront;
    int pair;
    if (w < mFront) pair = 0;
    else if (w < mRear) pair = 1;
    else if (w < kTwoPi - mRear) pair = 2;
    else pair = 3;
    float g1, g2, centre = 0.0f;
    PairGains(pair, w, &g1, &g2);
    if (pair == 0 && outputs == 6) {
        // Moves the part common to both front speakers to the centre; the factor keeps the summed
        // direction and length as they were. Straight ahead at centre level 1, both gains drop
        // from 0.707 to 0 and the centre gets 1.
        const float k = AttributeFloat(ATTRIBUTE_SETCENTERLEVEL) * std::fmin(g1, g2);
        g1 -= k;
        g2 -= k;
        centre = k * mFrontFactor;
    }
    const float length = std::sqrt(g1 * g1 + g2 * g2 + centre * centre);
    if (length > 0.0f) {
        g1 = g1 / length * radius;
        g2 = g2 / length * radius;
        centre = centre / length * radius;
    }
    static const int kPairSlots[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    mGains[kPairSlots[pair][0]] += g1;
    mGains[kPairSlots[pair][1]] += g2;
    mGains[4] += centre;
    // Directed and diffuse gains meet in the same slots, so their squares no longer add up to 1 by
    // themselves. This last scaling sets the summed power of the five speakers to main squared.
    float sum = 0.0f;
    for (int k = 0; k < 5; ++k) sum += mGains[k] * mGains[k];
    if (sum > 0.0f)
        for (int k = 0; k < 5; ++k) mGains[k] *= main / std::sqrt(sum);
}

int Pan2D::Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed) {
    auto* self = static_cast<Pan2D*>(plugIn);
    System* system = self->GetSystem();
    // Refreshing the gains before they are copied to `old` makes both ends of a ramp equal, so a
    // fresh start begins at its target.
    if (upstreamUnprimed) {
        self->ComputeDiffuse();
        self->ComputeGains();
    }
    const float now[5] = {self->AttributeFloat(0) * kPi / 180.0f, self->AttributeFloat(1), self->AttributeFloat(2),
                          self->AttributeFloat(3), self->AttributeFloat(4)};
    float old[6];
    // The copy must come before ComputeGains overwrites mGains, since the ramp starts from these
    // values.
    std::memcpy(old, self->mGains, sizeof old);
    bool changed = false;
    for (int k = 0; k < 5; ++k) changed |= now[k] != self->mPrevious[k];
    if (changed) {
        // Of the attributes, only the centre level enters the diffuse gains. They must be renewed
        // before ComputeGains, which reads them.
        if (now[2] != self->mPrevious[2]) self->ComputeDiffuse();
        self->ComputeGains();
        std::memcpy(self->mPrevious, now, sizeof now);
    }
    const int outputs = self->GetOutputChannels();
    // Turns output channels into gain slots. With six outputs the centre is channel 1 but slot 4,
    // which moves the front right and rear speakers one channel up.
    static const int kOrder6[6] = {0, 4, 1, 2, 3, 5};
    static const int kOrder4[4] = {0, 1, 2, 3};
    static const int kOrder2[2] = {0, 1};
    const int* order = outputs == 6 ? kOrder6 : outputs == 4 ? kOrder4 : kOrder2;
    QVA_CHECK(system, outputs == 2 || outputs == 4 || outputs == 6, "channels == 2", "qv::audio::core::Pan2D - unsupported output count");
    const float* in = mixer->GetInputBuffer()->GetChannel(0);
    for (int k = 0; k < outputs && k < 6; ++k) {
        const float gain = self->mGains[order[k]];
        float* out = mixer->GetOutputBuffer()->GetChannel(k);
        if (changed) CopyWithGainRamp(out, in, old[order[k]], (gain - old[order[k]]) / 64.0f, MIXER_FRAME_SIZE, system);
        else CopyWithGain(out, in, gain, MIXER_FRAME_SIZE, system);
    }
    mixer->SwapBuffers();
    mixer->SetSrcNumChannels(outputs);
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
