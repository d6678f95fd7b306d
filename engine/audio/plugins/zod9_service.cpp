// Zod9Service.
#include "engine/audio/plugins/zod9_service.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/audio/core/mixer.h"
#include "engine/audio/core/plugin_registry.h"
#include "engine/audio/core/sample_buffer.h"
#include "engine/audio/core/system.h"

namespace qv::audio::core {
namespace {

// Runs a legacy mixer in 256-sample frames and passes the result on as voice output. The timer
// callback Tick fills one shared six-channel buffer through the hook table, splitting the frame
// wherever a 100 Hz tick falls, and Process copies that buffer to the mixer. Create allocates the
// buffer and registers the timer; ReleaseEvent takes both down again. Without a hook table, Tick
// writes silence.
constexpr int kChannels = 6;
// The header repeats this as a plain 256 in GetMixBlock, and the channel count as the size of
// mpChannel, so they have to change together.
constexpr int kFrame = 256;
// Legacy channels (centre, front right, rear right, rear left, front left,
// LFE) land in mix blocks that the core reads as front left, centre, front
// right, rear left, rear right, LFE.
constexpr int kLegacyToBlock[kChannels] = {1, 2, 4, 3, 0, 5};

// Only the pointer is kept, so the table must outlive its use here. Single entries may be null;
// each is checked before its call.
const Zod9ServiceHooks* gHooks = nullptr;

const uint8_t sMap[] = {0, 6, CHANNELMAP_END};
PlugInDescRunTime sDesc = {"Zod9Service", &Zod9Service::Size, &Zod9Service::Create, nullptr, &Zod9Service::Process,
                           sMap, nullptr, nullptr, nullptr, nullptr, Zod9Service::kGuid, PLUGINTYPE_STANDARD,
                           0, 0, 0, 0, 0, 0};
const PlugInDescToolSide sToolSide = {
    "The Zod9Service PlugIn executes the ZOD9 legacy system internals and bridges the output of the ZOD9 mixer "
    "into an VIRorarEvev Voice.",
    nullptr, nullptr};

}  // namespace

void SetZod9ServiceHooks(const Zod9ServiceHooks* hooks) { gHooks = hooks; }

int32_t Zod9TickSchedule::BeginTick(int rate) {
    ++tickNumber;
    // The target is computed from the running total, so what the rounding drops is carried into
    // later ticks. At 44100 Hz, tick 1 aims at 441 and gives 432; tick 2 aims at 882, has 450 to
    // go and gives 448. The product is 64-bit because a high rate times 30000 ticks overflows 32
    // bits.
    const uint32_t target = uint32_t(uint64_t(uint32_t(rate)) * tickNumber / 100u);
    samplesLeft = int32_t((target - assignedSamples) & 0x0FFFFFF0u);
    assignedSamples += uint32_t(samplesLeft);
    // Restarting after 300 seconds of ticks keeps both counters small. The step just computed
    // still stands.
    if (tickNumber > 30000) {
        tickNumber = 0;
        assignedSamples = 0;
    }
    return samplesLeft;
}

PlugInDescRunTime* Zod9Service::GetPlugInDescRunTime() { return &sDesc; }
const PlugInDescToolSide* Zod9Service::RegisterToolSide() { return LinkToolSide(&sDesc, &sToolSide); }
int Zod9Service::Size(const PlugInConfig*) { return int(sizeof(Zod9Service)); }

bool Zod9Service::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) Zod9Service();
    System* system = self->GetSystem();
    self->mTimerRegistered = 0;
    self->mpMixBufStart = static_cast<float*>(
        system->Alloc(int(sizeof(float)) * kChannels * kFrame, "qv::audio::core::Zod9Service::mpMixBufStart", 128));
    if (self->mpMixBufStart == nullptr) return false;
    std::memset(self->mpMixBufStart, 0, sizeof(float) * kChannels * kFrame);
    // The channel order is settled here once: the legacy mixer writes through mpChannel, and
    // Process can then copy the blocks straight through.
    for (int c = 0; c < kChannels; ++c) self->mpChannel[c] = self->mpMixBufStart + kFrame * kLegacyToBlock[c];
    self->mSampleRate = system->GetSampleRate();
    if (!(self->mSampleRate > 0.0f)) system->Assert("pThis->mSampleRate > 0.0f", nullptr, __FILE__, __LINE__);
    self->mSchedule = Zod9TickSchedule{};
    if (system->AddTimer(&self->mTimer, &Zod9Service::Tick, self, "Zod9Service", TIMERSTAGE_AFTERCOMMANDS, 0) < 0)
        return false;
    self->mTimerRegistered = 1;
    return true;
}

