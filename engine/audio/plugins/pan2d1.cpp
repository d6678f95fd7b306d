// Pan2D1. Angles inside are mathematical (counter-clockwise, radians); the
// attributes are clockwise degrees.
#include "engine/audio/plugins/pan2d1.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Pairs of input and output channel counts: 1, 2, 4 or 6 inputs, each onto 2, 4 or 6 outputs.
const uint8_t sManyToMany[] = {1, 2, 1, 4, 1, 6, 2, 2, 2, 4, 2, 6, 4, 2, 4, 4, 4, 6, 6, 2, 6, 4, 6, 6, CHANNELMAP_END};
// The three constructor parameters come first, then the seven attributes in attribute order.
// sTools follows the same order.
ParameterDescRunTime sParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 1, 89, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 91, 179, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 2, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, -FLT_MAX, FLT_MAX, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, -FLT_MAX, FLT_MAX, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, FLT_MAX, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, -FLT_MAX, FLT_MAX, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 1, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 1, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 1, nullptr, nullptr},
};
PlugInDescRunTime sDesc = {"Pan2D1", &Pan2D1::Size, &Pan2D1::Create, nullptr, &Pan2D1::Process, sManyToMany,
                           sParameters, nullptr, nullptr, nullptr, MakeId('P', 'n', '2', '1'),
                           PLUGINTYPE_STANDARD, 3, 7, 0, 0, 0, 0};
const ParameterDescToolSide sTools[] = {
    {"frontAngle", "Front angle", "Angle of the front speakers from centre.", "degrees", 45, 1, 89, nullptr, nullptr},
    {"rearAngle", "Rear angle", "Angle of the rear speakers from centre.", "degrees", 135, 91, 179, nullptr, nullptr},
    {"normalizationMode", "Normalization mode",
     "NormalizationMode specifies how the output channel gains are scaled in the case of multiple input channels.",
     "N/A", 2, 0, 2, nullptr, nullptr},
    {"ATTRIBUTE_SETPANANGLE", "Pan angle", "Direction of the source, clockwise from ahead.", "degrees", 0, 0, 360, nullptr, nullptr},
    {"ATTRIBUTE_SETPANDISTANCE", "Pan distance", "Distance of the source from the listener; 0 spreads it evenly.", "N/A", 1, -1000, 1000, nullptr, nullptr},
    {"ATTRIBUTE_SETPANSIZE", "Pan size", "Distance of the input channels from the source point.", "N/A", 1, 0, 1000, nullptr, nullptr},
    {"ATTRIBUTE_SETPANTWIST", "Pan twist", "Rotation of the input channels about the source point, clockwise.", "degrees", 0, 0, 360, nullptr, nullptr},
    {"ATTRIBUTE_SETCENTERLEVEL", "Center level", "Share of a front image taken by the centre speaker.", "linear", 1, 0, 1, nullptr, nullptr},
    {"ATTRIBUTE_SETMAINLEVEL", "Main level", "Level into all speakers but the LFE.", "linear", 1, 0, 1, nullptr, nullptr},
    {"ATTRIBUTE_SETLFELEVEL", "LFE level", "Level into the LFE speaker.", "linear", 0, 0, 1, nullptr, nullptr},
};
const PlugInDescToolSide sToolSide = {"Places a source of 1, 2, 4 or 6 channels on 2, 4 or 6 speakers.", sTools, nullptr};

// Shared by all instances and read by Create when it gets no parameters. Changing them affects
// only panners created afterwards.
float sDefaultFront = 45.0f;
float sDefaultRear = 135.0f;
float sDefaultMode = 2.0f;

// Columns of a gain row for the five main speakers; the LFE has its own gain and no column. With
// two outputs the columns 0 and 1 simply mean left and right, so C and FR do not apply there.
enum Column { FL = 0, C = 1, FR = 2, RL = 3, RR = 4 };

