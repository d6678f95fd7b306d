// Match reports that could not reach the lobby: kept in the process with
// their reporter, and sent once, as offline-game reports, after that user
// signs in again.
#include <string>

#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/lobby/unsent_reports.h"
#include "tests/quib/lobby/lobby_fixture.h"

namespace QuibTest {
namespace {

using Quib::UnsentMatchReports;

// A match's start time, as the game record gives it.
constexpr uint32_t kMatchStart = 1700000000;

TEST(UnsentMatchReportsStore, KeepsReportsPerReporterOldestFirstWithinItsCapacity) {
    UnsentMatchReports& store = UnsentMatchReports::Get();
    store.Clear();
    char text[UnsentMatchReports::kTextSize] = {};
    EXPECT_FALSE(store.Take("Alice", text, sizeof text));
    EXPECT_FALSE(store.Keep("", "SCORE0=1"));      // no reporter
    EXPECT_FALSE(store.Keep(nullptr, "SCORE0=1"));
    EXPECT_FALSE(store.Keep("Alice", std::string(UnsentMatchReports::kTextSize, 'x').c_str()));
    EXPECT_TRUE(store.Keep("Alice", "SCORE0=1"));
    EXPECT_TRUE(store.Keep("Bob", "SCORE0=2"));
    EXPECT_TRUE(store.Keep("Alice", "SCORE0=3"));
    EXPECT_TRUE(store.Keep("Carol", "SCORE0=4"));
    EXPECT_FALSE(store.Keep("Alice", "SCORE0=5"));  // full: the kept ones stay
    EXPECT_EQ(store.GetCount(), UnsentMatchReports::kCapacity);
    EXPECT_FALSE(store.HasReportFor("Dave"));
    // A persona compares as the lobby compares names.
    ASSERT_TRUE(store.Take("ALICE", text, sizeof text));
    EXPECT_STREQ(text, "SCORE0=1");
    char small[4] = {};
    EXPECT_FALSE(store.Take("Alice", small, sizeof small));  // does not fit: stays
    ASSERT_TRUE(store.Take("alice", text, sizeof text));
    EXPECT_STREQ(text, "SCORE0=3");
    EXPECT_FALSE(store.Take("Alice", text, sizeof text));
    EXPECT_TRUE(store.HasReportFor("Bob"));
    EXPECT_EQ(store.GetCount(), 2u);
    store.Clear();
    EXPECT_EQ(store.GetCount(), 0u);
}

TEST(UnsentMatchReportsStore, AReportWithoutASessionBelongsToTheMatchUnderWayOnly) {
    UnsentMatchReports& store = UnsentMatchReports::Get();
    store.Clear();
    char buffer[256] = {};
    Quib::DictionaryConcrete report(buffer, sizeof buffer, nullptr);
    report.SetInteger("SCORE0", 2);
    EXPECT_FALSE(store.KeepReportOfLostMatch(&report));  // no match under way
    EXPECT_EQ(store.GetCount(), 0u);

    store.NoteMatchPlayers("Bob", "Alice", "Bob", kMatchStart);
    ASSERT_TRUE(store.KeepReportOfLostMatch(&report));
    char text[UnsentMatchReports::kTextSize] = {};
    ASSERT_TRUE(store.Take("Bob", text, sizeof text));
    Quib::DictionaryConcrete kept(text, nullptr);
    char value[32] = {};
    kept.GetString("NAME0", "", value, sizeof value);
    EXPECT_STREQ(value, "Alice");
    kept.GetString("NAME1", "", value, sizeof value);
    EXPECT_STREQ(value, "Bob");
    kept.GetString("REPT", "", value, sizeof value);
    EXPECT_STREQ(value, "Bob");
    EXPECT_EQ(kept.GetEpoch("WHEN", 0), kMatchStart);
    EXPECT_EQ(kept.GetInteger("SCORE0", 0), 2);
    // One report per match: a second one finds no match.
    EXPECT_FALSE(store.KeepReportOfLostMatch(&report));
    // A match reported through the lobby leaves nothing to attach to.
    store.NoteMatchPlayers("Bob", "Alice", "Bob");
    store.ForgetMatchPlayers();
    EXPECT_FALSE(store.KeepReportOfLostMatch(&report));
    store.Clear();
}

class UnsentReportsTest : public LobbyTest {
  protected:
    void SetUp() override {
        UnsentMatchReports::Get().Clear();
        LobbyTest::SetUp();
    }
    void TearDown() override {
        UnsentMatchReports::Get().Clear();
        LobbyTest::TearDown();
    }
    // The match reports the server took, as their texts.
    std::vector<std::string> ServerReports() {
        pellnet::testing::TestClient bob;
        EXPECT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
        std::string body;
        EXPECT_EQ(bob.Request("rpts", "", &body), 0);
        std::vector<std::string> reports;
        char text[2048];
        for (int i = 0; i < TagFieldGetNumber(TagFieldFind(body.c_str(), "COUNT"), 0); ++i) {
            const std::string key = "R" + std::to_string(i);
            TagFieldGetString(TagFieldFind(body.c_str(), key.c_str()), text, sizeof text, "");
            reports.push_back(text);
        }
        return reports;
    }
    static std::string Field(const std::string& report, const char* key) {
        char value[64] = {};
        TagFieldGetString(TagFieldFind(report.c_str(), key), value, sizeof value, "");
        return value;
    }
};

// A report of a match whose session went with the connection: the signed-in
// user's report goes out once as an offline-game report (a one-user game of
// its own gives it a time and authorisation), another user's waits.
TEST_F(UnsentReportsTest, AKeptReportGoesOutOnceForItsReporterAndAnotherUsersWaits) {
    UnsentMatchReports& store = UnsentMatchReports::Get();
    // Whole names (a persona of 15 bytes too) and the match's own name.
    store.NoteMatchPlayers("Alice", "Alice", "Bob-of-15-bytes", kMatchStart, "pelld:7");
    char buffer[512] = {};
    Quib::DictionaryConcrete report(buffer, sizeof buffer, nullptr);
    report.SetInteger("SCORE0", 3);
    report.SetInteger("SCORE1", 1);
    report.SetString("AUTH", "of the lost game");
    ASSERT_TRUE(store.KeepReportOfLostMatch(&report));
    ASSERT_TRUE(store.Keep("Bob", "SCORE0=0 SCORE1=3"));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(PumpUntil([&] { return !store.HasReportFor("Alice"); }));
    PumpUntil([] { return false; }, 300);
    // This server never hosted that match: it refuses the report, and the
    // player is told why its result does not count.
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("LobbyPersistent: the lobby server refused the match report of Alice ('ngam': no match of "
                        "this player that this server hosted): its result does not count.\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("went out to the lobby server"), std::string::npos) << said;
    const std::vector<std::string> reports = ServerReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(Field(reports[0], "REPTBY"), "Alice");
    EXPECT_EQ(Field(reports[0], "NAME0"), "Alice");
    EXPECT_EQ(Field(reports[0], "NAME1"), "Bob-of-15-bytes");
    EXPECT_EQ(Field(reports[0], "SCORE0"), "3");
    // It still names the lost match (its number and its start), not the
    // one-user game it went out through nor what the game wrote: the
    // server tells both sides' reports of that match from others by them.
    EXPECT_EQ(Field(reports[0], "AUTH"), "pelld:7");
    EXPECT_EQ(TagFieldGetEpoch(TagFieldFind(reports[0].c_str(), "WHEN"), 0), kMatchStart);
    EXPECT_EQ(store.GetCount(), 1u);
    EXPECT_TRUE(store.HasReportFor("Bob"));
}

// Signed out, the report waits (nothing goes out); after the next sign-in it
// goes out once.
TEST_F(UnsentReportsTest, AReportKeptWhileSignedOutGoesOutAfterTheNextSignIn) {
    UnsentMatchReports& store = UnsentMatchReports::Get();
    facade->SetQuibState(Quib::QUIB_STATE_DISCONNECTED);
    ASSERT_EQ(Quib::GetLobbyPersistent(), nullptr);
    ASSERT_TRUE(store.Keep("Alice", "NAME0=Alice NAME1=Bob SCORE0=2 SCORE1=2"));
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(store.HasReportFor("Alice"));
    EXPECT_TRUE(ServerReports().empty());
    StartLogin();
    ASSERT_TRUE(PumpUntil([&] { return facade->GetQuibState() == Quib::QUIB_STATE_FRONT_END; }));
    ASSERT_TRUE(PumpUntil([&] { return store.GetCount() == 0; }));
    PumpUntil([] { return false; }, 300);
    const std::vector<std::string> reports = ServerReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(Field(reports[0], "SCORE1"), "2");
    EXPECT_EQ(Field(reports[0], "REPTBY"), "Alice");
    EXPECT_NE(TagFieldGetEpoch(TagFieldFind(reports[0].c_str(), "WHEN"), 0), 0u);  // the one-user game's
}

// The game reports a local game while a kept report is on its way: the kept
// one gives way, and both reach the server, each once.
TEST_F(UnsentReportsTest, AKeptReportGivesWayToTheGamesOwnOfflineReportAndBothGoOutOnce) {
    UnsentMatchReports& store = UnsentMatchReports::Get();
    // The kept report's one-user game is still being created (its answer,
    // a refusal, comes late) when the game's own report starts.
    Script("CMD=gcre CODE=perm DELAY=1000");
    ASSERT_TRUE(store.Keep("Alice", "KEPT=1 SCORE0=1 SCORE1=0"));
    Frame();
    ASSERT_EQ(store.GetCount(), 0u);  // on its way
    Quib::RefPtr<Quib::DictionaryConcrete> local = Quib::DictionaryConcrete::Create(512, nullptr);
    local->SetInteger("LOCAL", 1);
    persistent->ReportOfflineGame(0, local);
    EXPECT_EQ(game.debug.Count("ReportOfflineGame operation already in progress"), 0);
    EXPECT_TRUE(store.HasReportFor("Alice"));  // kept again
    ASSERT_TRUE(PumpUntil([&] { return store.GetCount() == 0; }));
    PumpUntil([] { return false; }, 400);
    int kept = 0, own = 0;
    const std::vector<std::string> reports = ServerReports();
    for (const std::string& report : reports) {
        kept += Field(report, "KEPT") == "1";
        own += Field(report, "LOCAL") == "1";
    }
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(reports.size(), 2u);
}

// The server will not create the report's one-user game: the report stays
// kept, and is not tried again until the next sign-in.
TEST_F(UnsentReportsTest, AReportTheServerRefusesStaysKeptForTheNextSignIn) {
    UnsentMatchReports& store = UnsentMatchReports::Get();
    Script("CMD=gcre CODE=perm");
    ASSERT_TRUE(store.Keep("Alice", "SCORE0=1 SCORE1=0"));
    ASSERT_TRUE(PumpUntil([&] { return !store.HasReportFor("Alice"); }));
    ASSERT_TRUE(PumpUntil([&] { return store.HasReportFor("Alice"); }));
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(ServerReports().empty());
    char text[UnsentMatchReports::kTextSize] = {};
    ASSERT_TRUE(store.Take("Alice", text, sizeof text));
    EXPECT_STREQ(text, "SCORE0=1 SCORE1=0");
}

}  // namespace
}  // namespace QuibTest
