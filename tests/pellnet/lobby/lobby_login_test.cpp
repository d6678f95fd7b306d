// The login dialogue against the in-process server: credentials, the
// dialogue contexts the server can move a login into, scripted alerts, and
// the presence two logged-in clients see of each other.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pellnet/netconn.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "pellnet/testing/loopback_listener.h"

namespace {

using pellnet::testing::PumpFor;
using pellnet::testing::PumpUntil;
using pellnet::testing::TestClient;
using pellnet::testing::TestServer;

constexpr uint32_t kLogn = PELL_FOURCC('l', 'o', 'g', 'n');

std::string Credentials(const char* name, const char* password) {
    char text[1024] = "";
    EXPECT_GT(TagFieldSetString(text, sizeof(text), "NAME", name), 0);
    EXPECT_GT(TagFieldSetString(text, sizeof(text), "PASS", password), 0);
    return text;
}

// Scripts the server's answer to the client's next request of a command
// ("CMD=auth GOTO=2").
void Script(TestClient& client, const char* control) {
    ASSERT_GT(LobbyApiRequestCB(client.Lobby(), PELL_FOURCC('c', 't', 'r', 'l'), control, nullptr, nullptr), 0);
}

// The caller's alert table: the library answers its rows by alert number.
const LobbyLoginAlertT* AlertTable() {
    static LobbyLoginAlertT table[LOBBYLOGIN_NUMALERTS];
    for (int32_t i = 0; i < LOBBYLOGIN_NUMALERTS; ++i) table[i] = {i, "QUIB_ACC_ERR", "QUIB_A_R30", ""};
    table[20].pMessage = "QUIB_A_R9";
    return table;
}

TEST(LobbyLogin, CredentialsDecideBetweenDoneAndAnAlert) {
    TestServer server;
    ASSERT_TRUE(server.AddAccount("kate@example.com", "right horse", "KeeperKate"));
    // The longest password a game sends; a longer account could never sign
    // in, and the server makes none.
    const std::string kRightLong(pelld::kMaxSignInPassword, 'p');
    ASSERT_TRUE(server.AddAccount("long@example.com", kRightLong, "Longo"));
    EXPECT_FALSE(server.AddAccount("longer@example.com", kRightLong + "p", "Longer"));
    EXPECT_FALSE(server.AddAccount(std::string(pelld::kMaxSignInName + 1, 'n'), "pw", "Named"));
    const std::string kLongPassword = kRightLong + "extra";
    struct Case {
        const char* what;
        const char* name;
        const char* password;
        int32_t status;
        int32_t alert;  // -1: none
    };
    const Case cases[] = {
        {"right password", "kate@example.com", "right horse", LOBBYLOGIN_STATUS_GOTO, -1},
        {"wrong password", "kate@example.com", "wrong horse", LOBBYLOGIN_STATUS_ALERT, 25},
        {"no such account", "nobody@example.com", "x", LOBBYLOGIN_STATUS_ALERT, 3},
        {"a password that tries to add a field", "kate@example.com", "x NAME=kate@example.com",
         LOBBYLOGIN_STATUS_ALERT, 25},
        // Cut to the account's length it would be the right password:
        // refused, not cut.
        {"the right password with more behind it", "long@example.com", kLongPassword.c_str(),
         LOBBYLOGIN_STATUS_ALERT, 25},
    };
    for (const Case& c : cases) {
        TestClient client;
        ASSERT_TRUE(client.Connect(server.Port())) << c.what;
        // The server's configuration: the login context, the partition and the population first.
        const std::string configuration = LobbyApiInfo(client.Lobby(), PELL_FOURCC('c', 'o', 'n', 'f'));
        EXPECT_EQ(configuration.rfind("GOTO=3 PART=pelld POP=0", 0), 0u) << c.what << ": " << configuration;
        EXPECT_EQ(client.SubmitAndWait(Credentials(c.name, c.password).c_str()), c.status) << c.what;
        const LobbyLoginAlertT* alert = LobbyLoginAlert(client.Login(), LobbyLoginGetContext(client.Login()));
        if (c.alert < 0) {
            EXPECT_EQ(alert, nullptr) << c.what;
            EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_DONE) << c.what;
            EXPECT_EQ(LobbyApiStatus(client.Lobby(), kLogn, nullptr, 0), 1) << c.what;
        } else {
            ASSERT_NE(alert, nullptr) << c.what;
            EXPECT_EQ(LobbyLoginGetAlertEnum(client.Login(), alert), c.alert) << c.what;
            EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_LOGIN) << c.what;
            EXPECT_EQ(LobbyApiStatus(client.Lobby(), kLogn, nullptr, 0), 0) << c.what;
        }
    }
}