// Gains of the pair (theta1, theta2) for direction v between them.
void PairGains(float t1, float t2, float v, float* g1, float* g2) {
    // Solves g1 * u(t1) + g2 * u(t2) = u(v) for unit vectors u, so the pair's weighted sum points
    // along v. For speakers at -45 and 45 degrees and v = 0 both gains are 0.707; at v = t1 they
    // are 1 and 0. The two directions must not coincide or be opposite, or s is zero.
    const float s = std::sin(t1 - t2);
    *g1 = std::sin(v - t2) / s;
    *g2 = std::sin(t1 - v) / s;
}

}  // namespace

PlugInDescRunTime* Pan2D1::GetPlugInDescRunTime() { return &sDesc; }
const PlugInDescToolSide* Pan2D1::RegisterToolSide() { return LinkToolSide(&sDesc, &sToolSide); }

void Pan2D1::SetDefaultFrontSpeakerAngle(float degrees) {
    QVA_CHECK(nullptr, degrees > 0.0f && degrees <= 90.0f, "(frontAngle > 0.0f) && (frontAngle <= 90.0f)", "The front angle must be between zero and 90.");
    sDefaultFront = degrees;
}
void Pan2D1::SetDefaultRearSpeakerAngle(float degrees) {
    QVA_CHECK(nullptr, degrees > 90.0f && degrees < 180.0f, "(rearAngle > 90.0f) && (rearAngle < 180.0f)", "The rear angle must be between 90 and 180.");
    sDefaultRear = degrees;
}
void Pan2D1::SetDefaultNormalizationMode(float mode) {
    QVA_CHECK(nullptr, mode < float(NORMALIZATIONMODE_MAX), "normalizationMode < NORMALIZATIONMODE_MAX", "The normalization mode must be less than NORMALIZATIONMODE_MAX.");
    sDefaultMode = mode;
}

// The order matters: speaker angles and attributes must be set before ComputePoints, which reads
// both, and the points before ComputeGains, which reads them.
bool Pan2D1::Create(PlugIn* plugIn, const void* params) {
    auto* self = new (plugIn) Pan2D1();
    float front = sDefaultFront, rear = sDefaultRear, mode = sDefaultMode;
    if (params != nullptr) {
        const auto* p = static_cast<const ConstructorParams*>(params);
        front = p->frontAngle;
        rear = p->rearAngle;
        mode = p->normalizationMode;
    }
    // Six channels count as five here, since the LFE is not placed in space; Process handles it
    // apart from the gain matrix.
    self->mInputs = self->GetInputChannels() == 6 ? 5 : self->GetInputChannels();
    self->mOutputs = self->GetOutputChannels() == 6 ? 5 : self->GetOutputChannels();
    if (self->mInputs > 5) self->mInputs = 5;
    self->mFront = front * kPi / 180.0f;
    self->mRear = rear * kPi / 180.0f;
    // Length of the sum of the two front speakers' unit vectors, which points straight ahead;
    // 1.414 at 45 degrees. RowGains uses it to trade an equal front pair for the centre speaker.
    self->mFrontFactor = 2.0f * std::cos(self->mFront);
    const int m = int(mode);
    const float n = float(self->mInputs);
    // For a six-channel input n is 5, so the factors are 0.2, 0.447 or 1.
    self->mNormalization = m == NORMALIZATIONMODE_NUM_INPUT_CHANNELS ? 1.0f / n
                           : m == NORMALIZATIONMODE_SQRT_NUM_INPUT_CHANNELS ? 1.0f / std::sqrt(n) : 1.0f;
    // Same order as Column. Angles grow counter-clockwise, so the left speakers are the positive
    // ones.
    const float angles[5] = {self->mFront, 0.0f, -self->mFront, self->mRear, -self->mRear};
    for (int s = 0; s < 5; ++s) {
        self->mSpeakers[s][0] = std::cos(angles[s]);
        self->mSpeakers[s][1] = std::sin(angles[s]);
    }
    // In attribute order: angle 0, distance 1, size 1, twist 0, centre level 1, main level 1, LFE
    // level 0.
    const float initial[7] = {0, 1, 1, 0, 1, 1, 0};
    for (int k = 0; k < 7; ++k) self->SetAttributeFloatNow(k, initial[k]);
    self->ComputePoints();
    self->ComputeGains();
    return true;
}

