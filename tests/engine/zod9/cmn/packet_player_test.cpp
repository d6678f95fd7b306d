// The packet player: the ring in the caller's block, packets taken channel
// by channel by the mixer's packet unpackers, releases and played frames
// reported through callbacks after each mixed piece.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/zod9/cmn/base/packet_source.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/cmn/snd_packet_player.h"
#include "tests/engine/zod9/cmn/zod9_test_support.h"

namespace {

using namespace zqzod9;
using zqaudio::Reported;

struct Callbacks {
    std::vector<const void*> released;
    int framesPlayed = 0;
    int frameReports = 0;
};

void OnRelease(const void* samples, void* user) { static_cast<Callbacks*>(user)->released.push_back(samples); }
void OnFrames(int, int frames, void* user) {
    auto* c = static_cast<Callbacks*>(user);
    c->framesPlayed += frames;
    ++c->frameReports;
}

class PacketPlayerTest : public LegacyTest {
  protected:
    void SetUp() override {
        LegacyTest::SetUp();
        Start();
    }
    void TearDown() override {
        if (handle >= 0) {
            system->Lock();
            SNDPKTPLAY_stop(handle);
            system->Unlock();
            SNDPKTPLAY_destroy(handle);
        }
        LegacyTest::TearDown();
    }
    // Creates a player over a block for `packets` and starts a PCM16 sound,
    // stretched by `timemult` with `stretch` (from the library's allocator;
    // the player frees it) when given.
    int StartPcm(int packets, int channels, uint8_t* stretch = nullptr, int stretchBytes = 0, int timemult = 4096) {
        block.assign(size_t(SNDPKTPLAY_memsize(packets)) / sizeof(uint64_t) + 1, 0);
        handle = SNDPKTPLAY_create(&OnRelease, &OnFrames, &calls, block.data(), SNDPKTPLAY_memsize(packets));
        EXPECT_GE(handle, 0);
        SNDSAMPLEFORMAT format{48000, uint8_t(channels), 8};
        SNDSAMPLEATTR attr{};
        attr.vol = 127;
        attr.timestretch[0] = stretch;
        attr.timestretchlength[0] = stretchBytes;
        SNDPLAYOPTS options;
        SNDplaysetdef(&options);
        options.timemult = uint16_t(timemult);
        system->Lock();
        const int voice = SNDPKTPLAY_start(handle, &format, &attr, &options);
        system->Unlock();
        return voice;
    }
    int Submit(const int16_t* left, const int16_t* right, int frames, bool continues = false) {
        SNDPACKET packet{};
        packet.numframes = uint32_t(frames) | (continues ? 0x80000000u : 0u);
        packet.psamples[0] = left;
        packet.psamples[1] = right;
        system->Lock();
        const int number = SNDPKTPLAY_submit(handle, &packet);
        system->Unlock();
        return number;
    }
    int Locked(int (*call)(int)) {
        system->Lock();
        const int result = call(handle);
        system->Unlock();
        return result;
    }
    static float Energy(const std::vector<float>& channel) {
        float sum = 0.0f;
        for (float v : channel) sum += v < 0 ? -v : v;
        return sum;
    }

    std::vector<uint64_t> block;
    Callbacks calls;
    int handle = -1;
};

TEST_F(PacketPlayerTest, TheRingKeepsOneSlotFreeAndRefusesAFullSubmission) {
    ASSERT_GE(StartPcm(8, 1), 0);
    EXPECT_EQ(Locked(&SNDPKTPLAY_submitspace), 7);
    std::vector<int16_t> samples(64, 100);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Submit(samples.data(), nullptr, 64), i);
    EXPECT_EQ(Submit(samples.data(), nullptr, 64), -13);
    EXPECT_EQ(Locked(&SNDPKTPLAY_submitspace), 0);
    EXPECT_EQ(Locked(&SNDPKTPLAY_framesoutstanding), 7 * 64);
}

// A stretched voice whose ring holds fewer frames than one pull of the
// stretcher takes: the ring cannot fill up to the pull, so the voice takes
// what it holds ahead, the submitter sends more, and the voice plays instead
// of waiting for ever.
TEST_F(PacketPlayerTest, AStretchedVoiceWhoseRingHoldsLessThanOnePullPlays) {
    // Version 1, L = 100, 48000 frames, one lag byte per decision.
    const int bytes = 6 + 960;
    auto* stretch = static_cast<uint8_t*>(Zod9::SNDI_alloc(bytes, "test stretch"));
    ASSERT_NE(stretch, nullptr);
    const uint8_t head[6] = {1, 50, 0, 0, uint8_t(48000 >> 8), uint8_t(48000 & 0xFF)};
    std::memcpy(stretch, head, sizeof head);
    std::memset(stretch + 6, 30, size_t(bytes - 6));
    // Three packets of 64 frames fit the ring; a pull of 480 frames at one
    // and a half times the length takes over 300.
    ASSERT_GE(StartPcm(4, 1, stretch, bytes, 6144), 0);
    std::vector<int16_t> samples(64, 2000);
    float energy = 0.0f;
    for (int tick = 0; tick < 100 && calls.framesPlayed < 4800; ++tick) {
        while (Locked(&SNDPKTPLAY_submitspace) > 0) ASSERT_GE(Submit(samples.data(), nullptr, 64), 0);
        for (const auto& channel : Render(1)) energy += Energy(channel);
    }
    EXPECT_GE(calls.framesPlayed, 4800) << "the voice takes its packets";
    EXPECT_GT(energy, 0.0f) << "and plays them";
}