TEST(LobbyLogin, TheLoginReplyFillsTheSelfRecordAndThePersResponse) {
    TestServer server;
    ASSERT_TRUE(server.AddAccount("kate@example.com", "pw", "KeeperKate"));
    TestClient client;
    ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "kate@example.com", "pw"));
    const LobbyMsgT* response = LobbyLoginGetLastResponse(client.Login());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->uKind, PELL_FOURCC('p', 'e', 'r', 's'));
    EXPECT_EQ(TagFieldFind(response->pData, "PASS"), nullptr);  // the secret never comes back

    uint8_t self[LOBBYUSER_SIZE];
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), PELL_FOURCC('s', 'e', 'l', 'f'), self, sizeof(self)), LOBBYUSER_SIZE);
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), PELL_FOURCC('s', 'e', 'l', 'f'), self, LOBBYUSER_SIZE - 1), -1);
    int32_t id;
    memcpy(&id, self, 4);
    EXPECT_GT(id, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(self + 8), "KeeperKate");
    char persona[16];
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), PELL_FOURCC('p', 'e', 'r', 's'), persona, sizeof(persona)), 10);
    EXPECT_STREQ(persona, "KeeperKate");
    uint8_t serv[32];
    ASSERT_EQ(LobbyApiStatus(client.Lobby(), PELL_FOURCC('s', 'e', 'r', 'v'), serv, sizeof(serv)), 32);
    int32_t population;
    memcpy(&population, serv + 16, 4);
    EXPECT_EQ(population, 1);
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), PELL_FOURCC('p', 'a', 'r', 't'), persona, sizeof(persona)), 5);
    EXPECT_STREQ(persona, "pelld");
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), PELL_FOURCC('c', 'o', 'n', 'n'), nullptr, 0), int32_t(NETCONN_ONLINE));
}

TEST(LobbyLogin, DialogueContextsAreAnsweredAndThenTheLoginEnds) {
    TestServer server;
    // An account whose next login must accept the terms first.
    ASSERT_TRUE(server.AddAccount("tom@example.com", "pw", "Tom", LOBBYLOGIN_CONTEXT_TOS));
    TestClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    EXPECT_EQ(client.SubmitAndWait(Credentials("tom@example.com", "pw").c_str()), LOBBYLOGIN_STATUS_GOTO);
    EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_TOS);
    EXPECT_STREQ(LobbyLoginParams(client.Login(), LOBBYLOGIN_CONTEXT_TOS), "MAIL=tom@example.com");
    EXPECT_STREQ(LobbyLoginParams(client.Login(), LOBBYLOGIN_CONTEXT_LOGIN), "");
    // Submitting for a context that is not the current one sends nothing.
    EXPECT_EQ(LobbyLoginSubmitCB(client.Login(), LOBBYLOGIN_CONTEXT_LOGIN, "", nullptr, nullptr), -1);
    EXPECT_EQ(client.SubmitAndWait("ACCEPT=1"), LOBBYLOGIN_STATUS_GOTO);
    EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_DONE);
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), kLogn, nullptr, 0), 1);
}

