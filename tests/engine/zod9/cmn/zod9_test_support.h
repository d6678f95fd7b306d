// Fixtures of the legacy sound library tests: an audio System whose assert
// handler records reports, the legacy state started without a service voice
// (the tests drive ticks and the mixer themselves), and render helpers.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/zod9/cmn/base/snd_settings.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/cmn/snd_system.h"
#include "engine/zod9/cmn/snd_voice.h"
#include "engine/zod9/mix/mixer.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace zqzod9 {

// Forgets applied settings so every test starts from the defaults.
inline void ResetLegacySettings() {
    Zod9::gSnd.defaultsRead = false;
    Zod9::gSnd.voiceCount = 0;
}

class LegacyTest : public zqaudio::AudioTest {
  protected:
    void SetUp() override {
        zqaudio::AudioTest::SetUp();
        system->SetSampleRate(48000.0f);
        ResetLegacySettings();
    }
    void TearDown() override {
        if (Zod9::System::IsInitialized()) Zod9::System::Restore();
        zqaudio::AudioTest::TearDown();
    }
    // Starts the legacy state as Init does, without the service voice.
    void Start() {
        SNDSYSDEFAULTS d;
        Zod9::System::GetDefaults(&d);
        Zod9::System::SetDefaults(&d);
        ASSERT_EQ(SNDSYS_init(), 0);
    }
    // Runs `ticks` service ticks (server clients, the 100 Hz tick, then 480
    // frames of mix at 48 kHz).
    // Returns the six legacy channels.
    std::vector<std::vector<float>> Render(int ticks, int framesPerTick = 480) {
        std::vector<std::vector<float>> out(6);
        std::vector<float> block(6 * size_t(framesPerTick));
        for (int t = 0; t < ticks; ++t) {
            system->Lock();
            SNDSYS_service();
            Zod9::SNDSYS_tick100hz();
            float* channels[6];
            for (int c = 0; c < 6; ++c) channels[c] = block.data() + size_t(c * framesPerTick);
            Zod9::SNDSYS_mixpiece(channels, framesPerTick);
            system->Unlock();
            for (int c = 0; c < 6; ++c) out[c].insert(out[c].end(), channels[c], channels[c] + framesPerTick);
        }
        return out;
    }
};

}  // namespace zqzod9
