// The online paths as the application's own start-up wires them: the
// application object made as the shell makes it, logged in against a lobby
// server on a loopback port, and nothing planted between the two. What the
// host installs (its lobby strategy, the lobby's link for the game sessions,
// the persistent lobby link) is seen only through what reaches the server
// and what the game's callback object hears.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "host/framework/app/app.h"
#include "host/framework/options.h"
#include "host/framework/quib_access.h"
#include "host/online/game_facade_concrete.h"
#include "host/online/host_strategies.h"
#include "host/online/memory_strategy_concrete.h"
#include "host/online/network_match_start.h"
#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/game/session/game_links.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/lobby/games/lobby_games.h"
#include "quib/lobby/lobby_persistent.h"
#include "quib/login/login_slot_concrete.h"
#include "quib/ranking/spreadsheet.h"
#include "quib/social/invitation_game.h"
#include "quib/social/invitation_manager.h"
#include "quib/users/user_manager.h"
#include "quib/weboffer/weboffer_concrete.h"
#include "quib/weboffer/weboffer_script_info.h"
#include "tests/quib/login/login_fixture.h"
#include "tests/support/application_leftovers.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/game_entry.h"
#include "tests/support/quiet_zarn.h"

namespace {

using Voro::App;

constexpr const char* kPassword = "alices-pw";

// The game: it signs in as Alice and notes what it hears of a network match.
class MatchZarn final : public zqtest::QuietZarn {
 public:
  void GetUserName(char* b, int size) override { snprintf(b, size_t(size), "alice"); }
  void GetPassword(char* b, int size) override { snprintf(b, size_t(size), "%s", kPassword); }
  void GetPersona(char* b, int size) override { snprintf(b, size_t(size), "Alice"); }
  void GetLocality(char* b, int size) override { snprintf(b, size_t(size), "enUS"); }
  void SetOpponentAddresses(const char* external, const char* internal) override {
    heard.push_back(std::string("addresses ") + external + " " + internal);
  }
  void SetUserName(const char* name, uint8_t local) override {
    heard.push_back(std::string("name ") + name + " " + std::to_string(local));
  }
  void SetUserStat(const char* text, uint8_t local) override {
    heard.push_back(std::string("stat ") + text + " " + std::to_string(local));
  }
  void SetUserStatTriple(const char* text, uint8_t local) override {
    heard.push_back(std::string("triple ") + text + " " + std::to_string(local));
  }
  void SetUserStatValue(int value, uint8_t local) override {
    heard.push_back("value " + std::to_string(value) + " " + std::to_string(local));
  }
  void SetLocalUserIsHost(uint8_t host) override { heard.push_back("host " + std::to_string(host)); }
  void SetSessionFlag(int flag) override { heard.push_back("flag " + std::to_string(flag)); }
  std::vector<std::string> heard;
};

struct CreateLog final : Quib::LobbyCreateGameCallback {
  void LobbyCreateGameSuccess(Quib::GameSession* session) override {
    done = true;
    id = session != nullptr ? session->GetId() : -1;
  }
  void LobbyCreateGameFailure(int32_t failure) override {
    done = true;
    code = failure;
  }
  bool done = false;
  int32_t id = -1;
  int32_t code = -1;
};

class OnlineStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("alice", kPassword, "Alice"));
    ASSERT_TRUE(server.AddAccount("bob", "bobs-pw", "Bob"));
    snprintf(options, sizeof options, "ServerAddress=127.0.0.1 ServerPort=%u", unsigned(server.Port()));
    Voro::Options::SetTextForTesting(options);
    zqtest::RegisterGame(&zarn);
    app = App::Create();
    facade = Quib::FacadeConcrete::GetInstanceConcrete();
    ASSERT_NE(facade, nullptr);
    auto* slot = static_cast<Quib::LoginSlotConcrete*>(facade->GetLoginSlot(0));
    ASSERT_NE(slot, nullptr);
    login = slot->StartLogin(&recorder, Quib::QUIB_STATE_FRONT_END);
    ASSERT_TRUE(PumpUntil([&] { return facade->GetQuibState() == Quib::QUIB_STATE_FRONT_END; }, 15000))
        << Events();
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
  }
  void TearDown() override {
    // The product's flows send nothing the server does not serve.
    EXPECT_FALSE(serverLog.Has("unknown command"));
    login = nullptr;
    App::Destroy();
    zqtest::ForgetApplicationLeftovers();
    zqtest::RegisterGame(nullptr);
    Voro::Options::SetTextForTesting(nullptr);
  }

  std::string Events() const {
    std::string all;
    for (const std::string& e : recorder.events) all += e + " ";
    return all;
  }
  // Frames of the application; the login's offers are taken as they come. The
  // deadline is generous: a loaded two-core machine runs pelld and the SDK slowly.
  template <class Condition>
  bool PumpUntil(Condition condition, int deadlineMs = 20000) {
    return pellnet::testing::PumpUntil(
        [&] {
          app->Update();
          size_t offers = 0;
          for (const std::string& e : recorder.events) offers += e.rfind("WebOffer", 0) == 0 ? 1 : 0;
          if (offers > offersTaken && login != nullptr) {
            offersTaken = offers;
            login->ContinuePostLogin();
          }
          return condition();
        },
        deadlineMs);
  }
  // A request of a second client, answered; its code (-1: no answer).
  int32_t Ask(pellnet::testing::TestClient& client, const char* command, const std::string& text) {
    return client.Request(command, text, &lastBody);
  }
  // The match reports the server keeps, oldest first.
  std::vector<std::string> Reports() {
    std::vector<std::string> reports;
    if (Ask(bob, "rpts", "") != 0) return reports;
    const int32_t count = TagFieldGetNumber(TagFieldFind(lastBody.c_str(), "COUNT"), 0);
    for (int32_t i = 0; i < count; ++i) {
      char key[16], text[2048] = {};
      snprintf(key, sizeof key, "R%d", i);
      TagFieldGetString(TagFieldFind(lastBody.c_str(), key), text, sizeof text, "");
      reports.push_back(text);
    }
    return reports;
  }
  // Alice hosts a two-player game through the lobby; its identifier.
  int32_t AliceHosts(const char* name, bool ranked) {
    Quib::LobbyCreateGameParams params;
    params.iGameMode = 0;
    params.uMinimumUsers = 2;
    params.uMaximumUsers = 2;
    params.bFlag0x40000 = ranked;
    params.strName = name;
    CreateLog log;
    Quib::RefPtr<Quib::Operation> operation = Quib::LobbyGames::CreateGame(&params, &log);
    if (operation == nullptr || !PumpUntil([&] { return log.done; })) return -1;
    return log.code == -1 ? log.id : -1;
  }
  static std::string Value(const std::string& text, const char* key) {
    char value[512] = {};
    TagFieldGetString(TagFieldFind(text.c_str(), key), value, sizeof value, "");
    return value;
  }

  // What the server logged, from its own thread.
  struct ServerLog {
    std::mutex mutex;
    std::vector<std::string> lines;
    bool Has(const std::string& text) {
      std::lock_guard<std::mutex> lock(mutex);
      for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
      return false;
    }
  };
  static pelld::ServerOptions Logging(ServerLog* log) {
    pelld::ServerOptions options;
    options.log = [log](const char* line) {
      std::lock_guard<std::mutex> lock(log->mutex);
      log->lines.push_back(line);
    };
    return options;
  }
  zqtest::DispatchCapture checks;  // every failed check from the start-up on
  ServerLog serverLog;
  pellnet::testing::TestServer server{Logging(&serverLog)};
  pellnet::testing::TestClient bob;
  MatchZarn zarn;
  char options[128] = {};
  App* app = nullptr;
  Quib::FacadeConcrete* facade = nullptr;
  QuibTest::LoginRecorder recorder;
  Quib::RefPtr<Quib::Login> login;
  size_t offersTaken = 0;
  std::string lastBody;
};

