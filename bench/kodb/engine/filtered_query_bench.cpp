// A filtered query over a 65,000-row table (the engine's 16-bit row indexes
// allow at most 65,535 rows per table) against SQLite in memory, in one run:
// the same rows, the same filter, every matching row's id read. Variants
// without an index (a full scan) and with an index on the filtered column.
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

constexpr int kRows = 65000;
constexpr uint32_t kLow = 1000;   // score range selected: about 10% of the rows
constexpr uint32_t kHigh = 1999;

class Heap : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned int, unsigned int, unsigned int) override { return std::malloc(size); }
    void* Alloc(size_t size, const char*, unsigned int) override { return std::malloc(size); }
    void Free(void* block, size_t) override { std::free(block); }
};
int NoPrint(const char*, ...) { return 0; }

std::vector<uint32_t> Scores() {
    std::mt19937 random(7);
    std::vector<uint32_t> scores(kRows);
    for (uint32_t& score : scores) score = random() % 10000;
    return scores;
}

struct Engine {
    Heap heap;
    MemoryManager manager{8, 2, &heap};
    MemCallbacks callbacks{NoPrint};
    InitParms parms;
    Database* db = nullptr;
    Table* table = nullptr;

    explicit Engine(bool indexed) {
        parms.mMemCallbacks = &callbacks;
        parms.mMemoryManager = &manager;
        DbManager::Setup(&parms);
        KDbError error;
        db = Database::Create(1, &error);
        const ColDef defs[] = {{KDB_COLTYPE_INT, -1, KDbRef("ID__"), 32}, {KDB_COLTYPE_UINT, -1, KDbRef("SCOR"), 16},
                               {KDB_COLTYPE_STRING, -1, KDbRef("NAME"), 64}, {0, -1, 0xFFFFFFFFu, 0}};
        db->CreateTable(int(KDbRef("PEOP")), defs, kRows, &table);
        const std::vector<uint32_t> scores = Scores();
        char name[9] = "player00";
        for (int i = 0; i < kRows; ++i) {
            ColLiteral row[4] = {{{.mIntData = i}, 0, KDbRef("ID__"), 0}, {{.mUintData = scores[size_t(i)]}, 0, KDbRef("SCOR"), 0},
                                 {}, {}};
            row[2].mColRef = KDbRef("NAME");
            row[2].mData.mStringData = name;
            row[3].mColRef = 0xFFFFFFFFu;
            table->InsertRow(row, nullptr);
        }
        if (indexed) {
            ColSort sort[2] = {{0, KDbRef("SCOR"), KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
            table->CreateIndex(1, sort, nullptr, false, &error);
        }
    }
    ~Engine() { DbManager::Teardown(); }

    int64_t Run() {
        ExprNode low, high, both;
        low.FillTableColRefOpUint32(KDB_OP_GE, KDbRef("PEOP"), KDbRef("SCOR"), KDB_COLTYPE_UINT, kLow);
        high.FillTableColRefOpUint32(KDB_OP_LE, KDbRef("PEOP"), KDbRef("SCOR"), KDB_COLTYPE_UINT, kHigh);
        both.FillExpressions(KDB_OP_AND, KDB_COLTYPE_UINTEXPR, &low, KDB_COLTYPE_UINTEXPR, &high);
        JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        Query* query = Query::Select(db, joins, &both, nullptr, false, nullptr, nullptr, 0);
        ColLiteral lits[2] = {{{}, 0, KDbRef("ID__"), 0}, {}};
        lits[1].mColRef = 0xFFFFFFFFu;
        int64_t sum = 0;
        DbLock lock;
        KDbError error = query->UnsafeRetrieve(KDB_SEEK_FIRST, 0, lits);
        while (error == KDB_ERROR_NONE) {
            sum += lits[0].mData.mIntData;
            error = query->UnsafeRetrieve(KDB_SEEK_CURRENT, 1, lits);
        }
        query->Destroy();
        return sum;
    }
};

struct Lite {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;

    explicit Lite(bool indexed) {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE people(id INTEGER, score INTEGER, name TEXT)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO people VALUES(?, ?, 'player00')", -1, &insert, nullptr);
        const std::vector<uint32_t> scores = Scores();
        for (int i = 0; i < kRows; ++i) {
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_int(insert, 2, int(scores[size_t(i)]));
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (indexed) sqlite3_exec(db, "CREATE INDEX by_score ON people(score)", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "SELECT id FROM people WHERE score >= ?1 AND score <= ?2", -1, &select, nullptr);
    }
    ~Lite() {
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    int64_t Run() {
        sqlite3_bind_int(select, 1, int(kLow));
        sqlite3_bind_int(select, 2, int(kHigh));
        int64_t sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW) sum += sqlite3_column_int(select, 0);
        sqlite3_reset(select);
        return sum;
    }
};

void BM_KodbFilteredScan(benchmark::State& state) {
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

BENCHMARK(BM_KodbFilteredScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteFilteredScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KodbFilteredIndexed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteFilteredIndexed)->Unit(benchmark::kMicrosecond);

}  // namespace
