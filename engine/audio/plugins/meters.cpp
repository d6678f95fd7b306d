// VuMeter, UserMusicArbiter and AiffWriter.
#include "engine/audio/plugins/meters.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/audio/core/mixer.h"
#include "engine/audio/core/stack_allocator.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

ParameterDescRunTime sVuParameters[18];
ParameterDescToolSide sVuTools[18];
char sVuIds[18][48];
char sVuNames[18][48];
EventDescRunTime sVuEvents[] = {{0, nullptr}};
PlugInDescRunTime sVuDesc = {"VuMeter", &VuMeter::Size, &VuMeter::Create, nullptr, &VuMeter::Process, kMap1246Same,
                             sVuParameters, sVuEvents, nullptr, nullptr, MakeId('V', 'u', 'M', '0'),
                             PLUGINTYPE_STANDARD, 0, 18, 1, 0, 0, 0};
const EventDescToolSide sVuToolEvents[] = {{"EVENT_RESET", nullptr, "Reset", "Clears the measurements and the held peaks."}};
const PlugInDescToolSide sVuToolSide = {"Measures RMS, peak and largest peak per channel over 10 ms windows.", sVuTools,
                                        sVuToolEvents};

bool InitVuTables() {
    static const char* const ids[6] = {"FRONTLEFT", "CENTER", "FRONTRIGHT", "REARLEFT", "REARRIGHT", "LFE"};
    static const char* const names[6] = {"Front Left", "Center", "Front Right", "Rear Left", "Rear Right", "LFE"};
    static const char* const kinds[3][2] = {{"GETRMS", "rms"}, {"GETPEAK", "peak"}, {"GETLARGESTPEAK", "largest peak"}};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 6; ++c) {
            const int i = k * 6 + c;
            sVuParameters[i] = {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT32, 0, 100000, nullptr, nullptr};
            std::snprintf(sVuIds[i], sizeof sVuIds[i], "ATTRIBUTE_%s_%s", kinds[k][0], ids[c]);
            std::snprintf(sVuNames[i], sizeof sVuNames[i], "%s - %s", kinds[k][1], names[c]);
            sVuTools[i] = {sVuIds[i], sVuNames[i], "Level of the channel.", "linear", 0, 0, 4, nullptr, nullptr};
        }
    return true;
}
const bool sVuReady = InitVuTables();

PlugInDescRunTime sUmaDesc = {"UserMusicArbiter", &UserMusicArbiter::Size, &UserMusicArbiter::Create, nullptr,
                              &UserMusicArbiter::Process, kMap1246Same, nullptr, nullptr, nullptr, nullptr,
                              MakeId('U', 'm', 'a', '0'), PLUGINTYPE_STANDARD, 0, 0, 0, 0, 0, 0};
const PlugInDescToolSide sUmaToolSide = {"Passes the signal through on this platform.", nullptr, nullptr};

ParameterDescRunTime sAiffParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTERTOSTRING, 0, 0, nullptr, nullptr},
};
EventDescRunTime sAiffEvents[] = {{1, nullptr}, {0, nullptr}};
PlugInDescRunTime sAiffDesc = {"AiffWriter", &AiffWriter::Size, &AiffWriter::Create, nullptr, &AiffWriter::Process,
                               kMap1246Same, sAiffParameters, sAiffEvents, nullptr, nullptr,
                               MakeId('A', 'i', 'W', '0'), PLUGINTYPE_STANDARD, 0, 0, 2, 0, 0, 0};
const ParameterDescToolSide sAiffTools[] = {
    {"pFileName", "File name", "Path of the AIFF file written.", "N/A", 0, 0, 0, nullptr, nullptr},
};
const EventDescToolSide sAiffToolEvents[] = {
    {"EVENT_START", "StartParams", "Start", "Creates the file and starts writing one frame per tick."},
    {"EVENT_STOP", nullptr, "Stop", "Writes the header and closes the file."},
};
const PlugInDescToolSide sAiffToolSide = {"Writes the signal at its place in the chain to a 16-bit AIFF file.",
                                          sAiffTools, sAiffToolEvents};

void PutBe(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

int16_t ToPcm(float x) {
    if (x > 1.0f) x = 1.0f;
    if (x < -1.0f) x = -1.0f;
    return int16_t(x * 32767.0f);
}

}  // namespace

// VuMeter

PlugInDescRunTime* VuMeter::GetPlugInDescRunTime() { return &sVuDesc; }
const PlugInDescToolSide* VuMeter::RegisterToolSide() { return LinkToolSide(&sVuDesc, &sVuToolSide); }

bool VuMeter::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) VuMeter();
    self->mWindowLength = uint16_t(int(self->GetSystem()->GetSampleRate() * 0.01f));
    if (self->GetSystem()->AddTimer(&self->mTimer, &Timer, self, "VuMeter", TIMERSTAGE_AFTERCOMMANDS, 0) != 0)
        return false;
    self->mTimerRegistered = 1;
    return sVuReady;
}