TEST_F(OnlineStartupTest, TheLoginTakesNothingFromAHeapTheGameHasSwitchedOff) {
  // The set-up's login ran from below the front end, where the game keeps its
  // default heap off, up into it; its stages and texts outlive no state.
  EXPECT_FALSE(checks.ReportedMessage("Attempt to allocate from a heap when that heap is disabled."));
  EXPECT_FALSE(checks.ReportedMessage("Attempt to release a pointer from a heap when that heap is disabled."));
  EXPECT_EQ(facade->GetQuibState(), Quib::QUIB_STATE_FRONT_END);
}

// What the network library allocates inside the memory groups 'mper', 'mdef'
// and 'mweb' comes from the host's heap of that group while the heap is on;
// a heap switched off hands its group back to the process heap.
TEST_F(OnlineStartupTest, TheNetworkLibrarysMemoryGroupsLiveInTheHostsHeaps) {
  Voro::GameFacadeConcrete* game = app->GetGameFacade();
  ASSERT_NE(game, nullptr);
  int32_t blocks = 0;
  ASSERT_EQ(PellMemGroupUsage(PELL_FOURCC('m', 'p', 'e', 'r'), &blocks, nullptr), 0);
  EXPECT_GT(blocks, 0) << "the signed-in lobby's objects";
  struct Case {
    uint32_t group;
    int32_t heap;
  } const cases[] = {
      {PELL_FOURCC('m', 'p', 'e', 'r'), Voro::GameFacadeConcrete::kHeapPersistent},
      {PELL_FOURCC('m', 'd', 'e', 'f'), Voro::GameFacadeConcrete::kHeapDefault},
      {PELL_FOURCC('m', 'w', 'e', 'b'), Voro::GameFacadeConcrete::kHeapWebOffer},
  };
  const auto allocateIn = [](uint32_t group, size_t size) {
    PellMemGroupEnter(group);
    void* block = PellMemAlloc(size);
    PellMemGroupLeave();
    return block;
  };
  for (const Case& c : cases) {
    Voro::MemoryStrategyConcrete* heap = game->GetHeapByType(c.heap);
    ASSERT_TRUE(heap->IsEnabled()) << c.heap;
    const uint64_t before = heap->GetStatistics().requestedUsed;
    void* block = allocateIn(c.group, 4000);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(heap->GetStatistics().requestedUsed, before + 4000) << c.heap;
    PellMemFree(block);
    EXPECT_EQ(heap->GetStatistics().requestedUsed, before) << c.heap;
  }

  Voro::MemoryStrategyConcrete* web = game->GetHeapByType(Voro::GameFacadeConcrete::kHeapWebOffer);
  web->Disable();
  EXPECT_EQ(PellMemGroupUsage(PELL_FOURCC('m', 'w', 'e', 'b'), nullptr, nullptr), PELLMEM_ERR_BADARG);
  const uint64_t before = web->GetStatistics().requestedUsed;
  void* block = allocateIn(PELL_FOURCC('m', 'w', 'e', 'b'), 4000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(web->GetStatistics().requestedUsed, before);
  web->Enable();
  PellMemFree(block);  // back to the process heap it came from
  EXPECT_FALSE(checks.ReportedMessage("Attempt to allocate from a heap when that heap is disabled."));
  EXPECT_FALSE(checks.ReportedMessage("Attempt to release a pointer from a heap when that heap is disabled."));
  EXPECT_EQ(PellMemGroupUsage(PELL_FOURCC('m', 'w', 'e', 'b'), nullptr, nullptr), 0);
}

// The lobby key the server sent at the login is the text of the web offers'
// set-up record at byte 212.
TEST_F(OnlineStartupTest, TheWebOffersSetUpRecordCarriesTheLobbyKey) {
  char key[65] = {};
  ASSERT_NE(facade->GetLobbyConfiguration(), nullptr);
  facade->GetLobbyConfiguration()->GetString("LKEY", "", key, sizeof key);
  ASSERT_STRNE(key, "");
  Quib::RefPtr<Quib::WebOffer> offers = Quib::WebOffer::Create();
  ASSERT_NE(offers, nullptr);
  uint8_t record[Quib::kWebOfferSetupSize] = {};
  static_cast<Quib::WebOfferConcrete*>(offers.Get())->BuildSetupRecord(record);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 212)), key);
}