TEST(LobbyLogin, AnAccountCreatedInTheCreateContextCanLogInLater) {
    TestServer server;
    {
        TestClient client;
        ASSERT_TRUE(client.Connect(server.Port()));
        // The server is told to send this login to account creation.
        ASSERT_GT(LobbyApiRequestCB(client.Lobby(), PELL_FOURCC('c', 't', 'r', 'l'), "CMD=auth GOTO=2", nullptr,
                                    nullptr),
                  0);
        EXPECT_EQ(client.SubmitAndWait(Credentials("new@example.com", "").c_str()), LOBBYLOGIN_STATUS_GOTO);
        ASSERT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_CREATE);
        EXPECT_STREQ(LobbyLoginParams(client.Login(), LOBBYLOGIN_CONTEXT_CREATE), "MAIL=new@example.com");
        EXPECT_EQ(client.SubmitAndWait("MAIL=new@example.com PASS=\"fresh pw\" PERS=Newbie"), LOBBYLOGIN_STATUS_GOTO);
        EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_DONE);
    }
    TestClient again;
    ASSERT_TRUE(again.ConnectAndLogin(server.Port(), "new@example.com", "fresh pw"));
    char persona[16];
    LobbyApiStatus(again.Lobby(), PELL_FOURCC('p', 'e', 'r', 's'), persona, sizeof(persona));
    EXPECT_STREQ(persona, "Newbie");

    // Creating the same account again is a non-fatal alert in CREATE.
    TestClient twice;
    ASSERT_TRUE(twice.Connect(server.Port()));
    LobbyLoginSetContextCB(twice.Login(), LOBBYLOGIN_CONTEXT_CREATE, nullptr, nullptr);
    EXPECT_EQ(twice.SubmitAndWait("MAIL=new@example.com PASS=other"), LOBBYLOGIN_STATUS_ALERT);
    EXPECT_EQ(LobbyLoginGetAlertEnum(twice.Login(), LobbyLoginAlert(twice.Login(), LOBBYLOGIN_CONTEXT_CREATE)), 20);
    EXPECT_EQ(LobbyLoginGetContext(twice.Login()), LOBBYLOGIN_CONTEXT_CREATE);
    // An account without a password is never made.
    EXPECT_EQ(twice.SubmitAndWait("MAIL=open@example.com PASS=\"\""), LOBBYLOGIN_STATUS_ALERT);
    EXPECT_EQ(LobbyLoginGetAlertEnum(twice.Login(), LobbyLoginAlert(twice.Login(), LOBBYLOGIN_CONTEXT_CREATE)), 21);
    EXPECT_FALSE(server.Server().Accounts().Find("open@example.com", nullptr));
}

// The form that a sign-in of a name without an account meets makes the
// account of that name: its MAIL is only the e-mail, so the game, signing
// in under its own name again, reaches the account made.
TEST(LobbyLogin, TheNewAccountFormMakesTheAccountTheGameSignsInWith) {
    pelld::ServerOptions options;
    options.questions.createAccounts = true;
    TestServer server(options);
    ASSERT_TRUE(server.AddAccount("alice", "pw", "Alice"));
    {
        TestClient client;
        ASSERT_TRUE(client.Connect(server.Port()));
        EXPECT_EQ(client.SubmitAndWait(Credentials("newbie", "sunlit").c_str()), LOBBYLOGIN_STATUS_GOTO);
        ASSERT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_CREATE);
        EXPECT_STREQ(LobbyLoginParams(client.Login(), LOBBYLOGIN_CONTEXT_CREATE), "MAIL=newbie");
        // An e-mail that names another account is in use.
        EXPECT_EQ(client.SubmitAndWait("MAIL=alice PASS=sunlit"), LOBBYLOGIN_STATUS_GOTO);
        ASSERT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_DUPACCT);
        LobbyLoginSetContextCB(client.Login(), LOBBYLOGIN_CONTEXT_CREATE, nullptr, nullptr);
        EXPECT_EQ(client.SubmitAndWait("MAIL=newbie@example.com PASS=sunlit"), LOBBYLOGIN_STATUS_GOTO);
        EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_DONE);
    }
    EXPECT_FALSE(server.Server().Accounts().Find("newbie@example.com", nullptr));
    TestClient again;
    ASSERT_TRUE(again.ConnectAndLogin(server.Port(), "newbie", "sunlit"));
    char persona[16];
    LobbyApiStatus(again.Lobby(), PELL_FOURCC('p', 'e', 'r', 's'), persona, sizeof(persona));
    EXPECT_STREQ(persona, "newbie");
}

