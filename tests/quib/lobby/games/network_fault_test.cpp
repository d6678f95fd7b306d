// A connection lost after the login dialogue, through the fault proxy: in
// the lobby while a game is announced, while a search waits for its answer
// or its games, while a game is looked up to join, while one is hosted, and
// while each other request of the game manager and of a game session waits
// for its answer. The SDK must leave the front end, answer a waiting request
// once with a failure (never a result) without anybody cancelling it, and
// give back everything (the fixture checks both heaps).
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "pellnet/testing/fault_proxy.h"
#include "quib/lobby/unsent_reports.h"
#include "tests/quib/lobby/games/games_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;
using pellnet::testing::FaultProxy;
using pellnet::testing::FrameFault;
using pellnet::testing::NetworkFault;

struct LostSearchLog final : LobbySearchGameCallback {
    void LobbySearchGameResult(List<GameSessionSummary>*) override { ++results; }
    void LobbySearchGameFailure(int32_t code) override {
        ++failures;
        lastCode = code;
    }
    int results = 0;
    int failures = 0;
    int32_t lastCode = -1;
};

class LobbyConnectionLostTest : public LobbyGamesTest {
  protected:
    // Alice signs in through the proxy; the other players go straight to the server.
    void InstallMoreModules() override {
        proxy = std::make_unique<FaultProxy>(server.Port(), NetworkFault{});
        ASSERT_TRUE(proxy->Started());
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersServerPort = proxy->Port();
    }
    void TearDown() override {
        LobbyGamesTest::TearDown();
        proxy.reset();
    }

    bool LeftTheFrontEnd() {
        return PumpUntil([&] { return facade->GetQuibState() < QUIB_STATE_FRONT_END; });
    }

    // The session leaves the front end and the request ends by itself with
    // one failure of `code`; a late cancel changes nothing.
    void ExpectFailedByTheLoss(Operation* operation, const LostSearchLog& log, int32_t code) {
        ASSERT_NE(operation, nullptr);
        ASSERT_TRUE(LeftTheFrontEnd());
        for (int i = 0; i < 10; ++i) Frame();
        EXPECT_EQ(log.results, 0);
        EXPECT_EQ(log.failures, 1);
        EXPECT_EQ(log.lastCode, code);
        operation->Cancel();
        EXPECT_EQ(log.failures, 1);
    }

    std::unique_ptr<FaultProxy> proxy;
};

TEST_F(LobbyConnectionLostTest, AGameAnnouncementCutInHalfEndsTheSession) {
    proxy->PlantFault(NetworkFault::kCut);
    Hosts("Cup");  // its announcement reaches Alice
    ASSERT_TRUE(LeftTheFrontEnd());
    for (int i = 0; i < 10; ++i) Frame();
}

// Two games are hosted; the search's first frame is its answer, the second
// and third its games. The connection is lost at frame `lost`.
class SearchConnectionLostTest : public LobbyConnectionLostTest, public ::testing::WithParamInterface<int> {};

TEST_P(SearchConnectionLostTest, FailsOnceAndNeverReportsAResult) {
    ASSERT_GT(Hosts("One"), 0);
    ASSERT_GT(Hosts("Two"), 0);
    for (int i = 0; i < 10; ++i) Frame();
    SearchGameParameters params;
    LostSearchLog log;
    proxy->PlantFault(GetParam() == 1 ? NetworkFault::kClose : NetworkFault::kCut, GetParam());
    RefPtr<Operation> operation = LobbyGames::SearchGames(&params, false, &log);
    ExpectFailedByTheLoss(operation, log, SEARCH_GAME_UNDEFINED);
}

INSTANTIATE_TEST_SUITE_P(AtFrame, SearchConnectionLostTest, ::testing::Values(1, 2, 3));