TEST_F(OnlineStartupTest, HostingGivesTheHostItsSayInTheGamesCustomFlags) {
  // The host marks ranked two-player games of mode 0; unranked ones stay plain.
  const int32_t ranked = AliceHosts("Ranked", true);
  ASSERT_GT(ranked, 0);
  ASSERT_EQ(Ask(bob, "gget", "IDENT=" + std::to_string(ranked)), 0);
  EXPECT_EQ(TagFieldGetNumber(TagFieldFind(lastBody.c_str(), "CUSTFLAGS"), 0) & 1, 1) << lastBody;

  const int32_t unranked = AliceHosts("Plain", false);
  ASSERT_GT(unranked, 0);
  ASSERT_EQ(Ask(bob, "gget", "IDENT=" + std::to_string(unranked)), 0);
  EXPECT_EQ(TagFieldGetNumber(TagFieldFind(lastBody.c_str(), "CUSTFLAGS"), 0), 0) << lastBody;
}

TEST_F(OnlineStartupTest, AStartingNetworkMatchTellsTheGameWhomItPlays) {
  const int32_t game = AliceHosts("Final", true);
  ASSERT_GT(game, 0);
  ASSERT_EQ(Ask(bob, "gjon", "IDENT=" + std::to_string(game)), 0);
  Quib::GameSessionManagerConcrete* sessions = Quib::GetGameSessionManagerConcrete();
  ASSERT_NE(sessions, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    Quib::GameSession* current = sessions->GetCurrentGameSession();
    return current != nullptr && current->GetUserList() != nullptr &&
           current->GetUserList()->GetNumberOfElements() == 2;
  }));

  const Voro::NetworkMatchStart start = Voro::AnnounceNetworkMatch();
  EXPECT_TRUE(start.announced);
  const std::vector<std::string> expected = {
      "flag 1",          "host 1",       "name Alice 1",  "stat 1 1", "triple 0:0:0 1", "value 0 1",
      "name Bob 0",      "stat 1 0",     "triple 0:0:0 0", "value 0 0", "addresses 127.0.0.1 127.0.0.1"};
  EXPECT_EQ(zarn.heard, expected);
}

