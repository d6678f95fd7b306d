// A results table whose ROWS the server lies about: the handle counts the
// rows that came, up to ROWS, the first one missing and LOBBYRANK_MAX_ROWS,
// and reads each cell without a search through the table.
#include <gtest/gtest.h>

#include <string>

#include "pellnet/rankapi.h"
#include "pellnet/testing/fault_proxy.h"
#include "pellnet/testing/lobby_fixture.h"

namespace {

using pellnet::testing::FaultProxy;
using pellnet::testing::FrameFault;
using pellnet::testing::PumpUntil;
using pellnet::testing::TestClient;
using pellnet::testing::TestServer;

std::string Rows(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) text += " ROW" + std::to_string(i) + "=" + std::to_string(i + 1);
    return text;
}

// The names of columns 0 to n - 1, as a table brings them.
std::string Columns(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += " COL" + std::to_string(i) + "=C" + std::to_string(i);
    return text;
}

struct RowsCase {
    const char* name;
    std::string body;
    int32_t rows;
    int32_t columns = 2;
};

TEST(LobbyRankRows, TheCountIsOfTheRowsThatCameWhateverRowsSays) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    FaultProxy proxy(server.Port(), {});
    ASSERT_TRUE(proxy.Started());
    TestClient client;
    ASSERT_TRUE(client.ConnectAndLogin(proxy.Port(), "ann", "pw"));
    LobbyRankRefT* rank = LobbyRankCreate(client.Lobby(), 0);
    ASSERT_NE(rank, nullptr);
    const RowsCase cases[] = {
        {"as many as it says", "COLS=2" + Columns(2) + " ROWS=3" + Rows(0, 3), 3},
        {"the most an int says", "COLS=2" + Columns(2) + " ROWS=2147483647" + Rows(0, 3), 3},
        {"fewer than came", "COLS=2" + Columns(2) + " ROWS=2" + Rows(0, 5), 2},
        {"a gap", "COLS=2" + Columns(2) + " ROWS=9" + Rows(0, 2) + Rows(3, 6), 2},
        {"out of order", "COLS=2" + Columns(2) + " ROWS=3 ROW2=3,C ROW0=1,A ROW1=2,B", 3},
        {"negative", "COLS=2" + Columns(2) + " ROWS=-4" + Rows(0, 2), 0},
        {"none", "COLS=2" + Columns(2) + " ROWS=99", 0},
        {"no number", "COLS=2" + Columns(2) + " ROWS=lots" + Rows(0, 2), 0},
        {"keys that only look like rows", "COLS=2" + Columns(2) + " ROWS=5 ROW0=1,A ROW01=2,B ROW-1=3,C ROWS1=4,D", 1},
        {"past the cap", "COLS=2" + Columns(2) + " ROWS=4200" + Rows(0, 4200), LOBBYRANK_MAX_ROWS},
        // The columns: no more than the table holds, nor than came (their
        // names), however many other fields came.
        {"columns: the most an int holds", "COLS=2147483647 ROWS=2" + Columns(3) + Rows(0, 2), 2, 3},
        {"columns: past the cap", "COLS=100 ROWS=40" + Columns(40) + Rows(0, 40), 40, LOBBYRANK_MAX_COLUMNS},
        {"columns: past 32 bits", "COLS=4294967297 ROWS=2" + Columns(3) + Rows(0, 2), 2, 3},
        {"columns: negative", "COLS=-1 ROWS=2" + Columns(3) + Rows(0, 2), 2, 0},
        {"columns: more than came", "COLS=9 ROWS=1 ROW0=1 COL0=A COL0.TYPE=~num COL1.DESC=B", 1, 2},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        proxy.PlantFrameFault("lget", FrameFault::kBody, c.body);
        bool answered = false;
        struct Done {
            static void On(LobbyRankRefT*, int32_t, void* seen) { *static_cast<bool*>(seen) = true; }
        };
        ASSERT_EQ(LobbyRankFetch(rank, 0, 0, 10, nullptr, 0, &Done::On, &answered), LOBBYRANK_ERR_NONE);
        ASSERT_TRUE(PumpUntil([&] { return answered; }));
        ASSERT_TRUE(proxy.FrameFaultMet());
        EXPECT_EQ(LobbyRankRowCount(rank), c.rows);
        EXPECT_EQ(LobbyRankColumnCount(rank), c.columns);
        char cell[32];
        for (int32_t row = 0; c.columns > 0 && row < c.rows; row += c.rows > 10 ? 997 : 1) {
            ASSERT_NE(LobbyRankData(rank, 0, row, cell, sizeof cell), nullptr) << row;
            EXPECT_EQ(std::string(cell), std::to_string(row + 1));
        }
        EXPECT_EQ(LobbyRankData(rank, 0, c.rows, cell, sizeof cell), nullptr);
    }
    LobbyRankDestroy(rank);
}

}  // namespace
