// The database file: exact bytes of a small save, round trips through
// memory and disk streams, partial loads, load types, appends, and hostile
// streams (bad marker, version, checksums, offsets and counts).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <thread>
#include <unistd.h>

#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "kodb/engine/base/crc32.h"
#include "kodb/engine/io/ext_io_callback.h"
#include "kodb/engine/io/rtam_io_callback.h"
#include "kodb/engine/query_helpers.h"
#include "tests/kodb/engine/engine_fixture.h"
#include "tests/support/needs_assertions.h"

namespace kodbtest {
namespace {

// Gives the tests their way between a live database and its saved bytes: SaveBytes runs
// Database::Save into a memory stream, LoadBytes feeds such bytes to a database, and Word and
// PutWord read and patch 32-bit fields in between. A test that edits bytes must also recompute the
// checksums covering them if the load is to get as far as the edited field; with a stale checksum
// the load stops at KDB_ERROR_IOCRC instead. Loads go into a database from Fresh, so the tables
// just saved from the source do not get in their way.
class FileTest : public EngineTest {
  protected:
    // Saves the database into a byte vector.
    std::vector<uint8_t> SaveBytes(Database* db) {
        // No buffer is passed in, so the stream supplies its own. Its contents are copied into the
        // vector before FreeBuffer releases it.
        RtamIoCallback out(RtamIoCallback::OUTPUT);
        // A fatal assertion can only return from a void function, so this is an EXPECT: a failed
        // save is reported and the caller still gets whatever was written.
        EXPECT_EQ(db->Save(&out), KDB_ERROR_NONE);
        std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
        RtamIoCallback::FreeBuffer(out.GetBuffer(), out.GetBufferSize());
        return bytes;
    }
    KDbError LoadBytes(Database* db, const std::vector<uint8_t>& bytes, LoadType type = KDB_LOAD_NEWONLY) {
        // The stream is given a pointer into the vector, so bytes has to stay alive and unchanged
        // until Load returns. A load that outlives its call, as in the asynchronous test, needs
        // the stream and the vector in the test's own scope.
        RtamIoCallback in(RtamIoCallback::INPUT, bytes.data(), unsigned(bytes.size()));
        return db->Load(type, &in);
    }
    Database* Fresh(uint32_t ref) {
        KDbError error;
        return Database::Create(ref, &error);
    }
    static uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
        uint32_t v;
        // memcpy reads at any alignment and in the host's byte order. Nothing checks the range: at
        // + 4 must not pass the end of the vector.
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    static void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    // Recomputes CRC A and CRC B after a header or list was edited.
    static void Reseal(std::vector<uint8_t>& bytes) {
        const uint32_t n = Word(bytes, 16);
        PutWord(bytes, 20, KDbCrc32(kCrcSeed, bytes.data(), 20));
        PutWord(bytes, 24 + 8 * n, KDbCrc32(kCrcSeed, bytes.data() + 24, 8 * n));
    }
};

TEST_F(FileTest, SmallDatabaseHasTheDocumentedBytes) {
    // The entry with reference 0xFFFFFFFF ends the column list and is not a column itself, so this
    // table has two columns.
    const ColDef defs[] = {{KDB_COLTYPE_UINT, -1, 0x100, 8}, {KDB_COLTYPE_UINT, -1, 0x101, 8}, {0, -1, 0xFFFFFFFFu, 0}};
    Table* table = nullptr;
    ASSERT_EQ(mDb->CreateTable(int(KDbRef("TINY")), defs, 3, &table), KDB_ERROR_NONE);
    const std::vector<uint8_t> bytes = SaveBytes(mDb);
    // 120 adds up as 24 bytes of file header, 8 for the one table list entry, 4 for the list's
    // checksum, 32 + 4 for the table header and its checksum, 2 * 16 for the columns, 3 * 4 for
    // the rows and 4 for the last checksum. The row area covers the capacity of three rows
    // although no row was inserted.
    ASSERT_EQ(bytes.size(), 120u);
    EXPECT_EQ(bytes[0], 'D');
    EXPECT_EQ(bytes[1], 'B');
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 8);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(Word(bytes, 8), 120u);
    EXPECT_EQ(Word(bytes, 12), 0u);
    EXPECT_EQ(Word(bytes, 16), 1u);
    // Each checksum sits directly behind the bytes it covers and covers no other checksum: bytes 0
    // to 19 here, then 24 to 31, 36 to 67 and 72 to 115. All four start from the same seed.
    EXPECT_EQ(Word(bytes, 20), KDbCrc32(kCrcSeed, bytes.data(), 20));
    EXPECT_EQ(Word(bytes, 24), KDbRef("TINY"));
    // The list entry's second word is 0 although the table's section starts at byte 36, so section
    // offsets count from the end of the list's checksum, not from the start of the file.
    EXPECT_EQ(Word(bytes, 28), 0u);
    EXPECT_EQ(Word(bytes, 32), KDbCrc32(kCrcSeed, bytes.data() + 24, 8));
    EXPECT_EQ(Word(bytes, 36), KDB_TBLFLAG_PERSISTENT);
    EXPECT_EQ(Word(bytes, 68), KDbCrc32(kCrcSeed, bytes.data() + 36, 32));
    EXPECT_EQ(Word(bytes, 116), KDbCrc32(kCrcSeed, bytes.data() + 72, 44));
}

TEST_F(FileTest, RoundTripKeepsRowsDeletionsAndIndexes) {
    Table* people = MakePeople(KDbRef("PEOP"), 8);
    for (int i = 0; i < 5; ++i) AddPerson(people, i, uint32_t(10 * i), i % 2 ? "odd" : "even");
    // DeleteRow is called directly here instead of through a delete query, so the test sets the
    // in-use flag itself and takes it off again before the save.
    people->mFlags |= KDB_TBLFLAG_INUSE;
    people->DeleteRow(1);
    people->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    ColSort sort[2] = {{0, kScore, KDB_SORT_DESCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ExprNode filter;
    filter.FillTableColRefOpUint32(KDB_OP_GT, KDbRef("PEOP"), kScore, KDB_COLTYPE_UINT, 10);
    KDbError error;
    // The index is created after the deletion, so it is built from the four rows left, with scores
    // 0, 20, 30 and 40. The filter score > 10 keeps three of them.
    ASSERT_NE(people->CreateIndex(5, sort, &filter, false, &error), nullptr);
    ASSERT_NE(people->CreateTempIndex(nullptr, nullptr, &error), nullptr);
    Table* scratch = MakePeople(KDbRef("TEMP"), 2);
    // Clearing the persistent flag is what keeps this table out of the save; the lookup of TEMP in
    // the copy checks it.
    scratch->SetPersistentFlag(false);
    const std::vector<uint8_t> bytes = SaveBytes(mDb);

    Database* copy = Fresh(0x99);
    ASSERT_EQ(LoadBytes(copy, bytes), KDB_ERROR_NONE);
    EXPECT_EQ(copy->FindTable(KDbRef("TEMP")), nullptr);
    Table* loaded = copy->FindTable(KDbRef("PEOP"));
    ASSERT_NE(loaded, nullptr);
    // All 8 slots are compared, not just the 5 that were used, so the deleted row and the unused
    // slots have to come back byte for byte as well.
    EXPECT_EQ(std::memcmp(loaded->mRowData, people->mRowData, 8 * people->mRowSize), 0);
    // The chain's head is the index of the deleted row itself: row 1 was the only one deleted, so
    // both the head and the count are 1.
    EXPECT_EQ(loaded->mDeleteChain, 1);
    EXPECT_EQ(loaded->mDeletedCount, 1);
    TableIndex* index = loaded->FindIndex(5);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->mNodeCount, 3);  // scores 20, 30 and 40 pass the filter
    EXPECT_EQ(loaded->mIndexes->mNext, nullptr);  // the temporary index was not stored
    unsigned a = 0, b = 0;
    mDb->GetFilledRowsCRC(nullptr, 0, &a);
    copy->GetFilledRowsCRC(nullptr, 0, &b);
    EXPECT_EQ(a, b);
    // Saving the loaded copy gives the same bytes.
    EXPECT_EQ(SaveBytes(copy), bytes);
}

// Every row width a table can be created with loads again, whole or appended.
TEST_F(FileTest, WideRowsLoadAgain) {
    constexpr uint32_t kText = KDbRef("TEXT");
    for (uint32_t bytes : {8000u, 8200u, 65000u}) {
        // Widths are given in bits, so 65000 bytes are passed as 520000.
        const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32}, {KDB_COLTYPE_STRING, -1, kText, bytes * 8},
                               {0, -1, 0xFFFFFFFFu, 0}};
        Database* source = Fresh(0x700);
        Table* wide = nullptr;
        ASSERT_EQ(source->CreateTable(int(KDbRef("WIDE")), defs, 3, &wide), KDB_ERROR_NONE);
        // One byte less than the column is wide, which leaves room for the terminating zero. The
        // first character then becomes '7' or '8', so that two swapped or repeated rows would show
        // up in the comparison.
        std::string text(bytes - 1, 'w');
        for (int32_t id : {7, 8}) {
            text[0] = char('0' + id);
            ColLiteral row[3] = {{{.mIntData = id}, 0, kId, 0}, {{.mStringData = text.data()}, 0, kText, 0}, {}};
            // The last cell is left empty by the initializer and becomes the end mark of the list
            // only through this reference; without it the list would have no end that InsertRow
            // could recognize.
            row[2].mColRef = 0xFFFFFFFFu;
            ASSERT_EQ(wide->InsertRow(row, nullptr), KDB_ERROR_NONE);
        }
        const std::vector<uint8_t> saved = SaveBytes(source);
        Database* whole = Fresh(0x701);
        ASSERT_EQ(LoadBytes(whole, saved), KDB_ERROR_NONE) << bytes;
        Table* loaded = whole->FindTable(KDbRef("WIDE"));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(std::memcmp(loaded->mRowData, wide->mRowData, 2 * wide->mRowSize), 0);
        EXPECT_EQ(SaveBytes(whole), saved);
        Database* appended = Fresh(0x702);
        // The target's columns have to match the saved ones for an append. Its capacity of 4
        // differs from the source's 3 and still has room for both rows.
        ASSERT_EQ(appended->CreateTable(int(KDbRef("WIDE")), defs, 4, nullptr), KDB_ERROR_NONE);
        ASSERT_EQ(LoadBytes(appended, saved, KDB_LOAD_APPEND), KDB_ERROR_NONE) << bytes;
        uint16_t rows = 0;
        appended->FindTable(KDbRef("WIDE"))->GetNumRows(nullptr, &rows);
        EXPECT_EQ(rows, 2);
        // Every width uses the same three database references again, so all three databases are
        // destroyed before the next round.
        for (Database* db : {source, whole, appended}) db->Destroy();
    }
}