TEST_F(OnlineStartupTest, ReportsOfMatchesAndOfflineGamesReachTheServer) {
  // A match report goes through the lobby's link to the persistent lobby.
  char matchText[256] = {};
  Quib::DictionaryConcrete match(matchText, sizeof matchText, nullptr);
  match.SetString("NAME0", "Alice");
  match.SetString("NAME1", "Bob");
  match.SetInteger("SCORE0", 3);
  match.SetInteger("SCORE1", 1);
  Quib::GetGameLobbyLink()->NotifyGameSessionReporting(&match);
  ASSERT_TRUE(PumpUntil([&] { return Reports().size() == 1; }));
  const std::string matchReport = Reports()[0];
  EXPECT_EQ(Value(matchReport, "REPTBY"), "Alice");
  EXPECT_EQ(Value(matchReport, "SCORE0"), "3");
  EXPECT_EQ(Value(matchReport, "NAME1"), "Bob");

  // The local field's offline report: the caller's dictionary lives on its
  // stack, and the report goes out only once the one-user game is played.
  {
    char offlineText[256] = {};
    Quib::DictionaryConcrete offline(offlineText, sizeof offlineText, nullptr);
    offline.SetInteger("GTYP", 7);
    offline.SetInteger("SCORE0", 5);
    ASSERT_TRUE(Voro::GetQuibAccess().IsLobbyPersistentAvailable());
    Voro::GetPersistentLobbyLink()->ReportOfflineGame(7, &offline);
    memset(offlineText, 'x', sizeof offlineText - 1);
  }
  ASSERT_TRUE(PumpUntil([&] { return Reports().size() == 2; }));
  const std::string offlineReport = Reports()[1];
  EXPECT_EQ(Value(offlineReport, "SCORE0"), "5") << offlineReport;
  EXPECT_EQ(Value(offlineReport, "REPT"), "Alice");
  EXPECT_EQ(Value(offlineReport, "AUTH"), "pelld");
  EXPECT_FALSE(Value(offlineReport, "WHEN").empty());
}

