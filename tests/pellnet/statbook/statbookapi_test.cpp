// Statistics books and trophies against a real lobby server: the views
// list, a layout, players' cells in slots (with missing cells and players
// without a book), cancelling, and the trophy reply read into records.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "pellnet/statbookapi.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "pellnet/testing/statbook_fixture.h"
#include "pellnet/trophyapi.h"

namespace {

using namespace pellnet::testing;

// The third row has an empty label and bars and a tilde in its parameters; the layout test expects
// it back unchanged as an ordinary row.
const std::vector<StatbookRow> kLayout = {
    {"GOALS", "Goals scored", "12|40|2"},
    {"WINS", "Games won", "1|30"},
    {"LAYOUT", "", "~|10|0|1"},
};

// Each test gets its own server, a logged-in client, two views and a handle with three slots. The
// steps of SetUp build on each other: the account must exist before the login, and the views and
// cells are set through the logged-in lobby. When one of its assertions fails, gtest skips the
// test body but still runs TearDown.
class StatbookApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("alice", "secret-pw", "Alice"));
        ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "alice", "secret-pw"));
        ASSERT_TRUE(SetStatbookView(client.Lobby(), "career", "Career totals", "table", kLayout));
        ASSERT_TRUE(SetStatbookView(client.Lobby(), "compare", "Head to head", "columns", {}));
        ASSERT_TRUE(SetStatbookCells(client.Lobby(), "career", "Alice", {"7", "3", kNoCell}));
        // Bob has two cells for a layout of three rows, which gives both ways to have no value: a
        // cell marked kNoCell at row 1 and no cell whatever at row 2.
        ASSERT_TRUE(SetStatbookCells(client.Lobby(), "career", "Bob", {"1", kNoCell}));
        // Three slots make 0 to 2 valid; the tests use 3 and -1 as the indexes just outside.
        statbook = LobbyStatbookCreate(client.Lobby(), 3);
        ASSERT_NE(statbook, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the handle goes while its lobby still
    // exists. After a SetUp that failed early the handle is still null, which BadArguments also
    // passes to this call.
    void TearDown() override { LobbyStatbookDestroy(statbook); }

    // True means that the status has left 0, and a failed layout does that too, so callers check
    // the status themselves. A view without rows keeps the status at 0 and cannot be awaited this
    // way.
    bool LoadLayout(const char* view) {
        if (LobbyStatbookFetchView(statbook, view) != LOBBYSTATBOOK_ERR_NONE) return false;
        return PumpUntil([&] { return LobbyStatbookViewStatus(statbook) != 0; });
    }
    int32_t LoadSlot(int32_t slot, const char* user) {
        // -100 stands for a fetch refused at the call, before there was anything to wait for.
        if (LobbyStatbookFetch(statbook, slot, user) != LOBBYSTATBOOK_ERR_NONE) return -100;
        // The result of the wait is not needed: if no answer came, the status returned below is
        // still 0 and the caller's comparison fails.
        PumpUntil([&] { return LobbyStatbookStatus(statbook, slot) != 0; });
        return LobbyStatbookStatus(statbook, slot);
    }
    // Turns a null pointer into text, because a std::string must not be built from null. It also
    // makes the comparisons go by content and not by pointer.
    static std::string Cell(const char* text) { return text != nullptr ? text : "(null)"; }

    // Members are destroyed in reverse order, so the client goes before the server it is connected
    // to.
    TestServer server;
    TestClient client;
    LobbyStatbookRefT* statbook = nullptr;
};

TEST_F(StatbookApiTest, TheViewsArriveInTheOrderTheyWereSetUp) {
    ASSERT_EQ(LobbyStatbookFetchViewInfo(statbook), LOBBYSTATBOOK_ERR_NONE);
    EXPECT_EQ(LobbyStatbookViewInfoStatus(statbook), 0);  // never inside the call
    ASSERT_TRUE(PumpUntil([&] { return LobbyStatbookViewInfoStatus(statbook) != 0; }));
    // The list of views reports plain success as 1, whereas a layout reports its number of rows.
    EXPECT_EQ(LobbyStatbookViewInfoStatus(statbook), 1);
    ASSERT_EQ(LobbyStatbookViewCount(statbook), 2);
    const LobbyStatbookViewInfoT* first = LobbyStatbookViewInfo(statbook, 0);
    const LobbyStatbookViewInfoT* second = LobbyStatbookViewInfo(statbook, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->strName, "career");
    EXPECT_STREQ(first->strDescription, "Career totals");
    EXPECT_STREQ(first->strStyle, "table");
    EXPECT_STREQ(second->strName, "compare");
    // With two views, index 2 is the first one past the end.
    EXPECT_EQ(LobbyStatbookViewInfo(statbook, 2), nullptr);
    EXPECT_EQ(LobbyStatbookViewInfo(statbook, -1), nullptr);
}

