// Test fixture of the table database engine: a memory manager over a
// counting heap, the engine set up with small pools, assertions and printed
// lines captured, and helpers to build tables and filters.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/core/memory/core_allocator.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/table.h"
#include "kodb/engine/table_index.h"
#include "tests/support/counting_core_allocator.h"

namespace kodbtest {

using namespace Vy::Kodb;

using HeapAllocator = zqtest::CountingCoreAllocator;

// Captured assertion messages and printed lines of the current test.
inline std::vector<std::string>& Asserts() {
    // A static inside an inline function is one object for the whole program, so the capture
    // callbacks and the tests see the same list. It survives from test to test, which is why SetUp
    // empties it.
    static std::vector<std::string> list;
    return list;
}
inline std::vector<std::string>& Printed() {
    static std::vector<std::string> list;
    return list;
}
inline bool CaptureAssert(const char*, const char*, int, const char*, const char* format, va_list args) {
    // The zeroed buffer makes a null format give an empty entry, so the assertion is still
    // counted. Longer messages are cut to 1023 characters.
    char text[1024] = {};
    if (format != nullptr) vsnprintf(text, sizeof text, format, args);
    Asserts().push_back(text);
    return false;
}
inline int CapturePrint(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Printed().push_back(text);
    // As with printf, this is the full formatted length, even when the stored text was cut to 2047
    // characters.
    return n;
}
inline bool Asserted(const std::string& message) {
    for (const std::string& text : Asserts())
        if (text.find(message) != std::string::npos) return true;
    return false;
}
inline std::string AllPrinted() {
    std::string all;
    // Joined without separators, so a line the engine prints in several calls can be matched as
    // one string.
    for (const std::string& text : Printed()) all += text;
    return all;
}

// Every index of the table holds each live row that passes its filter once,
// in index order (strictly, in a unique index), and each node's keys are
// the ones its row's current content gives.
inline void ExpectIndexesWhole(Table* table) {
    for (TableIndex* index = table->mIndexes; index != nullptr; index = index->mNext) {
        const RBTree& tree = index->mTree;
        // Highest Compare result allowed between neighbours: 0 lets equal keys stand side by side,
        // -1 demands that the first is smaller.
        const int strictest = tree.AllowsEqualKeys() ? 0 : -1;
        std::vector<uint16_t> held;
        for (RbNode* node = tree.GetFirst(); node != nullptr; node = RBTree::Next(node)) {
            const uint16_t row = TableIndex::RowOf(node);
            held.push_back(row);
            uint64_t keys[RBTree::kMaxKeys] = {};
            // A row at or past mNextRow gets no keys filled in, so keys stays zero. Such a row
            // never enters due below, so the last comparison reports it even if the node's keys
            // are zero as well.
            if (row < table->mNextRow) tree.FillKeys(row, keys);
            EXPECT_EQ(std::memcmp(keys, node->mKeys, sizeof(uint64_t) * tree.GetKeyCount()), 0)
                << "index " << index->mIndexRef << " row " << row << ": node keys are not the row's";
            RbNode* next = RBTree::Next(node);
            if (next != nullptr) {
                EXPECT_LE(tree.Compare(node->mKeys, next->mKeys, tree.GetKeyCount()), strictest)
                    << "index " << index->mIndexRef << " out of order at row " << row;
            }
        }
        EXPECT_EQ(int32_t(held.size()), index->mNodeCount) << "index " << index->mIndexRef;
        std::vector<uint16_t> due;
        for (uint16_t row = 0; row < table->mNextRow; ++row) {
            Table* tables[1] = {table};
            const uint16_t rows[1] = {row};
            if (!table->GetRowDeleted(row) && ExprNode::Passes(index->mExprNode, tables, rows)) due.push_back(row);
        }
        // held is in key order and due in row order, so held is sorted first. Vectors keep
        // duplicates: a row indexed twice gives {1, 1, 2} against {1, 2} and fails.
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, due) << "index " << index->mIndexRef;
    }
}

