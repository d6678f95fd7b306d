// ReverbIR1 on an effect voice: applying a response file, its byte order,
// latency, stopping and files it refuses.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/plugins/reverb_ir.h"
#include "tests/engine/audio/core/ir_test_support.h"
#include "tests/engine/audio/core/test_plugins.h"
#include "tests/engine/audio/plugins/plugins_test_support.h"

namespace {

using namespace zqaudio;

// Four frames of 256. A block must be a power of two and a multiple of the frame; the refusal
// cases below break one rule each.
constexpr int kBlock = 1024;
constexpr int kDelay = 40;

class ReverbIrTest : public OfflineTest {
  protected:
    // The base fixture comes first because it creates the system and registers the standard
    // plug-ins used here.
    void SetUp() override {
        OfflineTest::SetUp();
        std::vector<float> h(300, 0.0f);
        // A single unit impulse at sample 40 makes the convolution a plain delay, so the expected
        // output can be worked out by hand.
        h[kDelay] = 1.0f;
        // One input spread over two outputs: one response channel per output.
        file = MakeIrFile(BuildPartitions({h, h}, kBlock, 2 * kBlock, system), 2, int(h.size()), 48000, kBlock,
                          kBlock, 2 * kBlock);
        system->Lock();
        Build(0, {{nullptr, &gSourceDesc, 1}, {nullptr, ReverbIR1::GetPlugInDescRunTime(), 2}, {nullptr, &gTapDesc, 2}},
              &p);
        system->Unlock();
        source = static_cast<TestSource*>(p[0]);
        source->total = 1 << 30;
        source->value = 0.0f;
        reverb = static_cast<ReverbIR1*>(p[1]);
        tap = static_cast<Tap*>(p[2]);
    }
    // The event is only queued: a later frame reads the bytes and converts them in place. They
    // must stay alive and writable until Frames() has run.
    void Apply(void* bytes) {
        ReverbIR1::ReverbParams params{bytes};
        system->Lock();
        reverb->Event(ReverbIR1::EVENT_APPLYREVERB, &params);
        system->Unlock();
    }
    void Stop() {
        system->Lock();
        reverb->Event(ReverbIR1::EVENT_STOPREVERB, nullptr);
        system->Unlock();
    }
    // One frame of ones into the reverb; returns where it entered the tap.
    size_t Pulse() {
        // Taken before the frame is mixed, so it is the index where the pulse frame will be
        // recorded. The tap must have run at least once, or channels[0] does not exist.
        const size_t start = tap->channels[0].size();
        source->value = 1.0f;
        Frames(1);
        source->value = 0.0f;
        return start;
    }
    // The pulse comes out twice as loud, two blocks less a frame plus the
    // response's delay later, on both outputs.
    void ExpectEcho(size_t start) {
        Frames(12);
        // 2048 - 256 + 40 = 1832 samples after the pulse entered. With the pulse frame, 13 frames
        // or 3328 samples are recorded, so the echo at 1832 to 2087 and the silence after it are
        // both covered. A few samples around each edge are left unchecked.
        const size_t at = start + size_t(2 * kBlock - 256 + kDelay);
        for (int c = 0; c < 2; ++c) {
            const std::vector<float>& out = tap->channels[size_t(c)];
            ASSERT_GT(out.size(), at + 300);
            for (size_t i = start; i < at - 2; ++i) ASSERT_NEAR(out[i], 0.0f, 0.02f) << i;
            for (size_t i = at + 4; i < at + 252; ++i) ASSERT_NEAR(out[i], 2.0f, 0.05f) << i;
            for (size_t i = at + 260; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.0f, 0.02f) << i;
        }
    }

