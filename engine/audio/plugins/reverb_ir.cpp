// ReverbIR1.
#include "engine/audio/plugins/reverb_ir.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/audio/core/audio_check.h"
#include "engine/audio/core/endian.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/core/sample_buffer.h"
#include "engine/audio/core/voice.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// Checks an impulse-response file held in memory and convolves the voice's signal with it through
// mEngine. EventEvent only posts commands; ApplyCommand and StopCommand later change the header,
// the engine and mState, and Process reads mState to choose between convolution and silence.
// ApplyCommand parses the header and hands over to Configure, which validates it, sets up the
// engine and reports latency and decay. The data are used in place, so the file's memory has to
// outlast the engine's use of it.
constexpr uint32_t kIdIrf1 = MakeId('i', 'r', 'f', '1');

ParameterDescRunTime sParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
};
EventDescRunTime sEvents[] = {{1, nullptr}, {0, nullptr}};
// 1, 2, 4 or 6 channels through; or one channel spread to 2, 4 or 6.
const uint8_t sMap[] = {CHANNELMAP_1246, CHANNELMAP_SAME, 1, CHANNELMAP_1246, CHANNELMAP_END};
PlugInDescRunTime sDesc = {"ReverbIR1", &ReverbIR1::Size, &ReverbIR1::Create, nullptr, &ReverbIR1::Process, sMap,
                           sParameters, sEvents, nullptr, nullptr, MakeId('R', 'I', 'R', '1'), PLUGINTYPE_STANDARD,
                           0, 0, 2, 0, 0, 0};
const ParameterDescToolSide sTools[] = {
    {"pReverbIRFile", "Pointer to impulse response file", "Impulse-response file in memory, 16-byte aligned.", "N/A",
     0, 0, 0, nullptr, nullptr},
};
const EventDescToolSide sToolEvents[] = {
    {"EVENT_APPLYREVERB", "ReverbParams", "Apply Reverb",
     "Applies an impulse-response file; it must stay in memory, unchanged, until another file is applied, the "
     "reverb is stopped or the plug-in released."},
    {"EVENT_STOPREVERB", nullptr, "Stop Reverb", "Stops the reverb, frees what applying it took and silences the voice."},
};
const PlugInDescToolSide sToolSide = {
    "Convolution reverb with an impulse response held in memory, for an effect voice fed by Sends; silent while "
    "off.",
    sTools, sToolEvents};

}  // namespace

PlugInDescRunTime* ReverbIR1::GetPlugInDescRunTime() { return &sDesc; }
const PlugInDescToolSide* ReverbIR1::RegisterToolSide() { return LinkToolSide(&sDesc, &sToolSide); }

bool ReverbIR1::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) ReverbIR1();
    // The channel counts are fixed here, before any file is applied; Configure later passes only
    // the file's own channel count.
    self->mEngine.SetChannels(self->GetInputChannels(), self->GetOutputChannels());
    return true;
}

void ReverbIR1::ReleaseEvent() {
    mEngine.Release();
    mpData = nullptr;
    mState = 0;
}

// The file pointer is taken out of params at once, so the ReverbParams struct need not outlive the
// call, though the file must. A null params or pointer passes the alignment check and is turned
// down in ApplyCommand. Every event number other than EVENT_APPLYREVERB stops the reverb.
void ReverbIR1::EventEvent(int event, void* params) {
    QVA_REQUIRE_LOCK(GetSystem(), "qv::audio::core::ReverbIR1::EventEvent");
    if (event == EVENT_APPLYREVERB) {
        void* file = params != nullptr ? static_cast<ReverbParams*>(params)->pReverbIRFile : nullptr;
        QVA_CHECK(GetSystem(), (reinterpret_cast<uintptr_t>(file) & (16 - 1)) == 0,
                  "(reinterpret_cast<uintptr_t>(pParams->pReverbIRFile) & (16 - 1)) == 0",
                  " qv::audio::core::ReverbIR1::Event(EVENT_APPLYREVERB) - pReverbIRFile must be aligned to 16 bytes "
                  "on this platform.");
        PostCommand(this, &ApplyCommand, file);
    } else {
        PostCommand(this, &StopCommand, NoPayload{});
    }
}