TEST_F(StatbookApiTest, ALayoutAndPlayersCellsInTheirSlots) {
    ASSERT_TRUE(LoadLayout("career"));
    // The status of a loaded layout is its row count, here the three rows of kLayout.
    ASSERT_EQ(LobbyStatbookViewStatus(statbook), 3);
    const LobbyStatbookRowInfoT* row = LobbyStatbookRowInfo(statbook, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->strName, "WINS");
    EXPECT_STREQ(row->strLabel, "Games won");
    EXPECT_STREQ(row->strParams, "1|30");
    EXPECT_STREQ(LobbyStatbookRowInfo(statbook, 2)->strParams, "~|10|0|1");
    EXPECT_EQ(LobbyStatbookRowInfo(statbook, 3), nullptr);

    // Slots 2 and 0 are filled, in that order, so that slot 1 stays unfetched for the checks below
    // and an answer put in the wrong slot would show.
    EXPECT_EQ(LoadSlot(2, "Alice"), 1);
    EXPECT_EQ(LoadSlot(0, "Bob"), 1);
    // The second argument is the slot and the third the row: row 0 is GOALS, row 1 is WINS.
    EXPECT_EQ(Cell(LobbyStatbookRowData(statbook, 2, 0, 0, 0)), "7");
    EXPECT_EQ(Cell(LobbyStatbookRowData(statbook, 2, 1, 0, 0)), "3");
    // A cell without a value, a row past the player's cells, a slot never
    // fetched and a slot out of range all read as none.
    EXPECT_EQ(Cell(LobbyStatbookRowData(statbook, 2, 2, 0, 0)), "(null)");
    EXPECT_EQ(Cell(LobbyStatbookRowData(statbook, 0, 1, 0, 0)), "(null)");
    EXPECT_EQ(Cell(LobbyStatbookRowData(statbook, 0, 0, 0, 0)), "1");
    EXPECT_EQ(Cell(LobbyStatbookRowData(statbook, 0, 2, 0, 0)), "(null)");
    // The cell getter gives null in both cases, so only the status tells an unfetched slot (0)
    // from one that does not exist (BADARG).
    EXPECT_EQ(LobbyStatbookStatus(statbook, 1), 0);
    EXPECT_EQ(Cell(LobbyStatbookRowData(statbook, 1, 0, 0, 0)), "(null)");
    EXPECT_EQ(LobbyStatbookStatus(statbook, 3), LOBBYSTATBOOK_ERR_BADARG);
    EXPECT_EQ(Cell(LobbyStatbookRowData(statbook, 3, 0, 0, 0)), "(null)");
}

TEST_F(StatbookApiTest, FailuresByKind) {
    ASSERT_TRUE(LoadLayout("career"));
    // Carol was never given cells. That has a status of its own, apart from the general error
    // further down.
    EXPECT_EQ(LoadSlot(0, "Carol"), LOBBYSTATBOOK_STATUS_NOBOOK);
    // A layout without rows is there, with no row.
    ASSERT_EQ(LobbyStatbookFetchView(statbook, "compare"), 0);
    // LoadLayout would wait in vain here, since zero rows read as status 0, the same as before the
    // answer. A fixed time of pumping lets the reply come in instead.
    PumpFor(50);
    EXPECT_EQ(LobbyStatbookViewStatus(statbook), 0);
    EXPECT_EQ(LobbyStatbookRowInfo(statbook, 0), nullptr);
    // An unknown view: the layout fails, and so do cells asked of it.
    ASSERT_TRUE(LoadLayout("nothing"));
    EXPECT_EQ(LobbyStatbookViewStatus(statbook), LOBBYSTATBOOK_STATUS_ERROR);
    // Alice does have cells in career, but a fetch goes by the view asked for last, and that one
    // failed.
    EXPECT_EQ(LoadSlot(0, "Alice"), LOBBYSTATBOOK_STATUS_ERROR);
}

