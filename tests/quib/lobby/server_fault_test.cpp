// A server that breaks or lies at each step of a sign-in, stood in by the
// fault proxy in front of the in-process lobby server, with the SDK's real
// configuration files, lobby set-up and lobby: a table of stages (the
// connect, the configuration files, the sign-in's answer, the lobby set-up's
// requests, the lobby's first requests) by faults (a reset, a close, a stall
// mid-frame, an over-long reply, an error code, an empty success). Each case
// ends within the transaction time-out, shortened here, either in the alert
// the player reads (then, through its action, an aborted login that leaves
// the SDK disconnected) or, where the SDK can ride the fault out, at the
// front end; both heaps are given back, and the next sign-in works.
#include <string>
#include <vector>

#include "pellnet/testing/fault_proxy.h"
#include "quib/content/news/news_file_collection_concrete.h"
#include "quib/game/session/game_session_install.h"
#include "quib/lobby/games/lobby_games.h"
#include "quib/lobby/lobby_install.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using pellnet::testing::FaultProxy;
using pellnet::testing::FrameFault;

class ServerFaultTest : public LoginTest {
  protected:
    void InstallHostModules() override {
        Quib::InstallNewsFileCollections();
        Quib::InstallLobbyModules();
        Quib::InstallGameSessionModules();
        Quib::InstallLobbyGames();
    }
    void SetUp() override {
        LoginTest::SetUp();
        ASSERT_TRUE(proxy.Started());
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersServerPort = proxy.Port();
    }

    FaultProxy proxy{server.Port(), {}};
};

constexpr uint32_t kTimeoutMs = 1500;
constexpr const char* kLost = "QUIB_LOST_CON_TO_VY";
constexpr const char* kUnreachable = "QUIB_A_R30";
constexpr const char* kGoesOn = "";

struct StageFault {
    const char* command;
    FrameFault::Kind kind;
    const char* alert;  // the alert's body, or kGoesOn
};

class ServerFaultTableTest : public ServerFaultTest, public ::testing::WithParamInterface<StageFault> {
  protected:
    // Pumps the sign-in to its end, going on past the web offers as a game
    // does; false when it never ended.
    bool PumpSignIn() {
        size_t offers = 0;
        return PumpUntil([&] {
            size_t seen = 0;
            for (const std::string& e : recorder.events) seen += e.rfind("WebOffer", 0) == 0 ? 1 : 0;
            if (seen > offers && login != nullptr) {
                offers = seen;
                login->ContinuePostLogin();
            }
            return SignedIn() || recorder.lastAlert != nullptr || !facade->IsLoginInProgress();
        });
    }
    bool SignedIn() { return recorder.Saw("Success") && facade->GetQuibState() == Quib::QUIB_STATE_FRONT_END; }
};

TEST_P(ServerFaultTableTest, EndsInItsAlertOrGoesOnAndTheNextSignInWorks) {
    const StageFault fault = GetParam();
    facade->GetCoreGameParameters()->m_Client.m_uLoginParametersTransactionTimeout = kTimeoutMs;
    proxy.PlantFrameFault(fault.command, fault.kind);
    StartLogin();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpSignIn()) << "the sign-in never ended";
    // The longest wait is a stall: the lobby gives a half-read frame two
    // time-outs before it drops the link.
    EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * kTimeoutMs + 2000));
    ASSERT_TRUE(proxy.FrameFaultMet());
    if (fault.alert == kGoesOn) {
        EXPECT_TRUE(SignedIn());
        EXPECT_EQ(recorder.lastAlert, nullptr);
        facade->SetQuibState(Quib::QUIB_STATE_DISCONNECTED);
    } else {
        ASSERT_NE(recorder.lastAlert, nullptr) << "ended without words";
        EXPECT_STREQ(recorder.lastAlert->GetBody()->GetString(), fault.alert);
        EXPECT_FALSE(recorder.Saw("Success"));
        recorder.lastAlert->GetButtonList()->GetElementAt(0)->PerformAction();
        ASSERT_TRUE(PumpUntil([&] { return !facade->IsLoginInProgress(); }));
        EXPECT_TRUE(recorder.Saw("Aborted"));
        EXPECT_EQ(facade->GetQuibState(), Quib::QUIB_STATE_DISCONNECTED);
    }
    EXPECT_EQ(facade->GetLobbyApi(), nullptr);  // the connection went with the session

    recorder.events.clear();
    recorder.lastAlert = nullptr;
    StartLogin();
    ASSERT_TRUE(PumpSignIn());
    EXPECT_TRUE(SignedIn());
}

