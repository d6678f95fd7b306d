// Sign-ins that fail, end to end: pelld and sample hosts as processes, each
// host driven by the online demo's own way in (no step answers an alert).
// The player reads why, in words, with the address tried; the script's
// failure line carries the same words; the host exits with 1 at once rather
// than after the step's whole wait; pelld logs each refusal with the
// account and the reason, never the password.

#include <string>
#include <vector>

#include "pellnet/testing/loopback_listener.h"
#include "tests/e2e/online_harness.h"

namespace {

using online_e2e::Child;
using online_e2e::kLogIn;
using online_e2e::OnlineEndToEnd;

// What the demo's scripts do: sign in, and nothing else answers.
const std::string kSignsIn = std::string(kLogIn) + "print signed in\nquit\n";

class SignInFailure : public OnlineEndToEnd {
  protected:
    // The host's line for an alert of the sign-in to this test's pelld.
    std::string AlertLine(const std::string& words) const {
        return "automation: the sign-in to the lobby server at 127.0.0.1:" + std::to_string(m_Port) +
               " stopped at an alert: " + words + "\n";
    }
    // The host failed at the sign-in with `words`, promptly, and said so.
    void ExpectRefused(Child& host, const std::string& words) {
        EXPECT_EQ(host.Wait(120), 1) << Steps(host);
        const std::string steps = Steps(host);
        EXPECT_NE(steps.find(AlertLine(words)), std::string::npos) << steps;
        // The failure line names the step and the alert, and came without
        // the step's whole wait.
        EXPECT_NE(steps.find("automation: FAILED at line 3: no event QUIB_LoginAdaptor EVENT_LOGIN_SUCCESS; the "
                             "sign-in's alert reads \"" +
                             words + "\""),
                  std::string::npos)
            << steps;
        EXPECT_EQ(steps.find("signed in\n"), std::string::npos) << steps;
        EXPECT_NE(steps.find("host: the script "), std::string::npos) << steps;
    }
};

TEST_F(SignInFailure, AWrongPasswordIsToldInWordsAndPelldLogsTheRefusal) {
    std::unique_ptr<Child> host = Host("alice", "wrong.pw", kSignsIn);
    ExpectRefused(*host, "WARNING: THE ACCOUNT NAME AND THE PASSWORD DO NOT MATCH.");
    EXPECT_NE(m_Server->Output().find("pelld: sign-in of alice refused from 127.0.0.1:"), std::string::npos)
        << m_Server->Output();
    EXPECT_NE(m_Server->Output().find(": wrong password\n"), std::string::npos) << m_Server->Output();
    for (const std::string& output : {host->Output(), m_Server->Output()})
        EXPECT_EQ(output.find("not-her-password"), std::string::npos);
}

// The same account a second time while its first sign-in holds: the second
// is refused and the first stays in.
TEST_F(SignInFailure, ASecondSignInOfTheSameAccountIsRefusedInWords) {
    std::unique_ptr<Child> first =
        Host("alice", "alice.pw", std::string(kLogIn) + "print signed in\npause 100000\n");
    ASSERT_TRUE(AwaitOutput(*first, ": signed in\n", 120)) << Steps(*first);
    std::unique_ptr<Child> second = Host("alice", "alice.pw", kSignsIn);
    ExpectRefused(*second, "ACCOUNT ERROR: THIS ACCOUNT IS SIGNED IN SOMEWHERE ELSE.");
    EXPECT_NE(m_Server->Output().find(": the account is signed in already\n"), std::string::npos)
        << m_Server->Output();
    EXPECT_NE(m_Server->Output().find("pelld: sign-in of alice refused from"), std::string::npos)
        << m_Server->Output();
    EXPECT_TRUE(first->Running());
    first->Signal(SIGTERM);
    EXPECT_EQ(first->Wait(60), 0) << Steps(*first);
}

// No lobby server at the address: the alert says it cannot be reached (not
// that a connection was lost), whatever the verbosity, and names the address.
TEST_F(SignInFailure, AServerThatIsNotThereIsToldAsUnreachableWithItsAddress) {
    StopServer();
    for (const std::vector<std::string>& verbosity : {std::vector<std::string>{}, {"--verbose"}}) {
        std::unique_ptr<Child> host = Host("alice", "alice.pw", kSignsIn, verbosity);
        ExpectRefused(*host, "WARNING: THE ONLINE SERVICE CANNOT BE REACHED. PLEASE TRY AGAIN LATER.");
        EXPECT_EQ(host->Output().find("WAS LOST"), std::string::npos) << Steps(*host);
    }
    // Nothing reached the stopped server after its stop.
    EXPECT_EQ(m_ServerLogs.find("sign-in of"), std::string::npos) << m_ServerLogs;
}

// A name or a password longer than the game's buffers is never cut to sign
// in as another account: the host refuses it at once, with the limit in
// bytes, and nothing reaches pelld. A wrong password whose first 19 bytes
// are right is one of them.
TEST_F(SignInFailure, ANameOrPasswordLongerThanTheGameSendsIsRefusedAndSaysWhy) {
    WriteWhole("long.pw", "alices-pw-and-more-after-it\n");
    WriteWhole("nearly.pw", std::string("alices-pw") + "0123456789" + "x\n");
    std::string tenLetters;
    for (int i = 0; i < 10; ++i) tenLetters += "\xC3\xA9";
    const struct {
        std::string user, passwordFile, says;
    } cases[] = {
        {"abcdefghijklmnopqrstuvwxy", "alice.pw", "--user takes a name of 1 to 19 bytes (UTF-8), not 25"},
        {tenLetters, "alice.pw", "--user takes a name of 1 to 19 bytes (UTF-8), not 20"},
        {"alice", "long.pw", "--password-file: the password in long.pw is 27 bytes long; the game sends at most 19"},
        {"alice", "nearly.pw", "--password-file: the password in nearly.pw is 20 bytes long; the game sends at most 19"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Child> host = Host(c.user, c.passwordFile, kSignsIn);
        EXPECT_EQ(host->Wait(60), 2) << host->Output();
        EXPECT_NE(host->Output().find(c.says), std::string::npos) << host->Output();
        EXPECT_EQ(host->Output().find("signed in\n"), std::string::npos) << host->Output();
    }
    EXPECT_EQ(m_Server->Output().find("sign-in of"), std::string::npos) << m_Server->Output();
    EXPECT_EQ(m_Server->Output().find("logged in"), std::string::npos) << m_Server->Output();
}

// A server that never answers the sign-in: a loopback listener that takes
// the connection and says nothing, one whose backlog is full, and a name
// that does not resolve. Each ends in the unreachable alert with the
// address tried, within the login's transaction time-out (10 s), not after
// minutes or at the script's own bound with no words.
TEST_F(SignInFailure, AServerThatNeverAnswersIsToldAsUnreachableWithItsAddress) {
    StopServer();
    const std::string unreachable = "WARNING: THE ONLINE SERVICE CANNOT BE REACHED. PLEASE TRY AGAIN LATER.";
    for (const bool backlogFull : {false, true}) {
        SCOPED_TRACE(backlogFull ? "backlog full" : "silent listener");
        const pellnet::testing::LoopbackListener listener(backlogFull);
        ASSERT_TRUE(listener.Listening());
        m_Port = listener.Port();
        WriteOptions();
        std::unique_ptr<Child> host = Host("alice", "alice.pw", kSignsIn);
        ExpectRefused(*host, unreachable);
        EXPECT_EQ(host->Output().find("WAS LOST"), std::string::npos) << Steps(*host);
    }
    std::ofstream(OptionsFile()) << "ServerAddress=no-such-host.invalid ServerPort=30440\n";
    std::unique_ptr<Child> host = Host("alice", "alice.pw", kSignsIn);
    EXPECT_EQ(host->Wait(120), 1) << Steps(*host);
    EXPECT_NE(Steps(*host).find("automation: the sign-in to the lobby server at no-such-host.invalid:30440 stopped at "
                                "an alert: " +
                                unreachable),
              std::string::npos)
        << Steps(*host);
}

}  // namespace
