// Banks played on voices, rendered into memory through the legacy mixer.
#include <gtest/gtest.h>

#include "engine/zod9/cmn/snd_bank.h"
#include "tests/engine/zod9/cmn/bank_builder.h"
#include "tests/engine/zod9/cmn/zod9_test_support.h"

namespace {

using namespace zqzod9;
using zqaudio::Reported;

class BankTest : public LegacyTest {
  protected:
    void SetUp() override {
        LegacyTest::SetUp();
        Start();
    }
    void TearDown() override {
        system->Lock();
        SNDbankremove(-1);
        system->Unlock();
        LegacyTest::TearDown();
    }
    // The fixture keeps the bank's memory until TearDown removes it.
    int Add(const std::vector<uint8_t>& bank) {
        banks.push_back(bank);
        int handle = -1;
        EXPECT_EQ(SNDbankadd(&handle, banks.back().data(), banks.back().size()), 8);
        return handle;
    }
    std::vector<std::vector<uint8_t>> banks;
    int Play(int bank, int patch, int key = 60, int velocity = 127) {
        SNDPLAYOPTS o;
        SNDplaysetdef(&o);
        o.keynum = uint8_t(key);
        o.velocity = uint8_t(velocity);
        system->Lock();
        const int h = SNDBANK_play(bank, patch, &o);
        system->Unlock();
        return h;
    }
    int VoicesInUse() {
        SNDPROFILEVOICES p;
        return SNDPROFILE_voices(&p);
    }
};

std::vector<int16_t> Constant(int n, int16_t value) { return std::vector<int16_t>(size_t(n), value); }

TEST_F(BankTest, AMonoPatchPlaysCentredAtFullVolumeAndThenEnds) {
    BankBuilder b;
    const int32_t at = b.AddSamples(Constant(100, 16384));
    b.AddPatch({PcmTimbre(at, 100)});
    const std::vector<uint8_t> bank = b.Build();
    const int handle = Play(Add(bank), 0);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(SNDover(handle), 0);
    const auto out = Render(2);
    const float expected = 16384.0f * Zod9::kMixOutputScale;
    EXPECT_NEAR(out[0][0], expected, 1e-3f);
    EXPECT_NEAR(out[0][99], expected, 1e-3f);
    EXPECT_EQ(out[0][100], 0.0f);
    for (int c = 1; c < 6; ++c) EXPECT_EQ(out[c][0], 0.0f) << c;
    EXPECT_EQ(SNDover(handle), 1);
    EXPECT_EQ(VoicesInUse(), 0);
}

TEST_F(BankTest, PanAndLayoutPlaceTheSoundOnTheRightSpeakers) {
    BankBuilder b;
    const int32_t at = b.AddSamples(Constant(1000, 10000));
    b.AddPatch({PcmTimbre(at, 1000).Add(12, 127, 1)});  // full right: 90 degrees
    b.AddPatch({PcmTimbre(at, 1000).Add(0x9C, 0x2000, 2)});  // centre pan turned by 45 degrees
    const std::vector<uint8_t> bank = b.Build();
    const int handle = Add(bank);
    Play(handle, 1);
    auto out = Render(1);
    // 45 degrees is the front right speaker alone.
    EXPECT_NEAR(out[1][10], 10000.0f * Zod9::kMixOutputScale, 1e-3f);
    EXPECT_NEAR(out[0][10], 0.0f, 1e-6f);
    system->Lock();
    SNDbankremove(handle);
    system->Unlock();
    EXPECT_EQ(VoicesInUse(), 0);
}

TEST_F(BankTest, KeyRangesChooseTimbresAndOverlapsPlayAsOneGroup) {
    BankBuilder b;
    const int32_t at = b.AddSamples(Constant(4800, 1000));
    b.AddPatch({PcmTimbre(at, 4800).Add(3, 0, 1).Add(4, 59, 1), PcmTimbre(at, 4800).Add(3, 60, 1).Add(4, 127, 1)});
    b.AddPatch({PcmTimbre(at, 4800), PcmTimbre(at, 4800)});
    const std::vector<uint8_t> bank = b.Build();
    const int handle = Add(bank);
    const int split = Play(handle, 0, 60);
    ASSERT_GE(split, 0);
    EXPECT_EQ(VoicesInUse(), 1);
    system->Lock();
    SNDstop(split);
    system->Unlock();
    const int layered = Play(handle, 1);
    ASSERT_GE(layered, 0);
    EXPECT_EQ(VoicesInUse(), 2);
    system->Lock();
    EXPECT_GE(SNDstop(layered), 0);
    system->Unlock();
    EXPECT_EQ(VoicesInUse(), 0);
    EXPECT_EQ(SNDover(layered), 1);
}

TEST_F(BankTest, TheGroupHandleLastsUntilTheLongestLayerEnds) {
    BankBuilder b;
    const int32_t at = b.AddSamples(Constant(2400, 500));
    // Three layers of 480, 1440 and 960 frames: the handle is the last one's.
    b.AddPatch({PcmTimbre(at, 480), PcmTimbre(at, 1440), PcmTimbre(at, 960)});
    const std::vector<uint8_t> bank = b.Build();
    const int handle = Play(Add(bank), 0);
    ASSERT_GE(handle, 0);
    Render(2);  // the first layer ends
    EXPECT_EQ(SNDover(handle), 0);
    Render(1);  // the group master's own layer ends: it is held
    EXPECT_EQ(SNDover(handle), 0);
    Render(2);
    EXPECT_EQ(SNDover(handle), 1);
    EXPECT_EQ(VoicesInUse(), 0);
}

TEST_F(BankTest, MissingPatchesAndBadHandlesAreRefused) {
    BankBuilder b;
    const int32_t at = b.AddSamples(Constant(10, 1));
    b.AddPatch({});
    b.AddPatch({PcmTimbre(at, 10)});
    const std::vector<uint8_t> bank = b.Build();
    const int handle = Add(bank);
    EXPECT_EQ(Play(handle, 0), Zod9::SND_INVALIDHANDLE);
    EXPECT_EQ(Play(handle, 2), Zod9::SND_INVALIDHANDLE);
    EXPECT_EQ(Play(handle + 1, 1), Zod9::SND_INVALIDHANDLE);
    EXPECT_EQ(SNDbankpatchexists(handle, 0), 0);
    EXPECT_EQ(SNDbankpatchexists(handle, 1), 1);
    EXPECT_EQ(SNDbankremove(7), Zod9::SND_INVALIDHANDLE);
}

TEST_F(BankTest, OldAndNewVersionsAreReportedButRegistered) {
    BankBuilder b;
    b.AddPatch({PcmTimbre(0, 0)});
    for (int version : {3, 6}) {
        const std::vector<uint8_t> bank = b.Build(version);
        zqaudio::ClearReports();
        const int handle = Add(bank);
        EXPECT_GE(handle, 0);
        EXPECT_TRUE(Reported("UNSUPPORTED")) << version;
        system->Lock();
        SNDbankremove(handle);
        system->Unlock();
    }
}

TEST_F(BankTest, SampleDataOutsideABoundedBankIsNotPlayed) {
    BankBuilder b;
    const int32_t at = b.AddSamples(Constant(10, 1));
    b.AddPatch({PcmTimbre(at, 100000)});
    b.AddPatch({PcmTimbre(-4000, 10)});
    const std::vector<uint8_t> bank = b.Build();
    const int handle = Add(bank);
    EXPECT_EQ(Play(handle, 0), Zod9::SND_INVALIDHANDLE);
    EXPECT_EQ(Play(handle, 1), Zod9::SND_INVALIDHANDLE);
    EXPECT_TRUE(Reported("SAMPLE DATA OUTSIDE THE BANK"));
    EXPECT_EQ(VoicesInUse(), 0);
}

// An empty time-stretch block carries no data: the sound plays at its own
// length, and nothing reads the bytes after the block's header as lags.
TEST_F(BankTest, AnEmptyTimeStretchBlockIsNoTimeStretchData) {
    struct Case {
        const char* name;
        bool blockLast;  // the block ends the bank: its data would lie past it
    } const cases[] = {{"before other tags", false}, {"at the bank's end", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BankBuilder b;
        const int32_t at = b.AddSamples(Constant(480, 1000));
        Tags t;
        if (!c.blockLast) t.Block(0x98, {});
        const Tags pcm = PcmTimbre(at, 480);
        t.bytes.insert(t.bytes.end(), pcm.bytes.begin(), pcm.bytes.end());
        if (c.blockLast) t.Block(0x98, {});
        b.AddPatch({t});
        std::vector<uint8_t> bank = b.Build();
        if (c.blockLast) bank.resize(bank.size() - 1);  // drop the tag list's end mark
        const int handle = Play(Add(bank), 0);
        ASSERT_GE(handle, 0);
        Render(2);
        EXPECT_FALSE(Reported("TIME STRETCH"));
        EXPECT_EQ(SNDover(handle), 1);
        system->Lock();
        SNDbankremove(-1);
        system->Unlock();
    }
}

TEST_F(BankTest, LongTagLengthsAndEnvelopesAreRead) {
    BankBuilder b;
    const int32_t at = b.AddSamples(Constant(9600, 1000));
    // Envelope: 2 ticks up to 127, then 2 ticks down to 0; the sound ends there.
    std::vector<uint8_t> env(16);
    const int32_t segments[4] = {2, 127, 2, 0};
    std::memcpy(env.data(), segments, 16);
    Tags t = PcmTimbre(at, 9600);
    t.Add(9, 2, 1).Add(28, 0, 1);
    // A user chunk long enough to need the four-byte length.
    std::vector<uint8_t> user(300, 0xAB);
    t.Block(20, user);
    // The envelope table is the data of a skipped tag right after tag 25,
    // whose self-relative value steps over its own two bytes and that tag's
    // two header bytes.
    t.Add(25, 4, 2);
    t.Block(50, env);
    b.AddPatch({t});
    const std::vector<uint8_t> bank = b.Build();
    std::vector<Zod9::SNDUSERDATA> seen;
    static std::vector<Zod9::SNDUSERDATA>* sink;
    sink = &seen;
    void (*client)(Zod9::SNDUSERDATA*) = [](Zod9::SNDUSERDATA* r) { sink->push_back(*r); };
    SNDSYS_adduserdataclient(client);
    const int handle = Play(Add(bank), 0);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(seen.size(), 2u);  // bank added, then patch played
    EXPECT_EQ(seen[1].event, 1);
    EXPECT_EQ(seen[1].size, 300);
    EXPECT_EQ(seen[1].handle, handle);
    const auto out = Render(6);
    // Each block follows one tick (after a 16-sample gain ramp): half way up,
    // the top, half way down, over.
    const float full = 1000.0f * Zod9::kMixOutputScale;
    EXPECT_NEAR(out[0][16], full * 63.0f / 127.0f, 1e-3f);
    EXPECT_NEAR(out[0][0], full * 63.0f / 127.0f / 17.0f, 1e-4f);
    EXPECT_NEAR(out[0][480 + 16], full, 1e-3f);
    EXPECT_NEAR(out[0][960 + 16], full * 63.0f / 127.0f, 1e-3f);
    EXPECT_EQ(out[0][1440 + 16], 0.0f);
    EXPECT_EQ(SNDover(handle), 1);
    SNDSYS_removeuserdataclient(client);
}

TEST_F(BankTest, ATwoChannelTimbreWithoutFreeVoicesLeavesEveryVoiceAsItWas) {
    BankBuilder b;
    const int32_t at = b.AddSamples(Constant(48000, 1));
    Tags loud = PcmTimbre(at, 48000);
    loud.Add(6, 101, 1);
    b.AddPatch({loud});
    Tags stereo = PcmTimbre(at, 100);
    stereo.Add(0x82, 2, 1).Add(0x89, at);
    b.AddPatch({stereo});
    const std::vector<uint8_t> bank = b.Build();
    const int handle = Add(bank);
    for (int i = 0; i < 31; ++i) ASSERT_GE(Play(handle, 0), 0);
    EXPECT_EQ(Play(handle, 1), Zod9::SND_NOTHINGFREE);
    EXPECT_EQ(VoicesInUse(), 31);
}

}  // namespace