// An account no game could sign in to (a name or password longer than a
// game sends) or with a persona longer than the lobby's is never made, and
// nothing is cut to make it: the creation gets a non-fatal alert.
TEST(LobbyLogin, AnAccountThatCouldNeverSignInIsNotCreated) {
    TestServer server;
    TestClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    const std::string fitting(pelld::kMaxSignInName, 'n');
    const struct {
        std::string text;
        std::string name;
        int32_t alert;
    } cases[] = {
        {"MAIL=" + fitting + "x PASS=pw", fitting + "x", 20},
        {"MAIL=" + fitting.substr(0, pelld::kMaxSignInName - 1) + "\xC3\xA9 PASS=pw",
         fitting.substr(0, pelld::kMaxSignInName - 1) + "\xC3\xA9", 20},
        {"MAIL=pw@example.com PASS=" + std::string(pelld::kMaxSignInPassword + 1, 'p'), "pw@example.com", 17},
        {"MAIL=pers@example.com PASS=pw PERS=SixteenCharacter", "pers@example.com", 20},
    };
    for (const auto& c : cases) {
        LobbyLoginSetContextCB(client.Login(), LOBBYLOGIN_CONTEXT_CREATE, nullptr, nullptr);
        EXPECT_EQ(client.SubmitAndWait(c.text.c_str()), LOBBYLOGIN_STATUS_ALERT) << c.text;
        EXPECT_EQ(LobbyLoginGetAlertEnum(client.Login(), LobbyLoginAlert(client.Login(), LOBBYLOGIN_CONTEXT_CREATE)),
                  c.alert)
            << c.text;
        EXPECT_FALSE(server.Server().Accounts().Find(c.name, nullptr)) << c.text;
    }
    // The longest that fits is made.
    LobbyLoginSetContextCB(client.Login(), LOBBYLOGIN_CONTEXT_CREATE, nullptr, nullptr);
    EXPECT_EQ(client.SubmitAndWait(("MAIL=" + fitting + " PASS=" + std::string(pelld::kMaxSignInPassword, 'p')).c_str()),
              LOBBYLOGIN_STATUS_GOTO);
    EXPECT_TRUE(server.Server().Accounts().Find(fitting, nullptr));
}

struct SubmitLog {
    std::vector<std::pair<int32_t, int32_t>> calls;  // previous context, status
    static void OnSubmit(LobbyLoginRefT*, int32_t previous, int32_t status, void* self) {
        static_cast<SubmitLog*>(self)->calls.push_back({previous, status});
    }
};

TEST(LobbyLogin, AScriptedAlertReachesTheClientOnceWithTheCallersTableRow) {
    TestServer server;
    ASSERT_TRUE(server.AddAccount("kate@example.com", "pw", "Kate"));
    TestClient client;
    LobbyLoginRefT* login = LobbyLoginCreate(client.Lobby(), AlertTable());
    LobbyLoginSetContextCB(login, LOBBYLOGIN_CONTEXT_CONNECT, nullptr, nullptr);
    char params[64] = "NAME=*127.0.0.1";  // a secure address is marked with '*'
    TagFieldSetNumber(params, sizeof(params), "PORT", server.Port());
    ASSERT_EQ(LobbyLoginSubmitCB(login, LOBBYLOGIN_CONTEXT_CONNECT, params, nullptr, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return LobbyLoginGetContext(login) == LOBBYLOGIN_CONTEXT_LOGIN; }));

    ASSERT_GT(LobbyApiRequestCB(client.Lobby(), PELL_FOURCC('c', 't', 'r', 'l'), "CMD=auth ALERT=20 CODE=acct",
                                nullptr, nullptr),
              0);
    SubmitLog log;
    ASSERT_EQ(LobbyLoginSubmitCB(login, LOBBYLOGIN_CONTEXT_LOGIN, Credentials("kate@example.com", "pw").c_str(),
                                 SubmitLog::OnSubmit, &log),
              0);
    EXPECT_EQ(LobbyLoginGetStatus(login, LOBBYLOGIN_CONTEXT_LOGIN), LOBBYLOGIN_STATUS_NETWORK);
    ASSERT_TRUE(PumpUntil([&] { return !log.calls.empty(); }));
    EXPECT_EQ(log.calls[0].first, LOBBYLOGIN_CONTEXT_LOGIN);
    EXPECT_EQ(log.calls[0].second, LOBBYLOGIN_STATUS_ALERT);

    // The callback is told of the alert without using up its one report: the
    // caller's own poll (how the SDK's login stages see alerts) still gets
    // it, once; the record stays until the next submission.
    EXPECT_EQ(LobbyLoginGetStatus(login, LOBBYLOGIN_CONTEXT_LOGIN), LOBBYLOGIN_STATUS_ALERT);
    EXPECT_EQ(LobbyLoginGetStatus(login, LOBBYLOGIN_CONTEXT_LOGIN), LOBBYLOGIN_STATUS_IDLE);
    const LobbyLoginAlertT* alert = LobbyLoginAlert(login, LOBBYLOGIN_CONTEXT_LOGIN);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert, &AlertTable()[20]);
    EXPECT_STREQ(alert->pMessage, "QUIB_A_R9");
    const LobbyMsgT* response = LobbyLoginGetLastResponse(login);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->iCode, int32_t(PELL_FOURCC('a', 'c', 'c', 't')));

    // The script is used up: the same submission now logs in.
    ASSERT_EQ(LobbyLoginSubmitCB(login, LOBBYLOGIN_CONTEXT_LOGIN, Credentials("kate@example.com", "pw").c_str(),
                                 nullptr, nullptr),
              0);
    EXPECT_EQ(LobbyLoginAlert(login, LOBBYLOGIN_CONTEXT_LOGIN), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return LobbyLoginGetContext(login) == LOBBYLOGIN_CONTEXT_DONE; }));
    LobbyLoginDestroy(login);
}

