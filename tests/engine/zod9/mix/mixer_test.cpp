// The legacy mixer: slices, output scaling, gain ramps, de-click, the chain
// order of built-in and user filters, and the PCM and XA unpackers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/zod9/cmn/base/packet_source.h"
#include "engine/zod9/cmn/base/snd_settings.h"
#include "engine/zod9/mix/filter_nodes.h"
#include "engine/zod9/mix/mixer.h"
#include "engine/zod9/mix/unpackers.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using namespace Zod9;
using zqaudio::Reported;

// Voices in the order the mixer reported them finished. These two are globals because the callback
// and the filter functions are plain function pointers with nowhere to carry a test's state.
std::vector<int> gFinished;
std::vector<int> gPulls;  // frames of every pull through the counting filter

struct CountingFilter {
    SNDFILTERSTATE h;
};
void CountingInit(SNDFILTERSTATE*, int32_t, int32_t) {}
// A pass-through that notes each request before pulling its own input, so with several in a chain
// the one nearest the mix is listed first. An end code from the input is handed on without
// touching the output.
int CountingProcess(SNDFILTERSTATE* node, int frames, float* scratch, float* output, int) {
    gPulls.push_back(frames);
    const int r = SNDI_pullinput(node, frames, scratch, output);
    if (r <= 0) return r;
    for (int i = 0; i < frames; ++i) output[i] = scratch[i];
    return frames;
}
// The state size has to cover the whole filter state, header included, and the priority decides
// the place in the chain.
SNDFILTERDEF Counting(int priority) {
    return SNDFILTERDEF{0, int32_t(sizeof(CountingFilter)), priority, &CountingInit, &CountingProcess, nullptr};
}

class MixerTest : public zqaudio::AudioTest {
  protected:
    void SetUp() override {
        zqaudio::AudioTest::SetUp();
        system->SetSampleRate(48000.0f);
        // The lists outlive a test, so each test starts by emptying them.
        gFinished.clear();
        gPulls.clear();
        MIXINIT init{48000, [](int v) { gFinished.push_back(v); }, 4, 6};
        MIX_init(&init);
        ASSERT_TRUE(MIX_isinitialized());
        for (auto& c : out) c.assign(1024, 0.0f);
    }
    void TearDown() override {
        MIX_shutdown();
        zqaudio::AudioTest::TearDown();
    }
    // The voice gets a pointer to the samples, so the vector has to live as long as the voice
    // plays. The gain is set before the voice starts, which lets it sound at full level from the
    // first frame, and it goes to output channel 0 only.
    void PlayPcm(int voice, const std::vector<int16_t>& samples, float gain, int loopstart = -1, int loopend = -1) {
        MIX_playinit(voice, 8, 1, samples.data(), nullptr, nullptr, 1, int(samples.size()), loopstart, loopend, 1, 0);
        SNDMIX_setdrygain(voice, 0, gain);
        MIX_play(voice);
    }
    void Mix(int frames) {
        float* o[6];
        for (int c = 0; c < 6; ++c) o[c] = out[c].data();
        MIX_audio(o, frames);
    }
    // The chain is walked from the mix side, at head, through each input1 down to the decoder.
    std::vector<uint16_t> ChainPriorities(int voice) {
        std::vector<uint16_t> p;
        for (SNDFILTERSTATE* n = MIX_getvoice(voice)->head; n != nullptr; n = n->input1) p.push_back(n->priority);
        return p;
    }
    std::vector<float> out[6];
};

TEST_F(MixerTest, FullScaleSampleLeavesScaledAndAOneShotVoiceEnds) {
    const std::vector<int16_t> pcm(64, 32767);
    PlayPcm(0, pcm, 1.0f);
    Mix(64);
    // The mix leaves scaled by a little less than 1/32768: plain division would give 0.99997.
    EXPECT_NEAR(out[0][0], 0.99939f, 1e-5f);
    EXPECT_EQ(out[1][0], 0.0f);
    // The first mix used exactly the 64 samples there are. The voice learns of its end only when
    // the next slice asks for more.
    Mix(16);
    EXPECT_EQ(gFinished, std::vector<int>{0});
    EXPECT_EQ(MIX_getvoice(0)->state, 0);
}

