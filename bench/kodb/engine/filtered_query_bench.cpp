// The table engine against SQLite in memory, in one run. A filtered query
// over a 65,000-row table (the engine's 16-bit row indexes allow at most
// 65,535 rows per table): the same rows, the same filter, every matching
// row's id read, without an index (a full scan) and with an index on the
// filtered column. Inserts into a table with an index, and a filtered join
// walked through the inner table's index.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdarg>
#include <cstdlib>
#include <random>

#include "engine/core/debug/assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/table.h"

namespace {

using namespace Vy::Kodb;

// Must stay at or below the 65,535-row limit, since one table holds them all.
constexpr int kRows = 65000;
// Both bounds are included, so 1000 of the 10,000 possible scores match, or roughly 6,500 rows.
constexpr uint32_t kLow = 1000;   // score range selected: about 10% of the rows
constexpr uint32_t kHigh = 1999;

// Passes the engine's requests straight to malloc and free. The other arguments are ignored, so
// blocks have malloc's own alignment.
class Heap : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned int, unsigned int, unsigned int) override { return std::malloc(size); }
    void* Alloc(size_t size, const char*, unsigned int) override { return std::malloc(size); }
    void Free(void* block, size_t) override { std::free(block); }
};
// Takes the engine's printed output and discards it.
int NoPrint(const char*, ...) { return 0; }

std::vector<uint32_t> Scores() {
    // A fixed seed gives both databases the same scores, from 0 to 9999, in the same row order.
    std::mt19937 random(7);
    std::vector<uint32_t> scores(kRows);
    for (uint32_t& score : scores) score = random() % 10000;
    return scores;
}

// Runs a select and walks it, adding up the "ID__" column of `table`.
int64_t SumOfIds(Database* db, JoinExpr* joins, ExprNode* filter, uint32_t table) {
    // The filter and joins are passed by address and live in the caller's frame, which outlasts
    // the query: it is destroyed before this function returns.
    Query* query = Query::Select(db, joins, filter, nullptr, false, nullptr, nullptr, 0);
    ColLiteral lits[2] = {{{}, table, KDbRef("ID__"), 0}, {}};
    // A column reference of 0xFFFFFFFF ends the list. It has to be set by hand, because the zeroed
    // entry holds 0 there. Column, sort and row lists below end the same way.
    lits[1].mColRef = 0xFFFFFFFFu;
    int64_t sum = 0;
    // Declared before the first retrieve and in scope until the function returns, so it spans the
    // whole walk and the Destroy call.
    DbLock lock;
    // The first call goes to the first match and each later one moves on by one row, writing the
    // value into lits[0]. Any result other than KDB_ERROR_NONE ends the walk, running out of rows
    // included.
    KDbError error = query->UnsafeRetrieve(KDB_SEEK_FIRST, 0, lits);
    while (error == KDB_ERROR_NONE) {
        sum += lits[0].mData.mIntData;
        error = query->UnsafeRetrieve(KDB_SEEK_CURRENT, 1, lits);
    }
    query->Destroy();
    return sum;
}

// The engine set up with one empty database.
struct EngineBase {
    // The member order matters: the manager takes the heap's address, so the heap is built before
    // it and destroyed after it.
    Heap heap;
    MemoryManager manager{8, 2, &heap};
    MemCallbacks callbacks{NoPrint};
    InitParms parms;
    Database* db = nullptr;

    EngineBase() {
        // Setup receives pointers to members of this object, so the object has to stay in place
        // until Teardown.
        parms.mMemCallbacks = &callbacks;
        parms.mMemoryManager = &manager;
        DbManager::Setup(&parms);
        KDbError error;
        db = Database::Create(1, &error);
    }
    // The body runs before the members are destroyed, so the heap and the manager still exist
    // during Teardown.
    ~EngineBase() { DbManager::Teardown(); }
    // A copy would call Teardown a second time, and its parameters would still point into the
    // first object.
    EngineBase(const EngineBase&) = delete;
    EngineBase& operator=(const EngineBase&) = delete;
};

struct Engine : EngineBase {
    Table* table = nullptr;

