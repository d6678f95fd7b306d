// The match reports the game creates, fills and submits through IVoro: they
// survive the frames between creation and submission, only reports the
// library handed out are accepted, and a submitted report reaches the
// running match with the players' names.
#include "host/online/match_reports.h"

#include "host/game/match_signals.h"

#include "tests/quib/game/peer/peer_fixture.h"

namespace QuibTest {
namespace {

using Voro::MatchReports;

class MatchReportsTest : public PeerFlowTest {
  protected:
    void TearDown() override {
        reports.ReleaseAll();
        PeerFlowTest::TearDown();
    }
    int32_t IntegerOf(Dictionary* report, const char* tag) { return report->GetInteger(tag, -1); }
    std::string StringOf(Dictionary* report, const char* tag) {
        char text[64] = {};
        report->GetString(tag, "", text, sizeof text);
        return text;
    }

    MatchReports& reports = MatchReports::GetInstance();
};

TEST_F(MatchReportsTest, AReportOutlivesFramesUntilItIsSubmittedAndATagKeepsItsLastValue) {
    Dictionary* report = reports.Create();
    ASSERT_NE(report, nullptr);
    reports.SetInteger(report, "GOALS", 1);
    // The collector runs in every frame; the game still holds the pointer.
    for (int frame = 0; frame < 3; ++frame) facade->Process();
    reports.SetInteger(report, "GOALS", 4);
    reports.SetString(report, "RESULT", "win");
    EXPECT_EQ(IntegerOf(report, "GOALS"), 4);
    EXPECT_EQ(StringOf(report, "RESULT"), "win");
    EXPECT_EQ(reports.GetOpenCount(), 1u);

    // Without a match the report goes nowhere, but the game gives it up.
    reports.Submit(report);
    EXPECT_FALSE(reports.IsOpen(report));
    EXPECT_FALSE(MatchReports::IsLocalTeamHost());
}

TEST_F(MatchReportsTest, PointersTheLibraryDidNotHandOutAreRefused) {
    DictionaryConcrete foreign(256, &game.defaultHeap);
    game.debug.Clear();
    reports.SetInteger(&foreign, "GOALS", 2);
    reports.SetString(&foreign, "RESULT", "win");
    reports.Submit(&foreign);
    EXPECT_FALSE(foreign.KeyExists("GOALS"));
    EXPECT_FALSE(foreign.KeyExists("RESULT"));
    EXPECT_EQ(game.debug.Count("was not created by CreateReport"), 3);

    // A submitted report is no longer the game's to change.
    Dictionary* report = reports.Create();
    RefPtr<Dictionary> kept(report);
    reports.Submit(report);
    reports.SetInteger(report, "GOALS", 2);
    EXPECT_FALSE(report->KeyExists("GOALS"));
}

TEST_F(MatchReportsTest, NullArgumentsAreReportedAndStoreNothing) {
    Dictionary* report = reports.Create();
    game.debug.Clear();
    reports.SetInteger(nullptr, "GOALS", 1);
    reports.SetInteger(report, nullptr, 1);
    reports.SetString(report, "RESULT", nullptr);
    reports.Submit(nullptr);
    ASSERT_EQ(game.debug.reports.size(), 4u);
    EXPECT_EQ(game.debug.reports[0].expression, "(report != NULL)");
    EXPECT_EQ(game.debug.reports[1].expression, "(tag != NULL)");
    EXPECT_EQ(game.debug.reports[2].expression, "(str != NULL)");
    EXPECT_EQ(game.debug.Count("Report pointer is NULL"), 2);
    EXPECT_FALSE(report->KeyExists("RESULT"));
    EXPECT_TRUE(reports.IsOpen(report));
}

TEST_F(MatchReportsTest, OnlyABoundedNumberOfReportsStaysOpen) {
    for (uint32_t i = 0; i < MatchReports::kMaxOpen; ++i) ASSERT_NE(reports.Create(), nullptr);
    game.debug.Clear();
    EXPECT_EQ(reports.Create(), nullptr);
    EXPECT_EQ(game.debug.Count("Too many match reports open"), 1);
    reports.ReleaseAll();
    EXPECT_EQ(reports.GetOpenCount(), 0u);
    EXPECT_NE(reports.Create(), nullptr);
}

TEST_F(MatchReportsTest, ASubmittedReportReachesTheMatchWithBothPlayersNames) {
    JoinBobsGame();
    facade->DestroyGameSessionManager();
    GameSessionPersistentConcrete* match = peers->GetPersistentSession();
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(match->GetUserList()->GetNumberOfElements(), 2u);
    const bool firstIsHost = match->GetUserList()->GetElementAt(0) == match->GetHostUser();
    EXPECT_EQ(MatchReports::IsLocalTeamHost(), firstIsHost);

    Dictionary* report = reports.Create();
    RefPtr<Dictionary> kept(report);
    reports.SetInteger(report, "SCORE", 3);
    reports.Submit(report);
    EXPECT_TRUE(match->IsEnded());
    EXPECT_EQ(StringOf(report, "NAME0"), match->GetUserList()->GetElementAt(0)->GetName());
    EXPECT_EQ(StringOf(report, "NAME1"), match->GetUserList()->GetElementAt(1)->GetName());
    EXPECT_EQ(StringOf(report, "REPT"), "Alice");
    EXPECT_EQ(IntegerOf(report, "SCORE"), 3);
    EXPECT_FALSE(reports.IsOpen(report));
}

// A match whose field decided that the lobby server was lost ends so in its
// report, whatever the game wrote; the next match's report is the game's.
TEST_F(MatchReportsTest, AMatchThatLostItsServerEndsSoInItsReport) {
    JoinBobsGame();
    facade->DestroyGameSessionManager();
    ASSERT_NE(peers->GetPersistentSession(), nullptr);
    Voro::NoteServerLost(true);
    Dictionary* report = reports.Create();
    RefPtr<Dictionary> kept(report);
    reports.SetString(report, "END", "OVER");
    reports.Submit(report);
    EXPECT_EQ(StringOf(report, "END"), "LOST");
    Dictionary* next = reports.Create();
    RefPtr<Dictionary> keptNext(next);
    reports.SetString(next, "END", "OVER");
    reports.Submit(next);
    EXPECT_EQ(StringOf(next, "END"), "OVER");
}

}  // namespace
}  // namespace QuibTest