TEST_F(StatbookApiTest, ANewLayoutForgetsTheSlotsAndCancelForgetsThePendingRequests) {
    ASSERT_TRUE(LoadLayout("career"));
    ASSERT_EQ(LoadSlot(1, "Alice"), 1);
    // The same view again is enough to clear the slots; the name does not have to change.
    ASSERT_TRUE(LoadLayout("career"));
    EXPECT_EQ(LobbyStatbookStatus(statbook, 1), 0);
    EXPECT_EQ(LobbyStatbookRowData(statbook, 1, 0, 0, 0), nullptr);

    ASSERT_EQ(LobbyStatbookFetch(statbook, 1, "Alice"), 0);
    LobbyStatbookCancel(statbook);
    // Pumping on gives a late reply the chance to arrive. Had the cancelled request still counted,
    // the slot would go from 0 to 1.
    PumpFor(100);
    EXPECT_EQ(LobbyStatbookStatus(statbook, 1), 0);
    // Destroying a handle with requests in flight leaves nothing behind.
    ASSERT_EQ(LobbyStatbookFetch(statbook, 1, "Alice"), 0);
    ASSERT_EQ(LobbyStatbookFetchView(statbook, "career"), 0);
    LobbyStatbookDestroy(statbook);
    // A new handle on the same lobby is pumped while replies to the old one may still come in. The
    // assignment also matters for TearDown, which would otherwise destroy the old handle a second
    // time.
    statbook = LobbyStatbookCreate(client.Lobby(), 1);
    PumpFor(50);
}

TEST_F(StatbookApiTest, BadArguments) {
    EXPECT_EQ(LobbyStatbookCreate(nullptr, 1), nullptr);
    // Together with the next line this checks both ends of the range: no slot, and one more than
    // the maximum.
    EXPECT_EQ(LobbyStatbookCreate(client.Lobby(), 0), nullptr);
    EXPECT_EQ(LobbyStatbookCreate(client.Lobby(), LOBBYSTATBOOK_MAX_SLOTS + 1), nullptr);
    EXPECT_EQ(LobbyStatbookFetch(statbook, 3, "Alice"), LOBBYSTATBOOK_ERR_BADARG);
    EXPECT_EQ(LobbyStatbookFetch(statbook, -1, "Alice"), LOBBYSTATBOOK_ERR_BADARG);
    EXPECT_EQ(LobbyStatbookFetch(statbook, 0, nullptr), LOBBYSTATBOOK_ERR_BADARG);
    EXPECT_EQ(LobbyStatbookFetchView(statbook, nullptr), LOBBYSTATBOOK_ERR_BADARG);
    EXPECT_EQ(LobbyStatbookFetchViewInfo(nullptr), LOBBYSTATBOOK_ERR_BADARG);
    // These two calls have no result to compare; returning from them with null is the whole check.
    LobbyStatbookDestroy(nullptr);
    LobbyStatbookCancel(nullptr);
}

