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
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "pellnet/testing/fault_proxy.h"
#include "quib/content/news/news_file_collection_concrete.h"
#include "quib/game/session/game_session_install.h"
#include "quib/lobby/games/lobby_games.h"
#include "quib/lobby/lobby_install.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/game/session/summary_join_operation.h"
#include "quib/lobby/unsent_reports.h"
#include "tests/quib/lobby/games/games_fixture.h"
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
    {"sget", K::kStall, kLost},
    {"sget", K::kOverlong, kLost},
    {"sget", K::kErrorCode, kGoesOn},
    {"sget", K::kEmptySuccess, kGoesOn},
};

std::string StageFaultName(const ::testing::TestParamInfo<StageFault>& info) {
    static const char* const kKinds[] = {"Reset",        "Close", "Stall",  "Overlong",
                                         "ErrorCode",    "EmptySuccess", "Body", "Silence"};
    return std::string(info.param.command) + kKinds[info.param.kind];
}

INSTANTIATE_TEST_SUITE_P(Stages, ServerFaultTableTest, ::testing::ValuesIn(kStageFaults), StageFaultName);


// ---- The requests of the screens once signed in ----------------------------
//
// Each request the screens make, and each message the lobby pushes, meets a
// server that stalls mid-frame, goes silent both ways, resets, or answers
// with a count past what follows. A broken or silent link is given up
// within two time-outs (the keep-alive waits like any request), every
// waiter hears it lost once and never a success, and the next sign-in
// works; a lie ends the request with what came. One test per fault walks
// every request, so a sign-in is shared by the request before it (it is
// that request's next sign-in) and the walk stays short.

using namespace Quib;

// Whatever a request answers through: results and successes count as one.
struct Waiter final : LobbySearchGameCallback, GameSessionJoinCallback, GameSessionRequestCallback,
                      LobbyCreateGameCallback {
    void LobbySearchGameResult(List<GameSessionSummary>* games) override {
        ++successes;
        found = games != nullptr ? int(games->GetNumberOfElements()) : 0;
        if (games != nullptr && games->GetNumberOfElements() == 1) summary = games->GetElementAt(0);
    }
    void LobbySearchGameFailure(int32_t) override { ++failures; }
    void GameSessionJoinSucceeded() override { ++successes; }
    void GameSessionJoinFailed(int32_t) override { ++failures; }
    void GameSessionRequestSucceeded() override { ++successes; }
    void GameSessionRequestFailed(int32_t) override { ++failures; }
    void LobbyCreateGameSuccess(GameSession* created) override {
        ++successes;
        session = created;
    }
    void LobbyCreateGameFailure(int32_t) override { ++failures; }
    // A raw lobby request's one answer: the library's 'disc' is a failure.
    static void OnLobbyAnswer(LobbyApiRefT*, const LobbyMsgT* answer, void* self) {
        auto* waiter = static_cast<Waiter*>(self);
        if (answer->iCode == LOBBYAPI_CODE_DISCONNECT || answer->iCode == LOBBYAPI_CODE_TIMEOUT) ++waiter->failures;
        else ++waiter->successes;
    }
    int Ended() const { return successes + failures; }
    int successes = 0;
    int failures = 0;
    int found = -1;
    RefPtr<GameSession> session;
    RefPtr<GameSessionSummary> summary;
};

class RequestFaultFixture;

struct ScreenRequest {
    const char* name;
    const char* command;  // the server frame the fault takes the place of
    std::string lie;      // the answer with a count past what follows
    // Readies the request (a game of Alice's or another's) and sends it;
    // false when the readying failed. A push has no waiter to end.
    std::function<bool(RequestFaultFixture&, Waiter&)> send;
    bool waits;
    // How long the request may wait on a lie: its own time-out when it has
    // one beyond the lobby's.
    uint32_t lieBoundMs = 0;
};

constexpr uint32_t kRequestTimeoutMs = 800;