TEST_F(LobbyConnectionLostTest, ALookUpToJoinCutInHalfFailsAsARequestThatFailed) {
    const int32_t id = Hosts("Final");
    ASSERT_GT(id, 0);
    for (int i = 0; i < 10; ++i) Frame();
    LostSearchLog log;
    proxy->PlantFault(NetworkFault::kCut);
    RefPtr<Operation> operation = LobbyGames::JoinGameById(id, &log);
    ExpectFailedByTheLoss(operation, log, SEARCH_GAME_NOT_SENT);
}

struct LostHostingLog final : LobbyCreateGameCallback {
    void LobbyCreateGameSuccess(GameSession*) override { ++successes; }
    void LobbyCreateGameFailure(int32_t code) override {
        ++failures;
        lastCode = code;
    }
    int successes = 0;
    int failures = 0;
    int32_t lastCode = -1;
};

// A lost connection is no unexpected answer of the server: the hosting
// request fails as one that could not be sent, and nothing is reported.
TEST_F(LobbyConnectionLostTest, HostingCutOffFailsAsARequestThatFailed) {
    LobbyCreateGameParams params = TwoPlayerGame("Cup");
    LostHostingLog log;
    proxy->PlantFault(NetworkFault::kClose);
    RefPtr<Operation> operation = LobbyGames::CreateGame(&params, &log);
    ASSERT_NE(operation, nullptr);
    ASSERT_TRUE(LeftTheFrontEnd());
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(log.successes, 0);
    EXPECT_EQ(log.failures, 1);
    EXPECT_EQ(log.lastCode, CREATE_GAME_NOT_SENT);
    EXPECT_EQ(game.debug.Count("unexpected"), 0);
}

// The server breaks or lies at the hosting's answer: a reset, a close, a
// stall mid-frame, an answer too long for a frame, a failure code, a success
// with no text and one that names no game. Each hosting ends once, as a
// failure, within the (shortened) transaction time-out; a broken link also
// ends the session.
class HostingFaultTest : public LobbyConnectionLostTest, public ::testing::WithParamInterface<FrameFault::Kind> {
  protected:
    void InstallMoreModules() override {
        LobbyConnectionLostTest::InstallMoreModules();
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersTransactionTimeout = 1500;
    }
};

TEST_P(HostingFaultTest, EndsOnceAsAFailure) {
    const FrameFault::Kind kind = GetParam();
    proxy->PlantFrameFault("ghst", kind, "GID=-1 NAME=Cup");
    LobbyCreateGameParams params = TwoPlayerGame("Cup");
    LostHostingLog log;
    RefPtr<Operation> operation = LobbyGames::CreateGame(&params, &log);
    ASSERT_NE(operation, nullptr);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return log.failures + log.successes > 0; }));
    EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * 1500 + 2000));
    EXPECT_TRUE(proxy->FrameFaultMet());
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(log.successes, 0);
    EXPECT_EQ(log.failures, 1);
    if (kind == FrameFault::kReset || kind == FrameFault::kClose || kind == FrameFault::kOverlong) {
        EXPECT_TRUE(LeftTheFrontEnd());
    }
    operation->Cancel();
    EXPECT_EQ(log.failures, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, HostingFaultTest,
                         ::testing::Values(FrameFault::kReset, FrameFault::kClose, FrameFault::kStall,
                                           FrameFault::kOverlong, FrameFault::kErrorCode, FrameFault::kEmptySuccess,
                                           FrameFault::kBody));

