// Voices: detune, speaker gains, allocation with stealing, stale handles,
// fades and time multipliers.
#include <gtest/gtest.h>

#include "engine/zod9/cmn/snd_bank.h"
#include "tests/engine/zod9/cmn/bank_builder.h"
#include "tests/engine/zod9/cmn/zod9_test_support.h"

namespace {

using namespace zqzod9;
using zqaudio::Reported;

TEST(LegacyDetune, OctavesDoubleAndHalveThePitch) {
    // 4096 is the unchanged pitch and 1200 an octave, so 2400 gives 4 * 4096 = 16384. The
    // semitones are the function's own approximations: 100 gives 4336, where 4096 * 2^(1/12) would
    // be about 4339.6.
    const int cases[][2] = {{0, 4096}, {1200, 8192}, {-1200, 2048}, {2400, 16384}, {100, 4336}, {-100, 3864}};
    for (const auto& c : cases) EXPECT_EQ(Zod9::iSNDdetunetolinear(c[0]), c[1]) << c[0];
}

// Loads a bank of four patches that the tests pick by index: 0, 1 and 2 differ only in priority
// (50, 101 and 0), and 3 plays as a master with six members. The bank's bytes are a field, so they
// stay alive for as long as the test runs.
class VoiceTest : public LegacyTest {
  protected:
    void SetUp() override {
        LegacyTest::SetUp();
        Start();
        BankBuilder b;
        const int32_t at = b.AddSamples(std::vector<int16_t>(96000, 1000));
        for (int priority : {50, 101, 0}) {
            Tags t = PcmTimbre(at, 96000);
            t.Add(6, priority, 1);
            b.AddPatch({t});
        }
        Tags lfe = PcmTimbre(at, 100);
        lfe.Add(0x82, 6, 1);
        for (int tag : {0x89, 0x94, 0x95, 0xA2, 0xA3}) lfe.Add(tag, at);
        b.AddPatch({lfe});
        bank = b.Build();
        SNDbankadd(&handle, bank.data(), bank.size());
    }
    void TearDown() override {
        system->Lock();
        // Banks are removed while the legacy state is still up, since the base TearDown calls
        // Restore.
        SNDbankremove(-1);
        system->Unlock();
        LegacyTest::TearDown();
    }
    // Takes and releases the lock itself, so callers must lock again for any control call on the
    // handle. A negative result is an error code such as SND_NOTHINGFREE.
    int Play(int patch) {
        SNDPLAYOPTS o;
        SNDplaysetdef(&o);
        system->Lock();
        const int h = SNDBANK_play(handle, patch, &o);
        system->Unlock();
        return h;
    }
    std::vector<uint8_t> bank;
    int handle = -1;
};

TEST_F(VoiceTest, AzimuthsPickTheirSpeakersAndTheLfeMemberOnlyFeedsOutputFive) {
    const int h = Play(0);
    ASSERT_GE(h, 0);
    // The low byte of a handle is the voice index; the bits above it tell one use of that voice
    // from another.
    const int v = h & 0xFF;
    system->Lock();
    // A full turn is 0x10000, so 45 degrees is 0x10000 / 8 = 0x2000.
    SND3dpos(h, 0x2000);  // 45 degrees: front right
    system->Unlock();
    const Zod9::MIXVOICE* mix = Zod9::MIX_getvoice(v);
    EXPECT_NEAR(mix->targetdrygain[1], 1.0f, 1e-4f);
    EXPECT_EQ(mix->targetdrygain[0], 0.0f);
    EXPECT_EQ(mix->targetdrygain[4], 0.0f);
    const int six = Play(3);
    ASSERT_GE(six, 0);
    const Zod9::SNDVOICE* master = Zod9::SNDVOICEI_get(six & 0xFF);
    const Zod9::MIXVOICE* lfe = Zod9::MIX_getvoice(master->members[5]);
    for (int o = 0; o < 5; ++o) EXPECT_EQ(lfe->targetdrygain[o], 0.0f) << o;
    EXPECT_GT(lfe->targetdrygain[5], 0.99f);
    // Member voices ascend from the master.
    for (int i = 1; i < 6; ++i) EXPECT_GT(master->members[i], master->members[i - 1]);
}

TEST_F(VoiceTest, StealingTakesTheOldestEqualPriorityVoiceOnlyWhenAllowed) {
    std::vector<int> handles;
    // Fills all 32 voices. Without the tick after each start, no voice would be clearly the
    // oldest, and the check on handles[0] would mean nothing.
    for (int i = 0; i < 32; ++i) {
        handles.push_back(Play(0));
        Render(1);  // ages differ by one tick
    }
    EXPECT_GE(Play(0), 0);
    EXPECT_EQ(SNDover(handles[0]), 1);  // the oldest went
    EXPECT_EQ(SNDover(handles[1]), 0);
    // A stale handle stays stale although its voice plays again.
    system->Lock();
    EXPECT_EQ(SNDvol(handles[0], 10), Zod9::SND_INVALIDHANDLE);
    system->Unlock();
    // With the flag off, a priority 50 sound can't displace another of priority 50. The flag lives
    // in the global gSnd, so it is set back to 1 at the end.
    Zod9::gSnd.settings.stealequalpriority = 0;
    EXPECT_EQ(Play(0), Zod9::SND_NOTHINGFREE);
    EXPECT_EQ(Play(2), Zod9::SND_NOTHINGFREE);  // priority 0 never steals without the flag
    Zod9::gSnd.settings.stealequalpriority = 1;
}

TEST_F(VoiceTest, VoicesAbovePriorityOneHundredAreNeverStolen) {
    // The stealing flag is at its default, which lets equal voices of priority 50 be stolen; at
    // 101 the same request finds nothing free.
    for (int i = 0; i < 32; ++i) ASSERT_GE(Play(1), 0);
    EXPECT_EQ(Play(1), Zod9::SND_NOTHINGFREE);
}

TEST_F(VoiceTest, FadingToMinusOneStopsTheSound) {
    const int h = Play(0);
    system->Lock();
    EXPECT_EQ(SNDautovol(h, 2, -1), h & 0xFF);
    system->Unlock();
    // Four ticks run past the end of the fade of 2.
    Render(4);
    EXPECT_EQ(SNDover(h), 1);
}

TEST_F(VoiceTest, TimeMultipliersClampAndControlsRefuseStaleHandles) {
    const int h = Play(0);
    system->Lock();
    // The multiplier is held between 2048 and 8192: 10000 becomes 8192 and 1000 becomes 2048, and
    // the call still returns 0.
    EXPECT_EQ(SNDCTRL_timemult(h, 10000), 0);
    EXPECT_EQ(Zod9::SNDVOICEI_get(h & 0xFF)->timemult, 8192);
    EXPECT_EQ(SNDCTRL_timemult(h, 1000), 0);
    EXPECT_EQ(Zod9::SNDVOICEI_get(h & 0xFF)->timemult, 2048);
    // Adding 256 keeps the voice index but changes the bits above it, which makes the handle
    // stale.
    EXPECT_EQ(SNDCTRL_timemult(h + 256, 4096), 0);  // answers 0 even for a stale handle
    EXPECT_EQ(SNDCTRL_getprogvol(h), 127);
    EXPECT_EQ(SNDvol(h, 64), h & 0xFF);
    EXPECT_EQ(SNDCTRL_getprogvol(h), 64);
    // The multiplier is already 4096, so 0 means that nothing was changed; a real change returns
    // the voice index.
    EXPECT_EQ(SNDpitchmult(h, 4096), 0);  // unchanged
    EXPECT_EQ(SNDpitchmult(h, 8192), h & 0xFF);
    EXPECT_EQ(SNDstop(h), h & 0xFF);
    EXPECT_EQ(SNDstop(h), Zod9::SND_INVALIDHANDLE);
    EXPECT_EQ(SNDtimeremaining(h), Zod9::SND_NOTIMELEFT);
    system->Unlock();
}

TEST_F(VoiceTest, TimeRemainingCountsHundredthsAtTheEffectivePitch) {
    const int h = Play(0);  // 96000 frames at 48000 Hz: two seconds
    // 50 ticks of 480 frames play 24000 of the 96000 frames. The other 72000 last 1.5 seconds, or
    // 150 hundredths.
    Render(50);
    system->Lock();
    const int left = SNDtimeremaining(h);
    system->Unlock();
    EXPECT_NEAR(left, 150, 2);
}

TEST_F(VoiceTest, ControlsOutsideTheLockAreReported) {
    const int h = Play(0);
    // Play has already released its lock, so this call runs outside one.
    SNDvol(h, 100);
    EXPECT_TRUE(Reported("SNDvol() - This function must be called within a qv::audio::core::System::Lock()"));
}

}  // namespace