TEST_F(PacketPlayerTest, PlayedPacketsAreReleasedAndTheirFramesReportedAfterTheMix) {
    ASSERT_GE(StartPcm(16, 1), 0);
    std::vector<std::vector<int16_t>> packets(4, std::vector<int16_t>(480, 2000));
    for (auto& p : packets) ASSERT_GE(Submit(p.data(), nullptr, 480), 0);
    const auto first = Render(1);
    float energy = 0.0f;
    for (const auto& channel : first) energy += Energy(channel);
    EXPECT_GT(energy, 0.0f) << "the first packet sounds";

    // The last packet goes with the first request that finds the ring empty.
    Render(4);
    ASSERT_EQ(calls.released.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(calls.released[i], packets[i].data());
    EXPECT_EQ(calls.framesPlayed, 4 * 480);
    // Played frames leave the count only through the mixer's reports.
    EXPECT_EQ(Locked(&SNDPKTPLAY_framesoutstanding), 0);
    // Starved, the voice goes on silently and nothing more is reported.
    const auto silent = Render(2);
    for (const auto& channel : silent) EXPECT_EQ(Energy(channel), 0.0f);
}

TEST_F(PacketPlayerTest, AStereoPacketIsReleasedAtTheFirstRequestAfterBothChannelsTookIt) {
    ASSERT_GE(StartPcm(16, 2), 0);
    std::vector<int16_t> first(480, 3000), second(480, 3000), right(480, 3000);
    ASSERT_GE(Submit(first.data(), nullptr, 480), 0);
    ASSERT_GE(Submit(second.data(), right.data(), 480, true), 0);
    int frames = 0, continuation = 0;
    system->Lock();
    // The unpackers' side, by hand: the left channel runs ahead.
    EXPECT_EQ(SNDPKTPLAYI_get(handle, 0, &frames, &continuation), first.data());
    EXPECT_EQ(SNDPKTPLAYI_get(handle, 0, &frames, &continuation), second.data());
    EXPECT_EQ(continuation, 1);
    EXPECT_EQ(SNDPKTPLAYI_get(handle, 1, &frames, &continuation), Zod9::NoChannelData())
        << "a packet without data for a channel";
    SNDPKTPLAYI_docallbacks();
    EXPECT_TRUE(calls.released.empty()) << "both channels took it, but nobody asked for more yet";
    EXPECT_EQ(SNDPKTPLAYI_get(handle, 1, &frames, &continuation), right.data());
    SNDPKTPLAYI_docallbacks();
    ASSERT_EQ(calls.released.size(), 1u);
    EXPECT_EQ(calls.released[0], first.data());
    // Taking a packet does not count it as played.
    EXPECT_EQ(SNDPKTPLAY_framesoutstanding(handle), 2 * 480);
    system->Unlock();
}

TEST_F(PacketPlayerTest, MisuseIsReportedAndTouchesNothing) {
    zqaudio::ClearReports();
    SNDPACKET packet{};
    system->Lock();
    EXPECT_EQ(SNDPKTPLAY_submit(40, &packet), Zod9::SND_INVALIDHANDLE);
    system->Unlock();
    EXPECT_TRUE(Reported("CHECKPACKINSTHANDLE - HANDLE OF 40 OUT OF RANGE"));

    ASSERT_GE(StartPcm(8, 1), 0);
    zqaudio::ClearReports();
    EXPECT_EQ(Locked(&SNDPKTPLAY_stop), 0);
    EXPECT_EQ(Locked(&SNDPKTPLAY_stop), 0);
    EXPECT_TRUE(Reported("SNDPKTPLAY_stop - DO NOT CALL BEFORE SNDPKTPLAY_start."));
    SNDPKTPLAY_destroy(handle);
    handle = -1;

    uint64_t tiny[8] = {};
    zqaudio::ClearReports();
    EXPECT_EQ(SNDPKTPLAY_create(nullptr, nullptr, nullptr, tiny, sizeof tiny), Zod9::SND_INVALIDHANDLE);
}

TEST_F(PacketPlayerTest, XaPacketsOfTheOldFormatPlayEverySampleBehindTheirHistoryWords) {
    block.assign(size_t(SNDPKTPLAY_memsize(16)) / sizeof(uint64_t) + 1, 0);
    handle = SNDPKTPLAY_create(&OnRelease, &OnFrames, &calls, block.data(), SNDPKTPLAY_memsize(16));
    ASSERT_GE(handle, 0);
    SNDSAMPLEFORMAT format{48000, 1, 10};
    SNDSAMPLEATTR attr{};
    attr.vol = 127;
    attr.platformversion = 1;
    SNDPLAYOPTS options;
    SNDplaysetdef(&options);
    system->Lock();
    ASSERT_GE(SNDPKTPLAY_start(handle, &format, &attr, &options), 0);
    system->Unlock();
    // Two silent blocks of 28 samples behind the four history bytes.
    std::vector<uint8_t> packet(4 + 2 * 15, 0);
    std::vector<std::vector<uint8_t>> packets(6, packet);
    for (auto& p : packets) ASSERT_GE(Submit(reinterpret_cast<const int16_t*>(p.data()), nullptr, 56), 0);
    Render(2);
    EXPECT_EQ(calls.framesPlayed, 6 * 56);
    EXPECT_EQ(calls.released.size(), 6u);
}

}  // namespace
