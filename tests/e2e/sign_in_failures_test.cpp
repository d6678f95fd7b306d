// Sign-ins that fail, end to end: pelld and sample hosts as processes, each
// host driven by the online demo's own way in (no step answers an alert).
// The player reads why, in words, with the address tried; the script's
// failure line carries the same words; the host exits with 1 at once rather
// than after the step's whole wait; pelld logs each refusal with the
// account and the reason, never the password.
#include <string>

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

}  // namespace