TEST_F(StatbookApiTest, TrophiesOverTheWireReadIntoRecords) {
    std::vector<TrophyEntry> trophies;
    // Ident, time and level start from different bases, so a field read from the wrong key or
    // trophy shows: trophy 2 must give 102, 1002 and 2.
    for (int32_t i = 0; i < 5; ++i)
        trophies.push_back({100 + i, "Cup " + std::to_string(i), "Won it", "trophy_" + std::to_string(i), 1000 + i, i});
    ASSERT_TRUE(SetTrophies(client.Lobby(), "Alice", trophies));

    // Filled in by the reply callback through its context pointer, since a lambda with captures
    // could not be passed as a plain function pointer. It has to outlive the request, hence a
    // local of the test body.
    struct Result {
        bool answered = false;
        int32_t code = 0;
        std::string text;
    } result;
    ASSERT_GT(LobbyApiRequestCB(client.Lobby(), PELL_FOURCC('t', 'r', 'p', 'y'), "PERS=Alice DEFAULTS=1",
                                [](LobbyApiRefT*, const LobbyMsgT* reply, void* context) {
                                    auto* r = static_cast<Result*>(context);
                                    r->answered = true;
                                    r->code = reply->iCode;
                                    // Copied into a string of the test's own, so the parsing below
                                    // does not depend on how long the reply lives.
                                    r->text = reply->pData;
                                },
                                &result),
              0);
    ASSERT_TRUE(PumpUntil([&] { return result.answered; }));
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(LobbyApiGetTrophyCount(result.text.c_str()), 5);

    // Room for three: three records written, the fourth untouched.
    LobbyTrophyT records[4];
    // A known byte pattern makes any write past the third record visible.
    memset(records, 0xAB, sizeof records);
    // The return value is the number of records written, bounded by the room given, and not the 5
    // in the reply.
    EXPECT_EQ(LobbyApiGetTrophies(result.text.c_str(), records, 3), 3);
    EXPECT_EQ(records[2].iIdent, 102);
    EXPECT_STREQ(records[2].strName, "Cup 2");
    EXPECT_STREQ(records[2].strDescription, "Won it");
    EXPECT_STREQ(records[2].strImage, "trophy_2");
    EXPECT_EQ(records[2].iWhen, 1002);
    EXPECT_EQ(records[2].iLevel, 2);
    // Four untouched 0xAB bytes read as one int32_t.
    EXPECT_EQ(records[3].iIdent, int32_t(0xABABABAB));

    // Without the reset, answered would still be true from the first request and the wait below
    // would end at once.
    result = Result();
    ASSERT_GT(LobbyApiRequestCB(client.Lobby(), PELL_FOURCC('t', 'r', 'p', 'y'), "PERS=Nobody DEFAULTS=1",
                                [](LobbyApiRefT*, const LobbyMsgT* reply, void* context) {
                                    auto* r = static_cast<Result*>(context);
                                    r->answered = true;
                                    r->code = reply->iCode;
                                },
                                &result),
              0);
    ASSERT_TRUE(PumpUntil([&] { return result.answered; }));
    // A persona that does not exist is answered with an error code, not with an empty list.
    EXPECT_EQ(result.code, int32_t(PELL_FOURCC('i', 'p', 'e', 'r')));
}

// Works on reply text alone, so it needs neither the fixture nor a server.
TEST(TrophyText, HostileRepliesReadSafely) {
    LobbyTrophyT record;
    EXPECT_EQ(LobbyApiGetTrophyCount("COUNT=-4"), 0);
    EXPECT_EQ(LobbyApiGetTrophyCount(nullptr), 0);
    // The text promises one trophy, but without an array or without room nothing may be written,
    // and the count returned is 0.
    EXPECT_EQ(LobbyApiGetTrophies("COUNT=1", nullptr, 1), 0);
    EXPECT_EQ(LobbyApiGetTrophies("COUNT=1", &record, 0), 0);
    // A name longer than its field is cut and terminated.
    const std::string reply = "COUNT=1 T0.NAME=" + std::string(100, 'x') + " T0.IMG=" + std::string(60, 'y');
    ASSERT_EQ(LobbyApiGetTrophies(reply.c_str(), &record, 1), 1);
    // A length of exactly the field size less one shows both that the name was cut no shorter than
    // needed and that the terminator is inside the field.
    EXPECT_EQ(strlen(record.strName), sizeof record.strName - 1);
    EXPECT_EQ(strlen(record.strImage), sizeof record.strImage - 1);
    // The reply has no ident, and record was never initialized, so this 0 must have been written
    // by the parser.
    EXPECT_EQ(record.iIdent, 0);
}

TEST_F(StatbookApiTest, TheServerTimeIsSecondsSince1970) {
    const int32_t now = int32_t(time(nullptr));
    // The time comes back as the return value, so no buffer is passed.
    const int32_t server = LobbyApiStatus(client.Lobby(), PELL_FOURCC('s', 't', 'i', 'm'), nullptr, 0);
    // Two seconds either way allow for the clock ticking over between the two readings and for
    // rounding.
    EXPECT_GE(server, now - 2);
    EXPECT_LE(server, now + 2);
}

}  // namespace