TEST_F(MixerTest, FramesAreMixedInSlicesOfAtMost256) {
    const std::vector<int16_t> pcm(4096, 1);
    PlayPcm(0, pcm, 1.0f);
    const SNDFILTERDEF def = Counting(31);
    MIX_filteradd(0, 0, &def);
    Mix(272);
    EXPECT_EQ(gPulls, (std::vector<int>{256, 16}));
    Mix(20);
    EXPECT_TRUE(Reported("MIX_audio - FRAMES OF 20 NOT A MULTIPLE OF 16."));
}

TEST_F(MixerTest, AGainChangeRampsOverSixteenFramesAndASixteenFrameSliceIsPulledOnce) {
    const std::vector<int16_t> pcm(4096, 1000);
    PlayPcm(0, pcm, 1.0f);
    const SNDFILTERDEF def = Counting(31);
    MIX_filteradd(0, 0, &def);
    // The voice first settles at gain 1.0, and its pulls are dropped from the list so that only
    // the slice with the ramp is counted.
    Mix(32);
    gPulls.clear();
    SNDMIX_setdrygain(0, 0, 0.0f);
    Mix(16);
    // The ramp covers the whole slice, so no second pull follows for the frames after it.
    EXPECT_EQ(gPulls, std::vector<int>{16});
    // d = -1/17: sample k carries 1 - (k + 1)/17 of the old gain.
    EXPECT_NEAR(out[0][0], 1000.0f * 16.0f / 17.0f * kMixOutputScale, 1e-5f);
    // The sixteenth frame still carries 1/17 of the old gain, about 58.8; the new gain holds from
    // the frame after it.
    EXPECT_NEAR(out[0][15], 1000.0f * 1.0f / 17.0f * kMixOutputScale, 1e-5f);
}

TEST_F(MixerTest, StoppingFadesTheLastSampleOutOverSixteenFrames) {
    const std::vector<int16_t> pcm(4096, 1000);
    PlayPcm(0, pcm, 0.5f);
    Mix(32);
    MIX_stop(0);
    Mix(32);
    // The last sample was 1000 * 0.5 = 500. It falls from about 470.6 at frame 0 to 29.4 at frame
    // 15 and is gone at frame 16.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(out[0][k], 500.0f * float(16 - k) / 17.0f * kMixOutputScale, 1e-6f) << k;
    EXPECT_EQ(out[0][16], 0.0f);
    // A voice stopped by the caller is not reported as finished; one that runs out of samples is.
    EXPECT_TRUE(gFinished.empty());
}

TEST_F(MixerTest, SilentVoicesStillAdvance) {
    const std::vector<int16_t> pcm(4096, 1000);
    PlayPcm(0, pcm, 0.0f);
    Mix(256);
    // The decoder is pulled even at gain 0, so a voice that is turned up later continues from the
    // right place.
    EXPECT_EQ(MIX_getframe(0), 256);
    EXPECT_EQ(out[0][10], 0.0f);
}

TEST_F(MixerTest, ChainRunsFromTheDecoderThroughFiltersByPriority) {
    const std::vector<int16_t> pcm(4096, 1);
    PlayPcm(0, pcm, 1.0f);
    // Multiples of 5 are reserved, so the two user filters take 31 and 171.
    const SNDFILTERDEF low = Counting(31), high = Counting(171);
    MIX_filteradd(0, 0, &low);
    MIX_filteradd(0, 0, &high);
    // Setting a pitch adds the resampler at priority 160, even when the pitch is 1.0.
    MIXI_setpitch(0, 0x10000);
    MIX_setlowpass(0, 0.5f);
    MIX_sethighpass(0, 100);
    // From the mix towards the decoder.
    EXPECT_EQ(ChainPriorities(0), (std::vector<uint16_t>{31, 40, 80, 160, 171, 240}));
    const auto* lowpass = reinterpret_cast<const OnePoleNode*>(MIX_getvoice(0)->lowpass);
    EXPECT_FLOAT_EQ(lowpass->b, 0.5f);
    // A low-pass of 1.0 and a high-pass of 0 mean no filtering, so both nodes, at 40 and 80, leave
    // the chain.
    MIX_setlowpass(0, 1.0f);
    MIX_sethighpass(0, 0);
    EXPECT_EQ(ChainPriorities(0), (std::vector<uint16_t>{31, 160, 171, 240}));
    MIX_setlowpass(0, 1.0f);  // nothing to remove
    // 0x50000 is pitch 5.0; the node is held to its highest pitch, 4.0.
    MIXI_setpitch(0, 0x50000);
    EXPECT_EQ(reinterpret_cast<const ResampleNode*>(MIX_getvoice(0)->resample)->pitch, 0x40000u);
    Mix(256);
    // The filter below the resampler (pitch 4.0) is asked for four times the
    // frames plus the resampler's four frames of read-ahead.
    EXPECT_EQ(gPulls, (std::vector<int>{256, 1028}));
}

