// ReverbModel1 on an effect voice.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/plugins/reverb.h"
#include "tests/engine/audio/core/test_plugins.h"
#include "tests/engine/audio/plugins/plugins_test_support.h"

namespace {

using namespace zqaudio;

class ReverbTest : public OfflineTest {
  protected:
    std::vector<PlugIn*> Chain(int outputs) {
        std::vector<PlugIn*> p;
        system->Lock();
        Build(0, {{nullptr, &gSourceDesc, 1}, {nullptr, ReverbModel1::GetPlugInDescRunTime(), uint8_t(outputs)},
                  {nullptr, &gTapDesc, uint8_t(outputs)}},
              &p);
        system->Unlock();
        auto* source = static_cast<TestSource*>(p[0]);
        source->total = 1 << 30;
        source->value = 0.0f;
        return p;
    }
    void Set(PlugIn* p, int attribute, float value) {
        system->Lock();
        p->SetAttribute(attribute, value);
        system->Unlock();
    }
};

TEST_F(ReverbTest, CombDelaysAreDistinctRisingPrimes) {
    std::vector<PlugIn*> p = Chain(2);
    auto* reverb = static_cast<ReverbModel1*>(p[1]);
    Set(reverb, ReverbModel1::ATTRIBUTE_SETREVERBTIME, 1.0f);
    Frames(2);
    auto isPrime = [](int n) {
        for (int k = 2; k * k <= n; ++k)
            if (n % k == 0) return false;
        return n > 1;
    };
    for (int i = 0; i < ReverbModel1::NUMBER_OF_COMBS; ++i) {
        EXPECT_TRUE(isPrime(reverb->GetCombDelay(i))) << i;
        if (i > 0) {
            EXPECT_GT(reverb->GetCombDelay(i), reverb->GetCombDelay(i - 1));
        }
    }
    // Space size 15: the first comb spans 12 m, about 1670 samples at 48 kHz.
    EXPECT_NEAR(reverb->GetCombDelay(0), 12.0f / 344.8f * 48000.0f, 30.0f);
    EXPECT_EQ(reverb->GetAllPassDelay(0), 320);
    EXPECT_EQ(reverb->GetAllPassDelay(1), 259);
    EXPECT_GT(reverb->GetDecaySamples(), float(reverb->GetCombDelay(5)));
    EXPECT_EQ(ReportCount(), 0u);
}

TEST_F(ReverbTest, SilentWhileOffAndRingsAfterAnImpulse) {
    std::vector<PlugIn*> p = Chain(2);
    auto* source = static_cast<TestSource*>(p[0]);
    source->value = 1.0f;
    Frames(3);
    const std::vector<float>& left = static_cast<Tap*>(p[2])->channels[0];
    for (float v : left) ASSERT_EQ(v, 0.0f) << "reverb time 0: silence";
    Set(p[1], ReverbModel1::ATTRIBUTE_SETREVERBTIME, 2.0f);
    Frames(2);
    source->value = 0.0f;  // the input stops; the tail goes on
    Frames(40);
    float energy = 0.0f;
    for (size_t i = left.size() - 256 * 10; i < left.size(); ++i) energy += left[i] * left[i];
    EXPECT_GT(energy, 0.0f);
    const std::vector<float>& right = static_cast<Tap*>(p[2])->channels[1];
    bool differ = false;
    for (size_t i = right.size() - 256 * 10; i < right.size(); ++i) differ |= right[i] != left[i];
    EXPECT_TRUE(differ) << "the two sides use different all-passes";
    Set(p[1], ReverbModel1::ATTRIBUTE_SETREVERBTIME, 0.0f);
    Frames(2);
    EXPECT_EQ(left.back(), 0.0f);
}

}  // namespace