using K = FrameFault::Kind;
const StageFault kStageFaults[] = {
    // The connect: a link that went is a lost connection, an answer that
    // never came or that names no next step a server that cannot be reached.
    {"conn", K::kReset, kLost},
    {"conn", K::kClose, kLost},
    {"conn", K::kStall, kUnreachable},
    {"conn", K::kOverlong, kLost},
    {"conn", K::kErrorCode, kUnreachable},
    {"conn", K::kEmptySuccess, kUnreachable},
    // The configuration files, read before the credentials go out: a file
    // the server fails is left out, a link lost while they come ends it.
    {"news", K::kReset, kLost},
    {"news", K::kClose, kLost},
    {"news", K::kStall, kLost},
    {"news", K::kOverlong, kLost},
    {"news", K::kErrorCode, kGoesOn},
    {"news", K::kEmptySuccess, kGoesOn},
    // The sign-in's answer: a success that names nobody is none.
    {"pers", K::kReset, kLost},
    {"pers", K::kClose, kLost},
    {"pers", K::kStall, kLost},
    {"pers", K::kOverlong, kLost},
    {"pers", K::kErrorCode, kUnreachable},
    {"pers", K::kEmptySuccess, kLost},
    // The lobby's first requests after the sign-in.
    {"sele", K::kReset, kLost},
    {"sele", K::kClose, kLost},
    {"sele", K::kStall, kLost},
    {"sele", K::kOverlong, kLost},
    {"sele", K::kErrorCode, kGoesOn},
    {"sele", K::kEmptySuccess, kGoesOn},
    {"fget", K::kReset, kLost},
    {"fget", K::kClose, kLost},
    {"fget", K::kStall, kLost},
    {"fget", K::kOverlong, kLost},
    {"fget", K::kErrorCode, kGoesOn},
    {"fget", K::kEmptySuccess, kGoesOn},
    // The lobby set-up's steps: the quick messages and the settings may
    // fail (defaults stand in), the room categories may not.
    {"qdef", K::kReset, kLost},
    {"qdef", K::kClose, kLost},
    {"qdef", K::kStall, kLost},
    {"qdef", K::kOverlong, kLost},
    {"qdef", K::kErrorCode, kGoesOn},
    {"qdef", K::kEmptySuccess, kGoesOn},
    {"rcat", K::kReset, kLost},
    {"rcat", K::kClose, kLost},
    {"rcat", K::kStall, kLost},
    {"rcat", K::kOverlong, kLost},
    {"rcat", K::kErrorCode, kLost},
    {"rcat", K::kEmptySuccess, kGoesOn},
    {"sget", K::kReset, kLost},
    {"sget", K::kClose, kLost},
    {"sget", K::kStall, kGoesOn},
    {"sget", K::kOverlong, kLost},
    {"sget", K::kErrorCode, kGoesOn},
    {"sget", K::kEmptySuccess, kGoesOn},
};

std::string StageFaultName(const ::testing::TestParamInfo<StageFault>& info) {
    static const char* const kKinds[] = {"Reset", "Close", "Stall", "Overlong", "ErrorCode", "EmptySuccess", "Body"};
    return std::string(info.param.command) + kKinds[info.param.kind];
}

INSTANTIATE_TEST_SUITE_P(Stages, ServerFaultTableTest, ::testing::ValuesIn(kStageFaults), StageFaultName);

}  // namespace
}  // namespace QuibTest