// An answer that leads nowhere (asks again what was just answered, names
// a context no login has, or none, or no number) ends the login in the
// alert that says so, described by the library itself, and closes the link:
// it never leaves the login idle in the context it had.
TEST(LobbyLogin, AnAnswerThatLeadsNowhereEndsInItsAlert) {
    TestServer server;
    ASSERT_TRUE(server.AddAccount("kate@example.com", "pw", "Kate"));
    for (const char* answer : {"GOTO=3", "GOTO=9", "GOTO=0", "GOTO=1", "GOTO=4096", "GOTO=-1", "GOTO=abc", "GOTO=5x",
                               "GOTO=", "MAIL=kate@example.com", ""}) {
        TestClient client;
        ASSERT_TRUE(client.Connect(server.Port())) << answer;
        char control[128] = "CMD=auth";
        ASSERT_GT(TagFieldSetString(control, sizeof(control), "ANSWER", answer), 0);
        Script(client, control);
        EXPECT_EQ(client.SubmitAndWait(Credentials("kate@example.com", "pw").c_str()), LOBBYLOGIN_STATUS_ALERT)
            << answer;
        EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_OFFLINE) << answer;
        const LobbyLoginAlertT* alert = LobbyLoginAlert(client.Login(), LOBBYLOGIN_CONTEXT_OFFLINE);
        ASSERT_NE(alert, nullptr) << answer;
        EXPECT_EQ(alert->iCode, LOBBYLOGIN_ALERT_NOWHERE) << answer;
        EXPECT_STREQ(alert->pMessage, "QUIB_LOGIN_ANSWER_LEADS_NOWHERE") << answer;
        EXPECT_EQ(LobbyLoginGetStatus(client.Login(), LOBBYLOGIN_CONTEXT_OFFLINE), LOBBYLOGIN_STATUS_OFFLINE) << answer;
    }
    // A known next context is followed, as before.
    TestClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    Script(client, "CMD=auth ANSWER=GOTO=5");
    EXPECT_EQ(client.SubmitAndWait(Credentials("kate@example.com", "pw").c_str()), LOBBYLOGIN_STATUS_GOTO);
    EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_TOS);
}

// An address the link cannot take is a server that cannot be reached: the
// next status read answers the alert, and the login does not wait for an
// answer that never comes.
TEST(LobbyLogin, OnlyTheLoopbackInterfaceIsEverContacted) {
    TestClient client;
    for (const char* text : {"NAME=192.0.2.1 PORT=80", "NAME=example.com PORT=80", "NAME=no-such-name.invalid PORT=80",
                             "NAME=127.0.0.1 PORT=0", "NAME=127.0.0.1 PORT=70000", "PORT=80"}) {
        LobbyLoginSetContextCB(client.Login(), LOBBYLOGIN_CONTEXT_CONNECT, nullptr, nullptr);
        EXPECT_EQ(LobbyLoginSubmitCB(client.Login(), LOBBYLOGIN_CONTEXT_CONNECT, text, nullptr, nullptr), -2) << text;
        EXPECT_EQ(LobbyLoginGetStatus(client.Login(), LOBBYLOGIN_CONTEXT_CONNECT), LOBBYLOGIN_STATUS_ALERT) << text;
        EXPECT_EQ(LobbyLoginGetAlertEnum(client.Login(), LobbyLoginAlert(client.Login(), 0)), LOBBYLOGIN_ALERT_NOSERVER)
            << text;
        EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_OFFLINE) << text;
    }
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), PELL_FOURCC('c', 'o', 'n', 'n'), nullptr, 0),
              int32_t(NETCONN_DISCONNECTED));
}

