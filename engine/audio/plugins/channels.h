// Channel plug-ins: MapChannels and Rechannel give the rest of a source
// voice's chain a fixed channel count (by a table, or by folding up or
// down); MatrixPanner gives each speaker of a mono source its own gain;
// Pan2D places a mono source on a circle of 2, 4 or 6 speakers.
#pragma once

#include "engine/audio/core/plugin.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

// The channel table sits in the plug-in's own memory block rather than in a member array, so Size
// takes the config, while the other classes here ignore it and return their plain sizeof.
class MapChannels final : public PlugIn {
  public:
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig* config);
    static bool Create(PlugIn* plugIn, const void* params);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed, int samplesWanted);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);

  private:
    MapChannels() = default;
    // The table starts mMapOffset bytes from the start of this object and holds signed bytes.
    // While the offset is still 0 this points at the object itself, so the offset has to be set
    // before the first use.
    int8_t* Map() { return reinterpret_cast<int8_t*>(this) + mMapOffset; }
    uint16_t mMapOffset = 0;
};

// Keeps no state beyond the PlugIn base, so its size does not depend on the config.
class Rechannel final : public PlugIn {
  public:
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static int Size(const PlugInConfig*) { return int(sizeof(Rechannel)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed, int samplesWanted);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);

  private:
    Rechannel() = default;
};

class MatrixPanner final : public PlugIn {
  public:
    enum Attribute {
        ATTRIBUTE_SETGAIN_FRONTLEFT = 0,
        ATTRIBUTE_SETGAIN_CENTER = 1,
        ATTRIBUTE_SETGAIN_FRONTRIGHT = 2,
        ATTRIBUTE_SETGAIN_REARLEFT = 3,
        ATTRIBUTE_SETGAIN_REARRIGHT = 4,
        ATTRIBUTE_SETGAIN_LFE = 5,
    };
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(MatrixPanner)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);

  private:
    // Hands the base class the address of mAttributes, which ties the storage to this object: a
    // byte copy would still refer to the original's array.
    MatrixPanner() { SetAttributeStorage(mAttributes); }
    // One 8-byte slot per Attribute value, so a new attribute needs a larger array here.
    alignas(8) uint64_t mAttributes[6] = {};
    float mPrevious[6] = {};
    uint8_t mLayout = 0;
};

class Pan2D final : public PlugIn {
  public:
    // These are attribute indices, not speaker indices: centre level is attribute 2, yet the
    // centre gain is at index 4 of GetGains.
    enum Attribute {
        ATTRIBUTE_SETAZIMUTH = 0,
        ATTRIBUTE_SETRADIUS = 1,
        ATTRIBUTE_SETCENTERLEVEL = 2,
        ATTRIBUTE_SETMAINLEVEL = 3,
        ATTRIBUTE_SETLFELEVEL = 4,
    };
#pragma pack(push, 4)
    struct ConstructorParams {
        float frontAngle;
        float rearAngle;
    };
#pragma pack(pop)
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(Pan2D)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    // Both defaults are static and belong to the class, unlike mOwnFront and mOwnRear, which each
    // instance holds for itself.
    static void SetDefaultFrontSpeakerAngle(float degrees);
    static void SetDefaultRearSpeakerAngle(float degrees);
    // Gains in the order front left, front right, rear left, rear right, centre, LFE.
    const float* GetGains() const { return mGains; }

  private:
    Pan2D() { SetAttributeStorage(mAttributes); }
    void ComputeDiffuse();
    void ComputeGains();
    void PairGains(int pair, float v, float* g1, float* g2) const;

    alignas(8) uint64_t mAttributes[5] = {};
    // Read in Attribute order, these start values are azimuth 0, radius 1, centre level 1, main
    // level 1 and LFE level 0.
    float mPrevious[5] = {0, 1, 1, 1, 0};
    float mOwnFront = 45.0f, mOwnRear = 135.0f;
    float mFront = 0.0f, mRear = 0.0f;
    float mFrontFactor = 0.0f, mRearFactor = 0.0f;
    // Four pairs with two angles each; PairGains selects one by its pair index, so that index runs
    // from 0 to 3.
    float mPairAngles[4][2] = {};
    float mDiffuse[5] = {};
    float mGains[6] = {};
    uint8_t mOwnAngles = 0;
};

}  // namespace qv::audio::plugins
