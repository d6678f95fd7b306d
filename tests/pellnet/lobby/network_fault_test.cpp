// The lobby client against the server through the fault proxy: delayed,
// split and duplicated frames still log in whole; a dropped answer ends in
// the request's time-out, and a cut, garbage or a closed connection end in
// a reported disconnection. Nothing waits past a bounded time, and no fault
// leaves the client thinking it is logged in. A server that answers the
// connect or the sign-in with something the client cannot follow ends the
// login in the alert that says so, with the link closed.
#include <gtest/gtest.h>

#include <string>

#include "pellnet/frame.h"
#include "pellnet/lobbyapi.h"
#include "pellnet/lobbylogin.h"
#include "pellnet/netconn.h"
#include "pellnet/testing/fault_proxy.h"
#include "pellnet/testing/lobby_fixture.h"

namespace {

using pellnet::testing::FaultProxy;
using pellnet::testing::FrameFault;
using pellnet::testing::NetworkFault;
using pellnet::testing::PumpUntil;
using pellnet::testing::TestClient;
using pellnet::testing::TestServer;

constexpr uint32_t kLoggedIn = PELL_FOURCC('l', 'o', 'g', 'n');
constexpr uint32_t kConnection = PELL_FOURCC('c', 'o', 'n', 'n');

// The server frames a clean login takes, to aim faults at each of them.
int FramesOfALogin(TestServer& server) {
    FaultProxy proxy(server.Port(), {});
    TestClient client;
    EXPECT_TRUE(client.ConnectAndLogin(proxy.Port(), "ann", "pitch side"));
    return proxy.Frames();
}

bool Connected(TestClient& client) {
    return LobbyApiStatus(client.Lobby(), kConnection, nullptr, 0) == PELL_FOURCC('+', 'o', 'n', 'l');
}

TEST(LobbyNetworkFaults, DelayedSplitAndDuplicatedFramesStillLogIn) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pitch side", "Ann"));
    const int frames = FramesOfALogin(server);
    ASSERT_GT(frames, 0);
    std::vector<NetworkFault> faults = {{NetworkFault::kDelay, 1, 40}, {NetworkFault::kSplit, 1, 15}};
    for (int frame = 1; frame <= frames; ++frame) faults.push_back({NetworkFault::kDuplicate, frame, 0});
    for (const NetworkFault& fault : faults) {
        SCOPED_TRACE(testing::Message() << "fault " << fault.kind << " at frame " << fault.frame);
        FaultProxy proxy(server.Port(), fault);
        ASSERT_TRUE(proxy.Started());
        TestClient client;
        EXPECT_TRUE(client.ConnectAndLogin(proxy.Port(), "ann", "pitch side"));
        EXPECT_EQ(LobbyApiStatus(client.Lobby(), kLoggedIn, nullptr, 0), 1);
        // A request after the login still gets its own answer.
        std::string body;
        EXPECT_EQ(client.Request("ping", "", &body), 0);
    }
}

TEST(LobbyNetworkFaults, LostCutGarbledOrClosedStreamsEndInAReportedFailure) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pitch side", "Ann"));
    const int frames = FramesOfALogin(server);
    for (NetworkFault::Kind kind : {NetworkFault::kDrop, NetworkFault::kCut, NetworkFault::kGarbage,
                                    NetworkFault::kClose}) {
        for (int frame = 1; frame <= frames; ++frame) {
            SCOPED_TRACE(testing::Message() << "fault " << kind << " at frame " << frame);
            FaultProxy proxy(server.Port(), {kind, frame, 0});
            TestClient client;
            LobbyApiControl(client.Lobby(), PELL_FOURCC('r', 't', 'i', 'm'), 1500, 0, nullptr);
            const bool loggedIn = client.ConnectAndLogin(proxy.Port(), "ann", "pitch side");
            if (loggedIn) {
                // The fault hit a frame the login does not wait for; the
                // connection must still show it within the time-out.
                EXPECT_EQ(kind, NetworkFault::kDrop) << "only a lost push may go unnoticed by a login";
                continue;
            }
            // The login ended without success and the client knows why: an
            // alert, an offline context, or a connection that is gone.
            EXPECT_TRUE(PumpUntil(
                [&] {
                    const int32_t status =
                        LobbyLoginGetStatus(client.Login(), LobbyLoginGetContext(client.Login()));
                    return status != LOBBYLOGIN_STATUS_NETWORK || !Connected(client);
                },
                5000))
                << "the failure was never reported";
            EXPECT_NE(LobbyApiStatus(client.Lobby(), kLoggedIn, nullptr, 0), 1);
        }
    }
}