    IrFile file;
    std::vector<PlugIn*> p;
    TestSource* source = nullptr;
    ReverbIR1* reverb = nullptr;
    // Hides the base fixture's `tap`, which still points at the master's. In this class the name
    // means the tap behind the reverb.
    Tap* tap = nullptr;
};

TEST_F(ReverbIrTest, SilentUntilAppliedThenConvolves) {
    Frames(2);
    for (float v : tap->channels[0]) ASSERT_EQ(v, 0.0f);
    Apply(file.bytes);
    Frames(1);
    ASSERT_TRUE(reverb->IsOn());
    // 1024 - 256 = 768 samples; the decay adds the response length of 300, giving 1068.
    EXPECT_EQ(reverb->GetLatencyInSamples(), float(kBlock - 256));
    EXPECT_EQ(reverb->GetDecaySamples(), float(300 + kBlock - 256));
    EXPECT_EQ(file.bytes[32] | file.bytes[33] | file.bytes[34] | file.bytes[35], 0) << "byte order now native";
    ExpectEcho(Pulse());
    EXPECT_EQ(ReportCount(), 0u);
}

TEST_F(ReverbIrTest, ApplyingTheSameFileAgainDoesNotSwapItBack) {
    Apply(file.bytes);
    Frames(1);
    // Copied after the frame that converts the file, so it holds the native form. A second swap
    // would show up as a difference.
    const std::vector<uint8_t> converted(file.bytes, file.bytes + file.size);
    Apply(file.bytes);
    Frames(1);
    EXPECT_EQ(std::vector<uint8_t>(file.bytes, file.bytes + file.size), converted);
    ExpectEcho(Pulse());
}

TEST_F(ReverbIrTest, StopSilencesAtOnce) {
    Apply(file.bytes);
    Frames(1);
    source->value = 1.0f;
    // 2560 samples exceed the 1832 the echo needs, so the output is loud before the stop.
    Frames(10);
    EXPECT_GT(std::fabs(tap->channels[0].back()), 1.0f);
    Stop();
    Frames(1);
    EXPECT_FALSE(reverb->IsOn());
    EXPECT_FALSE(reverb->GetEngine().IsConfigured());
    // Start of the frame that carried out the stop: that frame must already be silent, without a
    // tail.
    const size_t from = tap->channels[0].size() - 256;
    Frames(3);
    for (size_t i = from; i < tap->channels[0].size(); ++i) ASSERT_EQ(tap->channels[0][i], 0.0f) << i;
}

TEST_F(ReverbIrTest, RefusedFilesLeaveItSilent) {
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
        const char* report;
    };
    // Each case changes one header word. 768 is three frames but no power of two; 128 is a power
    // of two but less than one frame.
    const Case cases[] = {
        {"not a response file", 0, 0x52494646, "Invalid Impulse Response File!"},
        {"block not a power of two", 20, 768, "FFT Block Size Not a Power of 2!!"},
        {"block not a multiple of the frame", 20, 128, "integer multiple of the MIXER_FRAME_SIZE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the earlier case's messages so they cannot satisfy this one's check.
        ClearReports();
        IrFile bad = file;
        // Copying the struct copies the storage, but `bytes` would still point into the original.
        // It is moved to the same offset in the copy, so the damage stays there.
        bad.bytes = bad.storage.data() + (file.bytes - file.storage.data());
        PutBigEndian32(bad.bytes + c.offset, c.value);
        Apply(bad.bytes);
        source->value = 1.0f;
        Frames(3);
        EXPECT_TRUE(Reported(c.report));
        EXPECT_FALSE(reverb->IsOn());
        EXPECT_EQ(tap->channels[0].back(), 0.0f);
    }
    ClearReports();
    alignas(16) uint8_t raw[64] = {};
    // The array is aligned to 16, so adding 4 is certain to misalign it. This report is expected
    // straight from the event, before a frame is mixed.
    Apply(raw + 4);
    EXPECT_TRUE(Reported("must be aligned to 16 bytes"));
    Frames(1);  // the command reads the bytes: run it while they live
    ClearReports();
}

}  // namespace