void Zod9Service::ReleaseEvent() {
    PlugIn::ReleaseEvent();
    // The timer goes first, so that Tick no longer runs once the legacy state is torn down and the
    // buffer freed.
    if (mTimerRegistered) GetSystem()->RemoveTimer(&mTimer);
    mTimerRegistered = 0;
    if (gHooks != nullptr && gHooks->restore != nullptr) gHooks->restore();
    GetSystem()->Free(mpMixBufStart);
    mpMixBufStart = nullptr;
}

int Zod9Service::GetTimerCost() { return int(mTimer.lastCycles); }

void Zod9Service::Tick(void* userData, float) {
    auto* self = static_cast<Zod9Service*>(userData);
    if (self->mpMixBufStart == nullptr) return;
    float* channels[kChannels];
    // These are copies because the loop below advances them; mpChannel must keep pointing at the
    // block starts.
    for (int c = 0; c < kChannels; ++c) channels[c] = self->mpChannel[c];
    const float rate = self->GetSystem()->GetSampleRate();
    if (rate != self->mSampleRate) {
        if (gHooks != nullptr && gHooks->reconfigure != nullptr) gHooks->reconfigure(rate);
        self->mSampleRate = rate;
        self->mSchedule = Zod9TickSchedule{};
    }
    if (gHooks == nullptr) {
        // Clearing stops Process from repeating the last mixed frame.
        std::memset(self->mpMixBufStart, 0, sizeof(float) * kChannels * kFrame);
        return;
    }
    if (gHooks->service != nullptr) gHooks->service();
    const int integralRate = int(std::lround(self->mSampleRate));
    int remaining = kFrame;
    // samplesLeft carries over between frames. At 48000 Hz a tick lasts 480 samples: the first
    // frame mixes 256, the second mixes 224, ticks, then mixes 32.
    while (remaining > 0) {
        if (self->mSchedule.samplesLeft <= 0) {
            if (gHooks->hundredHzTick != nullptr) gHooks->hundredHzTick();
            self->mSchedule.BeginTick(integralRate);
            // A rate too low to give a 16-sample step still mixes the frame.
            if (self->mSchedule.samplesLeft <= 0) self->mSchedule.samplesLeft = remaining;
        }
        int n = self->mSchedule.samplesLeft < remaining ? self->mSchedule.samplesLeft : remaining;
        self->mSchedule.samplesLeft -= n;
        remaining -= n;
        if (gHooks->mix != nullptr) gHooks->mix(channels, n);
        if (gHooks->deliverPackets != nullptr) gHooks->deliverPackets();
        for (float*& channel : channels) channel += n;
    }
}

int Zod9Service::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<Zod9Service*>(plugIn);
    SampleBuffer* out = mixer->GetOutputBuffer();
    for (int c = 0; c < kChannels; ++c) {
        if (self->mpMixBufStart != nullptr)
            std::memcpy(out->GetChannel(c), self->mpMixBufStart + kFrame * c, sizeof(float) * kFrame);
        else
            std::memset(out->GetChannel(c), 0, sizeof(float) * kFrame);
    }
    mixer->SwapBuffers();
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::core