// Places each main input as a point in the unit circle, with x ahead and y to the left, and stores
// its position, squared radius and angle for RowGains.
void Pan2D1::ComputePoints() {
    // The minus sign turns clockwise degrees into counter-clockwise radians: 90 gives -pi/2, so py
    // is negative, which is the right-hand side.
    const float phi = -AttributeFloat(ATTRIBUTE_SETPANANGLE) * kPi / 180.0f;
    const float tau = -AttributeFloat(ATTRIBUTE_SETPANTWIST) * kPi / 180.0f;
    const float d = AttributeFloat(ATTRIBUTE_SETPANDISTANCE);
    const float size = AttributeFloat(ATTRIBUTE_SETPANSIZE);
    const float px = d * std::cos(phi), py = d * std::sin(phi);
    auto set = [&](int i, float x, float y) {
        float q = x * x + y * y;
        // Points outside the circle are pulled to its rim and keep their direction: (3, 4) has q =
        // 25 and becomes (0.6, 0.8) with q = 1. RowGains relies on q not exceeding 1.
        if (q > 1.0f) {
            const float r = std::sqrt(q);
            x /= r;
            y /= r;
            q = 1.0f;
        }
        mPoints[i][0] = x;
        mPoints[i][1] = y;
        mPoints[i][2] = q;
        mPoints[i][3] = std::atan2(y, x);
    };
    auto around = [&](int i, float angle) { set(i, px + size * std::cos(angle), py + size * std::sin(angle)); };
    switch (GetInputChannels()) {
        case 1:
            set(0, px, py);
            // The angle comes from the pan angle itself, half a turn on for a negative distance,
            // which puts the point behind. At distance zero q is 0, so the angle then carries no
            // weight.
            mPoints[0][3] = phi + (d <= 0.0f ? kPi : 0.0f);
            break;
        case 2: {
            // The left input lies a quarter turn counter-clockwise from the pan direction and the
            // right one opposite. With the initial attributes the left point is (1, 1), pulled to
            // the rim at 45 degrees, which is the default front left speaker.
            const float a = phi + tau + kPi / 2.0f;
            set(0, px + size * std::cos(a), py + size * std::sin(a));
            set(1, px - size * std::cos(a), py - size * std::sin(a));
            break;
        }
        // Inputs arrive as front left, front right, rear left, rear right, each set out around the
        // source point at its speaker's angle.
        case 4:
            around(0, phi + tau + mFront);
            around(1, phi + tau - mFront);
            around(2, phi + tau + mRear);
            around(3, phi + tau - mRear);
            break;
        // Here the input index matches Column, with the centre at 1. The LFE input gets no point.
        default:
            around(1, phi + tau);
            around(0, phi + tau + mFront);
            around(2, phi + tau - mFront);
            around(3, phi + tau + mRear);
            around(4, phi + tau - mRear);
            break;
    }
}

