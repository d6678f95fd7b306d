// Career statbooks against the lobby server: single loads and load-alls
// into slots, their failures, and reading rows, cells and administrative
// settings.
#include <string>
#include <vector>

#include "quib/core/base/telemetry_event.h"
#include "quib/extensions/career/career_statbook_concrete.h"
#include "tests/quib/extensions/career/career_fixture.h"
#include "tests/support/needs_assertions.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Loads statbooks from the lobby server into numbered slots and reads them back as rows, cells and
// settings. The fixture serves one view with cells for three names, downloads the views and takes
// a four-slot statbook from the manager's cache; the tests then load slots and pump frames until a
// recorder hears the outcome. Cells pass through the test facade's strategy, which puts the row's
// code before the raw text. A leading "~" marks administrative rows, which the row count leaves
// out although FindAdminRow numbers them along with the others.
const std::vector<StatbookRow> kRows = {
    {"GOALS", "Goals", "12|0|8"},
    {"WINS", "Won", "!1002|1"},
    {"NAME", "Name", "0"},
    {"LAYOUT", "", "~|10|0|1|0"},
    {"HEADERS", "Goals|Games won|Who", "~"},
};

class CareerStatbookTest : public CareerTest {
  protected:
    // The view has to be on the server before DownloadViews, since without views no cache is made
    // and GetStatbook returns null.
    void SetUp() override {
        CareerTest::SetUp();
        ServeView("career", kRows);
        ServeCells("career", "Alice", {"7", "1", "Alice"});
        ServeCells("career", "Bob", {"2", kNoCell, "Bob"});
        ServeCells("career", "$avg", {"4", "2", "avg"});
        StartCareer();
        ASSERT_TRUE(DownloadViews());
        statbook = Manager()->GetStatbook("career", 4);
        ASSERT_NE(statbook, nullptr);
    }
    // Returns -1 for success, -2 when nothing was reported before the deadline, and otherwise the
    // failure code.
    int32_t LoadOne(const char* user, uint32_t slot) {
        LoadRecorder<CareerStatbookConcrete> r;
        RefPtr<Operation> op = statbook->Load(user, slot, &r);
        EXPECT_TRUE(Wait(r));
        EXPECT_LE(r.successes + r.failures.size(), 1u);
        return r.successes == 1 ? -1 : r.failures.empty() ? -2 : r.failures[0];
    }
    // Owned by the manager's cache; valid slots are 0 to 3.
    CareerStatbookConcrete* statbook = nullptr;
};

TEST_F(CareerStatbookTest, ASingleLoadFillsItsSlotAndCellsAreFormattedByTheirCode) {
    EXPECT_EQ(LoadOne("Alice", 2), -1);
    EXPECT_EQ(statbook->GetRowCount(), 3u);
    EXPECT_STREQ(statbook->GetRowName(1), "WINS");
    EXPECT_STREQ(statbook->GetRowLabel(2), "Name");
    // Code 12 from "12|0|8" and Alice's raw cell "7".
    EXPECT_STREQ(statbook->GetCell(0, 2), "12:7");
    // '!' marks an extended item; the code follows it.
    EXPECT_STREQ(statbook->GetCell(1, 2), "1002:1");
    EXPECT_EQ(careerGame.lastStatbook, "career");
    // Fields count from 0 with the code as field 0, so field 2 of "12|0|8" is 8. A field past the
    // end reads as -1.
    EXPECT_EQ(statbook->GetRowParamInt(0, 2), 8);
    EXPECT_EQ(statbook->GetRowParamInt(0, 5), -1);
    // The lookup ignores case, and field 1 of "~|10|0|1|0" is 10.
    EXPECT_EQ(statbook->GetAdminRowParam("layout", 1), 10);
    EXPECT_EQ(statbook->GetAdminRowParam("NOSUCH", 1), -1);
    EXPECT_EQ(statbook->FindAdminRow("HEADERS"), 4);
    char header[32];
    // The headers are the label of the HEADERS row split at "|", so index 1 is the second of
    // three; an index past them gives an empty string.
    statbook->GetHeader(1, header, sizeof header);
    EXPECT_STREQ(header, "Games won");
    statbook->GetHeader(5, header, sizeof header);
    EXPECT_STREQ(header, "");
    // The dump is expected only in builds that compile the debug checks, and must be absent in the
    // others.
    EXPECT_EQ(game.debug.Printed("*** BEGIN STATBOOK DUMP [career] ***"), zqtest::kDebugChecksCompiled);
}

TEST_F(CareerStatbookTest, ACellWithoutAValueIsEmptyAndASlotWithoutDataIsReported) {
    EXPECT_EQ(LoadOne("Bob", 0), -1);
    EXPECT_STREQ(statbook->GetCell(1, 0), "");
    // Slot 3 was never loaded. The count of one below also shows that Bob's missing value, read
    // just before, was not reported.
    EXPECT_STREQ(statbook->GetCell(0, 3), "");
    EXPECT_EQ(Reported("Statbook not ready."), 1);
    EXPECT_STREQ(statbook->GetRowName(9), "");
    EXPECT_EQ(Reported("Invalid row index."), 1);
}