TEST_F(MixerTest, UserFilterRulesAreReportedAndLeaveTheChainAlone) {
    const std::vector<int16_t> pcm(4096, 1);
    PlayPcm(0, pcm, 1.0f);
    const SNDFILTERDEF ok = Counting(31);
    MIX_filteradd(0, 0, &ok);
    // 25 is a multiple of 5 inside the free range, 20 and 240 are its reserved edges, and 31 is
    // taken by the filter added above.
    const struct {
        int priority;
        const char* report;
    } cases[] = {
        {25, "ILLEGAL PRIORITY, MULTIPLES OF 5 AND VALUES <= 20 AND >= 240 RESERVED."},
        {20, "ILLEGAL PRIORITY"},
        {240, "ILLEGAL PRIORITY"},
        {31, "SNDSTRM/CTRL_filteradd - PRIORITY 31 ALREADY IN USE."},
    };
    for (const auto& c : cases) {
        // Earlier reports are cleared so that a match can only come from this case.
        zqaudio::ClearReports();
        const SNDFILTERDEF def = Counting(c.priority);
        MIX_filteradd(0, 0, &def);
        EXPECT_TRUE(Reported(c.report)) << c.priority;
        EXPECT_EQ(ChainPriorities(0), (std::vector<uint16_t>{31, 240})) << c.priority;
    }
    SNDFILTERDEF small = Counting(33);
    // The priority of 33 is legal and free, so only the size is at fault: 4 bytes cannot hold the
    // filter header.
    small.statesize = 4;
    MIX_filteradd(0, 0, &small);
    EXPECT_TRUE(Reported("SNDFILTERDEF.statesize VALUE OF 4 IS INVALID."));
    MIX_filterremove(0, 77);
    EXPECT_TRUE(Reported("SNDSTRM/CTRL_filterremove - FILTER OF PRIORITY 77 NOT FOUND."));
    MIX_filterremove(0, 31);
    EXPECT_EQ(ChainPriorities(0), std::vector<uint16_t>{240});
}

TEST_F(MixerTest, OperationsOnFreeVoicesAndUnknownCodecsAreReported) {
    SNDMIX_setdrygain(1, 0, 1.0f);
    EXPECT_TRUE(Reported("SNDMIX_setdrygain - VOICE IS NOT ACTIVE."));
    MIX_playinit(1, 99, 1, nullptr, nullptr, nullptr, 1, 10, -1, -1, 1, 0);
    EXPECT_TRUE(Reported("MIX_play - UNSUPPORTED SAMPLEREP."));
    // A voice whose codec was refused stays occupied without a decoder, so it is stopped before it
    // is set up again.
    MIX_stop(1);
    MIX_playinit(1, 16, 1, nullptr, nullptr, nullptr, 1, 10, -1, -1, 1, 0);
    EXPECT_TRUE(Reported("LAYER 3 CODEC NOT INITED, CALL SNDSYS_linklayer3() FIRST."));
    MIX_stop(1);
    MIX_playinit(1, 99, 1, nullptr, nullptr, nullptr, 1, 10, -1, -1, 1, 0);
    MIX_play(1);
    Mix(16);  // a voice without a chain is skipped
    MIX_stop(1);
}