class RequestFaultFixture : public LobbyGamesTest {
  public:
    void InstallMoreModules() override {
        proxy = std::make_unique<FaultProxy>(server.Port(), pellnet::testing::NetworkFault{});
        ASSERT_TRUE(proxy->Started());
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersServerPort = proxy->Port();
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersTransactionTimeout = kRequestTimeoutMs;
    }
    void TearDown() override {
        UnsentMatchReports::Get().Clear();
        LobbyGamesTest::TearDown();
        proxy.reset();
    }

    using LobbyGamesTest::Hosts;
    // A persona not taken yet in this test.
    std::string NextName(const char* stem) { return stem + std::to_string(++names); }
    int names = 0;
    bool SignedIn() { return facade->GetQuibState() == QUIB_STATE_FRONT_END; }
    bool SignInAgain() {
        if (facade->GetQuibState() > QUIB_STATE_DISCONNECTED) facade->SetQuibState(QUIB_STATE_DISCONNECTED);
        recorder.events.clear();
        recorder.lastAlert = nullptr;
        StartLogin();
        return PumpUntil([&] { return SignedIn(); });
    }
    GameSession* AliceHosts(const char* name) {
        LobbyCreateGameParams params = TwoPlayerGame(name);
        Waiter waiter;
        RefPtr<Operation> operation = LobbyGames::CreateGame(&params, &waiter);
        if (!PumpUntil([&] { return waiter.Ended() > 0; })) return nullptr;
        hosted = waiter.session;
        return hosted;
    }
    GameSessionSummary* LookUp(const std::string& host) {
        const int32_t id = Hosts(host);
        if (id <= 0) return nullptr;
        Waiter waiter;
        RefPtr<Operation> operation = LobbyGames::JoinGameById(id, &waiter);
        if (!PumpUntil([&] { return waiter.Ended() > 0; })) return nullptr;
        found = waiter.summary;
        return found;
    }
    bool Raw(const char* command, const std::string& text, Waiter& waiter) {
        LobbyApiRefT* lobby = facade->GetLobbyApi();
        return lobby != nullptr &&
               LobbyApiRequestCB(lobby, PELL_FOURCC(command[0], command[1], command[2], command[3]), text.c_str(),
                                 &Waiter::OnLobbyAnswer, &waiter) > 0;
    }
    // The request ends as the fault says, and a broken or silent link ends
    // the session within two time-outs.
    void Walk(const ScreenRequest& request, FrameFault::Kind kind) {
        SCOPED_TRACE(request.name);
        ASSERT_TRUE(SignedIn());
        Waiter waiter;
        operations.clear();
        proxy->PlantFrameFault(request.command, kind, request.lie);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(request.send(*this, waiter)) << "the request could not be readied";
        const bool broken = kind != FrameFault::kBody;
        const uint32_t boundMs = (broken || request.lieBoundMs == 0 ? 2 * kRequestTimeoutMs : request.lieBoundMs) + 2500;
        ASSERT_TRUE(PumpUntil(
            [&] { return proxy->FrameFaultMet() && (broken ? !SignedIn() : !request.waits || waiter.Ended() > 0); },
            int(boundMs) + 5000));
        EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(boundMs));
        for (int i = 0; i < 10; ++i) Frame();
        if (request.waits) {
            EXPECT_EQ(waiter.Ended(), 1);
            if (broken) {
                EXPECT_EQ(waiter.successes, 0) << "a lost link read as an answer";
            }
        }
        for (RefPtr<Operation>& operation : operations) operation->Cancel();
        EXPECT_EQ(waiter.Ended(), request.waits ? 1 : 0) << "a late call after the end";
        operations.clear();
        hosted = nullptr;
        found = nullptr;
        // Each request starts from a sign-in of its own: after a lie too,
        // which may have left Alice in a game.
        ASSERT_TRUE(SignInAgain()) << "the next sign-in";
    }

    std::unique_ptr<FaultProxy> proxy;
    std::vector<RefPtr<Operation>> operations;
    RefPtr<GameSession> hosted;
    RefPtr<GameSessionSummary> found;
};