// Asks the client to connect to `port` on `host` (TIME bounds the wait when
// given); whether the request was taken.
bool Connect(TestClient& client, const char* host, uint16_t port, int32_t timeMs = 0) {
    LobbyLoginSetContextCB(client.Login(), LOBBYLOGIN_CONTEXT_CONNECT, nullptr, nullptr);
    char params[64];
    snprintf(params, sizeof(params), "NAME=%s", host);
    if (timeMs > 0) TagFieldSetNumber(params, sizeof(params), "TIME", timeMs);
    TagFieldSetNumber(params, sizeof(params), "PORT", port);
    return LobbyLoginSubmitCB(client.Login(), LOBBYLOGIN_CONTEXT_CONNECT, params, nullptr, nullptr) == 0;
}

// A server that was never reached and one that went after the connection
// came up are told apart: the player reads "cannot be reached" for the
// first, "the connection was lost" only for the second.
TEST(LobbyLogin, ARefusedConnectionEndsInTheNoServerAlert) {
    uint16_t port;
    {
        TestServer gone;  // a port that was just free
        port = gone.Port();
    }
    TestClient client;
    ASSERT_TRUE(Connect(client, "127.0.0.1", port));
    int32_t status = 0;
    ASSERT_TRUE(PumpUntil([&] {
        status = LobbyLoginGetStatus(client.Login(), LOBBYLOGIN_CONTEXT_CONNECT);
        return status != LOBBYLOGIN_STATUS_NETWORK;
    }));
    EXPECT_EQ(status, LOBBYLOGIN_STATUS_ALERT);
    EXPECT_EQ(LobbyLoginGetAlertEnum(client.Login(), LobbyLoginAlert(client.Login(), 0)), LOBBYLOGIN_ALERT_NOSERVER);
    EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_OFFLINE);
}

TEST(LobbyLogin, AServerLostAfterTheConnectionCameUpEndsInTheLostConnectionAlert) {
    auto server = std::make_unique<TestServer>();
    ASSERT_TRUE(server->AddAccount("kate@example.com", "pw", "KeeperKate"));
    TestClient client;
    ASSERT_TRUE(client.Connect(server->Port()));
    server.reset();
    // The credentials go to a server that is no longer there.
    const int32_t status = client.SubmitAndWait(Credentials("kate@example.com", "pw").c_str());
    EXPECT_EQ(status, LOBBYLOGIN_STATUS_ALERT);
    EXPECT_EQ(LobbyLoginGetAlertEnum(client.Login(), LobbyLoginAlert(client.Login(), 0)), LOBBYLOGIN_ALERT_LOSTCONN);
}

struct Presence {
    std::vector<std::pair<uint32_t, std::string>> seen;  // type, persona
    static void OnUser(LobbyApiRefT*, int32_t kind, const LobbyMsgT* msg, void* self) {
        EXPECT_EQ(kind, LOBBYAPI_KIND_USER);
        char persona[16];
        TagFieldGetString(TagFieldFind(msg->pData, "PERS"), persona, sizeof(persona), "");
        static_cast<Presence*>(self)->seen.push_back({msg->uKind, persona});
    }
};