// Whatever a request answers through: results and successes count as one,
// failures keep their code.
struct RequestLog final : GameSessionJoinCallback,
                          GameSessionRequestCallback,
                          LobbyMatchupCallback,
                          LobbyCancelMatchupCallback,
                          LobbyCreateGameCallback,
                          LobbySearchGameCallback {
    void GameSessionJoinSucceeded() override { ++successes; }
    void GameSessionJoinFailed(int32_t code) override { Failed(code); }
    void GameSessionRequestSucceeded() override { ++successes; }
    void GameSessionRequestFailed(int32_t code) override { Failed(code); }
    void LobbyMatchupSent() override {}  // the server took the search; its end is still to come
    void LobbyMatchupSuccess(GameSession*) override { ++successes; }
    void LobbyMatchupFailure(int32_t code) override { Failed(code); }
    void LobbyMatchupCancelled() override { ++successes; }
    void LobbyMatchupMatched() override { ++successes; }
    void LobbyCancelMatchupFailure(int32_t code) override { Failed(code); }
    void LobbyCreateGameSuccess(GameSession* created) override {
        ++successes;
        session = created;
    }
    void LobbyCreateGameFailure(int32_t code) override { Failed(code); }
    void LobbySearchGameResult(List<GameSessionSummary>* games) override {
        ++successes;
        if (games != nullptr && games->GetNumberOfElements() == 1) summary = games->GetElementAt(0);
    }
    void LobbySearchGameFailure(int32_t code) override { Failed(code); }

    void Failed(int32_t code) {
        ++failures;
        lastCode = code;
    }
    int successes = 0;
    int failures = 0;
    int32_t lastCode = -1;
    RefPtr<GameSession> session;
    RefPtr<GameSessionSummary> summary;
};

// What a request needs before it is sent: nothing, Alice's own game, or the
// summary of a game that another player hosts.
enum class Before { kNothing, kAliceHosts, kOtherHosts };

struct LostRequest {
    const char* name;
    Before before;
    std::function<Operation*(GameSession*, GameSessionSummary*, RequestLog*)> send;
    int32_t code;  // the failure the loss must end it with
};

void PrintTo(const LostRequest& request, std::ostream* out) { *out << request.name; }

Operation* LockGame(GameSession* session, GameSessionSummary*, RequestLog* log) { return session->Lock(log); }
Operation* StartGame(GameSession* session, GameSessionSummary*, RequestLog* log) { return session->StartGame(log); }
Operation* LeaveGame(GameSession* session, GameSessionSummary*, RequestLog* log) { return session->LeaveGame(log); }
Operation* JoinGame(GameSession*, GameSessionSummary* summary, RequestLog* log) {
    return summary->Join(JoinGameParams{}, log);
}
Operation* EndSearch(GameSession*, GameSessionSummary*, RequestLog* log) { return LobbyGames::EndSearch(log); }
Operation* Matchup(GameSession*, GameSessionSummary*, RequestLog* log) {
    RefPtr<MatchupParameters> parameters =
        AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) MatchupParameters());
    parameters->iGameMode = 1;
    parameters->uMinimumUsers = 1;
    parameters->uMaximumUsers = 2;
    return LobbyGames::Matchup(parameters, log);
}

const LostRequest kLostRequests[] = {
    {"Join", Before::kOtherHosts, &JoinGame, JOIN_UNKNOWN_ERROR},
    {"Start", Before::kAliceHosts, &StartGame, 5},
    {"Leave", Before::kAliceHosts, &LeaveGame, 4},
    {"Lock", Before::kAliceHosts, &LockGame, 6},
    {"Matchup", Before::kNothing, &Matchup, MATCHUP_NOT_SENT},
    {"EndSearch", Before::kNothing, &EndSearch, 1},
};

// What the game requests' tests need before they send: Alice's own game, or
// the summary of a game another player hosts.
class GameRequestFaultTest : public LobbyConnectionLostTest {
  protected:
    RefPtr<GameSession> AliceHosts() {
        LobbyCreateGameParams params = TwoPlayerGame("Home");
        RequestLog log;
        RefPtr<Operation> operation = LobbyGames::CreateGame(&params, &log);
        EXPECT_TRUE(PumpUntil([&] { return log.successes + log.failures > 0; }));
        return log.session;
    }
    RefPtr<GameSessionSummary> LookUp(int32_t id) {
        RequestLog log;
        RefPtr<Operation> operation = LobbyGames::JoinGameById(id, &log);
        EXPECT_TRUE(PumpUntil([&] { return log.successes + log.failures > 0; }));
        return log.summary;
    }
};