// Blends two laws: an even spread for points near the listener, weighted by sqrt(1 - q * q), and
// panning between two adjacent speakers for points near the rim, weighted by q. The row is then
// scaled so that its power depends only on the normalization and the main level.
void Pan2D1::RowGains(int input, float* row) const {
    const float x = mPoints[input][0], y = mPoints[input][1], q = mPoints[input][2], angle = mPoints[input][3];
    const float main = AttributeFloat(ATTRIBUTE_SETMAINLEVEL);
    for (int k = 0; k < 5; ++k) row[k] = 0.0f;
    if (mOutputs == 2) {
        // Left and right shares follow y alone. At y = 0 both are 0.5 and scale to 0.707, at y = 1
        // all goes left. As the shares add up to 1, the sum of their squares is at least 0.5 and
        // the division cannot fail.
        const float l = y * 0.5f + 0.5f, r = 1.0f - l;
        const float scale = mNormalization * main / std::sqrt(l * l + r * r);
        row[0] = l * scale;
        row[1] = r * scale;
        return;
    }
    const bool five = mOutputs == 5;
    const float centreLevel = AttributeFloat(ATTRIBUTE_SETCENTERLEVEL);
    float w[5];
    for (int s = 0; s < 5; ++s) {
        const float dx = x - mSpeakers[s][0], dy = y - mSpeakers[s][1];
        // Nearness to each speaker: 1 on top of it and 0 at the opposite side of the circle, where
        // the distance is 2.
        w[s] = 1.0f - std::sqrt(dx * dx + dy * dy) / 2.0f;
    }
    // Shares of power for the front and rear rows: x = 1 is all front, x = 0 is half each.
    float f = x * 0.5f + 0.5f, b = 1.0f - f;
    // Snaps rounding leftovers to zero. They can be slightly negative, and the square roots below
    // would then give NaN.
    if (std::fabs(f) < 0.0005f) f = 0.0f;
    if (std::fabs(b) < 0.0005f) b = 0.0f;
    // Without a centre speaker its weight is zero, which also keeps it out of the front row's sum.
    const float wc = five ? w[C] * centreLevel : 0.0f;
    const float frontDen = w[FL] * w[FL] + w[FR] * w[FR] + wc * wc;
    const float rearDen = w[RL] * w[RL] + w[RR] * w[RR];
    // Scales the front weights so that their squares add up to f, as the next line does for the
    // rear and b. A row with no weight stays silent instead of dividing by zero.
    const float frontScale = frontDen > 0.0f ? std::sqrt(f / frontDen) : 0.0f;
    const float rearScale = rearDen > 0.0f ? std::sqrt(b / rearDen) : 0.0f;
    const float spread = std::sqrt(std::fmax(0.0f, 1.0f - q * q));
    row[FL] = w[FL] * frontScale * spread;
    row[FR] = w[FR] * frontScale * spread;
    row[C] = wc * frontScale * spread;
    row[RL] = w[RL] * rearScale * spread;
    row[RR] = w[RR] * rearScale * spread;

    // Wraps the angle into the turn that starts at the front right speaker, so the four arcs can
    // be tested in rising order. With the default speakers, -90 degrees becomes 270, past 360 -
    // 135 = 225, and lands between rear right and front right.
    float v = (angle + mFront) / kTwoPi;
    v = (v - std::floor(v)) * kTwoPi - mFront;
    float g1, g2, centre = 0.0f;
    int a, bCol;
    if (v < mFront) {
        PairGains(-mFront, mFront, v, &g1, &g2);
        a = FR, bCol = FL;
        if (five) {
            // Takes the part common to both front speakers and gives it to the centre without
            // moving the image. Straight ahead at full centre level, k is 0.707, both sides drop
            // to 0 and the centre gets 0.707 * 1.414 = 1.
            const float k = centreLevel * std::fmin(g1, g2);
            g1 -= k;
            g2 -= k;
            centre = k * mFrontFactor;
        }
    } else if (v < mRear) {
        PairGains(mFront, mRear, v, &g1, &g2);
        a = FL, bCol = RL;
    } else if (v < kTwoPi - mRear) {
        PairGains(mRear, kTwoPi - mRear, v, &g1, &g2);
        a = RL, bCol = RR;
    } else {
        PairGains(kTwoPi - mRear, kTwoPi - mFront, v, &g1, &g2);
        a = RR, bCol = FR;
    }
    // Brings the pair, with the centre if used, to unit power before q weighs it against the
    // spread part.
    const float length = std::sqrt(g1 * g1 + g2 * g2 + centre * centre);
    if (length > 0.0f) {
        row[a] += g1 / length * q;
        row[bCol] += g2 / length * q;
        row[C] += centre / length * q;
    }
    // The two laws overlap on some speakers, so the sum is normalized once more. Afterwards the
    // squares add up to (mNormalization * main) squared; an all-zero row is left alone.
    float sum = 0.0f;
    for (int k = 0; k < 5; ++k) sum += row[k] * row[k];
    if (sum > 0.0f)
        for (int k = 0; k < 5; ++k) row[k] *= mNormalization * main / std::sqrt(sum);
}

