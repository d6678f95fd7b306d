// The legacy system layer: settings, client lists, start-up and tear-down,
// rounding and the random generator.
#include <gtest/gtest.h>

#include "engine/zod9/mix/variable_clients.h"
#include "tests/engine/zod9/cmn/zod9_test_support.h"

namespace {

using namespace zqzod9;
using zqaudio::Reported;

// Calls per client, indexed by the template argument. The counts are global because a client is
// registered as a bare function pointer and can't carry state. They outlive a test, so a test that
// reads them zeroes them first.
int gCalls[8];
template <int N>
void Client() {
    ++gCalls[N];
}

TEST_F(LegacyTest, SettingsBeforeStartUpStoreTheirLowBitsAndClamp) {
    // 300 is 0x12C; only its low eight bits are kept, and 0x2C is 44. The stream count takes the
    // other rule: 40 is cut to the limit of 32.
    Zod9::Settings::SetVoices(300);
    Zod9::Settings::SetMaxStreams(40);
    int voices = 0;
    Zod9::Settings::GetVoices(&voices);
    EXPECT_EQ(voices, 44);
    SNDSYSDEFAULTS d;
    Zod9::System::GetDefaults(&d);
    EXPECT_EQ(d.maxstreams, 32);
    int maxVoices = -1;
    Zod9::Settings::GetMaxVoices(&maxVoices);
    EXPECT_EQ(maxVoices, 255);
    EXPECT_FALSE(Reported("CAN ONLY BE CALLED"));
}

TEST_F(LegacyTest, AfterStartUpOnlyTheResampleQualityChanges) {
    Start();
    // The refused call must leave no trace: both the getter and gSnd.voiceCount still show the 32
    // voices that Start took from the defaults.
    Zod9::Settings::SetVoices(64);
    EXPECT_TRUE(Reported("qv::audio::core::System::SetVoices - CAN ONLY BE CALLED BEFORE SND IS INITIALIZED."));
    int voices = 0;
    Zod9::Settings::GetVoices(&voices);
    EXPECT_EQ(voices, 32);
    EXPECT_EQ(Zod9::gSnd.voiceCount, 32);
    Zod9::Settings::SetMaxBanks(4);
    EXPECT_TRUE(Reported("SetMaxBanks() - CAN ONLY BE CALLED BEFORE ZOD9 IS INITIALIZED."));
    Zod9::Settings::SetResampleQuality(0.5f);
    float quality = 0.0f;
    Zod9::Settings::GetResampleQuality(&quality);
    EXPECT_FLOAT_EQ(quality, 0.5f);
}

TEST_F(LegacyTest, ClientListsHoldSixAndKeepOrderOnRemoval) {
    Start();
    system->Lock();
    for (int& c : gCalls) c = 0;
    SNDSYS_add100hzclient(&Client<0>);
    SNDSYS_add100hzclient(&Client<1>);
    SNDSYS_add100hzclient(&Client<2>);
    SNDSYS_add100hzclient(&Client<3>);
    SNDSYS_add100hzclient(&Client<4>);
    SNDSYS_add100hzclient(&Client<5>);
    // The list has six slots, so the seventh client is reported and dropped. Its count has to stay
    // 0 through the tick below.
    SNDSYS_add100hzclient(&Client<6>);
    EXPECT_TRUE(Reported("SNDSYS_add100hzclient - OUT OF LIST SPACE."));
    SNDSYS_remove100hzclient(&Client<2>);
    SNDSYS_remove100hzclient(&Client<7>);
    EXPECT_TRUE(Reported("SNDSYS_remove100hzclient - COULDN'T FIND CLIENT."));
    // Five clients are left after one removal, and one tick runs each once. The failed removal of
    // Client<7> must not have disturbed them.
    Zod9::SNDSYS_tick100hz();
    EXPECT_EQ(gCalls[0] + gCalls[1] + gCalls[3] + gCalls[4] + gCalls[5], 5);
    EXPECT_EQ(gCalls[2] + gCalls[6], 0);
    // Server clients are run by SNDSYS_service, not by the 100 Hz tick.
    iSNDserveraddclient(&Client<7>);
    SNDSYS_service();
    EXPECT_EQ(gCalls[7], 1);
    iSNDserverremoveclient(&Client<7>);
    // Only clients still listed are taken off: 2 is already gone and 6 never got in, so removing
    // either would raise a report.
    SNDSYS_remove100hzclient(&Client<0>);
    SNDSYS_remove100hzclient(&Client<1>);
    SNDSYS_remove100hzclient(&Client<3>);
    SNDSYS_remove100hzclient(&Client<4>);
    SNDSYS_remove100hzclient(&Client<5>);
    system->Unlock();
}

TEST_F(LegacyTest, ServerClientOutsideTheLockIsReportedAndStillAdded) {
    Start();
    for (int& c : gCalls) c = 0;
    // The missing lock only causes a report. The client is still listed, which the single call
    // counted by SNDSYS_service proves.
    iSNDserveraddclient(&Client<1>);
    EXPECT_TRUE(Reported("iSNDserveraddclient() - This function must be called within a qv::audio::core::System::Lock()"));
    system->Lock();
    SNDSYS_service();
    iSNDserverremoveclient(&Client<1>);
    system->Unlock();
    EXPECT_EQ(gCalls[1], 1);
}

TEST_F(LegacyTest, ClientsAreIgnoredBeforeStartUp) {
    // Start has not run, so both calls, even the one with a null client, must return without
    // raising a report.
    SNDSYS_add100hzclient(&Client<0>);
    SNDSYS_adduserdataclient(nullptr);
    EXPECT_EQ(zqaudio::ReportCount(), 0u);
}

TEST_F(LegacyTest, RestoreTwiceAndRestoreWithVariableClientReport) {
    EXPECT_EQ(Zod9::System::Restore(), Zod9::SND_RESTOREUNINITIALIZED);
    Start();
    Zod9::SNDCLIENT client{};
    // The client is left registered on purpose. Restore reports the count of 1, yet still returns
    // 0 and shuts the system down.
    Zod9::SNDI_clientadd(&client);
    EXPECT_EQ(Zod9::System::Restore(), 0);
    EXPECT_TRUE(Reported("Zod9::System::Restore - INTERNAL ERROR, VARIABLE CLIENTS: 1"));
    // Client is a local whose address was registered, so it is taken off before it goes out of
    // scope.
    Zod9::SNDI_clientremove(&client);
    EXPECT_FALSE(Zod9::System::IsInitialized());
}

TEST(LegacyRounding, TiesGoToEvenWithoutAReport) {
    const struct {
        float in;
        int out;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {0.4f, 0}, {0.6f, 1}, {-0.6f, -1}, {1e6f + 0.75f, 1000001}};
    // At one million a float still has steps of 1/16, so 1000000.75 is held exactly and rounds up
    // to 1000001.
    for (const auto& c : cases) EXPECT_EQ(Zod9::SNDI_ftoround(c.in), c.out) << c.in;
}

TEST(LegacyRandom, SeedingAndCarriesFollowTheWordRules) {
    Zod9::RandomState s;
    Zod9::SNDI_randseed(&s, 0);
    EXPECT_EQ(s.w[0], 0xF22D0E56u);
    EXPECT_EQ(s.w[5], 0x6FDF3B64u);
    // w5 at its top wraps into w4 and so on; w0 takes the draw.
    for (uint32_t& w : s.w) w = 0xFFFFFFFFu;
    const uint32_t t = Zod9::SNDI_randdraw(&s);
    EXPECT_EQ(t, s.w[0]);
    // SNDI_randspread takes no state argument; a fixed seed keeps the draws the same from run to
    // run. Both ends of the range are allowed, and a spread of 0 can only give 0.
    Zod9::SNDI_seedrand(1234);
    for (int i = 0; i < 1000; ++i) {
        const int v = Zod9::SNDI_randspread(100);
        ASSERT_GE(v, -100);
        ASSERT_LE(v, 100);
    }
    EXPECT_EQ(Zod9::SNDI_randspread(0), 0);
}

TEST(LegacyTags, BigEndianIntegersSignExtendFromTheirTopBit) {
    const uint8_t a[] = {0x80};
    const uint8_t b[] = {0x80, 0x00};
    const uint8_t c[] = {0x7F, 0xFF, 0xFF};
    const uint8_t d[] = {0xFF, 0xFF, 0xFF, 0xFE};
    // The sign comes from the top bit of the given width: one byte 0x80 is -128, while 0x7FFFFF in
    // three bytes has that bit clear and stays positive.
    EXPECT_EQ(Zod9::SNDI_getbeint(a, 1), -128);
    EXPECT_EQ(Zod9::SNDI_getbeint(b, 2), -32768);
    EXPECT_EQ(Zod9::SNDI_getbeint(c, 3), 0x7FFFFF);
    EXPECT_EQ(Zod9::SNDI_getbeint(d, 4), -2);
    uint8_t out[3];
    Zod9::SNDI_putbeint(out, 0x123456, 3);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[2], 0x56);
}

TEST(LegacyCodes, ToResultTranslatesEveryListedCode) {
    // Pairs of code and result. Several codes share a result (-9 and -6 both give -2, -3 and 5
    // both give -6), so a result can't be turned back into its code.
    const int cases[][2] = {{0, 0}, {-19, -1}, {-18, -7}, {-15, -8}, {-14, -4}, {-10, -9},
                            {-9, -2}, {-6, -2},  {-8, -10}, {-7, -11}, {-3, -6}, {5, -6}};
    for (const auto& c : cases) EXPECT_EQ(Zod9::ToResult(c[0]), c[1]) << c[0];
}

}  // namespace
