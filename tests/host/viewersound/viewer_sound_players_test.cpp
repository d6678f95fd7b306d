// The viewer sound as the shell starts it registers the standard plug-ins and
// decoders: a sample player made afterwards finds its decoder and plays into
// the sound output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/encoder.h"
#include "engine/audio/core/plugin_registry.h"
#include "engine/audio/core/system.h"
#include "engine/audio/core/voice.h"
#include "engine/audio/encoders/xas_encoders.h"
#include "engine/audio/plugins/snd_player.h"
#include "engine/audio/plugins/submix.h"
#include "host/viewersound/viewer_sound.h"
#include "platform/dsound/dsound.h"
#include "tests/engine/audio/plugins/players_test_support.h"
#include "tests/support/counting_core_allocator.h"

namespace {

namespace ds = platform::dsound;
using namespace qv::audio::core;
using qv::audio::plugins::Send;
using qv::audio::plugins::SndPlayer1;

constexpr int kRate = 48000;
constexpr int kFrames = 12000;  // a quarter of a second
constexpr double kToneHz = 1000.0;

// A stereo SndPlayer1 memory asset of a 1 kHz tone, coded as Xas1.
std::vector<uint8_t> Xas1ToneAsset(System* system) {
    std::vector<float> frames(size_t(kFrames) * 2);
    for (int i = 0; i < kFrames; ++i)
        frames[2 * size_t(i)] = frames[2 * size_t(i) + 1] = float(0.5 * std::sin(2 * M_PI * kToneHz * i / kRate));
    Encoder* encoder = system->GetEncoderRegistry()->EncoderFactory(Xas1Enc::GetEncoderDesc(), 2, kRate, system);
    std::vector<uint8_t> coded(size_t(kFrames) * 2);
    int bytes = 0, tail = 0;
    encoder->Encode(frames.data(), coded.data(), kFrames, &bytes, nullptr, nullptr);
    encoder->Flush(coded.data() + bytes, &tail, nullptr, nullptr);
    encoder->Release();
    coded.resize(size_t(bytes + tail));

    zqaudio::AssetSpec spec;
    spec.codec = 4;  // Xas1
    spec.numSamples = kFrames;
    std::vector<uint8_t> asset = zqaudio::AssetHeader(spec);
    const uint32_t size = uint32_t(8 + coded.size()) | 0x80000000u;
    for (int k = 3; k >= 0; --k) asset.push_back(uint8_t(size >> (8 * k)));
    for (int k = 3; k >= 0; --k) asset.push_back(uint8_t(uint32_t(kFrames) >> (8 * k)));
    asset.insert(asset.end(), coded.begin(), coded.end());
    return asset;
}

TEST(ViewerSoundPlayers, AnXas1SamplePlaysThroughTheStartedViewerSound) {
    const std::string path = ::testing::TempDir() + "viewer_sound_" + std::to_string(getpid()) + ".wav";
    // The program's other cases play into the sink configured before this one.
    const ds::DeviceOptions before = ds::GetOptions();
    ds::DeviceOptions wav;
    wav.sink = ds::Sink::kWavFile;
    wav.wavPath = path.c_str();
    wav.channelCounts = 1u << 2;
    ds::Configure(wav);

    zqtest::CountingCoreAllocator memory;
    voro::ViewerQV45Sound& sound = voro::ViewerQV45Sound::GetInstance();
    sound.Initialize(&memory);
    ASSERT_TRUE(sound.IsInitialized());
    System* system = System::GetInstance();
    ASSERT_NE(system, nullptr);

    system->Lock();
    const std::vector<uint8_t> asset = Xas1ToneAsset(system);
    PlugInRegistry* registry = system->GetPlugInRegistry();
    const SndPlayer1::ConstructorParams params{4.0f};
    const PlugInConfig configs[2] = {{&params, registry->GetPlugInHandle(MakeId('S', 'n', 'P', '1')), 2},
                                     {nullptr, registry->GetPlugInHandle(MakeId('S', 'e', 'n', '0')), 2}};
    ASSERT_NE(configs[0].plugInHandle, nullptr) << "the standard run-time set is registered";
    PlugIn* p[2] = {};
    Voice* voice = Voice::CreateInstance(0, 2, configs, p, system);
    ASSERT_NE(voice, nullptr);
    Send::ConnectByPointerParams connect{system->GetMasteringSubMix()};
    p[1]->Event(Send::EVENT_CONNECTBYPOINTER, &connect);
    SndPlayer1::PlayParams play{0.0, 0.0, nullptr, asset.data(), 0, 0.0f, -1.0f};
    p[0]->Event(SndPlayer1::EVENT_PLAY, &play);
    system->Unlock();
    ASSERT_GE(play.requestHandle, 0.0f) << "the player found the Xas1 decoder";

    bool done = false;
    for (int i = 0; i < 1000 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SndPlayer1::IsRequestDoneParams query{play.requestHandle, 0.0f};
        system->Lock();
        p[0]->Event(SndPlayer1::EVENT_ISREQUESTDONE, &query);
        system->Unlock();
        done = query.isRequestDone != 0.0f;
    }
    EXPECT_TRUE(done);
    system->Lock();
    voice->Release();
    system->Unlock();
    sound.Release();
    ds::Configure(before);
    EXPECT_EQ(memory.Live(), 0);

    uint16_t channels = 0;
    uint32_t sampleRate = 0, frames = 0;
    int16_t* samples = nullptr;
    ASSERT_TRUE(ds::ReadWavFile(path.c_str(), &channels, &sampleRate, &samples, &frames));
    ASSERT_EQ(channels, 2);
    // The tone's pitch over the samples that carry sound: a starved output
    // thread may leave gaps of silence on a loaded machine, never another pitch.
    uint32_t active = 0, loud = 0;
    int crossings = 0;
    for (uint32_t i = 1; i < frames; ++i) {
        const int16_t a = samples[2 * (i - 1)], b = samples[2 * i];
        if (b == 0 && a == 0) continue;
        ++active;
        if (std::abs(b) > 500) ++loud;
        if ((a >= 0) != (b >= 0)) ++crossings;
    }
    // A tenth of the tone is proof enough that it reached the output; how
    // much of it survives a starved output thread depends on the machine.
    ASSERT_GT(loud, uint32_t(kFrames / 10)) << "the tone reached the output";
    EXPECT_NEAR(crossings / 2.0 / (active / double(kRate)), kToneHz, 100.0);
    ds::FreeWavSamples(samples);
    std::remove(path.c_str());
}

}  // namespace
