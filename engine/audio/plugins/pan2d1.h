// Pan2D1 places a source of 1, 2, 4 or 6 channels on 2, 4 or 6 speakers:
// each input channel becomes a point in the unit disc, set by a pan angle
// and distance for the whole source and a size and twist for the spread of
// its channels; each point is panned between its neighbouring speakers,
// with a diffuse share weighted by its nearness to every speaker.
#pragma once

#include "engine/audio/core/plugin.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

enum NormalizationMode {
    NORMALIZATIONMODE_UNIT = 0,
    NORMALIZATIONMODE_NUM_INPUT_CHANNELS = 1,
    NORMALIZATIONMODE_SQRT_NUM_INPUT_CHANNELS = 2,
    NORMALIZATIONMODE_MAX = 3,
};

class Pan2D1 final : public PlugIn {
  public:
    enum Attribute {
        ATTRIBUTE_SETPANANGLE = 0,
        ATTRIBUTE_SETPANDISTANCE = 1,
        ATTRIBUTE_SETPANSIZE = 2,
        ATTRIBUTE_SETPANTWIST = 3,
        ATTRIBUTE_SETCENTERLEVEL = 4,
        ATTRIBUTE_SETMAINLEVEL = 5,
        ATTRIBUTE_SETLFELEVEL = 6,
    };
#pragma pack(push, 4)
    struct ConstructorParams {
        float frontAngle;
        float rearAngle;
        float normalizationMode;
    };
#pragma pack(pop)
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(Pan2D1)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    static void SetDefaultFrontSpeakerAngle(float degrees);
    static void SetDefaultRearSpeakerAngle(float degrees);
    static void SetDefaultNormalizationMode(float mode);

    // Row i (input channel) of gains to front left, centre, front right,
    // rear left, rear right; for stereo outputs columns 0 and 1 are left
    // and right.
    const float* GetGainRow(int input) const { return mGains[input]; }
    float GetLfeGain() const { return mLfeGain; }

  private:
    Pan2D1() { SetAttributeStorage(mAttributes); }
    void ComputePoints();
    void ComputeGains();
    void RowGains(int input, float* row) const;

    alignas(8) uint64_t mAttributes[7] = {};
    float mPrevious[7] = {0, 1, 1, 0, 1, 1, 0};
    float mFront = 0.0f, mRear = 0.0f;
    float mNormalization = 1.0f;
    float mFrontFactor = 0.0f;
    int32_t mInputs = 0;   // 6 counted as 5: the LFE is handled apart
    int32_t mOutputs = 0;  // likewise
    float mGains[5][5] = {};
    float mLfeGain = 0.0f;
    float mSpeakers[5][2] = {};  // unit vectors: FL, C, FR, RL, RR
    float mPoints[5][4] = {};    // x, y, squared radius, angle
};

}  // namespace qv::audio::plugins
