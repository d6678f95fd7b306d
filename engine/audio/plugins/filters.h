// The filter plug-ins: second-order IIR filters (cookbook formulas),
// linear-phase 65-tap FIR filters from windowed ideal responses, and
// Butterworth filters of order 1 to 4. Each converts its frequencies to an
// angular frequency every tick, bypasses itself (clearing its state once)
// when the settings make it transparent, and recomputes coefficients only
// when a value in use changed.
#pragma once

#include "engine/audio/core/butterworth.h"
#include "engine/audio/core/fft.h"
#include "engine/audio/core/kernels.h"
#include "engine/audio/core/plugin.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

enum FilterKind {
    FILTER_LOWPASS_IIR2,
    FILTER_HIGHPASS_IIR2,
    FILTER_BANDPASS_IIR2,
    FILTER_LOWSHELF_IIR2,
    FILTER_HIGHSHELF_IIR2,
    FILTER_PEAKING_IIR2,
    FILTER_LOWPASS_FIR64,
    FILTER_HIGHPASS_FIR64,
    FILTER_BANDPASS_FIR64,
    FILTER_LOWPASS_BUTTERWORTH,
    FILTER_HIGHPASS_BUTTERWORTH,
    FILTER_KIND_COUNT,
};

// Attribute slots: frequency first; then bandwidth, gain, Q or order as
// the kind has them.
enum FilterAttribute {
    ATTRIBUTE_SETFREQUENCY = 0,
};

class FilterPlugIn final : public PlugIn {
  public:
    static PlugInDescRunTime* GetPlugInDescRunTime(FilterKind kind);
    static const PlugInDescToolSide* RegisterToolSide(FilterKind kind);
    template <int Kind>
    static int Size(const PlugInConfig* config);
    template <int Kind>
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);

    bool IsBypassed() const { return mBypassed; }
    const Iir2Coefficients& GetIir2Coefficients() const { return mIir2; }
    float GetLastOmega() const { return mLastOmega; }

  private:
    FilterPlugIn() { SetAttributeStorage(mAttributes); }
    bool Init(FilterKind kind);
    void ProcessIir2(Mixer* mixer);
    void ProcessFir64(Mixer* mixer);
    void ProcessButterworth(Mixer* mixer);
    void ClearState();
    Fir64State* FirState() { return reinterpret_cast<Fir64State*>(reinterpret_cast<uint8_t*>(this) + mStateOffset); }
    ButterworthFilter* ButterState() {
        return reinterpret_cast<ButterworthFilter*>(reinterpret_cast<uint8_t*>(this) + mStateOffset);
    }

    alignas(8) uint64_t mAttributes[3] = {};
    int mKind = 0;
    Iir2State mIir2States[6] = {};
    Iir2Coefficients mIir2 = {};
    float mLastOmega = -1.0f;
    float mLastSecond = -1.0f;  // bandwidth omega, gain or order
    float mLastThird = -1.0f;   // Q
    float mFir[33] = {};
    bool mBypassed = true;
    bool mActive = false;
    int32_t mStateOffset = 0;
};

}  // namespace qv::audio::plugins