TEST_F(OnlineStartupTest, TheLocalFieldsKeepAliveReachesThePersistentLobby) {
  Quib::LobbyPersistentConcrete* persistent = Quib::GetLobbyPersistent();
  ASSERT_NE(persistent, nullptr);
  Voro::GetPersistentLobbyLink()->RequestKeepAlive();
  EXPECT_EQ(persistent->GetKeepAliveCount(), 1u);
  Voro::GetPersistentLobbyLink()->WithdrawKeepAlive();
  Voro::GetPersistentLobbyLink()->WithdrawKeepAlive();  // nothing left to withdraw: no assertion
  EXPECT_EQ(persistent->GetKeepAliveCount(), 0u);
}

TEST_F(OnlineStartupTest, TheHostsStrategiesServeTheSdk) {
  // Styled table columns sort as texts, without regard to case.
  Quib::SpreadsheetColumnInfo styled;
  styled.m_iStyle = 1;
  Quib::TextComparator* order = Quib::SpreadsheetUtility::GetComparator(styled);
  ASSERT_NE(order, nullptr);
  EXPECT_LT(order->Compare("alpha", "Beta"), 0);
  // The web offers' script list carries the host's on-demand test entry.
  Quib::RefPtr<Quib::WebOfferScriptInfoManagerConcrete> scripts =
      Quib::AutoRelease(new (__FILE__, __LINE__, 0, Quib::GetDefaultMemoryStrategy())
                            Quib::WebOfferScriptInfoManagerConcrete());
  Quib::WebOfferScriptInfo* onDemand = scripts->GetScriptInfo(Voro::WebOfferStrategyConcrete::kOnDemandTestType, true);
  ASSERT_NE(onDemand, nullptr);
  EXPECT_EQ(Quib::GetWebOfferStrategy()->WebOfferQueryValue1(0), 0);
  EXPECT_NE(Quib::GetResourceStrategy(), nullptr);
}

TEST_F(OnlineStartupTest, LeavingAGameRevokesTheInvitationsToIt) {
  std::vector<std::string> bobHeard;
  ASSERT_GT(LobbyApiSetCallback(
                bob.Lobby(), LOBBYAPI_KIND_LOBBY,
                [](LobbyApiRefT*, int32_t, const LobbyMsgT* message, void* heard) {
                  if (message->uKind != PELL_FOURCC('p', 'r', 'i', 'v')) return;
                  std::vector<char> buffer(Quib::InvitationMessageBufferSize(message->pData));
                  Quib::InvitationMessage parsed;
                  if (Quib::ParseInvitationMessage(message->pData, buffer.data(), uint32_t(buffer.size()), &parsed))
                    static_cast<std::vector<std::string>*>(heard)->push_back(Quib::InvitationMessageText(parsed.iKind));
                },
                &bobHeard),
            0);
  ASSERT_GT(AliceHosts("Invitational", false), 0);
  Quib::RefPtr<Quib::User> user = Quib::GetUserManager()->GetUser("Bob");
  struct Sent final : Quib::InvitationResultCallback {
    void InvitationSucceeded(Quib::User*) override { done = true; }
    void InvitationFailed(Quib::User*, int32_t) override { done = true; }
    bool done = false;
  } sent;
  Quib::RefPtr<Quib::Operation> invite = user->SendGameInvite(nullptr, &sent);
  ASSERT_NE(invite, nullptr);
  // Only an invitation whose send has ended, its operation included, can be
  // revoked: the send's answer comes a frame before its operation ends.
  Quib::InvitationManagerConcrete* invitations = Quib::GetInvitationManager();
  ASSERT_NE(invitations, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    Quib::InvitationAbstract* outgoing = invitations->FindOutgoing(user.Get(), Quib::kInvitationTypeGame);
    return !bobHeard.empty() && sent.done && outgoing != nullptr && outgoing->IsIdle();
  }));
  EXPECT_TRUE(user->IAmInvitingToGame());

  Quib::GameSession* session = Quib::GetGameSessionManagerConcrete()->GetCurrentGameSession();
  ASSERT_NE(session, nullptr);
  Quib::RefPtr<Quib::Operation> leave = session->LeaveGame(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return bobHeard.size() == 2 && !user->IAmInvitingToGame(); }));
  EXPECT_EQ(bobHeard, (std::vector<std::string>{"[SEND]", "[REVK]"}));
}

}  // namespace
