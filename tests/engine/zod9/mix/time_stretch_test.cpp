// Time stretching in a voice chain: a PCM tone with stretch data plays at
// half and twice its length through the mixer, keeping its pitch and
// joining its segments without clicks; data the stretcher cannot use plays
// the sample at its own length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/zod9/mix/mixer.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using namespace Zod9;
using zqaudio::Reported;

constexpr int kPeriod = 40;      // frames of the tone's cycle
constexpr int kFrames = 48000;   // one second
constexpr int kHalfSegment = 100;  // L = 200
constexpr uint8_t kLag = 100;    // k = L: five periods, the widest range (0.5 to 2)

bool gStretchedVoiceEnded = false;

class TimeStretchTest : public zqaudio::AudioTest {
  protected:
    void SetUp() override {
        zqaudio::AudioTest::SetUp();
        system->SetSampleRate(48000.0f);
        gStretchedVoiceEnded = false;
        MIXINIT init{48000, [](int) { gStretchedVoiceEnded = true; }, 4, 6};
        MIX_init(&init);
        ASSERT_TRUE(MIX_isinitialized());
        tone.resize(kFrames);
        for (int i = 0; i < kFrames; ++i)
            tone[size_t(i)] = int16_t(std::lround(16000.0 * std::sin(2 * M_PI * i / kPeriod)));
    }
    void TearDown() override {
        MIX_shutdown();
        zqaudio::AudioTest::TearDown();
    }

    static std::vector<uint8_t> StretchData(uint8_t version, uint8_t halfSegment, uint32_t frames, size_t lags) {
        std::vector<uint8_t> data = {version, halfSegment, uint8_t(frames >> 24), uint8_t(frames >> 16),
                                     uint8_t(frames >> 8), uint8_t(frames)};
        data.insert(data.end(), lags, kLag);
        return data;
    }

    // Plays the tone with `data` at `timemult` until the voice ends; the
    // left output up to its last sound.
    std::vector<float> Play(const std::vector<uint8_t>& data, int timemult) {
        MIX_playinit(0, 8, 1, tone.data(), nullptr, data.data(), 1, kFrames, -1, -1, 1, 0,
                     int(tone.size() * 2), int(data.size()));
        MIX_settimemult(0, timemult);
        gStretchedVoiceEnded = false;
        SNDMIX_setdrygain(0, 0, 1.0f);
        MIX_play(0);
        std::vector<float> heard;
        std::vector<float> out[6];
        float* o[6];
        for (int c = 0; c < 6; ++c) {
            out[c].assign(256, 0.0f);
            o[c] = out[c].data();
        }
        for (int slice = 0; slice < 2000 && !gStretchedVoiceEnded; ++slice) {
            MIX_audio(o, 256);
            heard.insert(heard.end(), out[0].begin(), out[0].end());
        }
        EXPECT_TRUE(gStretchedVoiceEnded);
        while (!heard.empty() && heard.back() == 0.0f) heard.pop_back();
        return heard;
    }

    std::vector<int16_t> tone;
};

TEST_F(TimeStretchTest, TheToneKeepsItsPitchWhileItsLengthScales) {
    struct Case {
        int timemult;
        double lengthRatio;
    };
    for (const Case c : {Case{4096, 1.0}, Case{8192, 2.0}, Case{2048, 0.5}}) {
        const std::vector<float> heard = Play(StretchData(1, kHalfSegment, kFrames, kFrames / 200 + 8), c.timemult);
        ASSERT_FALSE(heard.empty()) << c.timemult;
        // Length within a segment and a lag of the ratio's.
        EXPECT_NEAR(double(heard.size()), c.lengthRatio * kFrames, 2 * kHalfSegment + kHalfSegment + kLag)
            << c.timemult;
        float peak = 0.0f, step = 0.0f;
        int crossings = 0;
        for (size_t i = 1; i < heard.size(); ++i) {
            peak = std::max(peak, std::fabs(heard[i]));
            // The first 16 frames carry the previous case's de-click fade.
            if (i >= 16) step = std::max(step, std::fabs(heard[i] - heard[i - 1]));
            if ((heard[i - 1] >= 0.0f) != (heard[i] >= 0.0f)) ++crossings;
        }
        EXPECT_NEAR(crossings / 2.0 / double(heard.size()), 1.0 / kPeriod, 0.01 / kPeriod) << c.timemult;
        // Segments join in phase: no step larger than the tone's own.
        EXPECT_LT(step, 1.2f * peak * float(2 * M_PI / kPeriod)) << c.timemult;
    }
}

TEST_F(TimeStretchTest, DataTheStretcherCannotUsePlaysTheSampleAtItsOwnLength) {
    struct Case {
        std::vector<uint8_t> data;
        const char* report;
    };
    const Case cases[] = {
        {StretchData(2, kHalfSegment, kFrames, 300), "TIME STRETCH DATA VERSION 2 UNSUPPORTED"},
        {StretchData(1, 0, kFrames, 300), nullptr},  // no segment length
        {{1, kHalfSegment}, nullptr},                // cut short
        // Lags that run out early leave the rest of the tone plain.
        {StretchData(1, kHalfSegment, kFrames, 3), nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<float> heard = Play(cases[i].data, 8192);
        EXPECT_NEAR(double(heard.size()), kFrames, 4 * 2 * kHalfSegment) << i;
        if (cases[i].report != nullptr) {
            EXPECT_TRUE(Reported(cases[i].report)) << i;
        }
    }
    const std::vector<uint8_t> data = StretchData(1, kHalfSegment, kFrames, 8);
    MIX_playinit(0, 8, 1, tone.data(), nullptr, data.data(), 1, kFrames, -1, -1, 1, 0);
    MIX_settimemult(0, 1024);
    EXPECT_TRUE(Reported("ILLEGAL STRETCH RATIO 0.25"));
    MIX_stop(0);
}

}  // namespace
