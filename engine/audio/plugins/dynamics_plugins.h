// Compressor1 and Limiter1: the user's settings turned into the dynamics
// kernel's configuration; the kernel does the per-sample work.
#pragma once

#include "engine/audio/core/dynamics.h"
#include "engine/audio/core/plugin.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

// Declares two plug-ins with the same layout: the constructor passes an array of attribute slots
// to the base class, the Attribute values index that array, and a Dynamics object is embedded in
// the plug-in. Size returns just the size of the class, so neither plug-in asks for state behind
// the object. IsActive and GetDynamics give outside code read-only access.
class Compressor1 final : public PlugIn {
  public:
    enum Attribute {
        ATTRIBUTE_SETTHRESHOLD = 0,
        ATTRIBUTE_SETRATIO = 1,
        ATTRIBUTE_SETATTACKTIME = 2,
        ATTRIBUTE_SETRELEASETIME = 3,
        ATTRIBUTE_SETCHANNELMODE = 4,
    };
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(Compressor1)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    bool IsActive() const { return mActive; }
    const Dynamics& GetDynamics() const { return mDynamics; }

  private:
    Compressor1() { SetAttributeStorage(mAttributes); }
    void Configure(float rate);
    alignas(8) uint64_t mAttributes[5] = {};
    Dynamics mDynamics;
    // Holds one entry for each of the five attributes, in slot order, with the rate at index 5. A
    // new attribute shifts the rate and needs a larger array here and in mAttributes.
    float mLast[6] = {};  // threshold, ratio, attack, release, channel mode, rate
    bool mActive = false;
};

class Limiter1 final : public PlugIn {
  public:
    enum Attribute { ATTRIBUTE_SETTHRESHOLD = 0, ATTRIBUTE_SETRELEASETIME = 1, ATTRIBUTE_SETCHANNELMODE = 2 };
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(Limiter1)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    bool IsActive() const { return mActive; }
    const Dynamics& GetDynamics() const { return mDynamics; }

  private:
    Limiter1() { SetAttributeStorage(mAttributes); }
    void Configure(float rate);
    alignas(8) uint64_t mAttributes[3] = {};
    Dynamics mDynamics;
    // Three attributes in slot order, then the rate at index 3.
    float mLast[4] = {};  // threshold, release, channel mode, rate
    bool mActive = false;
};

}  // namespace qv::audio::plugins