class RequestConnectionLostTest
    : public GameRequestFaultTest,
      public ::testing::WithParamInterface<std::tuple<LostRequest, NetworkFault::Kind>> {};

TEST_P(RequestConnectionLostTest, FailsOnceWithItsCodeAndNeverLate) {
    const auto& [request, fault] = GetParam();
    RefPtr<GameSession> session;
    RefPtr<GameSessionSummary> summary;
    if (request.before == Before::kAliceHosts) {
        session = AliceHosts();
        ASSERT_NE(session, nullptr);
    } else if (request.before == Before::kOtherHosts) {
        summary = LookUp(Hosts("Final"));
        ASSERT_NE(summary, nullptr);
    }
    for (int i = 0; i < 10; ++i) Frame();

    RequestLog log;
    game.debug.reports.clear();
    proxy->PlantFault(fault);
    RefPtr<Operation> operation = request.send(session, summary, &log);
    ASSERT_NE(operation, nullptr);
    ASSERT_TRUE(LeftTheFrontEnd());
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(log.successes, 0);
    EXPECT_EQ(log.failures, 1);
    EXPECT_EQ(log.lastCode, request.code);
    // A lost connection is no answer of the server, unknown or otherwise.
    for (const Report& r : game.debug.reports) ADD_FAILURE() << "reported: " << r.message;
    operation->Cancel();
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(log.successes, 0);
    EXPECT_EQ(log.failures, 1) << "a late call after the failure";
}

INSTANTIATE_TEST_SUITE_P(
    GameRequests, RequestConnectionLostTest,
    ::testing::Combine(::testing::ValuesIn(kLostRequests), ::testing::Values(NetworkFault::kClose, NetworkFault::kCut)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == NetworkFault::kClose ? "Closed" : "Cut");
    });

// The server breaks or lies at the answer to the match's start ('gsta'):
// the start ends once, a success only where the answer says so (it needs no
// text), within the (shortened) transaction time-out; a broken link also
// ends the session.
class StartFaultTest : public GameRequestFaultTest, public ::testing::WithParamInterface<FrameFault::Kind> {
  protected:
    void InstallMoreModules() override {
        GameRequestFaultTest::InstallMoreModules();
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersTransactionTimeout = 1500;
    }
};

TEST_P(StartFaultTest, EndsOnceAndOnlyASuccessSaysSo) {
    const FrameFault::Kind kind = GetParam();
    RefPtr<GameSession> session = AliceHosts();
    ASSERT_NE(session, nullptr);
    for (int i = 0; i < 10; ++i) Frame();
    proxy->PlantFrameFault("gsta", kind, "GID=-1 NAME=Home");
    RequestLog log;
    RefPtr<Operation> operation = session->StartGame(&log);
    ASSERT_NE(operation, nullptr);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return log.failures + log.successes > 0; }));
    EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * 1500 + 2000));
    EXPECT_TRUE(proxy->FrameFaultMet());
    for (int i = 0; i < 10; ++i) Frame();
    const bool answered = kind == FrameFault::kEmptySuccess || kind == FrameFault::kBody;
    EXPECT_EQ(log.successes, answered ? 1 : 0);
    EXPECT_EQ(log.failures, answered ? 0 : 1);
    if (!answered && kind != FrameFault::kErrorCode) {
        EXPECT_EQ(log.lastCode, 5);
    }
    if (kind == FrameFault::kReset || kind == FrameFault::kClose || kind == FrameFault::kOverlong) {
        EXPECT_TRUE(LeftTheFrontEnd());
    }
    operation->Cancel();
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(log.successes + log.failures, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, StartFaultTest,
                         ::testing::Values(FrameFault::kReset, FrameFault::kClose, FrameFault::kStall,
                                           FrameFault::kOverlong, FrameFault::kErrorCode, FrameFault::kEmptySuccess,
                                           FrameFault::kBody));