struct LyingAnswer {
    const char* command;
    FrameFault::Kind kind;
    std::string body;
    int32_t alert;
};

TEST(LobbyNetworkFaults, AnswersTheLoginCannotFollowEndInTheirAlertWithTheLinkClosed) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pitch side", "Ann"));
    const std::vector<LyingAnswer> answers = {
        // The connect's answer names no next step.
        {"conn", FrameFault::kEmptySuccess, "", LOBBYLOGIN_ALERT_NOSERVER},
        {"conn", FrameFault::kBody, "PART=pelld POP=1", LOBBYLOGIN_ALERT_NOSERVER},
        {"conn", FrameFault::kBody, "GOTO=0", LOBBYLOGIN_ALERT_NOSERVER},
        {"conn", FrameFault::kBody, "GOTO=-99999", LOBBYLOGIN_ALERT_NOSERVER},
        {"conn", FrameFault::kBody, "GOTO=1", LOBBYLOGIN_ALERT_NOSERVER},
        {"conn", FrameFault::kStall, "", LOBBYLOGIN_ALERT_NOSERVER},
        {"conn", FrameFault::kReset, "", LOBBYLOGIN_ALERT_LOSTCONN},
        {"conn", FrameFault::kOverlong, "", LOBBYLOGIN_ALERT_LOSTCONN},
        // The sign-in's success names nobody to be.
        {"pers", FrameFault::kEmptySuccess, "", LOBBYLOGIN_ALERT_LOSTCONN},
        {"pers", FrameFault::kBody, "UID=7 PERS=", LOBBYLOGIN_ALERT_LOSTCONN},
        {"pers", FrameFault::kBody, "UID=7 PERS=\"Ann", LOBBYLOGIN_ALERT_LOSTCONN},
        {"pers", FrameFault::kBody, "UID=7 PERS=" + std::string(10000, 'A'), LOBBYLOGIN_ALERT_LOSTCONN},
        {"pers", FrameFault::kStall, "", LOBBYLOGIN_ALERT_LOSTCONN},
        {"pers", FrameFault::kReset, "", LOBBYLOGIN_ALERT_LOSTCONN},
        {"pers", FrameFault::kOverlong, "", LOBBYLOGIN_ALERT_LOSTCONN},
    };
    for (const LyingAnswer& answer : answers) {
        SCOPED_TRACE(testing::Message() << answer.command << " fault " << answer.kind << " " << answer.body.substr(0, 40));
        FaultProxy proxy(server.Port(), {});
        proxy.PlantFrameFault(answer.command, answer.kind, answer.body);
        TestClient client;
        LobbyApiControl(client.Lobby(), PELL_FOURCC('r', 't', 'i', 'm'), 1000, 0, nullptr);
        LobbyLoginSetContextCB(client.Login(), LOBBYLOGIN_CONTEXT_CONNECT, nullptr, nullptr);
        const std::string where = "NAME=127.0.0.1 PORT=" + std::to_string(proxy.Port());
        ASSERT_EQ(LobbyLoginSubmitCB(client.Login(), LOBBYLOGIN_CONTEXT_CONNECT, where.c_str(), nullptr, nullptr), 0);
        int32_t status = LOBBYLOGIN_STATUS_NETWORK;
        const auto answered = [&](int32_t context) {
            return PumpUntil([&] {
                status = LobbyLoginGetStatus(client.Login(), context);
                return status != LOBBYLOGIN_STATUS_NETWORK;
            }, 5000);
        };
        ASSERT_TRUE(answered(LOBBYLOGIN_CONTEXT_CONNECT));
        if (status == LOBBYLOGIN_STATUS_GOTO) {
            ASSERT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_LOGIN);
            ASSERT_EQ(LobbyLoginSubmitCB(client.Login(), LOBBYLOGIN_CONTEXT_LOGIN, "NAME=ann PASS=\"pitch side\"",
                                         nullptr, nullptr),
                      0);
            ASSERT_TRUE(answered(LOBBYLOGIN_CONTEXT_LOGIN));
        }
        EXPECT_EQ(status, LOBBYLOGIN_STATUS_ALERT);
        EXPECT_TRUE(proxy.FrameFaultMet());
        EXPECT_EQ(LobbyLoginGetAlertEnum(client.Login(), LobbyLoginAlert(client.Login(), 0)), answer.alert);
        EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_OFFLINE);
        EXPECT_NE(LobbyApiStatus(client.Lobby(), kLoggedIn, nullptr, 0), 1);
        EXPECT_TRUE(PumpUntil([&] { return !Connected(client); }, 3000));
    }
    // The server is none the worse: a login straight to it works.
    TestClient client;
    EXPECT_TRUE(client.ConnectAndLogin(server.Port(), "ann", "pitch side"));
}