void VuMeter::ReleaseEvent() {
    PlugIn::ReleaseEvent();
    if (mTimerRegistered) GetSystem()->RemoveTimer(&mTimer);
    mTimerRegistered = 0;
}

void VuMeter::EventEvent(int event, void*) {
    if (event == EVENT_RESET) PostCommand(this, &ResetCommand, NoPayload{});
}

uint32_t VuMeter::ResetCommand(CommandRecord* record) {
    auto* self = static_cast<VuMeter*>(CommandOf<NoPayload>(record)->plugIn);
    for (int i = 0; i < 18; ++i) self->SetAttributeFloatNow(i, 0.0f);
    for (int c = 0; c < 6; ++c) self->mRms[c] = self->mLastPeak[c] = self->mLargestPeak[c] = 0.0f;
    return CommandSize<NoPayload>();
}

void VuMeter::Timer(void* userData, float) {
    auto* self = static_cast<VuMeter*>(userData);
    if (self->mWindowLength == 0) self->mWindowLength = uint16_t(int(self->GetSystem()->GetSampleRate() * 0.01f));
    if (!self->mFrameProcessed)
        for (int i = 0; i < 12; ++i) self->SetAttributeFloatNow(i, 0.0f);
    self->mFrameProcessed = 0;
}

int VuMeter::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<VuMeter*>(plugIn);
    const int channels = self->GetInputChannels();
    const int window = self->mWindowLength != 0 ? self->mWindowLength : MIXER_FRAME_SIZE;
    int position = self->mPosition;
    for (int c = 0; c < channels && c < 6; ++c) {
        const float* x = mixer->GetInputBuffer()->GetChannel(c);
        position = self->mPosition;
        for (int i = 0; i < MIXER_FRAME_SIZE; ++i) {
            const float a = std::fabs(x[i]);
            if (a > self->mWindowPeak[c]) self->mWindowPeak[c] = a;
            if (self->mWindowPeak[c] > self->mLargestPeak[c]) self->mLargestPeak[c] = self->mWindowPeak[c];
            self->mSumSquares[c] += x[i] * x[i];
            if (++position >= window) {
                self->mLastPeak[c] = self->mWindowPeak[c];
                self->mRms[c] = std::sqrt(self->mSumSquares[c] / float(window));
                self->mSumSquares[c] = 0.0f;
                self->mWindowPeak[c] = 0.0f;
                position = 0;
            }
        }
    }
    self->mPosition = uint16_t(position);
    static const int kSlots[7][6] = {{}, {1}, {0, 2}, {}, {0, 2, 3, 4}, {}, {0, 1, 2, 3, 4, 5}};
    for (int c = 0; c < channels && c < 6; ++c) {
        const int slot = kSlots[channels][c];
        self->SetAttributeFloatNow(ATTRIBUTE_GETRMS + slot, self->mRms[c]);
        self->SetAttributeFloatNow(ATTRIBUTE_GETPEAK + slot, self->mLastPeak[c]);
        self->SetAttributeFloatNow(ATTRIBUTE_GETLARGESTPEAK + slot, self->mLargestPeak[c]);
    }
    self->mFrameProcessed = 1;
    return BUFFERSTATUS_AVAILABLE;
}

// UserMusicArbiter

PlugInDescRunTime* UserMusicArbiter::GetPlugInDescRunTime() { return &sUmaDesc; }
const PlugInDescToolSide* UserMusicArbiter::RegisterToolSide() { return LinkToolSide(&sUmaDesc, &sUmaToolSide); }
bool UserMusicArbiter::Create(PlugIn* plugIn, const void*) {
    new (plugIn) UserMusicArbiter();
    return true;
}

// AiffWriter

PlugInDescRunTime* AiffWriter::GetPlugInDescRunTime() { return &sAiffDesc; }
const PlugInDescToolSide* AiffWriter::RegisterToolSide() { return LinkToolSide(&sAiffDesc, &sAiffToolSide); }

void AiffWriter::ExtendedRate(uint32_t rate, uint8_t out[10]) {
    int n = 1;
    while (n < 32 && (rate >> n) != 0) ++n;
    if (rate <= 1) n = 1;
    const uint32_t exponent = uint32_t(n + 16382);
    out[0] = uint8_t(exponent >> 8);
    out[1] = uint8_t(exponent & 0xFF);
    PutBe(out + 2, n >= 32 ? rate : rate << (32 - n), 4);
    std::memset(out + 6, 0, 4);
}

bool AiffWriter::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) AiffWriter();
    self->mpBuf = static_cast<uint8_t*>(self->GetSystem()->Alloc(self->GetOutputChannels() * 512, "qv::audio::core::AiffWriter::mpBuf", 16));
    return self->mpBuf != nullptr;
}