class ScreenRequestFaultTest : public RequestFaultFixture, public ::testing::WithParamInterface<FrameFault::Kind> {};

const ScreenRequest kScreenRequests[] = {
    // The open games: the answer promises more games than follow.
    {"search", "gsea", "COUNT=3",
     [](RequestFaultFixture& t, Waiter& w) {
         if (t.Hosts("Open") <= 0) return false;
         SearchGameParameters params;
         t.operations.push_back(LobbyGames::SearchGames(&params, false, &w));
         return t.operations.back() != nullptr;
     },
     true},
    {"join", "gjon", "IDENT=2147483647 COUNT=2147483647",
     [](RequestFaultFixture& t, Waiter& w) {
         GameSessionSummary* summary = t.LookUp("Joined");
         if (summary == nullptr) return false;
         t.operations.push_back(summary->Join(JoinGameParams{}, &w));
         return t.operations.back() != nullptr;
     },
     // An answer naming another game never confirms the join: it ends at
     // the join's own time-out, and the player leaves what the server may
     // have let it into.
     true, SummaryJoinOperation::JOIN_TIMEOUT_MS},
    {"start", "gsta", "GID=-1 COUNT=2147483647",
     [](RequestFaultFixture& t, Waiter& w) {
         GameSession* session = t.AliceHosts("Started");
         if (session == nullptr) return false;
         t.operations.push_back(session->StartGame(&w));
         return t.operations.back() != nullptr;
     },
     true},
    {"leave", "glev", "COUNT=2147483647",
     [](RequestFaultFixture& t, Waiter& w) {
         GameSession* session = t.AliceHosts("Left");
         if (session == nullptr) return false;
         t.operations.push_back(session->LeaveGame(&w));
         return t.operations.back() != nullptr;
     },
     true},
    // The match report: a report whose answer never came is held for the
    // next sign-in, which sends it.
    {"report", "rank", "COUNT=2147483647",
     [](RequestFaultFixture&, Waiter&) {
         LobbyPersistentConcrete* persistent = GetLobbyPersistent();
         if (persistent == nullptr) return false;
         RefPtr<DictionaryConcrete> report =
             DictionaryConcrete::CreateFromText(256, "REPT=Alice SCORE0=1 SCORE1=0", nullptr);
         persistent->ReportGameResults(report);
         return true;
     },
     false},
    {"board", "lget", "COLS=2 ROWS=2147483647 ROW0=1,Alice",
     [](RequestFaultFixture& t, Waiter& w) { return t.Raw("lget", "SET=PS2 CAT=0 IDX=0 VAR=0 POS=0 CNT=10", w); },
     true},
    {"invitation", "ginv", "COUNT=2147483647",
     [](RequestFaultFixture& t, Waiter& w) {
         GameSession* session = t.AliceHosts("Invited");
         if (session == nullptr || t.Hosts("Guest") <= 0) return false;
         return t.Raw("ginv", "PERS=Guest IDENT=" + std::to_string(session->GetId()) + " TEXT=come", w);
     },
     true},
    {"private message", "mesg", "COUNT=2147483647",
     [](RequestFaultFixture& t, Waiter& w) {
         return t.Hosts("Pal") > 0 && t.Raw("mesg", "PRIV=Pal TEXT=hello", w);
     },
     true},
    {"chat", "mesg", "COUNT=2147483647",
     [](RequestFaultFixture& t, Waiter& w) { return t.Raw("mesg", "TEXT=hello", w); }, true},
    // Signing out leaves the room first.
    {"log out", "move", "IDENT=2147483647 COUNT=2147483647",
     [](RequestFaultFixture& t, Waiter& w) { return t.Raw("move", "IDENT=0", w); }, true},
    // The pushes: nothing waits but the keep-alive.
    {"user push", "+usr", "UID=2147483647 COUNT=2147483647",
     [](RequestFaultFixture& t, Waiter&) { return t.Hosts("Newcomer") > 0; }, false},
    {"game push", "+gam", "GID=2147483647 COUNT=2147483647",
     [](RequestFaultFixture& t, Waiter&) { return t.Hosts("Announced") > 0; }, false},
    // The set-up: Alice waits in her own game for a second player, and the
    // server answers no keep-alive.
    {"set-up", "ping", "POP=2147483647",
     [](RequestFaultFixture& t, Waiter&) { return t.AliceHosts("Waiting") != nullptr; }, false},
};

