// ReverbIR1: convolution reverb for an effect voice fed by Sends. It applies
// an impulse-response file ("irf1") held in memory through the fast FIR
// engine; silent until a file is applied and after the reverb is stopped.
#pragma once

#include <cstdint>

#include "engine/audio/core/fast_fir.h"
#include "engine/audio/core/plugin.h"
#include "engine/audio/core/system.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

class ReverbIR1 final : public PlugIn {
  public:
    enum EventNumber { EVENT_APPLYREVERB = 0, EVENT_STOPREVERB = 1 };
#pragma pack(push, 4)
    // The file must stay in memory, unchanged, until another file is applied,
    // the reverb is stopped or the plug-in released; 16-byte aligned.
    struct ReverbParams {
        void* pReverbIRFile;
    };
#pragma pack(pop)

    // The file's header words, in native order.
    struct Header {
        uint32_t id;
        uint32_t reserved;
        uint32_t numFilterChannels;
        uint32_t length;
        uint32_t sampleRate;
        uint32_t samplesPerBlock;
        uint32_t retainedBlockSamples;
        uint32_t numRetainedFFTSamples;
        uint32_t byteOrderFlag;
    };
    static constexpr int kHeaderBytes = 48;

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(ReverbIR1)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void EventEvent(int event, void* params) override;
    void ReleaseEvent() override;

    bool IsOn() const { return mState == 1; }
    const Header& GetHeader() const { return mHeader; }
    const FastFirEngine& GetEngine() const { return mEngine; }

  private:
    ReverbIR1() = default;
    static uint32_t ApplyCommand(CommandRecord* record);
    static uint32_t StopCommand(CommandRecord* record);
    bool Configure();

    uint8_t* mpFile = nullptr;
    Header mHeader = {};
    int16_t* mpData = nullptr;
    FastFirEngine mEngine;
    uint8_t* mpByteOrderFlag = nullptr;
    int32_t mState = 0;  // 0 off, 1 on
};

}  // namespace qv::audio::plugins