// Gives each test its own heap, memory manager, engine and database. A derived fixture calls this
// SetUp before its own steps, since its tables need mDb, and this TearDown after them.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Asserts().clear();
        Printed().clear();
        // Saved before it is replaced so that TearDown can put it back; otherwise the capture
        // would stay installed after the test.
        mPreviousHandler = Vy::GetAssertFailureHandler();
        Vy::SetAssertFailureHandler(CaptureAssert);
        mManager = new MemoryManager(8, 2, &mHeap);
        mMemCallbacks.mPrint = CapturePrint;
        mParms.mMemCallbacks = &mMemCallbacks;
        mParms.mMemoryManager = mManager;
        mParms.mExprNodeInitCount = 20;
        mParms.mTableIndexInitCount = 10;
        ASSERT_EQ(DbManager::Setup(&mParms), KDB_ERROR_NONE);
        KDbError error;
        mDb = Database::Create(kDb, &error);
        ASSERT_EQ(error, KDB_ERROR_NONE);
    }
    void TearDown() override {
        // The order matters. The engine shuts down first, the push count is read while the manager
        // still exists, and the heap is counted only after the manager is deleted. The assertion
        // handler is restored last, so shutdown assertions are captured too.
        DbManager::Teardown();
        EXPECT_EQ(mManager->GetPushCount(), 0);
        delete mManager;
        EXPECT_EQ(mHeap.Live(), 0) << "engine memory left behind";
        Vy::SetAssertFailureHandler(mPreviousHandler);
    }

    // A table of (id INT 32, score UINT 16, name STRING 64 bits).
    Table* MakePeople(uint32_t ref = KDbRef("PEOP"), uint16_t rows = 16) {
        const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32},
                               {KDB_COLTYPE_UINT, -1, kScore, 16},
                               {KDB_COLTYPE_STRING, -1, kName, 64},
                               {0, -1, 0xFFFFFFFFu, 0}};
        Table* table = nullptr;
        // EXPECT is used because GoogleTest's ASSERT macros return without a value and so need a
        // void function.
        EXPECT_EQ(mDb->CreateTable(int(ref), defs, rows, &table), KDB_ERROR_NONE);
        return table;
    }
    static KDbError AddPerson(Table* table, int32_t id, uint32_t score, const char* name) {
        // Three values and an end marker. The insert result goes back unchecked, so a test can
        // also expect an error.
        ColLiteral row[4] = {};
        row[0].mColRef = kId;
        row[0].mData.mIntData = id;
        row[1].mColRef = kScore;
        row[1].mData.mUintData = score;
        row[2].mColRef = kName;
        row[2].mData.mStringData = const_cast<char*>(name);
        row[3].mColRef = 0xFFFFFFFFu;
        return table->InsertRow(row, nullptr);
    }
    // Reads (id, score, name) of one row.
    static void ReadPerson(Table* table, uint16_t row, int32_t* id, uint32_t* score, std::string* name) {
        char text[16] = {};
        ColLiteral lits[4] = {};
        lits[0].mColRef = kId;
        lits[1].mColRef = kScore;
        lits[2].mColRef = kName;
        lits[2].mData.mStringData = text;
        lits[3].mColRef = 0xFFFFFFFFu;
        table->GetRowData(row, lits);
        // A name of 8 characters fills text[0] to text[7], the whole 64-bit column; this ends the
        // string even at that length.
        text[8] = 0;
        *id = lits[0].mData.mIntData;
        *score = lits[1].mData.mUintData;
        *name = text;
    }

    // Teams (TEAM: TMID, NAME) 1 "red", 2 "blue", 3 "none", and players
    // (PLAY: TMID, ID__) 10, 11 and 12 of team 1 and 20 and 21 of team 2.
    void MakeTeamsAndPlayers(Table** teams, Table** players) {
        const ColDef team[] = {{KDB_COLTYPE_UINT, -1, kTeamId, 32}, {KDB_COLTYPE_STRING, -1, kName, 64},
                               {0, -1, 0xFFFFFFFFu, 0}};
        const ColDef play[] = {{KDB_COLTYPE_UINT, -1, kTeamId, 32}, {KDB_COLTYPE_INT, -1, kId, 32},
                               {0, -1, 0xFFFFFFFFu, 0}};
        ASSERT_EQ(mDb->CreateTable(int(kTeam), team, 8, teams), KDB_ERROR_NONE);
        ASSERT_EQ(mDb->CreateTable(int(kPlay), play, 16, players), KDB_ERROR_NONE);
        // Team 3 gets no players, so joining on the team id gives 5 rows as an inner join and 6 as
        // a left outer join from teams.
        for (uint32_t t : {1u, 2u, 3u}) {
            ColLiteral row[3] = {{{.mUintData = t}, 0, kTeamId, 0}, {}, {}};
            row[1].mColRef = kName;
            row[1].mData.mStringData = const_cast<char*>(t == 1 ? "red" : t == 2 ? "blue" : "none");
            row[2].mColRef = 0xFFFFFFFFu;
            ASSERT_EQ((*teams)->InsertRow(row, nullptr), KDB_ERROR_NONE);
        }
        // Each pair is {team, id}. The teams alternate, so insertion order is neither sorted by id
        // nor grouped by team, and a sorted result cannot come from insertion order alone.
        const uint32_t list[][2] = {{1, 10}, {2, 20}, {1, 11}, {2, 21}, {1, 12}};
        for (const auto& p : list) {
            ColLiteral row[3] = {{{.mUintData = p[0]}, 0, kTeamId, 0}, {{.mUintData = p[1]}, 0, kId, 0}, {}};
            row[2].mColRef = 0xFFFFFFFFu;
            ASSERT_EQ((*players)->InsertRow(row, nullptr), KDB_ERROR_NONE);
        }
    }

    static constexpr uint32_t kDb = 0x1234;
    static constexpr uint32_t kId = KDbRef("ID__");
    static constexpr uint32_t kScore = KDbRef("SCOR");
    static constexpr uint32_t kName = KDbRef("NAME");
    static constexpr uint32_t kTeam = KDbRef("TEAM");
    static constexpr uint32_t kPlay = KDbRef("PLAY");
    static constexpr uint32_t kTeamId = KDbRef("TMID");

    HeapAllocator mHeap;
    MemoryManager* mManager = nullptr;
    MemCallbacks mMemCallbacks{};
    InitParms mParms;
    Database* mDb = nullptr;
    Vy::AssertFailureHandler mPreviousHandler = nullptr;
};

}  // namespace kodbtest