TEST_P(ScreenRequestFaultTest, EveryRequestEndsAndTheNextSignInWorks) {
    for (const ScreenRequest& request : kScreenRequests) {
        ASSERT_NO_FATAL_FAILURE(Walk(request, GetParam()));
    }
    // A report held across a lost link went out with the next sign-in; a
    // second copy the server had is refused as one, and nothing stays kept.
    EXPECT_TRUE(PumpUntil([] { return UnsentMatchReports::Get().GetCount() == 0; }));
    Waiter waiter;
    SearchGameParameters params;
    RefPtr<Operation> search = LobbyGames::SearchGames(&params, false, &waiter);
    ASSERT_TRUE(PumpUntil([&] { return waiter.Ended() > 0; }));
    EXPECT_EQ(waiter.successes, 1);
}

std::string FaultName(const ::testing::TestParamInfo<FrameFault::Kind>& info) {
    switch (info.param) {
        case FrameFault::kStall: return "StallMidFrame";
        case FrameFault::kSilence: return "SilenceBothWays";
        case FrameFault::kReset: return "Reset";
        default: return "LyingCount";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ScreenRequestFaultTest,
                         ::testing::Values(FrameFault::kStall, FrameFault::kSilence, FrameFault::kReset,
                                           FrameFault::kBody),
                         FaultName);

// The counts of the wire-count table that the lobby's requests and pushes
// bring to the SDK, each answered with every number a lying server sends
// (the most an int holds, -1, one past 32 bits, more than follow): the
// request ends (a search at its own time-out), the SDK stays signed in and
// goes on pumping, and both heaps are given back at the end.
TEST_F(RequestFaultFixture, EveryCountTheLobbyBringsIsBoundedWhateverTheServerSays) {
    struct Row {
        const char* name;
        const char* command;
        const char* answer;  // "#" stands for the lie
        std::function<bool(RequestFaultFixture&, Waiter&)> send;
        bool waits;
    };
    const Row rows[] = {
        // pellnet::WireCount::kSearchedGames
        {"search", "gsea", "COUNT=#",
         [](RequestFaultFixture& t, Waiter& w) {
             if (t.Hosts(t.NextName("Open")) <= 0) return false;
             SearchGameParameters params;
             t.operations.push_back(LobbyGames::SearchGames(&params, false, &w));
             return t.operations.back() != nullptr;
         },
         true},
        // kGamePlayers, kGameMinSize, kGameMaxSize, kGamePrivateSlots: the
        // game push that the lobby's summaries read.
        {"game push", "+gam", "GID=2147483 NAME=Lie HOST=Eve COUNT=# MINSIZE=# MAXSIZE=# PRIV=# PERS_0=Eve",
         [](RequestFaultFixture& t, Waiter&) { return t.Hosts(t.NextName("Announced")) > 0; }, false},
        // kSessionGuests and kSummaryGuests: the parameters of a game.
        {"game push's guests", "+gam",
         "GID=2147484 NAME=Guests HOST=Eve COUNT=1 PERS_0=Eve PARAMS=\"GUESTS=# GUEST0=Ann\"",
         [](RequestFaultFixture& t, Waiter&) { return t.Hosts(t.NextName("Guests")) > 0; }, false},
    };
    const char* lies[] = {"2147483647", "-1", "4294967297", "7"};
    for (const Row& row : rows) {
        for (const char* lie : lies) {
            SCOPED_TRACE(std::string(row.name) + " " + lie);
            ASSERT_TRUE(SignedIn());
            std::string answer = row.answer;
            for (size_t at = answer.find('#'); at != std::string::npos; at = answer.find('#', at))
                answer.replace(at, 1, lie);
            proxy->PlantFrameFault(row.command, FrameFault::kBody, answer);
            Waiter waiter;
            ASSERT_TRUE(row.send(*this, waiter)) << "the request could not be readied";
            ASSERT_TRUE(PumpUntil([&] { return proxy->FrameFaultMet() && (!row.waits || waiter.Ended() > 0); },
                                  int(2 * kRequestTimeoutMs) + 5000));
            for (int i = 0; i < 10; ++i) Frame();
            EXPECT_TRUE(SignedIn());
            if (row.waits) {
                EXPECT_EQ(waiter.Ended(), 1);
            }
            for (RefPtr<Operation>& operation : operations) operation->Cancel();
            operations.clear();
        }
    }
}

// Two players, and the answer to the host's start stalls mid-frame for her
// alone: the server did start the match. Alice hears her link lost (never
// that the match could not start), Bob's game no longer holds her, and the
// board counts no match for either, since nobody reported one; Alice's next
// sign-in reads the same board.
TEST_F(RequestFaultFixture, AStartWhoseAnswerStallsForTheHostIsALostLinkOnBothSidesAndTheBoardAgrees) {
    GameSession* session = AliceHosts("Final");
    ASSERT_NE(session, nullptr);
    const int32_t game = session->GetId();
    ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
    Player bob;
    ASSERT_TRUE(bob.client.ConnectAndLogin(server.Port(), "bob", "pw"));
    ASSERT_EQ(bob.client.Request("gjon", "IDENT=" + std::to_string(game)), 0);
    for (int i = 0; i < 20; ++i) Frame();

    proxy->PlantFrameFault("gsta", FrameFault::kStall);
    Waiter waiter;
    RefPtr<Operation> start = session->StartGame(&waiter);
    ASSERT_NE(start, nullptr);
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return !SignedIn(); }));
    EXPECT_LE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(2 * kRequestTimeoutMs + 2500));
    EXPECT_TRUE(proxy->FrameFaultMet());
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(waiter.successes, 0);
    EXPECT_EQ(waiter.failures, 1);
    start = nullptr;
    hosted = nullptr;

    // Bob's side: the server did start the match (its game has a start
    // time), and the game he is in holds him alone now.
    std::string text;
    EXPECT_TRUE(pellnet::testing::PumpUntil([&] {
        const int32_t code = bob.client.Request("gget", "IDENT=" + std::to_string(game), &text);
        return code != 0 || TagFieldGetNumber(TagFieldFind(text.c_str(), "COUNT"), -1) == 1;
    })) << text;
    EXPECT_NE(TagFieldGetNumber(TagFieldFind(text.c_str(), "WHEN"), 0), 0) << text;
    // The board: nobody reported, so nobody won or lost.
    std::string board;
    ASSERT_EQ(bob.client.Request("lget", "SET=PS2 CAT=0 IDX=0 VAR=0 POS=0 CNT=10", &board), 0);
    EXPECT_EQ(board.find(",Alice,"), std::string::npos) << board;
    EXPECT_EQ(board.find(",Bob,1,"), std::string::npos) << board;

    ASSERT_TRUE(SignInAgain());
    Waiter read;
    ASSERT_TRUE(Raw("lget", "SET=PS2 CAT=0 IDX=0 VAR=0 POS=0 CNT=10", read));
    ASSERT_TRUE(PumpUntil([&] { return read.Ended() > 0; }));
    EXPECT_EQ(read.successes, 1);
}

}  // namespace
}  // namespace QuibTest
