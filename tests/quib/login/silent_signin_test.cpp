// Silent sign-in against the lobby server: a background login toward the
// Passive state that retries whenever the login would need the user.
#include "quib/login/silent_signin.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

class SilentRecorder final : public SilentSigninObserver {
  public:
    void SilentSigninSuccess(int32_t r) override {
        ++successes;
        retries = r;
    }
    void SilentSigninFailure() override { ++failures; }
    int successes = 0;
    int failures = 0;
    int32_t retries = -1;
};

class SilentSigninTest : public LoginTest {
  protected:
    SilentSigninManagerConcrete* Manager() {
        return static_cast<SilentSigninManagerConcrete*>(facade->GetSilentSigninManager());
    }
    SilentRecorder silent;
};

TEST_F(SilentSigninTest, SignsInToThePassiveStateWithoutRetries) {
    Manager()->AddSilentSigninObserver(&silent);
    Manager()->StartSilentSignin();
    ASSERT_TRUE(PumpUntil([&] { return silent.successes == 1; }));
    EXPECT_EQ(silent.retries, 0);
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_PASSIVE);
    EXPECT_EQ(Manager()->GetState(), SilentSigninManagerConcrete::kIdle);
    // Already in: the next one succeeds at the first frame without a login.
    Manager()->StartSilentSignin();
    ASSERT_TRUE(PumpUntil([&] {
        EXPECT_FALSE(facade->IsLoginInProgress());
        return silent.successes == 2;
    }));
    EXPECT_EQ(silent.retries, 0);
    Manager()->RemoveSilentSigninObserver(&silent);
}

TEST_F(SilentSigninTest, ALoginThatAsksForTheTermsIsCancelledAndRetried) {
    Script("CMD=auth GOTO=5");
    Manager()->AddSilentSigninObserver(&silent);
    Manager()->StartSilentSignin();
    ASSERT_TRUE(PumpUntil([&] { return silent.successes == 1; }));
    EXPECT_EQ(silent.retries, 1);
    EXPECT_EQ(silent.failures, 0);
    Manager()->RemoveSilentSigninObserver(&silent);
}

TEST_F(SilentSigninTest, AnAlertIsRetriedUntilTheLoginGoesThrough) {
    // The alert of a wrong password needs the user: the login is cancelled
    // and tried again, as often as the alert comes.
    facade->SetUserNamePasswordPersona("alice", "wrong", "Alice", "enUS");
    Manager()->AddSilentSigninObserver(&silent);
    Manager()->StartSilentSignin();
    EXPECT_FALSE(PumpUntil([&] { return silent.successes + silent.failures > 0; }, 200));
    facade->SetUserNamePasswordPersona("alice", kPassword, "Alice", "enUS");
    ASSERT_TRUE(PumpUntil([&] { return silent.successes == 1; }));
    EXPECT_GE(silent.retries, 1);
    Manager()->RemoveSilentSigninObserver(&silent);
}

TEST_F(SilentSigninTest, AFullLoginThatStartsFirstStopsItWithoutAWord) {
    Manager()->AddSilentSigninObserver(&silent);
    Manager()->StartSilentSignin();
    StartLogin();
    Frame();
    EXPECT_EQ(Manager()->GetState(), SilentSigninManagerConcrete::kIdle);
    ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
    EXPECT_EQ(silent.successes + silent.failures, 0);
    Manager()->RemoveSilentSigninObserver(&silent);
}

}  // namespace
}  // namespace QuibTest
