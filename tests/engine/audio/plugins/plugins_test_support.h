// Fixtures of the plug-in tests: a System whose Dac mixes offline frame by
// frame, a tap plug-in that records what the mastering voice carries, and
// helpers to build voices.
#pragma once

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "engine/audio/core/mixer.h"
#include "engine/audio/core/plugin_registry.h"
#include "engine/audio/core/voice.h"
#include "engine/audio/plugins/dac.h"
#include "engine/audio/plugins/gain.h"
#include "engine/audio/plugins/standard_sets.h"
#include "engine/audio/plugins/submix.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace zqaudio {

using namespace qv::audio::core;
using namespace qv::audio::plugins;

// Records every channel of each frame it sees, unchanged.
class Tap : public PlugIn {
  public:
    // Each mixed frame that reaches the tap appends 256 samples per channel, so offsets from the
    // end count whole frames: size() - 256 is the start of the newest one. While the channel count
    // stays fixed, a reference to channels[0] survives further frames, but a pointer to its
    // samples may not, since the vector grows.
    std::vector<std::vector<float>> channels;
    static int Size(const PlugInConfig*) { return sizeof(Tap); }
    static bool Create(PlugIn* p, const void*) {
        // Constructs in place, in memory the caller provides; Size() gives the bytes needed.
        new (p) Tap();
        return true;
    }
    static int Process(PlugIn* p, Mixer* m, bool) {
        auto* self = static_cast<Tap*>(p);
        self->channels.resize(size_t(self->GetInputChannels()));
        for (int c = 0; c < self->GetInputChannels(); ++c) {
            const float* s = m->GetInputBuffer()->GetChannel(c);
            self->channels[c].insert(self->channels[c].end(), s, s + 256);
        }
        return BUFFERSTATUS_AVAILABLE;
    }
};
inline const uint8_t kTapMap[] = {CHANNELMAP_ANY, CHANNELMAP_SAME, CHANNELMAP_END};
inline PlugInDescRunTime gTapDesc = {"Tap", &Tap::Size, &Tap::Create, nullptr, &Tap::Process, kTapMap, nullptr,
                                     nullptr, nullptr, nullptr, MakeId('T', 'a', 'p', '0'), PLUGINTYPE_STANDARD,
                                     0, 0, 0, 0, 0, 0};

class OfflineTest : public AudioTest {
  protected:
    // The mode is set before the base SetUp so that it is already in force when that runs.
    // Registration, building and the start event then share one lock.
    void SetUp() override {
        Dac::SetProcessingMode(Dac::PROCESSINGMODE_OFFLINE);
        AudioTest::SetUp();
        InstallPlugInSets();
        system->Lock();
        system->RegisterStandardRunTime();
        system->GetPlugInRegistry()->RegisterPlugInRunTime(SinePlayer::GetPlugInDescRunTime());
        // SineToMaster connects its send by this same name, so the two strings must match.
        const SubMix::ConstructorParams name{"Master"};
        std::vector<PlugIn*> p;
        // The third value is the output channel count: six through the submix and the tap, none
        // after the Dac. The plug-ins come back in this order, which the indices and the cast to
        // Tap below depend on.
        master = Build(255, {{&name, Handle("Sub0"), 6}, {nullptr, &gTapDesc, 6}, {nullptr, Handle("Dac0"), 0}}, &p);
        masterMix = p[0];
        tap = static_cast<Tap*>(p[1]);
        dac = p[2];
        system->SetMasteringSubMix(masterMix);
        dac->Event(Dac::EVENT_START, nullptr);
        system->Unlock();
    }
    void TearDown() override {
        // The mode is static and outlives the fixture, so it is put back for whatever test runs
        // next in the process.
        Dac::SetProcessingMode(Dac::PROCESSINGMODE_REALTIME);
        AudioTest::TearDown();
    }
    PlugInDescRunTime* Handle(const char* id) {
        return system->GetPlugInRegistry()->GetPlugInHandle(MakeId(id[0], id[1], id[2], id[3]));
    }
    // Call inside the lock.
    Voice* Build(int stage, std::vector<PlugInConfig> configs, std::vector<PlugIn*>* out) {
        // CreateInstance writes through out->data(), so the vector needs one slot per config
        // beforehand.
        out->assign(configs.size(), nullptr);
        return Voice::CreateInstance(stage, int(configs.size()), configs.data(), out->data(), system);
    }
    // One call mixes one frame of 256 samples, about 5.3 ms at 48 kHz. The tests call it with the
    // lock released.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Dac::OfflineModeMixFrame();
    }
    // A stereo sine voice sent to "Master"; returns the plug-ins.
    std::vector<PlugIn*> SineToMaster(float hz, int channels = 2) {
        std::vector<PlugIn*> p;
        system->Lock();
        Build(0, {{nullptr, Handle("Sin0"), uint8_t(channels)}, {nullptr, Handle("Gai0"), uint8_t(channels)},
                  {nullptr, Handle("Sen0"), uint8_t(channels)}},
              &p);
        // Frequency, play and connect are all issued under the lock that covers the build, so no
        // frame is mixed with the voice half set up. Index 0 is the sine, 1 the gain and 2 the
        // send.
        p[0]->SetAttribute(SinePlayer::ATTRIBUTE_SETFREQUENCY, hz);
        SinePlayer::PlayParams play{0.0};
        p[0]->Event(SinePlayer::EVENT_PLAY, &play);
        Send::ConnectByNameParams connect{"Master"};
        p[2]->Event(Send::EVENT_CONNECTBYNAME, &connect);
        system->Unlock();
        return p;
    }
    Voice* master = nullptr;
    PlugIn* masterMix = nullptr;
    Tap* tap = nullptr;
    PlugIn* dac = nullptr;
};

}  // namespace zqaudio