// The server breaks or lies while a match report kept for Alice goes out: at
// the one-user game that lets it in ('gcre') or at the report's answer
// ('rank'). The report is never lost nor sent twice: kept again for Alice
// unless it reached the server.
class ReportFaultTest : public LobbyConnectionLostTest,
                        public ::testing::WithParamInterface<std::tuple<const char*, FrameFault::Kind>> {
  protected:
    void InstallMoreModules() override {
        LobbyConnectionLostTest::InstallMoreModules();
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersTransactionTimeout = 1500;
    }
    void TearDown() override {
        UnsentMatchReports::Get().Clear();
        LobbyConnectionLostTest::TearDown();
    }
    // How many match reports the server took.
    int32_t ServerReportCount() {
        pellnet::testing::TestClient carol;
        EXPECT_TRUE(server.AddAccount("carol", "pw", "Carol"));
        EXPECT_TRUE(carol.ConnectAndLogin(server.Port(), "carol", "pw"));
        std::string body;
        EXPECT_EQ(carol.Request("rpts", "", &body), 0);
        return TagFieldGetNumber(TagFieldFind(body.c_str(), "COUNT"), -1);
    }
};

TEST_P(ReportFaultTest, KeepsTheReportUnlessTheServerTookIt) {
    const auto& [command, kind] = GetParam();
    UnsentMatchReports& store = UnsentMatchReports::Get();
    store.Clear();
    proxy->PlantFrameFault(command, kind);
    ASSERT_TRUE(store.Keep("Alice", "SCORE0=1 SCORE1=0"));
    ASSERT_TRUE(PumpUntil([&] { return !store.HasReportFor("Alice"); }));
    ASSERT_TRUE(PumpUntil([&] { return proxy->FrameFaultMet(); }));
    // Only the answers are broken. A report the server answered ('rank'
    // answered anyhow, or a creation answered with an empty success, whose
    // game still came) is not kept to go out twice; one whose answer was
    // lost with the link is kept again though the server has it, since
    // nothing told the client so (a second copy is refused as a duplicate).
    const bool rank = std::string(command) == "rank";
    const bool answered = kind == FrameFault::kErrorCode || kind == FrameFault::kEmptySuccess;
    const bool reached = rank || kind == FrameFault::kEmptySuccess;
    const bool taken = rank ? answered : kind == FrameFault::kEmptySuccess;
    if (taken) {
        PumpUntil([] { return false; }, 100);
        EXPECT_FALSE(store.HasReportFor("Alice"));
    } else {
        ASSERT_TRUE(PumpUntil([&] { return store.HasReportFor("Alice"); }));
        EXPECT_EQ(store.GetCount(), 1u);
        char text[UnsentMatchReports::kTextSize] = {};
        ASSERT_TRUE(store.Take("Alice", text, sizeof text));
        EXPECT_NE(std::string(text).find("SCORE0=1"), std::string::npos) << text;
    }
    EXPECT_EQ(ServerReportCount(), reached ? 1 : 0);
    if (kind == FrameFault::kReset || kind == FrameFault::kClose || kind == FrameFault::kOverlong) {
        EXPECT_TRUE(LeftTheFrontEnd());
    }
    for (int i = 0; i < 10; ++i) Frame();
}

std::string ReportFaultName(const ::testing::TestParamInfo<std::tuple<const char*, FrameFault::Kind>>& info) {
    static const char* const kNames[] = {"Reset", "Close", "Stall", "Overlong", "ErrorCode", "EmptySuccess"};
    return std::string(std::get<0>(info.param)) + kNames[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReportFaultTest,
    ::testing::Combine(::testing::Values("gcre", "rank"),
                       ::testing::Values(FrameFault::kReset, FrameFault::kClose, FrameFault::kStall,
                                         FrameFault::kOverlong, FrameFault::kErrorCode, FrameFault::kEmptySuccess)),
    ReportFaultName);

}  // namespace
}  // namespace QuibTest