// Unpackers driven directly, as the chain pulls them.
class UnpackerTest : public MixerTest {
  protected:
    // The node is remembered for TearDown. getframe may be null when a test does not need the
    // position.
    SNDFILTERSTATE* Make(int rep, const void* data, int frames, int loopstart, int loopend, int version,
                         int (**getframe)(SNDFILTERSTATE*)) {
        SNDFILTERSTATE* node =
            SNDI_unpackallinit(data, rep, loopstart, loopend, 1, frames, 0, version, getframe);
        nodes.push_back(node);
        return node;
    }
    // The nodes were allocated from the audio system, so they are destroyed and freed before the
    // base fixture takes the system down. A node without a destroy function just gives back its
    // memory.
    void TearDown() override {
        for (SNDFILTERSTATE* n : nodes) {
            if (n->destroy != nullptr) n->destroy(n);
            system->Free(n);
        }
        MixerTest::TearDown();
    }
    // frames may not exceed 1024, the size of both buffers.
    int Pull(SNDFILTERSTATE* node, int frames) { return node->process(node, frames, scratch, buffer, 0); }
    std::vector<SNDFILTERSTATE*> nodes;
    float scratch[1024];
    float buffer[1024];
};

TEST_F(UnpackerTest, OneShotPcmZeroFillsItsLastRequestAndThenEnds) {
    std::vector<int16_t> pcm(100);
    for (int i = 0; i < 100; ++i) pcm[size_t(i)] = int16_t(i + 1);
    int (*getframe)(SNDFILTERSTATE*) = nullptr;
    SNDFILTERSTATE* node = Make(8, pcm.data(), 100, -1, -1, 1, &getframe);
    EXPECT_EQ(Pull(node, 64), 1);
    EXPECT_EQ(buffer[63], 64.0f);
    // 36 samples are left after the first 64, so index 35 holds the last one and the rest of the
    // request is zeros.
    EXPECT_EQ(Pull(node, 64), 1);
    EXPECT_EQ(buffer[35], 100.0f);
    EXPECT_EQ(buffer[36], 0.0f);
    // The PCM position counts the zeros as well: two requests of 64.
    EXPECT_EQ(getframe(node), 128);
    EXPECT_EQ(Pull(node, 64), -1);
}