    explicit Engine(bool indexed) {
        KDbError error;
        const ColDef defs[] = {{KDB_COLTYPE_INT, -1, KDbRef("ID__"), 32}, {KDB_COLTYPE_UINT, -1, KDbRef("SCOR"), 16},
                               {KDB_COLTYPE_STRING, -1, KDbRef("NAME"), 64}, {0, -1, 0xFFFFFFFFu, 0}};
        db->CreateTable(int(KDbRef("PEOP")), defs, kRows, &table);
        const std::vector<uint32_t> scores = Scores();
        char name[9] = "player00";
        for (int i = 0; i < kRows; ++i) {
            // The ID and score are set in place; the name and the end marker are filled in below.
            ColLiteral row[4] = {{{.mIntData = i}, 0, KDbRef("ID__"), 0}, {{.mUintData = scores[size_t(i)]}, 0, KDbRef("SCOR"), 0},
                                 {}, {}};
            row[2].mColRef = KDbRef("NAME");
            // Every row uses the same name text, as the SQLite rows do, so the column adds data
            // without affecting the filter.
            row[2].mData.mStringData = name;
            row[3].mColRef = 0xFFFFFFFFu;
            table->InsertRow(row, nullptr);
        }
        // The index is made after the rows are loaded, as on the SQLite side. All of this happens
        // in the constructor, outside the timed loop.
        if (indexed) {
            ColSort sort[2] = {{0, KDbRef("SCOR"), KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
            table->CreateIndex(1, sort, nullptr, false, &error);
        }
    }

    // Builds the filter and the query anew on each call, so their setup is part of the measured
    // time.
    int64_t Run() {
        ExprNode low, high, both;
        low.FillTableColRefOpUint32(KDB_OP_GE, KDbRef("PEOP"), KDbRef("SCOR"), KDB_COLTYPE_UINT, kLow);
        high.FillTableColRefOpUint32(KDB_OP_LE, KDbRef("PEOP"), KDbRef("SCOR"), KDB_COLTYPE_UINT, kHigh);
        // Joins the two comparisons: a score of 1000 or 1999 passes both, while 999 fails the
        // first and 2000 the second. The nodes are linked by address, so all three must live until
        // the query is finished.
        both.FillExpressions(KDB_OP_AND, KDB_COLTYPE_UINTEXPR, &low, KDB_COLTYPE_UINTEXPR, &high);
        // One table and the end marker: a plain select with no join.
        JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        return SumOfIds(db, joins, &both, 0);
    }
};

struct Lite {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;

    explicit Lite(bool indexed) {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE people(id INTEGER, score INTEGER, name TEXT)", nullptr, nullptr, nullptr);
        // One transaction around the load spares a commit for each row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO people VALUES(?, ?, 'player00')", -1, &insert, nullptr);
        const std::vector<uint32_t> scores = Scores();
        for (int i = 0; i < kRows; ++i) {
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_int(insert, 2, int(scores[size_t(i)]));
            sqlite3_step(insert);
            // A statement must be reset before new values can be bound and it can run again.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (indexed) sqlite3_exec(db, "CREATE INDEX by_score ON people(score)", nullptr, nullptr, nullptr);
        // Prepared once, after the optional index exists; Run only binds the bounds and steps, so
        // parsing is not timed.
        sqlite3_prepare_v2(db, "SELECT id FROM people WHERE score >= ?1 AND score <= ?2", -1, &select, nullptr);
    }
    ~Lite() {
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has unfinalized statements.
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    int64_t Run() {
        // Parameters are numbered from 1, while the result columns read below are numbered from 0.
        sqlite3_bind_int(select, 1, int(kLow));
        sqlite3_bind_int(select, 2, int(kHigh));
        int64_t sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW) sum += sqlite3_column_int(select, 0);
        // Without the reset, the binds at the start of the next Run would be rejected.
        sqlite3_reset(select);
        return sum;
    }
};

constexpr int kInserts = 10000;
constexpr int kTeams = 1000;
constexpr int kPlayers = 20000;
constexpr uint32_t kTeamsJoined = 50;  // teams 0..49: about 1,000 players

// Inserts of kInserts rows into an empty table with an index on the score.
struct EngineInserts : EngineBase {
    // One call covers the whole life of the table: create, index, fill and destroy. All of it is
    // timed.
    int64_t Run() {
        const ColDef defs[] = {{KDB_COLTYPE_INT, -1, KDbRef("ID__"), 32}, {KDB_COLTYPE_UINT, -1, KDbRef("SCOR"), 16},
                               {0, -1, 0xFFFFFFFFu, 0}};
        Table* table = nullptr;
        db->CreateTable(int(KDbRef("INSR")), defs, kInserts, &table);
        ColSort sort[2] = {{0, KDbRef("SCOR"), KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
        KDbError error;
        // The index exists while the table is still empty, so every insert has to keep it up to
        // date.
        table->CreateIndex(1, sort, nullptr, false, &error);
        for (int i = 0; i < kInserts; ++i) {
            // 7919 shares no factor with 10,000, so the 10,000 rows get each score from 0 to 9999
            // exactly once, in scattered order: row 1 gets 7919, row 2 gets 5838.
            ColLiteral row[3] = {{{.mIntData = i}, 0, KDbRef("ID__"), 0},
                                 {{.mUintData = uint32_t(i * 7919) % 10000u}, 0, KDbRef("SCOR"), 0}, {}};
            row[2].mColRef = 0xFFFFFFFFu;
            table->InsertRow(row, nullptr);
        }
        // Read before the table is destroyed, as the pointer must not be used afterwards.
        const int64_t rows = table->mNextRow;
        // Frees the name, so the next Run can create the table again and start empty.
        db->DestroyTable(int(KDbRef("INSR")));
        return rows;
    }
};

struct LiteInserts {
    sqlite3* db = nullptr;
    LiteInserts() { sqlite3_open(":memory:", &db); }
    ~LiteInserts() { sqlite3_close(db); }
    int64_t Run() {
        // One call runs both statements; as in the engine, the index is there before the first
        // row.
        sqlite3_exec(db, "CREATE TABLE ins(id INTEGER, score INTEGER); CREATE INDEX by_score ON ins(score)", nullptr,
                     nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO ins VALUES(?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < kInserts; ++i) {
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_int(insert, 2, int(uint32_t(i * 7919) % 10000u));
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Row ids in a new table start at 1 and rise by one here, so the last one equals the row
        // count, 10,000.
        const int64_t rows = sqlite3_last_insert_rowid(db);
        // Lets the next Run create the table and its index again; dropping a table drops its
        // indexes too.
        sqlite3_exec(db, "DROP TABLE ins", nullptr, nullptr, nullptr);
        return rows;
    }
};

// Teams joined with their players (an index on the players' team), for
// the first kTeamsJoined teams; every player id read.
struct EngineJoin : EngineBase {
    EngineJoin() {
        const ColDef teams[] = {{KDB_COLTYPE_UINT, -1, KDbRef("TMID"), 32}, {KDB_COLTYPE_STRING, -1, KDbRef("NAME"), 64},
                                {0, -1, 0xFFFFFFFFu, 0}};
        const ColDef players[] = {{KDB_COLTYPE_UINT, -1, KDbRef("TMID"), 32}, {KDB_COLTYPE_INT, -1, KDbRef("ID__"), 32},
                                  {0, -1, 0xFFFFFFFFu, 0}};
        Table* team = nullptr;
        Table* play = nullptr;
        db->CreateTable(int(KDbRef("TEAM")), teams, kTeams, &team);
        db->CreateTable(int(KDbRef("PLAY")), players, kPlayers, &play);
        char name[9] = "team0000";
        for (uint32_t t = 0; t < kTeams; ++t) {
            ColLiteral row[3] = {{{.mUintData = t}, 0, KDbRef("TMID"), 0}, {{.mStringData = name}, 0, KDbRef("NAME"), 0}, {}};
            row[2].mColRef = 0xFFFFFFFFu;
            team->InsertRow(row, nullptr);
        }
        // The seed, and one draw per player in the same order, match LiteJoin, so each player
        // lands in the same team on both sides. The equal ID sums depend on this.
        std::mt19937 random(5);
        for (int i = 0; i < kPlayers; ++i) {
            ColLiteral row[3] = {{{.mUintData = uint32_t(random() % kTeams)}, 0, KDbRef("TMID"), 0},
                                 {{.mIntData = i}, 0, KDbRef("ID__"), 0}, {}};
            row[2].mColRef = 0xFFFFFFFFu;
            play->InsertRow(row, nullptr);
        }
        ColSort byTeam[2] = {{0, KDbRef("TMID"), KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
        KDbError error;
        // Only the players get an index, on their team; the team table has none.
        play->CreateIndex(1, byTeam, nullptr, false, &error);
    }
    int64_t Run() {
        ExprNode on, few;
        // The join condition: a player's team ID equals the team's ID.
        on.FillTableColRefOpTableColRef(KDB_OP_EQ, KDbRef("PLAY"), KDbRef("TMID"), KDbRef("TEAM"), KDbRef("TMID"));
        // The filter is on the outer table, so teams 0 to 49 pass and the players of other teams
        // are not needed.
        few.FillTableColRefOpUint32(KDB_OP_LT, KDbRef("TEAM"), KDbRef("TMID"), KDB_COLTYPE_UINT, kTeamsJoined);
        // The first entry is the starting table and has no join type or condition; the second
        // joins the players through `on`.
        JoinExpr joins[3] = {{KDbRef("TEAM"), 0, nullptr}, {KDbRef("PLAY"), KDB_JOIN_INNER, &on}, {INVALIDTABLEREF, 0, nullptr}};
        // The ID column belongs to the players, so their table is named here; the single-table
        // query passes 0.
        return SumOfIds(db, joins, &few, KDbRef("PLAY"));
    }
};

struct LiteJoin {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    LiteJoin() {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE team(id INTEGER, name TEXT); CREATE TABLE play(team INTEGER, id INTEGER)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO team VALUES(?, 'team0000')", -1, &insert, nullptr);
        for (int t = 0; t < kTeams; ++t) {
            sqlite3_bind_int(insert, 1, t);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // The handle is used again for the second insert, which is fine because the first
        // statement was finalized just above.
        sqlite3_prepare_v2(db, "INSERT INTO play VALUES(?, ?)", -1, &insert, nullptr);
        std::mt19937 random(5);
        for (int i = 0; i < kPlayers; ++i) {
            sqlite3_bind_int(insert, 1, int(random() % kTeams));
            sqlite3_bind_int(insert, 2, i);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // The index is built after the rows are committed, matching the engine's order of load
        // first, index second.
        sqlite3_exec(db, "COMMIT; CREATE INDEX by_team ON play(team)", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "SELECT play.id FROM team JOIN play ON play.team = team.id WHERE team.id < ?1", -1,
                           &select, nullptr);
    }
    ~LiteJoin() {
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    int64_t Run() {
        sqlite3_bind_int(select, 1, int(kTeamsJoined));
        int64_t sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW) sum += sqlite3_column_int(select, 0);
        sqlite3_reset(select);
        return sum;
    }
};

void BM_KodbFilteredScan(benchmark::State& state) {
    // The table is loaded before the loop, so only Run is timed; the other filter and join
    // benchmarks do the same.
    Engine engine(false);
    for (auto _ : state) benchmark::DoNotOptimize(engine.Run());
}
void BM_SqliteFilteredScan(benchmark::State& state) {
    Lite lite(false);
    for (auto _ : state) benchmark::DoNotOptimize(lite.Run());
}
void BM_KodbFilteredIndexed(benchmark::State& state) {
    Engine engine(true);
    for (auto _ : state) benchmark::DoNotOptimize(engine.Run());
}
void BM_SqliteFilteredIndexed(benchmark::State& state) {
    Lite lite(true);
    for (auto _ : state) benchmark::DoNotOptimize(lite.Run());
}

void BM_KodbInsertIndexed(benchmark::State& state) {
    // The engine is set up once, while each Run creates and destroys its own table.
    EngineInserts engine;
    for (auto _ : state) benchmark::DoNotOptimize(engine.Run());
}
void BM_SqliteInsertIndexed(benchmark::State& state) {
    LiteInserts lite;
    for (auto _ : state) benchmark::DoNotOptimize(lite.Run());
}
void BM_KodbJoinIndexed(benchmark::State& state) {
    EngineJoin engine;
    for (auto _ : state) benchmark::DoNotOptimize(engine.Run());
    // One more run after the timed loop supplies the sum, so it adds nothing to the measured time.
    state.counters["id_sum"] = double(engine.Run());  // both sides must read the same rows
}
void BM_SqliteJoinIndexed(benchmark::State& state) {
    LiteJoin lite;
    for (auto _ : state) benchmark::DoNotOptimize(lite.Run());
    state.counters["id_sum"] = double(lite.Run());  // both sides must read the same rows
}

BENCHMARK(BM_KodbFilteredScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteFilteredScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KodbFilteredIndexed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteFilteredIndexed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KodbInsertIndexed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteInsertIndexed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KodbJoinIndexed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteJoinIndexed)->Unit(benchmark::kMicrosecond);

}  // namespace