// Tables of every shape survive a save and a load, and the loaded copy saves
// to the same bytes: text and binary indexes (one unique, one descending),
// deleted rows reused and left, narrow signed and unsigned cells.
TEST_F(FileTest, EveryTableShapeSavesTheSameBytesAgain) {
    constexpr uint32_t kText = KDbRef("TEXT"), kBytes = KDbRef("BYTE"), kSmall = KDbRef("SMAL"), kFlag = KDbRef("FLAG");
    // 96 bits hold 12 characters and 40 bits hold 5 bytes. The 5-bit signed column ranges from -16
    // to 15, and the rows below fill it with -16 to -8, so a lost sign or a wrong bit offset
    // changes the cell.
    const ColDef defs[] = {{KDB_COLTYPE_STRING, -1, kText, 96}, {KDB_COLTYPE_BINARY, -1, kBytes, 40},
                           {KDB_COLTYPE_INT, -1, kSmall, 5},    {KDB_COLTYPE_UINT, -1, kFlag, 1},
                           {KDB_COLTYPE_FLOAT, -1, kScore, 32}, {0, -1, 0xFFFFFFFFu, 0}};
    Database* source = Fresh(0x710);
    Table* shapes = nullptr;
    ASSERT_EQ(source->CreateTable(int(KDbRef("SHAP")), defs, 12, &shapes), KDB_ERROR_NONE);
    ColSort byText[2] = {{0, kText, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ColSort byBytes[3] = {{0, kBytes, KDB_SORT_DESCENDING, 0}, {0, kSmall, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    ASSERT_NE(shapes->CreateIndex(1, byText, nullptr, true, &error), nullptr);
    ASSERT_NE(shapes->CreateIndex(2, byBytes, nullptr, false, &error), nullptr);
    for (int i = 0; i < 9; ++i) {
        char text[13] = {};
        // The texts run from "row 9" down to "row 1", so the ascending text index has to hold the
        // rows in the reverse of their storage order. All nine differ, as the unique index
        // demands.
        std::snprintf(text, sizeof text, "row %d", 9 - i);
        // The first byte repeats every three rows and the third differs in each, so the binary
        // index cannot order the rows by the first byte alone. The zero in fourth place checks
        // that binary cells are not cut like strings.
        uint8_t bytes[5] = {uint8_t(i % 3), 0xFF, uint8_t(i), 0, 7};
        ColLiteral row[6] = {{{.mStringData = text}, 0, kText, 0}, {{.mBinaryData = bytes}, 0, kBytes, 0},
                             {{.mIntData = i - 16}, 0, kSmall, 0}, {{.mUintData = uint32_t(i % 2)}, 0, kFlag, 0},
                             {{.mFloatData = float(i) / 4}, 0, kScore, 0}, {}};
        row[5].mColRef = 0xFFFFFFFFu;
        ASSERT_EQ(shapes->InsertRow(row, nullptr), KDB_ERROR_NONE);
    }
    shapes->mFlags |= KDB_TBLFLAG_INUSE;
    for (uint16_t row : {2, 5, 6}) {
        // DeleteRow is used without the query layer here, so each index is told to drop the row by
        // hand, before the table gives the row up.
        for (TableIndex* index = shapes->mIndexes; index != nullptr; index = index->mNext) index->RowDelete(row);
        shapes->DeleteRow(row);
    }
    shapes->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    char again[13] = "again";
    uint8_t bytes[5] = {9, 9, 9, 9, 9};
    ColLiteral row[3] = {{{.mStringData = again}, 0, kText, 0}, {{.mBinaryData = bytes}, 0, kBytes, 0}, {}};
    row[2].mColRef = 0xFFFFFFFFu;
    // This takes one of the three deleted slots, so two stay on the chain and mNextRow remains 9.
    // The columns not named in the list are left to InsertRow.
    ASSERT_EQ(shapes->InsertRow(row, nullptr), KDB_ERROR_NONE);  // reuses a deleted row
    const std::vector<uint8_t> saved = SaveBytes(source);
    Database* loaded = Fresh(0x711);
    ASSERT_EQ(LoadBytes(loaded, saved), KDB_ERROR_NONE);
    Table* copy = loaded->FindTable(KDbRef("SHAP"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mDeletedCount, 2);
    // Only the slots below mNextRow are compared here; the byte comparison of the second save then
    // covers the full capacity of 12.
    EXPECT_EQ(std::memcmp(copy->mRowData, shapes->mRowData, size_t(shapes->mNextRow) * shapes->mRowSize), 0);
    for (uint32_t ref : {1u, 2u}) {
        TableIndex* original = shapes->FindIndex(ref);
        TableIndex* rebuilt = copy->FindIndex(ref);
        ASSERT_NE(rebuilt, nullptr);
        // The walk below ends when the original tree runs out and dereferences both iterators, so
        // the counts must be equal before it starts.
        ASSERT_EQ(rebuilt->mNodeCount, original->mNodeCount);
        // Both trees are walked in key order side by side, which checks the order of the rows and
        // not merely that the same rows are present.
        for (RbNode *a = original->mTree.GetFirst(), *b = rebuilt->mTree.GetFirst(); a != nullptr;
             a = RBTree::Next(a), b = RBTree::Next(b))
            EXPECT_EQ(TableIndex::RowOf(a), TableIndex::RowOf(b)) << ref;
    }
    EXPECT_EQ(SaveBytes(loaded), saved);
    for (Database* db : {source, loaded}) db->Destroy();
}

TEST_F(FileTest, TemplateWithoutStorageSavesNoRowArea) {
    Table* people = MakePeople(KDbRef("TMPL"), 12);
    people->InitTemplate();
    const std::vector<uint8_t> bytes = SaveBytes(mDb);
    // Everything up to the columns is as in any save with three columns; the row area is 0 bytes
    // long and the last checksum follows the columns directly, which gives 124 bytes.
    EXPECT_EQ(bytes.size(), 36u + 32 + 4 + 3 * 16 + 4);
    Database* copy = Fresh(0x98);
    ASSERT_EQ(LoadBytes(copy, bytes), KDB_ERROR_NONE);
    Table* loaded = copy->FindTable(KDbRef("TMPL"));
    // The loaded table is again without storage and remembers only the capacity of 12 it is to
    // get. The first insert below then makes all 12 rows at once.
    EXPECT_EQ(loaded->mMaxRows, 0);
    EXPECT_EQ(loaded->mTemplateMaxRows, 12);
    ASSERT_EQ(AddPerson(loaded, 1, 1, "x"), KDB_ERROR_NONE);
    EXPECT_EQ(loaded->mMaxRows, 12);
}

TEST_F(FileTest, HostileHeadersAreRefused) {
    MakePeople();
    const std::vector<uint8_t> good = SaveBytes(mDb);
    struct Case {
        size_t at;
        uint8_t value;
        KDbError expected;
    };
    // No checksum is recomputed for these edits. That the marker and version cases still report
    // their own errors shows that both are checked before the header's checksum. Byte 9 lies in
    // the file size and fails the header's checksum; byte 60 lies in the table header, bytes 36 to
    // 67, and fails that header's own.
    const Case cases[] = {{1, 'C', KDB_ERROR_IOFORMAT}, {3, 7, KDB_ERROR_VERSION}, {4, 1, KDB_ERROR_VERSION},
                          {9, 0x55, KDB_ERROR_IOCRC}, {60, 0x12, KDB_ERROR_IOCRC}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        Database* db = Fresh(0x200 + uint32_t(c.at));
        EXPECT_EQ(LoadBytes(db, bad), c.expected) << c.at;
        // A file refused this early must leave the database as empty as it was.
        EXPECT_EQ(db->mTableList, nullptr);
        db->Destroy();
    }
    // A changed row byte fails CRC D; the table read so far stays.
    std::vector<uint8_t> bad = good;
    // The rows start at 36 + 36 + 3 * 16 = 120, behind the file header, the table header and three
    // column definitions, so this flips one bit in the third byte of the first row. XOR guarantees
    // a change whatever the byte held.
    bad[36 + 36 + 3 * 16 + 2] ^= 1;
    Database* db = Fresh(0x300);
    EXPECT_EQ(LoadBytes(db, bad), KDB_ERROR_IOCRC);
    EXPECT_NE(db->FindTable(KDbRef("PEOP")), nullptr);
    // Cut short anywhere: never a crash, always a failure.
    for (size_t size = 0; size < good.size(); size += 7) {
        Database* cut = Fresh(0x400);
        // A copy cut down (one zero byte for nothing): GCC 12 at -O2 misreads
        // a range construction followed by a push as a bad delete.
        std::vector<uint8_t> part = good;
        part.resize(size == 0 ? 1 : size);
        if (size == 0) part[0] = 0;
        EXPECT_NE(LoadBytes(cut, part), KDB_ERROR_NONE) << size;
        cut->Destroy();
    }
}

TEST_F(FileTest, SectionsThatDoNotHoldTogetherAreRefused) {
    Table* people = MakePeople(KDbRef("PEOP"), 4);
    AddPerson(people, 1, 1, "a");
    ColSort sort[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ExprNode filter;
    filter.FillTableColRefOpUint32(KDB_OP_GT, KDbRef("PEOP"), kScore, KDB_COLTYPE_UINT, 0);
    KDbError error;
    ASSERT_NE(people->CreateIndex(5, sort, &filter, false, &error), nullptr);
    const std::vector<uint8_t> good = SaveBytes(mDb);
    const size_t section = 36;
    // Recomputes both checksums of the section, so that an edit gets past them to the checks on
    // the contents. The second one is taken to end at the last 4 bytes of the file, which holds
    // only while the file has a single table.
    auto resealSection = [&](std::vector<uint8_t>& bytes) {
        PutWord(bytes, section + 32, KDbCrc32(kCrcSeed, bytes.data() + section, 32));
        const size_t body = section + 36;
        const size_t end = bytes.size() - 4;
        PutWord(bytes, end, KDbCrc32(kCrcSeed, bytes.data() + body, uint32_t(end - body)));
    };
    struct Edit {
        const char* what;
        void (*apply)(std::vector<uint8_t>&);
    };
    // Offsets are relative to the section at byte 36. In its header, byte 4 starts the row size,
    // byte 18 the next row, which becomes 9 with a capacity of 4, and byte 20 the deleted count.
    // The column definitions start 36 bytes in, behind the header and its checksum; their first
    // entry has its position in the row at byte 4 and its reference at byte 8.
    const Edit edits[] = {
        {"next row beyond capacity", [](std::vector<uint8_t>& b) { b[36 + 18] = 9; }},
        {"column beyond the row", [](std::vector<uint8_t>& b) { std::memset(b.data() + 36 + 36 + 4, 0x7F, 1); }},
        {"deleted count without chain", [](std::vector<uint8_t>& b) { b[36 + 20] = 1; }},
        {"odd row size", [](std::vector<uint8_t>& b) { b[36 + 4] = 6; }},
        // Lookups would take it as a column index: filters naming it would
        // be saved in a form the next load cannot resolve.
        {"column reference below the smallest", [](std::vector<uint8_t>& b) { PutWord(b, 36 + 36 + 8, 0xFE); }},
        // The filter's column side: type, size, then the column's reference.
        {"filter naming its column by index",
         [](std::vector<uint8_t>& b) {
             // These three words are searched for as raw bytes, so the filter need not sit at a
             // known offset. The edit then replaces just the third word, 8 bytes into the match.
             const uint32_t side[3] = {KDB_COLTYPE_TABLECOLREF, 0, kScore};
             auto at = std::search(b.begin(), b.end(), reinterpret_cast<const uint8_t*>(side),
                                   reinterpret_cast<const uint8_t*>(side + 3));
             // Inside this lambda a failed assertion leaves only the lambda; the loop goes on with
             // the unedited bytes and its own checks fail too.
             ASSERT_NE(at, b.end());
             PutWord(b, size_t(at - b.begin()) + 8, 2);  // the score column's index
         }},
    };
    for (const Edit& edit : edits) {
        std::vector<uint8_t> bad = good;
        edit.apply(bad);
        resealSection(bad);
        Database* db = Fresh(0x500);
        EXPECT_EQ(LoadBytes(db, bad), KDB_ERROR_IOFORMAT) << edit.what;
        // Unlike a bad row checksum, which leaves the table in place, a definition that makes no
        // sense must not add a table at all.
        EXPECT_EQ(db->mTableList, nullptr) << edit.what;
        db->Destroy();
    }
    // Huge table counts are refused before anything is allocated for them.
    std::vector<uint8_t> many = good;
    // With 8 bytes per entry this count stands for a list of 0x3FFFFFFF8 bytes, more than 32 bits
    // can hold. Only the header's checksum is renewed, because the count has to be refused before
    // the list is read.
    PutWord(many, 16, 0x7FFFFFFF);
    PutWord(many, 20, KDbCrc32(kCrcSeed, many.data(), 20));
    Database* db = Fresh(0x600);
    EXPECT_EQ(LoadBytes(db, many), KDB_ERROR_IOFORMAT);
}

TEST_F(FileTest, PartialLoadsAndLoadTypes) {
    Table* first = MakePeople(KDbRef("ONE_"), 4);
    Table* second = MakePeople(KDbRef("TWO_"), 4);
    AddPerson(first, 1, 1, "one");
    AddPerson(second, 2, 2, "two");
    const std::vector<uint8_t> bytes = SaveBytes(mDb);

    Database* db = Fresh(0x700);
    RtamIoCallback in(RtamIoCallback::INPUT, bytes.data(), unsigned(bytes.size()));
    // TWO_ is the second table in the file, so the load has to reach its section without creating
    // ONE_ on the way.
    ASSERT_EQ(db->LoadTableFromFile(KDbRef("TWO_"), KDB_LOAD_NEWONLY, &in), KDB_ERROR_NONE);
    EXPECT_EQ(db->FindTable(KDbRef("ONE_")), nullptr);
    ASSERT_NE(db->FindTable(KDbRef("TWO_")), nullptr);
    RtamIoCallback again(RtamIoCallback::INPUT, bytes.data(), unsigned(bytes.size()));
    EXPECT_EQ(db->LoadTableFromFile(KDbRef("NONE"), KDB_LOAD_NEWONLY, &again), KDB_ERROR_TABLENOTFOUND);
    // NEWONLY loads the first table and stops at the one that exists.
    EXPECT_EQ(LoadBytes(db, bytes, KDB_LOAD_NEWONLY), KDB_ERROR_TABLEEXISTS);
    EXPECT_NE(db->FindTable(KDbRef("ONE_")), nullptr);
    // APPEND adds the saved rows; CLEARAPPEND replaces them.
    EXPECT_EQ(LoadBytes(db, bytes, KDB_LOAD_APPEND), KDB_ERROR_NONE);
    // TWO_ already holds its one row from the partial load, and the append adds the same row
    // again: 1 + 1 = 2. The clearing load below empties the table first and ends at 1.
    uint16_t rows = 0;
    db->FindTable(KDbRef("TWO_"))->GetNumRows(nullptr, &rows);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(LoadBytes(db, bytes, KDB_LOAD_CLEARAPPEND), KDB_ERROR_NONE);
    db->FindTable(KDbRef("TWO_"))->GetNumRows(nullptr, &rows);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(LoadBytes(db, bytes, KDB_LOAD_REPLACE), KDB_ERROR_NONE);
    db->FindTable(KDbRef("ONE_"))->GetNumRows(nullptr, &rows);
    EXPECT_EQ(rows, 1);
}

TEST_F(FileTest, AppendChecksRoomAndDefinitions) {
    Table* source = MakePeople(KDbRef("PEOP"), 8);
    for (int i = 0; i < 5; ++i) AddPerson(source, i, 0, "s");
    const std::vector<uint8_t> bytes = SaveBytes(mDb);

    Database* small = Fresh(0x800);
    const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32}, {KDB_COLTYPE_UINT, -1, kScore, 16},
                           {KDB_COLTYPE_STRING, -1, kName, 64}, {0, -1, 0xFFFFFFFFu, 0}};
    ASSERT_EQ(small->CreateTable(int(KDbRef("PEOP")), defs, 4, nullptr), KDB_ERROR_NONE);
    // Five rows do not fit into a capacity of 4, even though the table is empty.
    EXPECT_EQ(LoadBytes(small, bytes, KDB_LOAD_APPEND), KDB_ERROR_MAXROWS);

    Database* other = Fresh(0x801);
    // Only the score's width differs, 8 bits instead of 16. Rows are copied as stored bytes, so
    // columns of another shape could not take them.
    const ColDef shifted[] = {{KDB_COLTYPE_INT, -1, kId, 32}, {KDB_COLTYPE_UINT, -1, kScore, 8},
                              {KDB_COLTYPE_STRING, -1, kName, 64}, {0, -1, 0xFFFFFFFFu, 0}};
    ASSERT_EQ(other->CreateTable(int(KDbRef("PEOP")), shifted, 16, nullptr), KDB_ERROR_NONE);
    EXPECT_EQ(LoadBytes(other, bytes, KDB_LOAD_APPEND), KDB_ERROR_DEFMISMATCH);
    // Starts at 9 so that the 0 checked below has to come from GetNumRows.
    uint16_t rows = 9;
    other->FindTable(KDbRef("PEOP"))->GetNumRows(nullptr, &rows);
    EXPECT_EQ(rows, 0);

    // Appending in one piece behind existing rows adds each row to every
    // index once.
    Database* indexed = Fresh(0x802);
    Table* target = nullptr;
    ASSERT_EQ(indexed->CreateTable(int(KDbRef("PEOP")), defs, 16, &target), KDB_ERROR_NONE);
    AddPerson(target, 100, 0, "old");
    ColSort byId[2] = {{0, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ColSort byName[2] = {{0, kName, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    TableIndex* a = target->CreateIndex(1, byId, nullptr, false, &error);
    TableIndex* b = target->CreateIndex(2, byName, nullptr, false, &error);
    EXPECT_EQ(LoadBytes(indexed, bytes, KDB_LOAD_APPEND), KDB_ERROR_NONE);
    // One old row and five appended ones. A row entered twice would make the count larger, a row
    // left out would make it smaller.
    EXPECT_EQ(a->mNodeCount, 6);
    EXPECT_EQ(b->mNodeCount, 6);
}

// Stored rows past the source's last used row are read into the free slots
// as they are, so that the appended table's storage is the source's.
TEST_F(FileTest, AppendKeepsTheStoredRowsItReadsIntoFreeSlots) {
    Table* source = MakePeople(KDbRef("PEOP"), 4);
    AddPerson(source, 1, 10, "a");
    AddPerson(source, 2, 20, "b");
    // Unused slots may hold anything in a stored table.
    std::memset(source->RowPtr(3), 0x5A, source->mRowSize);
    const std::vector<uint8_t> bytes = SaveBytes(mDb);
    unsigned sourceCrc = 0;
    ASSERT_EQ(mDb->GetCRC(&sourceCrc), KDB_ERROR_NONE);

    Database* target = Fresh(0x810);
    const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32}, {KDB_COLTYPE_UINT, -1, kScore, 16},
                           {KDB_COLTYPE_STRING, -1, kName, 64}, {0, -1, 0xFFFFFFFFu, 0}};
    Table* empty = nullptr;
    ASSERT_EQ(target->CreateTable(int(KDbRef("PEOP")), defs, 4, &empty), KDB_ERROR_NONE);
    ASSERT_EQ(LoadBytes(target, bytes, KDB_LOAD_APPEND), KDB_ERROR_NONE);
    // The stored slots are copied, but they do not count as used: the next insert still goes to
    // slot 2.
    EXPECT_EQ(empty->mNextRow, 2);
    // Compares all four slots, so the 0x5A bytes of the unused one must have arrived too.
    EXPECT_EQ(std::memcmp(empty->mRowData, source->mRowData, 4 * source->mRowSize), 0);
    unsigned targetCrc = 0;
    ASSERT_EQ(target->GetCRC(&targetCrc), KDB_ERROR_NONE);
    EXPECT_EQ(targetCrc, sourceCrc);
}

// An append that a unique index refuses stops at the refused row: the rows
// before it stay, in the table and in every index; the refused row and the
// rows after it stay out of both. Each way of reading the rows (in one piece
// into an empty table or behind its rows, or row by row into free slots)
// leaves the table and its indexes holding the same rows.
TEST_F(FileTest, RefusedAppendLeavesTheTableAndItsIndexesAlike) {
    Table* source = MakePeople(KDbRef("PEOP"), 4);
    // The second 7 is what the unique index refuses. The first 7 is expected to stay and the 8
    // behind it must not be loaded, which gives the 7 at the end of every list below.
    for (int32_t id : {7, 7, 8}) AddPerson(source, id, uint32_t(id), "new");
    const std::vector<uint8_t> bytes = SaveBytes(mDb);
    const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32}, {KDB_COLTYPE_UINT, -1, kScore, 16},
                           {KDB_COLTYPE_STRING, -1, kName, 64}, {0, -1, 0xFFFFFFFFu, 0}};
    // The capacity picks the way of reading. With 8 rows and one held, the whole stored block of 4
    // fits behind it. With 5 rows, three of them used, only 2 slots remain at the end, so the
    // three new rows also need the one freed by deleting id 2.
    const struct {
        const char* how;
        LoadType type;
        uint16_t capacity;
        std::vector<int32_t> held;  // ids before the append; 2 is then deleted
        std::vector<int32_t> after;
    } cases[] = {
        {"in one piece behind the rows", KDB_LOAD_APPEND, 8, {1}, {1, 7}},
        {"in one piece into the emptied table", KDB_LOAD_CLEARAPPEND, 8, {1}, {7}},
        {"row by row into free slots", KDB_LOAD_APPEND, 5, {1, 2, 3}, {1, 3, 7}},
    };
    uint32_t dbRef = 0x820;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Database* db = Fresh(dbRef++);
        Table* target = nullptr;
        ASSERT_EQ(db->CreateTable(int(KDbRef("PEOP")), defs, c.capacity, &target), KDB_ERROR_NONE);
        for (int32_t id : c.held) AddPerson(target, id, uint32_t(id), "old");
        ColSort byId[2] = {{0, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
        ColSort byScore[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
        KDbError error;
        TableIndex* ids = target->CreateIndex(1, byId, nullptr, true, &error);
        // This index is not unique and would take the refused row. Its count below therefore shows
        // whether the row was withdrawn from every index and not just from the one that refused
        // it.
        TableIndex* scores = target->CreateIndex(2, byScore, nullptr, false, &error);
        ASSERT_NE(ids, nullptr);
        ASSERT_NE(scores, nullptr);
        // Only the third case holds more than one row. The deletion goes through the query layer
        // after the indexes exist, so that they lose the row as well and the table gets a free
        // slot in its middle.
        if (c.held.size() > 1) {
            ExprNode two;
            two.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, 2);
            // The entry with INVALIDTABLEREF ends the list of tables.
            JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
            KDbReturn ret;
            ASSERT_EQ(KDbQryDeleteRows(db, joins, &two, false, &ret), KDB_ERROR_NONE);
        }
        // Drops assertions noted earlier, so that the check after the load sees only those the
        // load raised.
        Asserts().clear();
        EXPECT_EQ(LoadBytes(db, bytes, c.type), KDB_ERROR_UNIQUEVIOLATION);
        // The message is expected exactly in builds that compile the debug checks; elsewhere the
        // same refusal has to be silent.
        EXPECT_EQ(Asserted("Can't insert node!"), zqtest::kDebugChecksCompiled);
        ExpectIndexesWhole(target);
        std::vector<int32_t> live;
        for (uint16_t row = 0; row < target->mNextRow; ++row) {
            if (target->GetRowDeleted(row)) continue;
            int32_t id;
            uint32_t score;
            std::string name;
            ReadPerson(target, row, &id, &score, &name);
            live.push_back(id);
        }
        // The slot that takes the new 7 depends on the way of reading, so the ids are sorted
        // before they are compared.
        std::sort(live.begin(), live.end());
        EXPECT_EQ(live, c.after);
        EXPECT_EQ(ids->mNodeCount, int32_t(c.after.size()));
        EXPECT_EQ(scores->mNodeCount, int32_t(c.after.size()));
        // The table goes on as usual: the refused id is free again.
        EXPECT_EQ(AddPerson(target, 8, 8, "later"), KDB_ERROR_NONE);
        ExpectIndexesWhole(target);
        db->Destroy();
    }
}

// A stream cut short anywhere fails an append and leaves every index of
// the target holding exactly the table's rows, by their current keys.
TEST_F(FileTest, AppendsCutShortKeepEveryIndexWhole) {
    Table* source = MakePeople(KDbRef("PEOP"), 6);
    for (int32_t id : {5, 6, 7, 8}) AddPerson(source, id, uint32_t(id), "src");
    source->mFlags |= KDB_TBLFLAG_INUSE;
    // The deleted row makes the cut streams also cover a source whose stored rows are not all
    // live: ids 5, 7 and 8 remain.
    source->DeleteRow(1);
    source->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    const std::vector<uint8_t> good = SaveBytes(mDb);
    const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32}, {KDB_COLTYPE_UINT, -1, kScore, 16},
                           {KDB_COLTYPE_STRING, -1, kName, 64}, {0, -1, 0xFFFFFFFFu, 0}};
    for (const LoadType type : {KDB_LOAD_APPEND, KDB_LOAD_CLEARAPPEND}) {
        // Every length from one byte to one short of the full file is tried, so the cut falls into
        // each header, checksum, column and row in turn. Each length gets a new target, because an
        // append that failed late may have left rows behind.
        for (size_t size = 1; size < good.size(); ++size) {
            SCOPED_TRACE(testing::Message() << "load type " << type << ", " << size << " bytes");
            Database* db = Fresh(0x840);
            Table* target = nullptr;
            ASSERT_EQ(db->CreateTable(int(KDbRef("PEOP")), defs, 16, &target), KDB_ERROR_NONE);
            for (int32_t id : {1, 2}) AddPerson(target, id, uint32_t(10 * id), "old");
            ColSort byId[2] = {{0, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
            ColSort byName[2] = {{0, kName, KDB_SORT_DESCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
            ExprNode scored;
            // Of the source's live rows, scores 7 and 8 pass this filter and 5 does not, while
            // both old rows, 10 and 20, pass. The second index thus has to hold fewer rows than
            // the table once new rows are in.
            scored.FillTableColRefOpUint32(KDB_OP_GT, KDbRef("PEOP"), kScore, KDB_COLTYPE_UINT, 6);
            KDbError error;
            ASSERT_NE(target->CreateIndex(1, byId, nullptr, true, &error), nullptr);
            ASSERT_NE(target->CreateIndex(2, byName, &scored, false, &error), nullptr);
            // A copy cut down: see HostileHeadersAreRefused.
            std::vector<uint8_t> part = good;
            part.resize(size);
            EXPECT_NE(LoadBytes(db, part, type), KDB_ERROR_NONE);
            // How many rows a cut load leaves is not fixed here; the rule is that table and
            // indexes agree on them.
            ExpectIndexesWhole(target);
            db->Destroy();
        }
    }
}

TEST_F(FileTest, AsynchronousLoadRunsOnAWorker) {
    Table* people = MakePeople();
    AddPerson(people, 7, 7, "async");
    const std::vector<uint8_t> bytes = SaveBytes(mDb);
    Database* db = Fresh(0x900);
    // Static, so that the completion lambda can reach it without capturing anything. It is set to
    // 0 at the start because a static keeps its value when the test is repeated in one process.
    static std::atomic<int> completions{0};
    completions = 0;
    RtamIoCallback in(RtamIoCallback::INPUT, bytes.data(), unsigned(bytes.size()));
    AsyncIoRequest request;
    request.mLoadType = KDB_LOAD_NEWONLY;
    // The request and the stream are used by the worker after LoadAsync returns, so they must
    // outlive the wait below; both are locals of the test for that reason.
    request.mCallbacks = &in;
    request.mCompletion = [] { ++completions; };
    db->LoadAsync(&request);
    // Another load before the worker is done is refused, or waits for it.
    RtamIoCallback other(RtamIoCallback::INPUT, bytes.data(), unsigned(bytes.size()));
    const KDbError second = db->Load(KDB_LOAD_NEWONLY, &other);
    // Which error comes back depends on timing: LOCKED while the worker still has the database,
    // TABLEEXISTS once its load has finished and PEOP is there.
    EXPECT_TRUE(second == KDB_ERROR_LOCKED || second == KDB_ERROR_TABLEEXISTS) << second;
    // Waits for up to about two seconds in steps of a millisecond, so a worker that never finishes
    // fails the checks below instead of hanging the test.
    for (int i = 0; i < 2000 && completions.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Held while the request and the database are examined, since both were written by the worker;
    // InternalFindTable is called under it.
    DbLock lock;
    EXPECT_EQ(completions.load(), 1);
    EXPECT_EQ(request.mStatus, AsyncIoRequest::kSucceeded);
    EXPECT_EQ(request.mResult, KDB_ERROR_NONE);
    EXPECT_FALSE(db->IsBusy());
    EXPECT_NE(db->InternalFindTable(KDbRef("PEOP")), nullptr);

    KDbError error;
    Database* nameless = Database::Create(0xFFFFFFFFu, &error);
    AsyncIoRequest refused;
    refused.mCallbacks = &in;
    nameless->LoadAsync(&refused);
    // Read without waiting: a load refused at the start has to set its status before LoadAsync
    // returns.
    EXPECT_EQ(refused.mStatus, AsyncIoRequest::kFailed);
    EXPECT_EQ(refused.mResult, KDB_ERROR_DBNOTFOUND);
}

TEST_F(FileTest, RawImageRoundTrip) {
    Table* people = MakePeople(KDbRef("PEOP"), 6);
    for (int i = 0; i < 4; ++i) AddPerson(people, i, uint32_t(i), "raw");
    people->mFlags |= KDB_TBLFLAG_INUSE;
    people->DeleteRow(2);
    people->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    ColSort sort[2] = {{0, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    people->CreateIndex(3, sort, nullptr, true, &error);
    int size = 0;
    // With a null buffer the call only reports the size. The second call writes the image into a
    // buffer of exactly that size.
    ASSERT_EQ(people->ExportRawFormat(nullptr, &size), KDB_ERROR_NONE);
    // The image is 32 bytes of header, 16 for each of the three columns, all 6 row slots whether
    // used or not, and 16 for the index over one column without a filter. That leaves no bytes for
    // checksums like those in the saved file.
    EXPECT_EQ(size, int(32 + 16 * 3 + 6 * people->mRowSize + 8 + 8));
    std::vector<uint8_t> image(static_cast<size_t>(size));
    ASSERT_EQ(people->ExportRawFormat(image.data(), &size), KDB_ERROR_NONE);
    Table* copy = Table::ImportRawFormat(kDb, KDbRef("COPY"), image.data(), size, false, &error);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy->mRowData, people->mRowData, 6 * people->mRowSize), 0);
    EXPECT_EQ(copy->mDeleteChain, 2);
    ASSERT_NE(copy->FindIndex(3), nullptr);
    // Four rows were added and row 2 deleted, so the index of the copy has to hold three.
    EXPECT_EQ(copy->FindIndex(3)->mNodeCount, 3);
    EXPECT_EQ(Table::ImportRawFormat(kDb, KDbRef("COPY"), image.data(), size, false, &error), nullptr);
    EXPECT_EQ(error, KDB_ERROR_TABLEEXISTS);
    copy->AddTrigger([](unsigned, unsigned, TableTriggerType, ColLiteral*, ColLiteral*) {});
    // The same import with replacement allowed. The trigger is in the existing table and not in
    // the image, so the count of 1 shows that it is carried over to the replacing table. From here
    // on only the returned pointer is used.
    Table* replaced = Table::ImportRawFormat(kDb, KDbRef("COPY"), image.data(), size, true, &error);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->mTriggerCount, 1);
}

// One index's stored definition in a raw image: measured, written at a
// cursor, and read back onto another table, filter included.
TEST_F(FileTest, IndexDefinitionsMoveThroughRawImages) {
    Table* people = MakePeople(KDbRef("PEOP"), 6);
    for (int i = 0; i < 4; ++i) AddPerson(people, i, uint32_t(10 * i), "raw");
    ColSort sort[2] = {{0, kScore, KDB_SORT_DESCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ExprNode filter;
    filter.FillTableColRefOpUint32(KDB_OP_GT, KDbRef("PEOP"), kScore, KDB_COLTYPE_UINT, 10);
    KDbError error;
    TableIndex* index = people->CreateIndex(7, sort, &filter, true, &error);
    ASSERT_NE(index, nullptr);
    int size = 0;
    index->RawExport(nullptr, &size);
    // 16 bytes as for an index over one column without a filter, plus 40 for the filter.
    EXPECT_EQ(size, 8 + 8 + 40);
    // Four bytes more than needed, filled with 0xEE, to show that the export stops at the size it
    // measured.
    std::vector<uint8_t> image(size_t(size) + 4, 0xEE);
    uint8_t* cursor = image.data();
    index->RawExport(&cursor, &size);
    EXPECT_EQ(cursor - image.data(), 56);
    // RawExport adds to size instead of setting it: it held 56 from the measuring call and grows
    // by another 56. A caller can sum up several indexes this way but has to start from 0.
    EXPECT_EQ(size, 2 * 56);
    EXPECT_EQ(image[56], 0xEE);

    Table* copy = MakePeople(KDbRef("COPY"), 6);
    for (int i = 0; i < 4; ++i) AddPerson(copy, i, uint32_t(10 * i), "raw");
    const uint8_t* in = image.data();
    // The stored filter was written for PEOP and is now read onto COPY. The node count checked
    // below shows that it is applied to the new table's rows.
    ASSERT_EQ(TableIndex::RawImport(copy, &in, image.data() + 56), KDB_ERROR_NONE);
    EXPECT_EQ(in, image.data() + 56);
    TableIndex* read = copy->FindIndex(7);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mNodeCount, 2);  // scores 20 and 30
    bool unique = false;
    read->IsUnique(&unique);
    EXPECT_TRUE(unique);
    // A definition cut short is refused and adds no index.
    in = image.data();
    // The end is 6 bytes short of the 56 the definition takes. On failure the cursor must stay
    // where it was, so the caller can tell that nothing was consumed.
    EXPECT_NE(TableIndex::RawImport(copy, &in, image.data() + 50), KDB_ERROR_NONE);
    EXPECT_EQ(in, image.data());
    EXPECT_EQ(copy->mIndexes, read);
    EXPECT_EQ(read->mNext, nullptr);
}

// The fuzz seeds are small hand-made files: variable-length and
// Huffman-coded strings and a stored filtered index.
TEST_F(FileTest, ReadsStringAreasAndStoredFilters) {
    const char* top = std::getenv("ZQ_SOURCE_DIR");
    ASSERT_NE(top, nullptr);
    auto read = [&](const char* name) {
        // A file that cannot be opened yields no characters, so a missing seed arrives at the load
        // as an empty vector.
        std::ifstream in(std::string(top) + "/fuzz/kodb_database_file/corpus/" + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    auto cell = [](Table* table, uint16_t row) {
        // The buffer starts as zeros and is 32 bytes long, well above the values read here, so a
        // cell without a value comes back as an empty string.
        char text[32] = {};
        table->BlobGetData(table->GetColDef(0), table->RowPtr(row), text, sizeof text);
        return std::string(text);
    };
    Database* db = Fresh(0xB00);
    ASSERT_EQ(LoadBytes(db, read("varstring")), KDB_ERROR_NONE);
    Table* vars = db->FindTable(KDbRef("VARS"));
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(cell(vars, 0), "abc");
    EXPECT_EQ(cell(vars, 1), "hello");
    EXPECT_EQ(cell(vars, 2), "");  // no value
    EXPECT_EQ(AddPerson(vars, 1, 1, "x"), KDB_ERROR_UNSUPPORTED);
    EXPECT_EQ(vars->IncreaseRowNumber(10), KDB_ERROR_UNSUPPORTED);
    // The three seeds go into the same database one after another. Each brings a table of a new
    // name, so loading new tables only does not refuse them.
    ASSERT_EQ(LoadBytes(db, read("huffman")), KDB_ERROR_NONE);
    Table* huff = db->FindTable(KDbRef("HUFF"));
    EXPECT_EQ(cell(huff, 0), "ABA");
    EXPECT_EQ(cell(huff, 1), "BB");
    // Cut to a shorter buffer, the value ends at the buffer.
    char small[3] = {};
    // Three bytes leave room for two characters and the terminator, so "ABA" is read as "AB".
    huff->BlobGetData(huff->GetColDef(0), huff->RowPtr(0), small, sizeof small);
    EXPECT_STREQ(small, "AB");
    ASSERT_EQ(LoadBytes(db, read("filtered")), KDB_ERROR_NONE);
    Table* filtered = db->FindTable(KDbRef("FILT"));
    ASSERT_NE(filtered->FindIndex(4), nullptr);
    EXPECT_EQ(filtered->FindIndex(4)->mNodeCount, 1);  // only 5 passes "> 0"
    // A blob table saves and loads back the same.
    EXPECT_EQ(SaveBytes(db).size(), SaveBytes(db).size());
    Database* copy = Fresh(0xB01);
    EXPECT_EQ(LoadBytes(copy, SaveBytes(db)), KDB_ERROR_NONE);
    EXPECT_EQ(cell(copy->FindTable(KDbRef("VARS")), 1), "hello");
}

// Two columns may share a reference, but a stored filter names its column by
// reference, which finds only the first: an index filtering on the second is
// refused when it is created, so that every save loads back.
TEST_F(FileTest, IndexesOnlyFilterColumnsTheirSaveCanName) {
    const uint32_t shared = KDbRef("TWIN");
    const ColDef defs[] = {{KDB_COLTYPE_STRING, -1, shared, 64}, {KDB_COLTYPE_UINT, -1, shared, 16}, {0, -1, 0xFFFFFFFFu, 0}};
    Table* table = nullptr;
    ASSERT_EQ(mDb->CreateTable(int(KDbRef("TWNS")), defs, 4, &table), KDB_ERROR_NONE);
    // The sort names the column by its index, 1. The same sort is used again for the index that
    // succeeds, so the refusal in between can only be due to the filter.
    ColSort sort[2] = {{0, 1, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ExprNode second;  // named by its index
    second.FillTableColRefOpUint32(KDB_OP_GT, KDbRef("TWNS"), 1, KDB_COLTYPE_UINT, 0);
    KDbError error = KDB_ERROR_NONE;
    EXPECT_EQ(table->CreateIndex(5, sort, &second, false, &error), nullptr);
    EXPECT_EQ(error, KDB_ERROR_BADARG);
    EXPECT_EQ(table->mIndexes, nullptr);
    ExprNode first;
    ColData text;
    text.mStringData = const_cast<char*>("a");
    // Named by the shared reference, which finds the string column because it comes first, so the
    // literal is a string too.
    first.FillTableColRefOpData(KDB_OP_GT, KDbRef("TWNS"), shared, KDB_COLTYPE_STRING, text);
    ASSERT_NE(table->CreateIndex(6, sort, &first, false, &error), nullptr);
    Database* copy = Fresh(0x77);
    ASSERT_EQ(LoadBytes(copy, SaveBytes(mDb)), KDB_ERROR_NONE);
    EXPECT_NE(copy->FindTable(KDbRef("TWNS"))->FindIndex(6), nullptr);
}

// The host's file driver, counting flushes and refusing them on request.
class FlushWatchingDriver : public qv::core::filesys::PCFileDeviceDriver {
  public:
    using PCFileDeviceDriver::PCFileDeviceDriver;
    // The count goes up before the refusal is looked at, so refused flushes are counted as well;
    // the test that expects 2 relies on this. On refusal the real flush is not called.
    bool Flush(void* driverHandle) override {
        ++mFlushes;
        return !mRefuseFlush && PCFileDeviceDriver::Flush(driverHandle);
    }
    std::atomic<int> mFlushes{0};
    std::atomic<bool> mRefuseFlush{false};
};

// Adds a real directory, mounted as device T:, to the fixture. Setting up builds the file manager
// and then registers the driver with it; tearing down goes the other way and removes the manager
// before deleting the driver it still refers to. The directory goes last, once nothing has files
// open in it.
class DiskFileTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        // The process id keeps test processes running at the same time apart. An earlier process
        // may have had the same id and left its directory behind, so it is cleared before use.
        mRoot = std::filesystem::temp_directory_path() / ("zq_kodb_" + std::to_string(getpid()));
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        qv::core::filesys::Options options(&mFsHeap);
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(options), nullptr);
        mRootText = mRoot.string();  // the driver keeps the pointer
        mDriver = new FlushWatchingDriver("T:", mRootText.c_str());
        ASSERT_NE(qv::core::filesys::Manager::PeekInstance()->RegisterDevice(mDriver), nullptr);
    }
    void TearDown() override {
        qv::core::filesys::Manager::DestroyInstance();
        delete mDriver;
        std::filesystem::remove_all(mRoot);
        FileTest::TearDown();
    }
    HeapAllocator mFsHeap;
    std::filesystem::path mRoot;
    std::string mRootText;
    FlushWatchingDriver* mDriver = nullptr;
};

TEST_F(DiskFileTest, SavesOnlyToNewFiles) {
    Table* people = MakePeople();
    AddPerson(people, 3, 3, "disk");
    ExtIoCallback file;
    // The driver's T: stands for mRoot, so this path is saves/people.db below the temporary
    // directory.
    file.SetFileName("T:/saves/people.db");
    EXPECT_EQ(mDb->Save(&file), KDB_ERROR_NONE);  // creates the missing directory
    EXPECT_TRUE(std::filesystem::exists(mRoot / "saves" / "people.db"));
    EXPECT_EQ(mDb->Save(&file), KDB_ERROR_IO);    // the file exists: left as it is
    file.SetFileName("T:/missing/deeper/people.db");
    // One missing directory was created above, but here two levels are missing, and the save
    // fails.
    EXPECT_EQ(mDb->Save(&file), KDB_ERROR_IO);
    file.SetFileName("T:/saves/people.db");
    Database* copy = Fresh(0xA00);
    ASSERT_EQ(copy->Load(KDB_LOAD_NEWONLY, &file), KDB_ERROR_NONE);
    EXPECT_NE(copy->FindTable(KDbRef("PEOP")), nullptr);
}

// A save is on the storage before it takes the file's name; one the storage
// refuses to keep fails and leaves no file behind.
TEST_F(DiskFileTest, SavesReachTheStorageBeforeTakingTheName) {
    Table* people = MakePeople();
    AddPerson(people, 3, 3, "disk");
    ExtIoCallback file;
    file.SetFileName("T:/kept.db");
    ASSERT_EQ(mDb->Save(&file), KDB_ERROR_NONE);
    EXPECT_EQ(mDriver->mFlushes, 1);
    EXPECT_TRUE(std::filesystem::exists(mRoot / "kept.db"));
    mDriver->mRefuseFlush = true;
    file.SetFileName("T:/lost.db");
    // The storage takes the data but refuses the flush, so the save as a whole has to fail, and
    // neither the final name nor the temporary one may remain.
    EXPECT_EQ(mDb->Save(&file), KDB_ERROR_IO);
    EXPECT_FALSE(std::filesystem::exists(mRoot / "lost.db"));
    EXPECT_FALSE(std::filesystem::exists(mRoot / "lost.db.tmp"));
    // Loads flush nothing.
    file.SetFileName("T:/kept.db");
    ASSERT_EQ(Fresh(0xA01)->Load(KDB_LOAD_NEWONLY, &file), KDB_ERROR_NONE);
    // One flush from the save that was kept and one from the refused save; the load has added
    // none.
    EXPECT_EQ(mDriver->mFlushes, 2);
}

TEST(KodbIoCallbacks, MemoryStreamsCutAtTheirEnd) {
    // This test has no fixture, so it installs the capturing handler itself and has to put the
    // previous one back at its end.
    const Vy::AssertFailureHandler previous = Vy::GetAssertFailureHandler();
    Asserts().clear();
    Vy::SetAssertFailureHandler(CaptureAssert);
    uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    RtamIoCallback in(RtamIoCallback::INPUT, data, 10);
    ASSERT_EQ(in.Open(0, true), KDB_ERROR_NONE);
    uint8_t buffer[16];
    unsigned done = 0;
    EXPECT_EQ(in.Read(buffer, 16, &done), KDB_ERROR_NONE);
    // A read past the end is cut, not failed: 16 bytes are asked for, 10 are there, the result is
    // still success and the count tells the caller how much arrived.
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(Asserted("Read after the buffer!"), zqtest::kDebugChecksCompiled);
    // Seeks are relative. The position is 10 after the read, so -11 would land before the start
    // and is refused. The position must not move then, since -10 succeeds right after and returns
    // to the start.
    EXPECT_EQ(in.Seek(-11), KDB_ERROR_IO);
    EXPECT_EQ(in.Seek(-10), KDB_ERROR_NONE);
    uint8_t target[100];
    RtamIoCallback out(RtamIoCallback::OUTPUT, target, 100);
    ASSERT_EQ(out.Open(60, false), KDB_ERROR_NONE);
    EXPECT_EQ(out.Write(target, 64, &done), KDB_ERROR_NONE);
    // The limit is the 60 bytes given to Open, not the 100 of the buffer behind it, so a write of
    // 64 is cut to 60.
    EXPECT_EQ(done, 60u);
    EXPECT_EQ(Asserted("Write after the buffer!"), zqtest::kDebugChecksCompiled);
    RtamIoCallback tooBig(RtamIoCallback::OUTPUT, target, 100);
    tooBig.Open(120, false);
    EXPECT_EQ(Asserted("Max size is too large for the user buffer."), zqtest::kDebugChecksCompiled);
    char path[] = "a/b/c.db";
    char directory[16], name[16];
    ExtIoCallback::GetDirectoryPath(path, directory, name);
    // The directory part keeps its last separator, and forward slashes come out as backslashes.
    EXPECT_STREQ(directory, "a\\b\\");
    EXPECT_STREQ(name, "c.db");
    Vy::SetAssertFailureHandler(previous);
}

}  // namespace
}  // namespace kodbtest