TEST_F(UnpackerTest, LoopedPcmRepeatsTheLoopAcrossRequests) {
    std::vector<int16_t> pcm(20);
    for (int i = 0; i < 20; ++i) pcm[size_t(i)] = int16_t(i);
    // The loop end is inclusive: samples 10 to 19 repeat, ten per pass.
    SNDFILTERSTATE* node = Make(8, pcm.data(), 20, 10, 19, 1, nullptr);
    std::vector<float> heard;
    for (int call = 0; call < 3; ++call) {
        ASSERT_EQ(Pull(node, 16), 1);
        heard.insert(heard.end(), buffer, buffer + 16);
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(heard[size_t(i)], float(i));
    // The second request crosses the loop end after four samples, so frame 20 must be sample 10
    // again, and frame 47 is sample 17.
    for (size_t i = 20; i < heard.size(); ++i) EXPECT_EQ(heard[i], float(10 + (i - 20) % 10)) << i;
}

TEST_F(UnpackerTest, OneShotXaDeliversItsSamplesThenZerosThenEnds) {
    // Two ADPCM blocks, filter 0 shift 12: residuals read as samples.
    std::vector<uint8_t> xa(30, 0x11);
    xa[0] = 0x0C;
    xa[15] = 0x0C;
    int (*getframe)(SNDFILTERSTATE*) = nullptr;
    // 29 samples are the whole first block and one sample of the second.
    SNDFILTERSTATE* node = Make(10, xa.data(), 29, -1, -1, 2, &getframe);
    EXPECT_EQ(Pull(node, 64), 64);
    EXPECT_EQ(buffer[0], 1.0f);
    EXPECT_EQ(buffer[28], 1.0f);
    EXPECT_EQ(buffer[29], 0.0f);
    // The XA position stops at the samples delivered and leaves out the zeros, unlike the PCM one.
    EXPECT_EQ(getframe(node), 29);
    EXPECT_EQ(Pull(node, 64), -1);
}

TEST_F(UnpackerTest, VersionOneXaLoopRestartsAtTheBlockOfTheLoopStart) {
    // Four blocks of filter 1 (prediction carries history), 112 samples.
    std::vector<uint8_t> xa(60, 0x11);
    for (int b = 0; b < 4; ++b) xa[size_t(15 * b)] = 0x10;  // filter 1, shift 0
    // The loop starts at sample 30, two samples into the second block, so a restart has to decode
    // from 28 and drop two samples.
    SNDFILTERSTATE* node = Make(10, xa.data(), 100, 30, 99, 1, nullptr);
    std::vector<float> heard;
    for (int call = 0; call < 12; ++call) {
        ASSERT_EQ(Pull(node, 16), 16);
        heard.insert(heard.end(), buffer, buffer + 16);
    }
    // The first pass plays 0..99; every later pass 30..99 with the history of
    // the block boundary at 28, so passes two and three match the first.
    for (int i = 30; i < 100; ++i) {
        // Frame 100 opens the second pass and is compared with frame 30, and so on up to frame 169
        // with frame 99.
        EXPECT_FLOAT_EQ(heard[size_t(100 + i - 30)], heard[size_t(i)]) << i;
    }
}

// A stereo packet stream as the packet player hands it out: each channel
// takes the packets in turn, and reports what it took.
struct TwoChannelPackets {
    struct Packet {
        int frames;
        const void* data[2];  // null: the packet has no data for the channel
        int bytes[2];
    };
    std::vector<Packet> packets;
    // Each channel has its own place in the list, so one can run ahead of the other, and its own
    // total of the frames it gave back.
    size_t next[2] = {0, 0};
    int reported[2] = {0, 0};
};
// The packet functions take no context pointer, so the stream under test is reached through this
// global. It has to be set before a voice can ask for packets.
TwoChannelPackets* gPacketStream = nullptr;

// A null answer means there is no packet. A packet without data for this channel is answered with
// NoChannelData instead, so its frame count still reaches the unpacker and can be played as
// silence.
const void* PacketGet(int, int channel, int* frames, int* continuation, int* bytes) {
    TwoChannelPackets& s = *gPacketStream;
    if (s.next[channel] >= s.packets.size()) return nullptr;
    const TwoChannelPackets::Packet& p = s.packets[s.next[channel]++];
    *frames = p.frames;
    *continuation = 0;
    *bytes = p.bytes[channel];
    return p.data[channel] != nullptr ? p.data[channel] : NoChannelData();
}
void PacketFree(int, int channel, int frames) { gPacketStream->reported[channel] += frames; }
// Voice v plays channel v here, so both lookups can return the number they are given.
int PacketSelf(int voice) { return voice; }
int PacketHandle(int) { return 0; }
const PacketSource kTwoChannelSource = {&PacketGet, &PacketFree, &PacketHandle, &PacketSelf, &PacketSelf};

// A packet that one channel's decoder cannot take (no data for the channel,
// or no byte of it to read) plays as silence for its whole frame count, over
// as many pulls as that takes: both channels then reach the next packet at
// the same frame and take the same frames.
TEST_F(MixerTest, UndecodablePacketsKeepTheirChannelsFrameCount) {
    constexpr int kXa = 10, kMt = 4;
    // XA: silent and loud ADPCM blocks of 28 samples (filter 0, shift 0).
    std::vector<uint8_t> xaSilent(36 * 15, 0), xaLoud(20 * 15, 0x77);
    // Every fifteenth byte is a block header. The 20 loud blocks hold exactly the 560 frames of
    // the second packet, and the 36 silent ones hold 1008, enough for the 1000 of the first.
    for (size_t b = 0; b < xaLoud.size(); b += 15) xaLoud[b] = 0x00;
    // MT bits need no structure: any bytes decode.
    std::vector<uint8_t> mt(4000);
    for (size_t i = 0; i < mt.size(); ++i) mt[i] = uint8_t(i * 37 + 11);
    struct Case {
        int rep;
        const char* name;
        TwoChannelPackets stream;
    };
    std::vector<Case> cases;
    cases.push_back({kXa, "XA, no data for the second channel",
                     {{{1000, {xaSilent.data(), nullptr}, {int(xaSilent.size()), 0}},
                       {560, {xaLoud.data(), xaLoud.data()}, {int(xaLoud.size()), int(xaLoud.size())}}}}});
    // Here the second channel has a valid pointer but a size of zero, the other way in which a
    // packet cannot be decoded.
    cases.push_back({kMt, "MT, no byte of the second channel's data",
                     {{{1000, {mt.data(), mt.data()}, {int(mt.size()), 0}},
                       {560, {mt.data() + 1000, mt.data() + 1000}, {2000, 2000}}}}});
    for (Case& c : cases) {
        gPacketStream = &c.stream;
        SetPacketSource(&kTwoChannelSource);
        for (int v = 0; v < 2; ++v)
            MIX_playinit(v, c.rep, 0, nullptr, nullptr, nullptr, 2, 0, -1, -1, 2, v);
        std::vector<float> heard[2];
        // Eight pulls ask for 2048 frames, more than the 1560 in the stream. The silent packet
        // ends 232 frames into the fourth pull, so the change of packet falls in the middle of a
        // request.
        for (int pull = 0; pull < 8; ++pull)
            for (int v = 0; v < 2; ++v) {
                SNDFILTERSTATE* node = MIX_getvoice(v)->decoder;
                ASSERT_NE(node, nullptr) << c.name;
                std::vector<float> piece(256, 0.0f);
                float scratch[1024];
                const int r = node->process(node, 256, scratch, piece.data(), 0);
                // The whole piece is kept whatever positive value came back, because some
                // unpackers answer 1 and others the frame count.
                if (r > 0) heard[v].insert(heard[v].end(), piece.begin(), piece.end());
            }
        ASSERT_EQ(heard[0].size(), heard[1].size()) << c.name;
        ASSERT_GE(heard[1].size(), 1560u) << c.name;
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(heard[1][size_t(i)], 0.0f) << c.name << ": frame " << i;
        // The second packet's first frames, in the second channel as in the first.
        float energy = 0.0f;
        // Two silent channels would also compare equal, so the second packet is first shown to be
        // audible.
        for (int i = 1000; i < 1560; ++i) energy += std::fabs(heard[1][size_t(i)]);
        EXPECT_GT(energy, 0.0f) << c.name << ": the second packet plays from frame 1000";
        for (int i = 1000; i < 1560; ++i)
            ASSERT_EQ(heard[1][size_t(i)], heard[0][size_t(i)]) << c.name << ": frame " << i;
        for (int v = 0; v < 2; ++v) MIX_stop(v);
        EXPECT_EQ(c.stream.reported[0], c.stream.reported[1]) << c.name << ": both channels took the same frames";
        // The source is taken away once the voices are stopped, because the stream it reads from
        // is local to this test.
        SetPacketSource(nullptr);
    }
}

TEST(MixKernels, ScalarAndSseMixAddGiveTheSameSums) {
    // 67 is not a multiple of four, so the SSE version also has to handle three samples left over.
    alignas(16) float src[67], a[67], b[67];
    for (int i = 0; i < 67; ++i) {
        src[i] = float(i) * 0.5f;
        a[i] = b[i] = float(i);
    }
    MIXI_mixadd_scalar(67, 0.25f, src, a);
    MIXI_mixadd_sse(67, 0.25f, src, b);
    // The sums are small multiples of 1/8, which floats hold exactly, so strict equality is fair.
    for (int i = 0; i < 67; ++i) EXPECT_EQ(a[i], b[i]);
    int16_t s[11] = {-32768, -1, 0, 1, 32767, 5, 6, 7, 8, 9, 10};
    float f[11];
    MIXI_convert16(11, s, f);
    EXPECT_EQ(f[0], -32768.0f);
    EXPECT_EQ(f[4], 32767.0f);
    // Index 10 is in the remainder after two groups of four.
    EXPECT_EQ(f[10], 10.0f);
}

}  // namespace