TEST(LobbyLogin, TwoClientsOfOneServerSeeEachOthersPresence) {
    TestServer server;
    ASSERT_TRUE(server.AddAccount("ann", "pw1", "Ann"));
    ASSERT_TRUE(server.AddAccount("bob", "pw2", "Bob"));
    constexpr uint32_t kSele = PELL_FOURCC('s', 'e', 'l', 'e');
    constexpr uint32_t kPlusUser = PELL_FOURCC('+', 'u', 's', 'r');

    TestClient ann;
    Presence annSees;
    ASSERT_TRUE(ann.ConnectAndLogin(server.Port(), "ann", "pw1"));
    LobbyApiSetCallback(ann.Lobby(), LOBBYAPI_KIND_USER, Presence::OnUser, &annSees);
    ASSERT_GT(LobbyApiRequestCB(ann.Lobby(), kSele, "USERS=1 ASYNC=1", nullptr, nullptr), 0);

    auto bob = std::make_unique<TestClient>();
    Presence bobSees;
    ASSERT_TRUE(bob->ConnectAndLogin(server.Port(), "bob", "pw2"));
    LobbyApiSetCallback(bob->Lobby(), LOBBYAPI_KIND_USER, Presence::OnUser, &bobSees);
    ASSERT_GT(LobbyApiRequestCB(bob->Lobby(), kSele, "USERS=1", nullptr, nullptr), 0);

    ASSERT_TRUE(PumpUntil([&] { return !annSees.seen.empty() && !bobSees.seen.empty(); }));
    EXPECT_EQ(annSees.seen[0], std::make_pair(kPlusUser, std::string("Bob")));
    EXPECT_EQ(bobSees.seen[0], std::make_pair(kPlusUser, std::string("Ann")));
    const LobbyUserT* bobRecord = LobbyApiGetUserInfo(ann.Lobby(), "BOB");
    ASSERT_NE(bobRecord, nullptr);
    EXPECT_GT(bobRecord->iUserId, 0);
    EXPECT_EQ(LobbyApiStatus(ann.Lobby(), PELL_FOURCC('l', 'c', 'n', 't'), nullptr, 0), 1);

    // Bob leaves: Ann is told and forgets him.
    bob.reset();
    ASSERT_TRUE(PumpUntil([&] { return annSees.seen.size() == 2; }));
    EXPECT_EQ(annSees.seen[1], std::make_pair(PELL_FOURCC('-', 'u', 's', 'r'), std::string("Bob")));
    EXPECT_EQ(LobbyApiGetUserInfo(ann.Lobby(), "Bob"), nullptr);
}

TEST(LobbyLogin, OnePersonaIsOnlineOnceAndKeepAlivesHoldAQuietSession) {
    pelld::ServerOptions options;
    options.idleTimeoutMs = 300;
    TestServer server(options);
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    TestClient first;
    LobbyApiControl(first.Lobby(), PELL_FOURCC('k', 'a', 'l', 'v'), 50, 0, nullptr);
    ASSERT_TRUE(first.ConnectAndLogin(server.Port(), "ann", "pw"));
    TestClient second;
    ASSERT_TRUE(second.Connect(server.Port()));
    EXPECT_EQ(second.SubmitAndWait(Credentials("ann", "pw").c_str()), LOBBYLOGIN_STATUS_ALERT);
    EXPECT_EQ(LobbyLoginGetAlertEnum(second.Login(), LobbyLoginAlert(second.Login(), 3)), 19);
    // The second session says nothing more and is closed; the first is kept
    // alive by its keep-alive requests.
    PumpFor(700);
    EXPECT_EQ(LobbyApiStatus(first.Lobby(), kLogn, nullptr, 0), 1);
    EXPECT_EQ(LobbyLoginGetStatus(second.Login(), LOBBYLOGIN_CONTEXT_LOGIN), LOBBYLOGIN_STATUS_OFFLINE);
}

// A player filling a form of the sign-in (a new account's) sends nothing
// until OK: the client's keep-alives hold the link past the server's
// silence bound, and the form's answer still signs in.
TEST(LobbyLogin, KeepAlivesHoldTheLinkWhileAFormIsFilled) {
    pelld::ServerOptions options;
    options.idleTimeoutMs = 300;
    TestServer server(options);
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    TestClient client;
    LobbyApiControl(client.Lobby(), PELL_FOURCC('k', 'a', 'l', 'v'), 50, 0, nullptr);
    ASSERT_TRUE(client.Connect(server.Port()));
    Script(client, "CMD=auth GOTO=2");
    EXPECT_EQ(client.SubmitAndWait(Credentials("new@example.com", "").c_str()), LOBBYLOGIN_STATUS_GOTO);
    ASSERT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_CREATE);
    PumpFor(1000);
    EXPECT_EQ(LobbyLoginGetStatus(client.Login(), LOBBYLOGIN_CONTEXT_CREATE), LOBBYLOGIN_STATUS_IDLE);
    EXPECT_EQ(server.CountLogged("silent too long"), 0);
    EXPECT_EQ(client.SubmitAndWait("MAIL=new@example.com PASS=fresh PERS=Newbie"), LOBBYLOGIN_STATUS_GOTO);
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), kLogn, nullptr, 0), 1);
}