void Pan2D1::ComputeGains() {
    for (int i = 0; i < mInputs; ++i) RowGains(i, mGains[i]);
    // The LFE gain is the raw attribute; neither the main level nor the normalization applies to
    // it.
    mLfeGain = AttributeFloat(ATTRIBUTE_SETLFELEVEL);
}

// Recomputes the matrix when an attribute has changed, then mixes each input into each output with
// its gain, gliding from the old gains where the signal is already running.
int Pan2D1::Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed) {
    auto* self = static_cast<Pan2D1*>(plugIn);
    System* system = self->GetSystem();
    float now[7];
    for (int k = 0; k < 7; ++k) now[k] = self->AttributeFloat(k);
    bool changed = false;
    for (int k = 0; k < 7; ++k) changed |= now[k] != self->mPrevious[k];
    float old[5][5];
    // Saved before the recomputation overwrites the matrix, as the ramps start from these values.
    std::memcpy(old, self->mGains, sizeof old);
    const float oldLfe = self->mLfeGain;
    if (changed || upstreamUnprimed) {
        self->ComputePoints();
        self->ComputeGains();
        std::memcpy(self->mPrevious, now, sizeof now);
    }
    // A stream that is just starting takes its new gains at once; a running one glides, since a
    // jump in gain would be heard as a click.
    const bool ramp = changed && !upstreamUnprimed;
    const int outputs = self->GetOutputChannels();
    static const int kColumns2[2] = {0, 1};
    // Maps output channels to row columns. Four outputs skip the centre column, so output 1 reads
    // column 2.
    static const int kColumns4[4] = {FL, FR, RL, RR};
    static const int kColumns6[5] = {FL, C, FR, RL, RR};
    const int* columns = outputs == 6 ? kColumns6 : outputs == 4 ? kColumns4 : kColumns2;
    const int mainOutputs = outputs == 6 ? 5 : outputs;
    SampleBuffer* in = mixer->GetInputBuffer();
    SampleBuffer* out = mixer->GetOutputBuffer();
    for (int k = 0; k < mainOutputs; ++k) {
        const int col = columns[k];
        float* dst = out->GetChannel(k);
        for (int i = 0; i < self->mInputs; ++i) {
            const float gain = self->mGains[i][col];
            const float* src = in->GetChannel(i);
            if (ramp) {
                const float step = (gain - old[i][col]) / 64.0f;
                // The first input overwrites the output channel and the others add to it, so the
                // buffer need not be cleared beforehand.
                if (i == 0) CopyWithGainRamp(dst, src, old[i][col], step, MIXER_FRAME_SIZE, system);
                else MixWithGainRamp(dst, src, old[i][col], step, MIXER_FRAME_SIZE, system);
            } else if (i == 0) {
                CopyWithGain(dst, src, gain, MIXER_FRAME_SIZE, system);
            } else {
                MixWithGain(dst, src, gain, MIXER_FRAME_SIZE, system);
            }
        }
    }
    if (outputs == 6) {
        float* dst = out->GetChannel(5);
        // Without a ramp the step is zero, so the ramp kernels also serve for a constant gain.
        const float start = ramp ? oldLfe : self->mLfeGain;
        const float step = ramp ? (self->mLfeGain - oldLfe) / 64.0f : 0.0f;
        // A six-channel source sends only its own LFE to the LFE output; others feed it from all
        // their inputs. If the output has no LFE, the input's LFE channel is not used.
        if (self->GetInputChannels() == 6) {
            CopyWithGainRamp(dst, in->GetChannel(5), start, step, MIXER_FRAME_SIZE, system);
        } else {
            for (int i = 0; i < self->mInputs; ++i) {
                if (i == 0) CopyWithGainRamp(dst, in->GetChannel(i), start, step, MIXER_FRAME_SIZE, system);
                else MixWithGainRamp(dst, in->GetChannel(i), start, step, MIXER_FRAME_SIZE, system);
            }
        }
    }
    // The swap comes last because each output channel reads all the inputs. It makes the finished
    // output the current signal, and the new channel count must then go with it.
    mixer->SwapBuffers();
    mixer->SetSrcNumChannels(outputs);
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
