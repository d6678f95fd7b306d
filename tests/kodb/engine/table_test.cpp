// Databases and tables: the manager's lists and stacks, row layout, row
// operations, templates, triggers, copies and checksums.
#include <cstring>

#include "tests/kodb/engine/engine_fixture.h"
#include "kodb/engine/query_helpers.h"
#include "kodb/engine/util.h"
#include "tests/support/needs_assertions.h"

namespace kodbtest {
namespace {

using TableTest = EngineTest;

// Walks Setup through its refusals from a null pointer to half-filled parameters, then shows that
// a refused call leaves the running engine as it was.
TEST_F(TableTest, SetupRefusesMissingServices) {
    // Asserted is expected to be true outright here, where other tests compare it with
    // zqtest::kDebugChecksCompiled, so this test depends on a build that has the assertions.
    ZQ_NEEDS_ASSERTIONS();
    InitParms empty;
    EXPECT_EQ(DbManager::Setup(nullptr), KDB_ERROR_BADARG);
    EXPECT_EQ(DbManager::Setup(&empty), KDB_ERROR_BADARG);
    // Memory callbacks alone are still not enough. The message is looked up after all three calls,
    // so it does not tell which of them reported it.
    empty.mMemCallbacks = &mMemCallbacks;
    EXPECT_EQ(DbManager::Setup(&empty), KDB_ERROR_BADARG);
    EXPECT_TRUE(Asserted("Memory manager has not been initialized."));
    // Nothing changed: the database made in SetUp is still there.
    EXPECT_EQ(DbManager::FindDb(kDb), mDb);
    // A second set-up without a tear-down is refused.
    EXPECT_EQ(DbManager::Setup(&mParms), KDB_ERROR_UNEXPECTED);
    EXPECT_EQ(DbManager::FindDb(kDb), mDb);
}

TEST_F(TableTest, DatabaseListAndReferences) {
    KDbError error;
    // Creating a database under a taken reference hands back the existing one together with an
    // error. A caller has to read the error, not the pointer, to know whether the database is new.
    EXPECT_EQ(Database::Create(kDb, &error), mDb);
    EXPECT_EQ(error, KDB_ERROR_DBEXISTS);
    unsigned ref = 0;
    ASSERT_EQ(DbManager::GetUnusedDbRef(&ref), KDB_ERROR_NONE);
    EXPECT_EQ(ref, 0xFFFFFF00u);
    // Using up the reference just offered makes the next answer move on by one, from 0xFFFFFF00 to
    // 0xFFFFFF01. Asking does not reserve anything; creating does.
    Database* second = Database::Create(ref, &error);
    ASSERT_EQ(DbManager::GetUnusedDbRef(&ref), KDB_ERROR_NONE);
    EXPECT_EQ(ref, 0xFFFFFF01u);
    int count = 0;
    // A null list asks for the count alone, so a caller can size its array before the second call.
    // The list then comes back in order of creation.
    ASSERT_EQ(DbManager::ListAllDatabases(nullptr, &count), KDB_ERROR_NONE);
    ASSERT_EQ(count, 2);
    Database* list[2] = {};
    DbManager::ListAllDatabases(list, &count);
    EXPECT_EQ(list[0], mDb);
    EXPECT_EQ(list[1], second);
    EXPECT_EQ(second->Destroy(), KDB_ERROR_NONE);
    EXPECT_EQ(DbManager::GetNumDatabases(), 1);
}

// Pushes two defaults, the second with an exception for one table, and checks which database each
// table name resolves to before and after the pops.
TEST_F(TableTest, DefaultDatabaseStack) {
    KDbError error;
    Database* a = mDb;
    Database* b = Database::Create(0x55, &error);
    const uint32_t t = KDbRef("TTTT");
    MakePeople(t);
    EXPECT_EQ(DbManager::PopDefaultDb(), KDB_ERROR_DBNOTFOUND);
    ASSERT_EQ(DbManager::PushAsDefaultDb(a->GetRef(), nullptr, nullptr), KDB_ERROR_NONE);
    // The two lists run in parallel and both end with 0xFFFFFFFF: tables[i] is to be found in
    // dbs[i], whatever the default is.
    const unsigned tables[] = {t, 0xFFFFFFFFu};
    const unsigned dbs[] = {a->GetRef(), 0xFFFFFFFFu};
    ASSERT_EQ(DbManager::PushAsDefaultDb(b->GetRef(), tables, dbs), KDB_ERROR_NONE);
    // With b on top, TTTT still resolves to a because of its pair, while OTHR has no pair and
    // falls through to the default b.
    EXPECT_EQ(DbManager::GetDefaultDbForTable(t), a);
    EXPECT_EQ(DbManager::GetDefaultDbForTable(KDbRef("OTHR")), b);
    EXPECT_EQ(DbManager::GetDefaultDb(), b->GetRef());
    // Renaming to a reference the stack holds is refused.
    EXPECT_EQ(Database::Create(0x66, &error)->Rename(b->GetRef()), KDB_ERROR_DBEXISTS);
    EXPECT_EQ(DbManager::PopDefaultDb(), KDB_ERROR_NONE);
    EXPECT_EQ(DbManager::GetDefaultDb(), a->GetRef());
    EXPECT_EQ(DbManager::PopDefaultDb(), KDB_ERROR_NONE);
    // Two pushes and two pops empty the stack, although the second push also brought a table pair:
    // one pop takes a default away together with its pairs.
    EXPECT_EQ(DbManager::stackCount, 0);
}

TEST_F(TableTest, FullDefaultStackKeepsTheDefaultEntry) {
    // Plain pushes take one entry each, even for the same database again, so 49 of them leave a
    // single free slot.
    for (int i = 0; i < 49; ++i) ASSERT_EQ(DbManager::PushAsDefaultDb(kDb, nullptr, nullptr), KDB_ERROR_NONE);
    MakePeople(KDbRef("TTTT"));
    const unsigned tables[] = {KDbRef("TTTT"), 0xFFFFFFFFu};
    const unsigned dbs[] = {kDb, 0xFFFFFFFFu};
    // The default takes slot 50 and the pair for TTTT finds no room, so the call fails with its
    // default already pushed. After this error a caller still owes a pop, which brings the count
    // back to 49.
    EXPECT_EQ(DbManager::PushAsDefaultDb(kDb, tables, dbs), KDB_ERROR_NOMEMORY);
    EXPECT_EQ(DbManager::stackCount, 50);
    EXPECT_EQ(DbManager::PopDefaultDb(), KDB_ERROR_NONE);
    EXPECT_EQ(DbManager::stackCount, 49);
}

TEST_F(TableTest, QueryCallbackRegistry) {
    auto callback = [](ColLiteral*, int, bool*) {};
    EXPECT_EQ(DbManager::RegisterQueryCallback(callback, 1), KDB_ERROR_NONE);
    // Names must be unique, even for the same function. The function itself may be registered
    // under several names, as the loop below does.
    EXPECT_EQ(DbManager::RegisterQueryCallback(callback, 1), KDB_ERROR_CALLBACKEXISTS);
    for (unsigned name = 2; name <= 15; ++name) EXPECT_EQ(DbManager::RegisterQueryCallback(callback, name), KDB_ERROR_NONE);
    // Name 1 and names 2 to 15 make fifteen callbacks, which fill the registry; the sixteenth is
    // refused.
    EXPECT_EQ(DbManager::RegisterQueryCallback(callback, 16), KDB_ERROR_NOMEMORY);
    EXPECT_EQ(DbManager::UnRegisterQueryCallback(99), KDB_ERROR_CALLBACKNOTFOUND);
    EXPECT_EQ(DbManager::UnRegisterQueryCallback(3), KDB_ERROR_NONE);
}

// Pins the bit layout of a row, which the raw cell reads in other tests depend on.
TEST_F(TableTest, ColumnsArePackedWidestAlignedFirst) {
    // The last number of each entry is the width in bits, and the entry with reference 0xFFFFFFFF
    // ends the list. The order is mixed so that the layout cannot simply follow the declaration.
    const ColDef defs[] = {{KDB_COLTYPE_UINT, -1, 0x300, 1},   {KDB_COLTYPE_INT, -1, 0x100, 32},
                           {KDB_COLTYPE_STRING, -1, 0x200, 64}, {KDB_COLTYPE_UINT, -1, 0x400, 16},
                           {KDB_COLTYPE_UINT, -1, 0x500, 3},    {0, -1, 0xFFFFFFFFu, 0}};
    Table* table = nullptr;
    ASSERT_EQ(mDb->CreateTable(0x1000, defs, 4, &table), KDB_ERROR_NONE);
    const struct {
        uint32_t ref;
        int32_t offset;
    } expected[] = {{0x100, 0}, {0x400, 32}, {0x200, 48}, {0x300, 112}, {0x500, 113}};
    // Traced in bits: the 32-bit integer takes 0 to 31, the 16-bit one 32 to 47, the text 48 to
    // 111, the single bit 112 and the 3-bit field 113 to 115.
    for (const auto& e : expected) EXPECT_EQ(table->GetColDef(table->FindColumn(e.ref))->mBitOffset, e.offset);
    // The row size is in bytes. The columns end at bit 116, and 16 bytes give 128 bits, whose last
    // one, bit 127, marks a deleted row.
    EXPECT_EQ(table->mRowSize, 16u);
    EXPECT_EQ(table->mDeletedBit, 127u);
    // FindColumn takes an index as well as a reference: 2 comes back as itself, while 5 is one
    // past the last of the five columns, 0 to 4.
    EXPECT_EQ(table->FindColumn(2), 2);
    EXPECT_EQ(table->FindColumn(5), NOCOLUMN);

    const ColDef one[] = {{KDB_COLTYPE_UINT, -1, 0x100, 1}, {0, -1, 0xFFFFFFFFu, 0}};
    ASSERT_EQ(mDb->CreateTable(0x1001, one, 4, &table), KDB_ERROR_NONE);
    // One column bit and the deleted bit would fit in a byte, yet the row takes four.
    EXPECT_EQ(table->mRowSize, 4u);
}

TEST_F(TableTest, CreationLimits) {
    std::vector<ColDef> defs;
    for (uint32_t i = 0; i < 254; ++i) defs.push_back({KDB_COLTYPE_UINT, -1, 0x100 + i, 1});
    defs.push_back({0, -1, 0xFFFFFFFFu, 0});
    // 254 columns are the most a table accepts. The null last argument shows that a caller who
    // does not want the table pointer may leave it out.
    EXPECT_EQ(mDb->CreateTable(0x2000, defs.data(), 1, nullptr), KDB_ERROR_NONE);
    // The old terminator is overwritten by column 255, so a new one has to follow or the list
    // would have no end.
    defs.back() = {KDB_COLTYPE_UINT, -1, 0x100 + 254, 1};
    defs.push_back({0, -1, 0xFFFFFFFFu, 0});
    EXPECT_EQ(mDb->CreateTable(0x2001, defs.data(), 1, nullptr), KDB_ERROR_MAXCOLUMNS);
    const ColDef small[] = {{KDB_COLTYPE_UINT, -1, 0x80, 8}, {0, -1, 0xFFFFFFFFu, 0}};
    // FindColumn reads small numbers as column indexes, so a reference as low as 0x80 could be
    // mistaken for one. The references accepted here start at 0x100.
    EXPECT_EQ(mDb->CreateTable(0x2002, small, 1, nullptr), KDB_ERROR_BADARG);
    // The definitions are the ones just refused as a bad argument, but the answer is now that the
    // table exists: the table reference is checked before the columns.
    EXPECT_EQ(mDb->CreateTable(0x2000, small, 1, nullptr), KDB_ERROR_TABLEEXISTS);
    // A width the row access cannot serve is refused, not just reported.
    const ColDef wide[] = {{KDB_COLTYPE_UINT, -1, 0x100, 40}, {0, -1, 0xFFFFFFFFu, 0}};
    EXPECT_EQ(mDb->CreateTable(0x2003, wide, 1, nullptr), KDB_ERROR_BADARG);
    // The refusal above holds in each build; the message is expected just where the debug checks
    // are compiled in.
    EXPECT_EQ(Asserted("TblCreate: Integer column sizes must be no more than 32 bits"), zqtest::kDebugChecksCompiled);
}

TEST_F(TableTest, ValuesRoundTripWithSignAndTruncation) {
    const ColDef defs[] = {{KDB_COLTYPE_INT, -1, 0x100, 8}, {KDB_COLTYPE_UINT, -1, 0x101, 8},
                           {KDB_COLTYPE_STRING, -1, 0x102, 64}, {0, -1, 0xFFFFFFFFu, 0}};
    Table* table = nullptr;
    ASSERT_EQ(mDb->CreateTable(0x3000, defs, 4, &table), KDB_ERROR_NONE);
    ColLiteral row[4] = {};
    // The same bits, 0xFF, go into a signed and an unsigned 8-bit column, so the values read back
    // differ by sign extension alone: -1 and 255.
    row[0] = {{.mUintData = 0xFF}, 0, 0x100, 0};
    row[1] = {{.mUintData = 0xFF}, 0, 0x101, 0};
    row[2].mColRef = 0x102;
    // Ten characters go into a 64-bit column, which holds eight, so the stored text is cut to
    // "abcdefgh".
    row[2].mData.mStringData = const_cast<char*>("abcdefghij");
    row[3].mColRef = 0xFFFFFFFFu;
    ASSERT_EQ(table->InsertRow(row, nullptr), KDB_ERROR_NONE);
    row[2].mData.mStringData = const_cast<char*>("abc");
    ASSERT_EQ(table->InsertRow(row, nullptr), KDB_ERROR_NONE);
    ColLiteral full[4] = {};
    char text[9] = {};
    // GetFullRow writes text through the pointer it finds in the literal, so the caller supplies
    // the buffer: eight characters and one for the terminator.
    full[2].mData.mStringData = text;
    table->GetFullRow(0, full);
    EXPECT_EQ(full[0].mData.mIntData, -1);
    EXPECT_EQ(full[1].mData.mUintData, 255u);
    EXPECT_STREQ(text, "abcdefgh");
    // The buffer still holds "abcdefgh" from the first row, so reading "abc" also shows that the
    // terminator is written.
    table->GetFullRow(1, full);
    EXPECT_STREQ(text, "abc");
    // Dividing the bit offset by 8 is valid because text cells start on a byte boundary. Bytes 3
    // to 7 behind "abc" must be zero, not leftovers.
    const uint8_t* cell = table->RowPtr(1) + table->GetColDef(2)->mBitOffset / 8;
    for (int i = 3; i < 8; ++i) EXPECT_EQ(cell[i], 0);
}

// Fills a table of six rows, opens holes in it and checks where new rows land and what a refused
// insert leaves behind.
TEST_F(TableTest, InsertReusesDeletedRowsAndRefusesCleanly) {
    Table* people = MakePeople(KDbRef("PEOP"), 6);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(AddPerson(people, i, 0, "p"), KDB_ERROR_NONE);
    // The direct DeleteRow calls in these tests run with the in-use flag set by hand. It is
    // cleared again at once so that it does not carry over into the calls that follow.
    people->mFlags |= KDB_TBLFLAG_INUSE;
    people->DeleteRow(2);
    people->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    uint16_t count = 0;
    people->GetNumRows(nullptr, &count);
    EXPECT_EQ(count, 4);
    // Five rows less one deleted leave four, and the new row goes into the hole at index 2 instead
    // of being appended.
    ASSERT_EQ(AddPerson(people, 20, 0, "again"), KDB_ERROR_NONE);
    int32_t id;
    uint32_t score;
    std::string name;
    ReadPerson(people, 2, &id, &score, &name);
    EXPECT_EQ(id, 20);
    // With the hole filled, this row is appended at index 5. mNextRow becomes 6, which equals the
    // capacity, so the next insert has neither a hole nor a free end and must leave mNextRow
    // alone.
    ASSERT_EQ(AddPerson(people, 5, 0, "last"), KDB_ERROR_NONE);
    EXPECT_EQ(people->mNextRow, 6);
    EXPECT_EQ(AddPerson(people, 6, 0, "full"), KDB_ERROR_MAXROWS);
    EXPECT_EQ(people->mNextRow, 6);
    // An unknown column is refused and leaves the table usable.
    ColLiteral bad[2] = {};
    bad[0].mColRef = KDbRef("NOPE");
    bad[1].mColRef = 0xFFFFFFFFu;
    people->mFlags |= KDB_TBLFLAG_INUSE;
    people->DeleteRow(0);
    people->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    EXPECT_EQ(people->InsertRow(bad, nullptr), KDB_ERROR_COLNOTFOUND);
    // The refused insert must not have used up the hole at row 0. mNextRow is already at the
    // limit, so the insert below can succeed in no other place.
    EXPECT_EQ(people->mDeletedCount, 1);
    EXPECT_EQ(AddPerson(people, 7, 0, "ok"), KDB_ERROR_NONE);
}

// Follows a table through its template states: emptied, turned into a template without rows, given
// storage by an insert and stripped of it by the last delete.
TEST_F(TableTest, TemplateStorageComesAndGoes) {
    Table* people = MakePeople(KDbRef("TMPL"), 8);
    ASSERT_EQ(AddPerson(people, 1, 0, "a"), KDB_ERROR_NONE);
    people->mFlags |= KDB_TBLFLAG_INUSE;
    // The table is emptied first, so InitTemplate meets no live rows.
    people->DeleteRow(0);
    people->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    ASSERT_EQ(people->InitTemplate(), KDB_ERROR_NONE);
    // Starts at 99 so that the 0 read back is known to have been written by the call.
    uint16_t max = 99;
    people->GetMaxNumberOfRows(&max);
    EXPECT_EQ(max, 0);
    bool isTemplate = false;
    uint16_t templateRows = 0;
    people->IsTemplate(&isTemplate, &templateRows);
    EXPECT_TRUE(isTemplate);
    // The capacity now reads 0, but the template remembers the eight rows it was made with.
    EXPECT_EQ(templateRows, 8);
    // The row number can be changed while the template has no storage. The insert below then
    // allocates four rows, and from there on a change to six is refused.
    EXPECT_EQ(people->ChangeTemplate(4), KDB_ERROR_NONE);
    ASSERT_EQ(AddPerson(people, 2, 0, "b"), KDB_ERROR_NONE);
    people->GetMaxNumberOfRows(&max);
    EXPECT_EQ(max, 4);
    EXPECT_EQ(people->ChangeTemplate(6), KDB_ERROR_MAXROWS);
    people->mFlags |= KDB_TBLFLAG_INUSE;
    people->DeleteRow(0);
    people->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    // Deleting the last live row releases the storage, so a pointer into the rows must not be kept
    // across such a delete.
    EXPECT_EQ(people->mRowData, nullptr);
}

// Records what the last trigger call saw. The members are static because a trigger is a plain
// function without a context argument, so they outlive a test and calls must be reset before use.
// Names are copied into strings, so they can be compared after the trigger has returned.
struct TriggerLog {
    static inline int calls = 0;
    static inline TableTriggerType kind;
    static inline std::string oldName, newName;
    static inline bool oldNull, newNull;
    static void Trigger(unsigned, unsigned, TableTriggerType k, ColLiteral* oldRow, ColLiteral* newRow) {
        ++calls;
        kind = k;
        oldNull = oldRow == nullptr;
        newNull = newRow == nullptr;
        // Element 1 is the name column. A null image is logged as an empty name, so the null flags
        // are what tells a missing row from an empty text.
        oldName = oldRow ? oldRow[1].mData.mStringData : "";
        newName = newRow ? newRow[1].mData.mStringData : "";
    }
    // Stays unregistered, so that removing it can be expected to fail.
    static void Other(unsigned, unsigned, TableTriggerType, ColLiteral*, ColLiteral*) {}
};

TEST_F(TableTest, TriggersSeeRowImages) {
    Table* people = MakePeople();
    TriggerLog::calls = 0;
    ASSERT_EQ(people->AddTrigger(TriggerLog::Trigger), KDB_ERROR_NONE);
    EXPECT_EQ(people->AddTrigger(TriggerLog::Trigger), KDB_ERROR_TRIGGEREXISTS);
    ASSERT_EQ(AddPerson(people, 1, 5, "eightchr"), KDB_ERROR_NONE);
    EXPECT_EQ(TriggerLog::kind, KDB_TRIGGER_INSERT);
    EXPECT_TRUE(TriggerLog::oldNull);
    EXPECT_EQ(TriggerLog::newName, "eightchr");  // terminated after the full width
    // The update names one column, yet the trigger gets an old and a new image from which both
    // names can be read.
    ColLiteral update[2] = {};
    update[0].mColRef = kName;
    update[0].mData.mStringData = const_cast<char*>("renamed");
    update[1].mColRef = 0xFFFFFFFFu;
    people->mFlags |= KDB_TBLFLAG_INUSE;
    EXPECT_EQ(people->SetRowData(0, update), KDB_ERROR_NONE);
    EXPECT_EQ(TriggerLog::kind, KDB_TRIGGER_UPDATE);
    EXPECT_EQ(TriggerLog::oldName, "eightchr");
    EXPECT_EQ(TriggerLog::newName, "renamed");
    people->DeleteRow(0);
    people->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    EXPECT_EQ(TriggerLog::kind, KDB_TRIGGER_DELETE);
    EXPECT_TRUE(TriggerLog::newNull);
    EXPECT_EQ(TriggerLog::oldName, "renamed");
    // Insert, update and delete make three calls. A fourth would mean that the refused second
    // registration had been added after all.
    EXPECT_EQ(TriggerLog::calls, 3);
    EXPECT_EQ(people->RemoveTrigger(TriggerLog::Other), KDB_ERROR_TRIGGERNOTFOUND);
    EXPECT_EQ(people->RemoveAllTriggers(), KDB_ERROR_NONE);
}

TEST_F(TableTest, CopyRowsMapsColumnsByReference) {
    const ColDef ab[] = {{KDB_COLTYPE_UINT, -1, 0x100, 32}, {KDB_COLTYPE_UINT, -1, 0x200, 32}, {0, -1, 0xFFFFFFFFu, 0}};
    const ColDef bc[] = {{KDB_COLTYPE_UINT, -1, 0x200, 32}, {KDB_COLTYPE_UINT, -1, 0x300, 32}, {0, -1, 0xFFFFFFFFu, 0}};
    Table* source = nullptr;
    Table* dest = nullptr;
    ASSERT_EQ(mDb->CreateTable(0x4000, ab, 4, &source), KDB_ERROR_NONE);
    ASSERT_EQ(mDb->CreateTable(0x4001, bc, 4, &dest), KDB_ERROR_NONE);
    for (uint32_t i = 0; i < 3; ++i) {
        // Row i holds i in column 0x100 and 10 + i in 0x200, the one column both tables share.
        ColLiteral row[3] = {{{.mUintData = i}, 0, 0x100, 0}, {{.mUintData = 10 + i}, 0, 0x200, 0}, {}};
        row[2].mColRef = 0xFFFFFFFFu;
        ASSERT_EQ(source->InsertRow(row, nullptr), KDB_ERROR_NONE);
    }
    KDbReturn ret;
    ASSERT_EQ(source->CopyRows(dest, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 3);
    ColLiteral out[3] = {};
    dest->GetFullRow(2, out);
    // Column 0x200 is index 1 in the source but index 0 here, so 12 from row 2 proves the match by
    // reference. 0x300 has no source column and reads zero.
    EXPECT_EQ(out[0].mData.mUintData, 12u);
    EXPECT_EQ(out[1].mData.mUintData, 0u);
    ret = {};
    // Three of the four rows are taken, so one more fits before the copy fails. The count still
    // reports that row, so an error does not mean that nothing was copied.
    EXPECT_EQ(source->CopyRows(dest, &ret), KDB_ERROR_MAXROWS);
    EXPECT_EQ(ret.mRowsAffected, 1);
}

// Binary cells of different widths: a copy into a wider cell pads with
// zeros and reads no more than the narrower value holds; a filter against a
// shorter text compares no more than that text.
TEST_F(TableTest, BinaryWidthsDoNotReadPastTheNarrowerValue) {
    constexpr uint32_t kBytes = 0x500;
    const ColDef narrow[] = {{KDB_COLTYPE_BINARY, -1, kBytes, 4 * 8}, {0, -1, 0xFFFFFFFFu, 0}};
    const ColDef wide[] = {{KDB_COLTYPE_BINARY, -1, kBytes, 40 * 8}, {0, -1, 0xFFFFFFFFu, 0}};
    Table* source = nullptr;
    ASSERT_EQ(mDb->CreateTable(0x5000, narrow, 4, &source), KDB_ERROR_NONE);
    // Exactly as long as the narrow column, so a copy that read the wide column's 40 bytes from it
    // would run past the array.
    uint8_t value[4] = {1, 2, 3, 4};
    ColLiteral row[2] = {{{.mBinaryData = value}, 0, kBytes, 0}, {}};
    row[1].mColRef = 0xFFFFFFFFu;
    ASSERT_EQ(source->InsertRow(row, nullptr), KDB_ERROR_NONE);
    Table* copied = nullptr;
    Table* selected = nullptr;
    ASSERT_EQ(mDb->CreateTable(0x5001, wide, 4, &copied), KDB_ERROR_NONE);
    ASSERT_EQ(mDb->CreateTable(0x5002, wide, 4, &selected), KDB_ERROR_NONE);
    KDbReturn ret;
    ASSERT_EQ(source->CopyRows(copied, &ret), KDB_ERROR_NONE);
    JoinExpr joins[2] = {{0x5000, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ColLiteral columns[2] = {{{}, 0, kBytes, 0}, {}};
    columns[1].mColRef = 0xFFFFFFFFu;
    // The second route for the same copy, through a query with a join list and a column list. Both
    // results go through the same check below.
    ASSERT_EQ(KDbQryRowCopy(mDb, joins, nullptr, columns, selected, &ret), KDB_ERROR_NONE);
    for (Table* table : {copied, selected}) {
        // The initializer sets the remaining 36 bytes to zero, which is the padding the comparison
        // expects.
        uint8_t expected[40] = {1, 2, 3, 4};
        ASSERT_EQ(table->mNextRow, 1);
        EXPECT_EQ(std::memcmp(table->RowPtr(0) + table->GetColDef(0)->mBitOffset / 8, expected, 40), 0);
    }

    // The wide cell against text constants: the comparison ends with the text.
    const struct {
        ExprOp op;
        const char* text;
        uint16_t rows;
    } cases[] = {{KDB_OP_GT, "\x01\x02", 1}, {KDB_OP_EQ, "\x01\x02\x03\x04", 1}, {KDB_OP_LT, "\x01\x02\x04", 1},
                 {KDB_OP_EQ, "\x01\x02\x03", 0}};
    JoinExpr wideJoin[2] = {{0x5001, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    // The cell holds 01 02 03 04 and then zeros. It is greater than 01 02, since 03 stands where
    // the text has ended; equal to 01 02 03 04; less than 01 02 04 at the third byte; and not
    // equal to 01 02 03, because 04 is left over.
    for (const auto& c : cases) {
        ExprNode filter;
        ColData text;
        text.mStringData = const_cast<char*>(c.text);
        // The constant is given as text although the column is binary, so its length comes from
        // its terminator and not from a stored width.
        filter.FillTableColRefOpData(c.op, 0x5001, kBytes, KDB_COLTYPE_STRING, text);
        Query* q = Query::Select(mDb, wideJoin, &filter, nullptr, false, &ret, __FILE__, __LINE__);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(ret.mRowsAffected, c.rows) << std::hex << c.op << " " << strlen(c.text);
        // The selected query is the caller's to destroy, so each case releases its own before the
        // next one is built.
        q->Destroy();
    }
}

TEST_F(TableTest, ChecksumsFollowTheRows) {
    Table* a = MakePeople(KDbRef("AAAA"));
    for (int i = 0; i < 4; ++i) AddPerson(a, i, uint32_t(i * 3), i % 2 ? "odd" : "even");
    unsigned crc1 = 0, crc2 = 0, filled1 = 0, filled2 = 0, eq1 = 0, eq2 = 0;
    mDb->GetCRC(&crc1);
    mDb->GetFilledRowsCRC(nullptr, 0, &filled1);
    // Taken while all four rows are present, so that it can be compared with the second table's
    // four rows. The third argument says whether row order counts.
    mDb->GetDataEquivalenceCRC(nullptr, 0, 0, &eq1);
    a->mFlags |= KDB_TBLFLAG_INUSE;
    a->DeleteRow(3);
    a->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    mDb->GetCRC(&crc2);
    mDb->GetFilledRowsCRC(nullptr, 0, &filled2);
    EXPECT_NE(crc1, crc2);
    EXPECT_NE(filled1, filled2);
    // The same rows in another order: equal unless order counts.
    KDbError error;
    Database* other = Database::Create(0x77, &error);
    const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32}, {KDB_COLTYPE_UINT, -1, kScore, 16},
                           {KDB_COLTYPE_STRING, -1, kName, 64}, {0, -1, 0xFFFFFFFFu, 0}};
    Table* b = nullptr;
    // The table reference, columns and row values match the first table, which leaves the order of
    // the rows as the difference.
    ASSERT_EQ(other->CreateTable(int(KDbRef("AAAA")), defs, 16, &b), KDB_ERROR_NONE);
    for (int i = 3; i >= 0; --i) AddPerson(b, i, uint32_t(i * 3), i % 2 ? "odd" : "even");
    other->GetDataEquivalenceCRC(nullptr, 0, 0, &eq2);
    EXPECT_EQ(eq1, eq2);
    unsigned ordered1 = 0, ordered2 = 0;
    a->mFlags |= KDB_TBLFLAG_INUSE;
    // Puts back the row deleted above, with its values 3, 9 and "odd". The tables now hold the
    // same rows as 0, 1, 2, 3 and 3, 2, 1, 0, so the ordered checksums may differ through order
    // alone.
    AddPerson(a, 3, 9, "odd");
    mDb->GetDataEquivalenceCRC(nullptr, 0, 1, &ordered1);
    other->GetDataEquivalenceCRC(nullptr, 0, 1, &ordered2);
    EXPECT_NE(ordered1, ordered2);
}

TEST_F(TableTest, BusyDatabaseRefusesEverything) {
    ZQ_NEEDS_ASSERTIONS();
    // The table is made before the lock, because a busy database refuses even the lookup.
    Table* people = MakePeople();
    mDb->SetBusy(true);
    // FindTable has no error to return, so a locked database looks the same as a missing table;
    // the other calls answer with KDB_ERROR_LOCKED.
    EXPECT_EQ(mDb->FindTable(KDbRef("PEOP")), nullptr);
    EXPECT_EQ(AddPerson(people, 1, 1, "x"), KDB_ERROR_LOCKED);
    EXPECT_EQ(mDb->DestroyTable(int(KDbRef("PEOP"))), KDB_ERROR_LOCKED);
    unsigned crc;
    EXPECT_EQ(mDb->GetCRC(&crc), KDB_ERROR_LOCKED);
    EXPECT_EQ(people->IncreaseRowNumber(40), KDB_ERROR_LOCKED);
    EXPECT_TRUE(Asserted("AsyncLoading is progress - db is locked"));
    // Unlocks the database again so that the fixture's tear-down does not meet a busy one.
    mDb->SetBusy(false);
}

TEST_F(TableTest, ListHelpers) {
    const uint32_t refs[] = {0xFFFFFFFFu};
    EXPECT_EQ(Util::CountTableRefs(refs), 0);
    JoinExpr joins[12];
    for (int i = 0; i < 11; ++i) joins[i] = {uint32_t(0x100 + i), 0, nullptr};
    // Cuts the eleven filled entries to ten joins by writing the terminator over the last.
    joins[10].mTableRef = INVALIDTABLEREF;
    EXPECT_EQ(Util::CountJoins(joins), 10);
    // Makes entry 10 a real join again and ends the list one later: eleven joins, which is over
    // the limit and reported.
    joins[10].mTableRef = 0x200;
    joins[11].mTableRef = INVALIDTABLEREF;
    Asserts().clear();
    Util::CountJoins(joins);
    EXPECT_EQ(Asserted("KDbUtilCountJoins: Exceeded KDB_MAXJOINS"), zqtest::kDebugChecksCompiled);

    const ColDef one[] = {{3, -1, 0x100, 8}, {3, -1, 0x101, 8}, {2, -1, 0x102, 8}, {3, -1, 0x103, 8},
                          {3, -1, 0x104, 8}, {3, -1, 0x105, 8}, {0, -1, 0xFFFFFFFFu, 0}};
    const ColDef two[] = {{3, -1, 0x100, 16}, {3, -1, 0x101, 8}, {3, -1, 0x102, 8}, {3, -1, 0x103, 8},
                          {3, -1, 0x104, 8}, {3, -1, 0x105, 8}, {0, -1, 0xFFFFFFFFu, 0}};
    uint8_t items = 0;
    // Without an output array the call just counts. Definitions are paired by reference and type,
    // while a difference in width does not part them.
    EXPECT_EQ(Util::EnumCommonDefs(one, two, nullptr, &items), KDB_ERROR_NONE);
    EXPECT_EQ(items, 5);  // 0x102 differs in type
    ColDef common[2];
    // On input this is the room in common, on output the number of matches. It comes back as 5
    // although the array holds two, so a caller must compare the two before reading.
    items = 2;
    Util::EnumCommonDefs(one, two, common, &items);
    EXPECT_EQ(items, 5);
    EXPECT_EQ(common[0].mSize, 16u);  // the wider of the two

    MakePeople();
    ColLiteral literals[8];
    alignas(8) uint8_t storage[512];
    const uint32_t wanted[] = {kName, KDbRef("NOPE"), 0xFFFFFFFFu};
    // One unknown reference fails the whole request, even though kName before it exists.
    EXPECT_EQ(Util::FillColLitsForRefs(kDb, KDbRef("PEOP"), wanted, reinterpret_cast<ColLiteral*>(storage), sizeof storage),
              KDB_ERROR_COLNOTFOUND);
    // A null list asks for all columns. The size is given in bytes and has to leave room for the
    // entry that ends the literals.
    EXPECT_EQ(Util::FillColLitsForRefs(kDb, KDbRef("PEOP"), nullptr, literals, sizeof literals), KDB_ERROR_NONE);
    EXPECT_EQ(Util::CountColLiterals(literals), 3);
    EXPECT_EQ(literals[0].mColRef, kId);
}

TEST_F(TableTest, FilterPrinting) {
    ExprNode node;
    // The column reference is four packed characters and is printed as such.
    node.FillTableColRefOpUint32(KDB_OP_EQ, 0xFFFFFFFFu, KDbRef("ABCD"), KDB_COLTYPE_INT, 5);
    int counter = 0;
    Printed().clear();
    Util::PrintExpression(&node, &counter);
    EXPECT_EQ(AllPrinted(), "Filter := ABCD = 5\r\n");
    // A counter of 6 makes the printer break the line and indent before the term; starting from 0
    // there was no break.
    counter = 6;
    Printed().clear();
    Util::_PrintExpression(&node, &counter);
    EXPECT_EQ(AllPrinted(), "\r\n\tABCD = 5");
}

}  // namespace
}  // namespace kodbtest