// A server that names far more users than a lobby holds, and one user many
// times over: the list keeps the bound and counts the ones left out, finds
// users by name and id at once, and the next request still has its answer.
TEST(LobbyNetworkFaults, AFloodOfUsersIsBoundedAndCounted) {
    TestServer server;
    ASSERT_TRUE(server.AddAccount("ann", "pitch side", "Ann"));
    FaultProxy proxy(server.Port(), {});
    TestClient client;
    ASSERT_TRUE(client.ConnectAndLogin(proxy.Port(), "ann", "pitch side"));
    const int32_t before = LobbyApiStatus(client.Lobby(), PELL_FOURCC('l', 'c', 'n', 't'), nullptr, 0);
    constexpr int kPushed = LOBBYAPI_MAX_USERS + 50;
    std::string flood;
    uint8_t frame[128];
    auto push = [&](const char* kind, const std::string& body) {
        const int32_t size = PellFrameEncode(frame, int32_t(sizeof(frame)), PELL_FOURCC(kind[0], kind[1], kind[2], kind[3]),
                                             0, 0, body.c_str(), -1);
        ASSERT_GT(size, 0);
        flood.append(reinterpret_cast<const char*>(frame), size_t(size));
    };
    for (int i = 0; i < 1000; ++i) push("+usr", "UID=900000 PERS=Echo");
    for (int i = 0; i < kPushed; ++i) push("+usr", "UID=" + std::to_string(1000 + i) + " PERS=u" + std::to_string(i));
    proxy.Inject(flood);
    std::string body;
    ASSERT_TRUE(PumpUntil([&] {
        return LobbyApiStatus(client.Lobby(), PELL_FOURCC('u', 'l', 'f', 't'), nullptr, 0) > 0 &&
               LobbyApiStatus(client.Lobby(), PELL_FOURCC('l', 'c', 'n', 't'), nullptr, 0) == LOBBYAPI_MAX_USERS;
    }, 20000));
    EXPECT_EQ(client.Request("ping", "", &body), 0);
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), PELL_FOURCC('u', 'l', 'f', 't'), nullptr, 0),
              kPushed + 1 + before - LOBBYAPI_MAX_USERS);
    const LobbyUserT* echo = LobbyApiGetUserInfo(client.Lobby(), "ECHO");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->iUserId, 900000);
    EXPECT_EQ(LobbyApiGetUserInfo(client.Lobby(), "u9999"), nullptr) << "past the bound";
    // A user who leaves makes room for one more.
    flood.clear();
    push("-usr", "UID=1000 PERS=u0");
    push("+usr", "UID=5 PERS=Late");
    proxy.Inject(flood);
    ASSERT_TRUE(PumpUntil([&] { return LobbyApiGetUserInfo(client.Lobby(), "late") != nullptr; }));
    EXPECT_EQ(LobbyApiGetUserInfo(client.Lobby(), "u0"), nullptr);
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), PELL_FOURCC('l', 'c', 'n', 't'), nullptr, 0), LOBBYAPI_MAX_USERS);
}

}  // namespace