// A null pointer or a wrong id returns before any member is changed, so a response that is already
// running goes on. Each path returns the same record size, also when the file is refused.
uint32_t ReverbIR1::ApplyCommand(CommandRecord* record) {
    auto* command = CommandOf<void*>(record);
    auto* self = static_cast<ReverbIR1*>(command->plugIn);
    auto* file = static_cast<uint8_t*>(command->payload);
    System* system = self->GetSystem();
    QVA_CHECK(system, file != nullptr, "pReverbIRFile", "Invalid Impulse Response File!");
    if (file == nullptr) return CommandSize<void*>();
    uint32_t words[9];
    // The nine header words are stored big-endian and take 36 bytes; the samples start at byte 48,
    // after a gap.
    for (int i = 0; i < 9; ++i) words[i] = ReadBigEndian32(file + 4 * i);
    Header header;
    std::memcpy(&header, words, sizeof(header));
    QVA_CHECK(system, header.id == kIdIrf1, "(pThis->mFilter[0].id == ID_irfTemp)", "Invalid Impulse Response File!");
    // Anything else is not a response file: running it would read whatever lies there.
    if (header.id != kIdIrf1) return CommandSize<void*>();

    self->mpFile = file;
    self->mHeader = header;
    // Byte 32 is the header's ninth word. The pointer into the file is kept because Configure
    // writes there, not only to mHeader.
    self->mpByteOrderFlag = file + 32;
    self->mpData = reinterpret_cast<int16_t*>(file + kHeaderBytes);
    const float load = self->mEngine.EstimateLoad(int(header.length), int(header.samplesPerBlock),
                                                  int(header.retainedBlockSamples), MIXER_FRAME_SIZE);
    if (Voice* voice = self->GetVoice()) voice->RaiseCost(load);
    // A Configure that fails turns the reverb off, even if another response was running, since the
    // old engine setup is released first.
    self->mState = self->Configure() ? 1 : 0;
    return CommandSize<void*>();
}

bool ReverbIR1::Configure() {
    System* system = GetSystem();
    if (mEngine.IsConfigured()) mEngine.Release();
    const uint32_t block = mHeader.samplesPerBlock;
    // Zero needs its own test, as 0 & (0 - 1) is also 0. For 512, 512 & 511 is 0; for 768, 768 &
    // 767 is 512, so it is refused.
    const bool powerOfTwo = block != 0 && (block & (block - 1)) == 0;
    QVA_CHECK(system, powerOfTwo, "((samplesPerBlock & (samplesPerBlock - 1)) == 0)", "FFT Block Size Not a Power of 2!!");
    QVA_CHECK(system, block % MIXER_FRAME_SIZE == 0, "(mFilter[firFilterNumber].samplesPerBlock % MIXER_FRAME_SIZE) == 0",
              "qv::audio::core::ReverbIR1::Configure - Impulse Response File must be created with samplesPerBlock "
              "being an integer multiple of the MIXER_FRAME_SIZE!");
    // The checks above report; this return is what refuses the file. The upper bounds also keep
    // block and length within int for the casts below.
    if (!powerOfTwo || block % MIXER_FRAME_SIZE != 0 || block > (1u << 20) || mHeader.length == 0 ||
        mHeader.length > (1u << 28))
        return false;
    // A rate mismatch is only a warning: the response is still applied, without resampling.
    if (mHeader.sampleRate != uint32_t(system->GetSampleRate()) &&
        system->IsDebugFeatureEnabled(DEBUGFEATURE_RANGEWARNINGS))
        std::printf("[qv::audio::core::ReverbIR1::Configure] Warning - OUTPUT SAMPLE RATE DOES NOT MATCH THE IMPULSE "
                    "RESPONSE FILE. THEY MUST MATCH TO ACHIEVE EXPECTED REVERBERATION EFFECT!!! \n\n");
    // The data are turned native once; the file remembers it.
    const bool swap = ReadBigEndian32(mpByteOrderFlag) == 1;
    if (swap) std::memset(mpByteOrderFlag, 0, 4);
    const int configured =
        mEngine.Configure(MIXER_FRAME_SIZE, int(block), int(mHeader.retainedBlockSamples),
                          int(mHeader.numRetainedFFTSamples), int(mHeader.numFilterChannels), int(mHeader.length),
                          mpData, swap, system);
    if (!configured) return false;
    // A whole block has to be collected before it can be transformed, and the current frame is
    // already part of it. A block of one frame thus adds no latency and a block of four frames
    // adds three. The decay covers the full response after that delay.
    const float latency = float(block) - float(MIXER_FRAME_SIZE);
    SetLatencyInSamples(latency);
    SetDecaySamples(float(mHeader.length) + latency);
    return true;
}

uint32_t ReverbIR1::StopCommand(CommandRecord* record) {
    auto* self = static_cast<ReverbIR1*>(CommandOf<NoPayload>(record)->plugIn);
    self->mEngine.Release();
    self->mpData = nullptr;
    self->mState = 0;
    return CommandSize<NoPayload>();
}

int ReverbIR1::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<ReverbIR1*>(plugIn);
    if (self->mState == 1) {
        self->mEngine.Process(mixer->GetInputBuffer(), mixer->GetOutputBuffer(), self->GetSystem());
        // Only the convolution writes to the output buffer, so only this path swaps; the silent
        // path clears the input buffer in place.
        mixer->SwapBuffers();
    } else {
        QVA_CHECK(self->GetSystem(), self->mState == 0, "0", "invalid state.");
        for (int c = 0; c < self->GetOutputChannels(); ++c)
            std::memset(mixer->GetInputBuffer()->GetChannel(c), 0, sizeof(float) * MIXER_FRAME_SIZE);
    }
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