void AiffWriter::EventEvent(int event, void* params) {
    if (event != EVENT_START) {
        PostCommand(this, &StopCommand, NoPayload{});
        return;
    }
    const char* path = static_cast<StartParams*>(params)->pFileName;
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    const uint32_t size = uint32_t((sizeof(CommandRecord) + sizeof(PlugIn*) + 4 + length + 1 + 7) & ~size_t(7));
    auto* bytes = static_cast<uint8_t*>(GetSystem()->GetCommandSlot(size));
    if (bytes == nullptr) return;
    reinterpret_cast<CommandRecord*>(bytes)->execute = &StartCommand;
    PlugIn* self = this;
    std::memcpy(bytes + sizeof(CommandRecord), &self, sizeof self);
    std::memcpy(bytes + sizeof(CommandRecord) + sizeof(PlugIn*), &size, 4);
    std::memcpy(bytes + sizeof(CommandRecord) + sizeof(PlugIn*) + 4, path != nullptr ? path : "", length + 1);
}

uint32_t AiffWriter::StartCommand(CommandRecord* record) {
    auto* bytes = reinterpret_cast<uint8_t*>(record);
    PlugIn* plugIn;
    uint32_t size;
    std::memcpy(&plugIn, bytes + sizeof(CommandRecord), sizeof plugIn);
    std::memcpy(&size, bytes + sizeof(CommandRecord) + sizeof(PlugIn*), 4);
    const char* path = reinterpret_cast<const char*>(bytes + sizeof(CommandRecord) + sizeof(PlugIn*) + 4);
    auto* self = static_cast<AiffWriter*>(plugIn);
    if (self->mFile != nullptr) return size;
    self->mTimerRegistered = 0;
    self->mFramesWritten = 0;
    self->mSampleRate = 0;
    self->mFile = std::fopen(path, "wb");
    if (self->mFile == nullptr) return size;
    uint8_t placeholder[82] = "PlaceHolder";
    std::fwrite(placeholder, 1, sizeof placeholder, self->mFile);
    if (self->GetSystem()->AddTimer(&self->mTimer, &Timer, self, "AiffWriter", TIMERSTAGE_AFTERCOMMANDS, 0) == 0)
        self->mTimerRegistered = 1;
    return size;
}

uint32_t AiffWriter::StopCommand(CommandRecord* record) {
    static_cast<AiffWriter*>(CommandOf<NoPayload>(record)->plugIn)->Stop();
    return CommandSize<NoPayload>();
}

void AiffWriter::Stop() {
    if (mFile == nullptr) return;
    const uint32_t channels = uint32_t(GetInputChannels());
    const uint32_t dataBytes = channels * uint32_t(mFramesWritten) * 2;
    uint8_t h[82] = {};
    std::memcpy(h, "FORM", 4);
    PutBe(h + 4, 74 + dataBytes, 4);
    std::memcpy(h + 8, "AIFFCOMM", 8);
    PutBe(h + 16, 18, 4);
    PutBe(h + 20, channels, 2);
    PutBe(h + 22, uint32_t(mFramesWritten), 4);
    PutBe(h + 26, 16, 2);
    ExtendedRate(uint32_t(mSampleRate), h + 28);
    std::memcpy(h + 38, "INST", 4);
    PutBe(h + 42, 20, 4);
    h[46] = 60;   // base note
    h[49] = 127;  // high note
    h[51] = 127;  // high velocity
    std::memcpy(h + 66, "SSND", 4);
    PutBe(h + 70, dataBytes + 8, 4);
    std::fseek(mFile, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, mFile);
    std::fclose(mFile);
    mFile = nullptr;
    if (mTimerRegistered) GetSystem()->RemoveTimer(&mTimer);
    mTimerRegistered = 0;
}

void AiffWriter::ReleaseEvent() {
    PlugIn::ReleaseEvent();
    Stop();
    if (mpBuf != nullptr) GetSystem()->Free(mpBuf);
    mpBuf = nullptr;
}

void AiffWriter::Timer(void* userData, float) {
    auto* self = static_cast<AiffWriter*>(userData);
    const size_t bytes = size_t(self->GetOutputChannels()) * 512;
    if (!self->mFrameReady) std::memset(self->mpBuf, 0, bytes);
    std::fwrite(self->mpBuf, 1, bytes, self->mFile);
    self->mFramesWritten += MIXER_FRAME_SIZE;
    self->mFrameReady = 0;
}

int AiffWriter::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<AiffWriter*>(plugIn);
    if (self->mFile == nullptr) return BUFFERSTATUS_AVAILABLE;
    if (self->mSampleRate == 0) self->mSampleRate = int32_t(mixer->GetOutputSampleRate());
    const int channels = self->GetInputChannels();
    StackAllocator::Handle scratch;
    auto* out = static_cast<uint8_t*>(self->GetSystem()->GetStackAllocator()->Alloc(&scratch, 3072));
    if (out == nullptr) return BUFFERSTATUS_AVAILABLE;
    for (int c = 0; c < channels; ++c) {
        const float* in = mixer->GetInputBuffer()->GetChannel(c);
        for (int i = 0; i < MIXER_FRAME_SIZE; ++i) PutBe(out + 2 * (i * channels + c), uint16_t(ToPcm(in[i])), 2);
    }
    std::memcpy(self->mpBuf, out, size_t(channels) * 512);
    self->mFrameReady = 1;
    self->GetSystem()->GetStackAllocator()->Free(&scratch);
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