// The keep-alive's answer carries the server population. A client that
// sends requests all the time still sends it on its interval, so it learns
// that a second user has arrived.
TEST(LobbyLogin, KeepAlivesGoOutOnTheirIntervalWhileRequestsFlow) {
    TestServer server;
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
    TestClient ann;
    LobbyApiControl(ann.Lobby(), PELL_FOURCC('k', 'a', 'l', 'v'), 100, 0, nullptr);
    ASSERT_TRUE(ann.ConnectAndLogin(server.Port(), "ann", "pw"));
    const auto population = [&] {
        uint8_t serv[32] = {};
        LobbyApiStatus(ann.Lobby(), PELL_FOURCC('s', 'e', 'r', 'v'), serv, sizeof serv);
        int32_t value = 0;
        memcpy(&value, serv + 16, sizeof value);
        return value;
    };
    // Read before Bob arrives: on a slow machine Ann's first keep-alive can
    // come back after Bob's login already.
    EXPECT_EQ(population(), 1);
    TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "pw"));
    // Requests back to back: the link is never quiet for an interval.
    ASSERT_TRUE(PumpUntil([&] {
        if (ann.Request("sele", "") != 0) return true;
        return population() == 2;
    }));
    EXPECT_EQ(population(), 2);
}

}  // namespace

namespace {

// A peer that is not a lobby server: it accepts one connection and answers
// with bytes that are no frame. Something took the connection, so the link
// is dropped as a lost one, not as a server that cannot be reached.
TEST(LobbyLogin, AServerThatSendsNoFramesIsDroppedWithTheLostConnectionAlert) {
    pellnet::testing::LoopbackListener listener;
    ASSERT_TRUE(listener.Listening());

    TestClient client;
    ASSERT_TRUE(Connect(client, "localhost", listener.Port()));
    int peer = -1;
    ASSERT_TRUE(PumpUntil([&] { return (peer = listener.AcceptWaiting()) >= 0; }));
    const char reply[] = "HTTP/1.1 400 Bad Request\r\n\r\n";
    ASSERT_EQ(send(peer, reply, sizeof(reply) - 1, MSG_NOSIGNAL), ssize_t(sizeof(reply) - 1));

    ASSERT_TRUE(PumpUntil([&] { return LobbyLoginGetContext(client.Login()) == LOBBYLOGIN_CONTEXT_OFFLINE; }));
    EXPECT_EQ(LobbyLoginGetAlertEnum(client.Login(), LobbyLoginAlert(client.Login(), 0)), LOBBYLOGIN_ALERT_LOSTCONN);
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), PELL_FOURCC('c', 'o', 'n', 'n'), nullptr, 0),
              int32_t(NETCONN_DISCONNECTED));
}

// A listener on loopback that never answers the connect: one that takes
// the connection and says nothing, one that never accepts, one whose
// backlog is full so that the connection never comes up. Each ends in the
// no-server alert within the transaction time-out (TIME), and the link is
// dropped.
TEST(LobbyLogin, AServerThatNeverAnswersEndsInTheNoServerAlertWithinTheTimeOut) {
    enum class Silence { AcceptsAndSaysNothing, NeverAccepts, BacklogFull };
    for (const Silence silence : {Silence::AcceptsAndSaysNothing, Silence::NeverAccepts, Silence::BacklogFull}) {
        SCOPED_TRACE(int(silence));
        pellnet::testing::LoopbackListener listener(silence == Silence::BacklogFull);
        ASSERT_TRUE(listener.Listening());

        TestClient client;
        ASSERT_TRUE(Connect(client, "127.0.0.1", listener.Port(), 300));
        int32_t status = LOBBYLOGIN_STATUS_NETWORK;
        ASSERT_TRUE(PumpUntil([&] {
            if (silence == Silence::AcceptsAndSaysNothing) listener.AcceptWaiting();
            status = LobbyLoginGetStatus(client.Login(), LOBBYLOGIN_CONTEXT_CONNECT);
            return status != LOBBYLOGIN_STATUS_NETWORK;
        }));
        EXPECT_EQ(status, LOBBYLOGIN_STATUS_ALERT);
        EXPECT_EQ(LobbyLoginGetAlertEnum(client.Login(), LobbyLoginAlert(client.Login(), 0)),
                  LOBBYLOGIN_ALERT_NOSERVER);
        EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_OFFLINE);
        EXPECT_EQ(LobbyApiStatus(client.Lobby(), PELL_FOURCC('c', 'o', 'n', 'n'), nullptr, 0),
                  int32_t(NETCONN_DISCONNECTED));
    }
}

}  // namespace