TEST_F(CareerStatbookTest, FailuresByCause) {
    // No cells were served for Carol, which is a different failure from a slot that does not
    // exist.
    EXPECT_EQ(LoadOne("Carol", 1), int32_t(CAREER_FAILURE_NO_STATBOOK));
    // A slot the library has no room for cannot be fetched.
    CareerStatbookConcrete* small = Manager()->GetStatbook("career", 1);
    LoadRecorder<CareerStatbookConcrete> r;
    RefPtr<Operation> op = small->Load("Alice", 3, &r);
    ASSERT_TRUE(Wait(r));
    EXPECT_EQ(r.failures, std::vector<int32_t>{CAREER_FAILURE_ERROR});
}

TEST_F(CareerStatbookTest, LoadAllLoadsTheUsedSlotsOneAfterTheOtherAndSucceedsOnce) {
    // "-" marks a slot as unused, and LoadAll passes over it.
    statbook->SetSlotUser("-", 0);
    statbook->SetSlotUser("Bob", 1);
    statbook->SetSlotUser("-", 2);
    statbook->SetSlotUser("$avg", 3);
    LoadRecorder<CareerStatbookConcrete> r;
    RefPtr<Operation> op = statbook->LoadAll(&r);
    ASSERT_TRUE(Wait(r));
    // Keeps pumping after the first success so that a second one would be noticed.
    PumpFor(20);
    EXPECT_EQ(r.successes, 1);
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(LobbyStatbookStatus(statbook->GetLobbyStatbook(), 0), 0);
    EXPECT_STREQ(statbook->GetCell(0, 1), "12:2");
    EXPECT_STREQ(statbook->GetCell(2, 3), "avg");
}

TEST_F(CareerStatbookTest, LoadAllOfUnusedSlotsSucceedsAtOnceAndAPlayerWithoutStatbookEndsIt) {
    // The slots of a new statbook start unused, so there is nothing to fetch and one frame is
    // enough.
    LoadRecorder<CareerStatbookConcrete> none;
    RefPtr<Operation> op = statbook->LoadAll(&none);
    Frame();
    EXPECT_EQ(none.successes, 1);

    statbook->SetSlotUser("Carol", 0);
    statbook->SetSlotUser("Alice", 1);
    LoadRecorder<CareerStatbookConcrete> r;
    op = statbook->LoadAll(&r);
    ASSERT_TRUE(Wait(r));
    PumpFor(20);
    EXPECT_EQ(r.successes, 0);
    EXPECT_EQ(r.failures, std::vector<int32_t>{CAREER_FAILURE_NO_STATBOOK});
    // Carol's failure in slot 0 ends the run, so slot 1 is never loaded although Alice has a
    // statbook.
    EXPECT_EQ(LobbyStatbookStatus(statbook->GetLobbyStatbook(), 1), 0);
}

TEST_F(CareerStatbookTest, ACancelledLoadReportsNothing) {
    LoadRecorder<CareerStatbookConcrete> r;
    RefPtr<Operation> op = statbook->Load("Alice", 0, &r);
    // One frame lets the load get going before it is cancelled.
    Frame();
    op->Cancel();
    PumpFor(50);
    EXPECT_FALSE(r.Done());
}

TEST_F(CareerStatbookTest, SlotsAndTheirChecks) {
    EXPECT_STREQ(statbook->GetSlotUser(2), "-");
    statbook->SetSlotUser("averyveryverylongname", 2);
    // Slot names keep their first 12 characters.
    EXPECT_STREQ(statbook->GetSlotUser(2), "averyveryver");
    statbook->SetSlotUser("x", 4);
    EXPECT_EQ(Reported("Invalid slot index"), 1);
    statbook->SetCurrentSlot(3);
    EXPECT_EQ(statbook->GetCurrentSlot(), 3u);
    statbook->ClearSlots();
    EXPECT_STREQ(statbook->GetSlotUser(2), "-");
}

TEST_F(CareerTest, LayoutsWithAndWithoutAdministrativeRows) {
    ServeView("admin_first", {{"LAYOUT", "", "~|1"}, {"GOALS", "Goals", "0"}});
    ServeView("no_admin", {{"A", "", "0"}, {"B", "", "0"}});
    // An empty cell list still gives Alice a statbook, so the load succeeds, unlike that of a
    // player for whom nothing was served.
    ServeCells("admin_first", "Alice", {});
    ServeCells("no_admin", "Alice", {});
    StartCareer();
    ASSERT_TRUE(DownloadViews());
    // Counting stops at the first administrative row: with LAYOUT in front, GOALS behind it is not
    // counted and the result is 0. Without such a row both rows count.
    for (auto [view, rows] : {std::pair{"admin_first", 0u}, std::pair{"no_admin", 2u}}) {
        CareerStatbookConcrete* statbook = Manager()->GetStatbook(view, 1);
        LoadRecorder<CareerStatbookConcrete> r;
        RefPtr<Operation> op = statbook->Load("Alice", 0, &r);
        ASSERT_TRUE(Wait(r));
        EXPECT_EQ(r.successes, 1) << view;
        EXPECT_EQ(statbook->GetRowCount(), rows) << view;
    }
}

}  // namespace
}  // namespace QuibTest
