// Deltas and difference lists of one table.
//
// While a table with difference lists is loaded, three delta tables in the
// change-list database record its changes against the factory rows: the
// keys of inserted rows, the keys and factory values of updated rows, and
// whole deleted factory rows. A difference list holds the same changes in
// their smallest form (whole inserted rows, keys and current values of
// updated rows, keys of deleted rows) in tables of the difference-list
// database, which is saved as an ordinary database file.
//
// Values travel to the engine as command arguments only: a row pass reads
// and writes a row's updatable columns through placeholders, never through
// constants written into the command text.
#include <cstring>

#include "kodb/engine/command/cursor.h"
#include "kodb/engine/database.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_command.h"
#include "kodb/objects/dbo_database.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"
#include "kodb/objects/dbo_trigger.h"

namespace Vy::Kodb {

namespace {

// This limit sizes the slot, text and argument arrays of RowPass() and also keeps its command text
// within two 256-byte buffers. Check all of them before raising it.
constexpr unsigned kColumnsPerPass = 5;

// A missing table counts as empty, which lets callers pass a delta pointer that was never created.
uint16_t RowCount(Table* table) {
    uint16_t rows = 0;
    if (table != nullptr) table->GetNumRows(nullptr, &rows);
    return rows;
}

// This is the number of rows the table has room for, not the number it holds; RowCount() gives the
// latter.
uint16_t Capacity(Table* table) {
    uint16_t rows = 0;
    if (table != nullptr) table->GetMaxNumberOfRows(&rows);
    return rows;
}

// 0xFFFF marks a maximum that was not set. It is replaced by the current row count of `table` and
// stored, so later calls keep that first number: 0xFFFF with 40 rows becomes 40 and stays 40 when
// rows are added, while a maximum of 10 is returned unchanged.
uint16_t ResolveMaximum(uint16_t* maximum, Table* table) {
    if (*maximum == 0xFFFF) *maximum = RowCount(table);
    return *maximum;
}

// The stored keys of every row of a table, in ascending order. The caller
// frees the array with DBoFree.
uint32_t* CollectKeys(uint32_t db, uint32_t table, uint32_t key, unsigned* count) {
    *count = 0;
    // The keys are gathered into an array first, and the cursor is closed before the caller
    // inserts or deletes rows. The callers' loops therefore never change a table that is being
    // walked.
    ExprCursor cursor;
    KDbReturn ret;
    const bool declared = DBoRunCommand(
        "use " DBO_N " declare " DBO_C " cursor for select " DBO_N " from " DBO_N " order by " DBO_N " asc\n",
        {CommandArg::Number(db), CommandArg::Cursor(&cursor), CommandArg::Number(key), CommandArg::Number(table),
         CommandArg::Number(key)},
        true, &ret);
    DBO_ASSERT(declared, "Could not walk the keys of a table.");
    // Null is returned for an empty table, a failed declaration and a failed allocation alike. The
    // count is 0 in those cases, so a caller's loop simply does not run.
    uint32_t* keys = nullptr;
    if (declared && cursor.IsOpen() && ret.mRowsAffected > 0) {
        keys = static_cast<uint32_t*>(DBoAlloc(sizeof(uint32_t) * ret.mRowsAffected, "Keys of a delta walk."));
        for (unsigned i = 0; keys != nullptr && i < ret.mRowsAffected; ++i) {
            uint32_t value = 0;
            if (!DBoRunCommand("fetch from " DBO_C " " DBO_N " into " DBO_I "\n",
                               {CommandArg::Cursor(&cursor), CommandArg::Number(key),
                                CommandArg::Buffer(&value, sizeof value)},
                               false))
                break;
            // The count grows only after a successful fetch. If the third of five fetches fails,
            // the caller gets a count of 2 and two valid keys; the rest of the array is
            // uninitialised.
            keys[(*count)++] = value;
        }
    }
    // A cursor over an empty table can be open too, so this test does not depend on whether keys
    // were read.
    if (cursor.IsOpen()) cursor.Destroy();
    return keys;
}

// Mind the argument order: the databases go source first, but the tables go target first. The
// source is looked up in the database named by `use`, so only the target carries a database
// prefix. `value` is the key as stored in the row, as CollectKeys() delivers it.
bool CopyRow(uint32_t fromDb, uint32_t toDb, uint32_t toTable, uint32_t fromTable, uint32_t key, uint32_t value) {
    return DBoRunCommand("use " DBO_N " insert into " DBO_N "." DBO_N " * select * from " DBO_N " where " DBO_N
                         " = " DBO_I "\n",
                         {CommandArg::Number(fromDb), CommandArg::Number(toDb), CommandArg::Number(toTable),
                          CommandArg::Number(fromTable), CommandArg::Number(key), CommandArg::Number(value)},
                         false);
}

// The arguments are ordered as in CopyRow(), with the target table before the source table.
// Swapping the two would copy in the wrong direction whenever both names exist.
bool CopyAllRows(uint32_t fromDb, uint32_t toDb, uint32_t toTable, uint32_t fromTable) {
    return DBoRunCommand("use " DBO_N " insert into " DBO_N "." DBO_N " * select * from " DBO_N "\n",
                         {CommandArg::Number(fromDb), CommandArg::Number(toDb), CommandArg::Number(toTable),
                          CommandArg::Number(fromTable)},
                         true);
}

bool DeleteRow(uint32_t db, uint32_t table, uint32_t key, uint32_t value) {
    return DBoRunCommand("use " DBO_N " delete from " DBO_N " where " DBO_N " = " DBO_I "\n",
                         {CommandArg::Number(db), CommandArg::Number(table), CommandArg::Number(key),
                          CommandArg::Number(value)},
                         true);
}

// Only the rows go; the table itself stays in its database, ready to record new changes.
bool DeleteAllRows(uint32_t db, uint32_t table) {
    return DBoRunCommand("use " DBO_N " delete from " DBO_N "\n", {CommandArg::Number(db), CommandArg::Number(table)},
                         true);
}

uint32_t Shortname(const Database* db) { return db == nullptr ? 0 : db->mRef; }

}  // namespace

// `out` needs room for m_NbFields entries; the callers pass arrays of 256. The entries point into
// m_pFields and are not owned by the caller.
unsigned DBoTable::AllFields(const DBoField** out) const {
    for (unsigned i = 0; i < m_NbFields; ++i) out[i] = &m_pFields[i];
    return m_NbFields;
}

// With `withKey` the primary key comes first, followed by the updatable fields in declaration
// order. A result of 1 then means "key only", which is why callers test for n > 1. A table with a
// key and two updatable fields among five gives 3.
unsigned DBoTable::UpdatableFields(const DBoField** out, bool withKey) const {
    unsigned count = 0;
    const DBoField* key = GetPrimaryKey();
    if (withKey && key != nullptr) out[count++] = key;
    for (unsigned i = 0; i < m_NbFields; ++i) {
        const DBoField* field = &m_pFields[i];
        // The key is skipped here even if it is marked updatable; otherwise it would be listed
        // twice with `withKey` and appear unasked without it.
        if (field == key || !field->CheckProperty(DBOFIELDPROPERTY_UPDATE)) continue;
        out[count++] = field;
    }
    return withKey && key != nullptr ? count : count;
}

// Builds an engine column list from the chosen fields and creates a table under `ref` with room
// for `rows` rows. Null comes back when there is no database or the creation fails, and the other
// methods take a null delta to mean that this kind of change is not recorded.
Table* DBoTable::CreateEngineTable(Database* database, uint32_t ref, const DBoField* const* fields, unsigned count,
                                   uint16_t rows) const {
    if (database == nullptr) return nullptr;
    ColDef columns[256];
    unsigned n = 0;
    // Stopping at 255 fields keeps the last of the 256 entries free for the terminator written
    // after the loop.
    for (; n < count && n < 255; ++n) {
        const int32_t type = DBoManager_c::FieldTypeToColumnType(fields[n]->m_Properties);
        DBO_ASSERT(type != KDB_COLTYPE_NULL, "A field of table '%s' has no column type.", m_Name);
        columns[n] = {type, -1, fields[n]->m_Shortname, fields[n]->m_Depth};
    }
    // CreateTable() receives no column count, so this entry with INVALIDREF has to end the list.
    columns[n] = {18, -1, INVALIDREF, 0};
    Table* table = nullptr;
    const KDbError error = database->CreateTable(int(ref), columns, rows, &table);
    DBO_ASSERT(error == KDB_ERROR_NONE && table != nullptr, "Could not create a delta table of '%s'.", m_Name);
    return error == KDB_ERROR_NONE ? table : nullptr;
}

// Creates up to three empty tables in the change-list database, depending on the table's
// properties and its updatable fields. Each is sized by its configured maximum or, where none was
// set, by the number of rows now in the main table, so m_pTable should be filled before the call.
int DBoTable::CreateDeltaStructure() {
    DBO_ASSERT(m_pParentDatabase != nullptr && IsDiffListEnabled(), "Difflists are not enabled.");
    if (m_pParentDatabase == nullptr || !IsDiffListEnabled()) return -DBOERROR_SUCCESS;
    Database* deltaDb = m_pParentDatabase->m_pCLDatabase;
    const DBoField* fields[256];
    const DBoField* key = GetPrimaryKey();
    if (CheckProperty(DBOTABLEPROPERTY_DELETE)) {
        // A deleted factory row exists nowhere else in memory, so the delta needs every column for
        // InternalReset() to put the row back.
        const unsigned n = AllFields(fields);
        m_pDeleteDeltaTable =
            CreateEngineTable(deltaDb, m_DeleteDeltaShortname, fields, n, ResolveMaximum(&m_MaxDeletes, m_pTable));
    }
    if (CheckProperty(DBOTABLEPROPERTY_INSERT)) {
        DBO_ASSERT(key != nullptr, "Unable to find primary key.");
        // The key alone is enough for an inserted row: the row itself lives in the main table, and
        // undoing the insertion only means deleting it by key. The address of the single pointer
        // serves as a field list of length 1.
        if (key != nullptr)
            m_pInsertDeltaTable = CreateEngineTable(deltaDb, m_InsertDeltaShortname, &key, 1,
                                                    ResolveMaximum(&m_MaxInserts, m_pTable));
    }
    // The `fields` array is reused, which is fine because the delete delta has already been
    // created from its former content.
    const unsigned n = UpdatableFields(fields, true);
    // With only the key in the list there is no value that could change, so no update delta is
    // made.
    if (key != nullptr && n > 1)
        m_pUpdateDeltaTable =
            CreateEngineTable(deltaDb, m_UpdateDeltaShortname, fields, n, ResolveMaximum(&m_MaxUpdates, m_pTable));
    return -DBOERROR_SUCCESS;
}

// Discards the recorded changes but leaves the main table as it is, so afterwards the factory rows
// can no longer be restored from memory. The pointers are nulled because the other methods test
// them to see which deltas exist.
int DBoTable::DestroyDeltaStructure() {
    DBO_ASSERT(IsDiffListEnabled(), "Difflists are not enabled.");
    Table** deltas[] = {&m_pDeleteDeltaTable, &m_pInsertDeltaTable, &m_pUpdateDeltaTable};
    for (Table** delta : deltas) {
        if (*delta == nullptr) continue;
        [[maybe_unused]] const KDbError error = (*delta)->Destroy();
        DBO_ASSERT(error == KDB_ERROR_NONE, "Could not destroy a delta table of '%s'.", m_Name);
        *delta = nullptr;
    }
    return -DBOERROR_SUCCESS;
}

// Creates empty tables only; PopulateDiffListFromDelta() fills them afterwards and needs the
// deltas that decide their sizes here.
int DBoTable::CreateDiffListStructure(bool noTruncation) {
    Database* difflist = m_pParentDatabase == nullptr ? nullptr : m_pParentDatabase->m_pDiffListDatabase;
    DBO_ASSERT(difflist != nullptr, "The difflist does not exist.");
    if (difflist == nullptr) return -DBOERROR_SUCCESS;
    // Without difference lists there are no separate change tables, and the whole main table is
    // marked persistent instead. PopulateDeltaFromDiffList() accordingly looks for a table under
    // the main shortname.
    if (!IsDiffListEnabled()) {
        if (m_pTable != nullptr) m_pTable->SetPersistentFlag(true);
        return -DBOERROR_SUCCESS;
    }
    DBO_ASSERT(m_pParentDatabase->m_pCLDatabase != nullptr, "The delta database does not exist.");
    const DBoField* fields[256];
    const DBoField* key = GetPrimaryKey();
    // For a delta with room for 50 rows that holds 3, the list table gets 50 rows with
    // `noTruncation` and 3 without. The smaller size is just enough for the rows copied from that
    // delta.
    auto size = [noTruncation](Table* delta) { return noTruncation ? Capacity(delta) : RowCount(delta); };
    // The columns are the reverse of the deltas': whole rows for insertions, since whoever applies
    // the list does not have them, and keys alone for deletions, since the factory row can still
    // be found in the main table.
    if (CheckProperty(DBOTABLEPROPERTY_INSERT) && m_pInsertDeltaTable != nullptr) {
        const unsigned n = AllFields(fields);
        // The returned pointer is not needed, because later steps find the table by its shortname.
        // A delta and its list table share that shortname and differ only in their database.
        CreateEngineTable(difflist, m_InsertDeltaShortname, fields, n, size(m_pInsertDeltaTable));
    }
    if (CheckProperty(DBOTABLEPROPERTY_DELETE) && m_pDeleteDeltaTable != nullptr && key != nullptr)
        CreateEngineTable(difflist, m_DeleteDeltaShortname, &key, 1, size(m_pDeleteDeltaTable));
    const unsigned n = UpdatableFields(fields, true);
    if (key != nullptr && n > 1 && m_pUpdateDeltaTable != nullptr)
        CreateEngineTable(difflist, m_UpdateDeltaShortname, fields, n, size(m_pUpdateDeltaTable));
    return -DBOERROR_SUCCESS;
}

int DBoTable::DestroyDiffListStructure() {
    Database* difflist = m_pParentDatabase == nullptr ? nullptr : m_pParentDatabase->m_pDiffListDatabase;
    DBO_ASSERT(IsDiffListEnabled() && difflist != nullptr, "The difflist does not exist.");
    if (!IsDiffListEnabled() || difflist == nullptr) return -DBOERROR_SUCCESS;
    // Not every table has all three kinds, so each name is looked up before it is destroyed. The
    // deltas in the change-list database are not affected.
    const uint32_t names[] = {m_InsertDeltaShortname, m_DeleteDeltaShortname, m_UpdateDeltaShortname};
    for (uint32_t name : names)
        if (difflist->FindTable(name) != nullptr) difflist->DestroyTable(int(name));
    return -DBOERROR_SUCCESS;
}

// The deltas say which rows changed, and the main table supplies their present content.
// CreateDiffListStructure() must have run before, as kinds without a list table are skipped.
int DBoTable::PopulateDiffListFromDelta() {
    Database* difflist = m_pParentDatabase == nullptr ? nullptr : m_pParentDatabase->m_pDiffListDatabase;
    DBO_ASSERT(difflist != nullptr, "The difflist does not exist.");
    if (difflist == nullptr || !IsDiffListEnabled()) return -DBOERROR_SUCCESS;
    Database* deltaDb = m_pParentDatabase->m_pCLDatabase;
    DBO_ASSERT(deltaDb != nullptr, "The delta database does not exist.");
    const DBoField* key = GetPrimaryKey();
    if (deltaDb == nullptr || key == nullptr) return -DBOERROR_SUCCESS;
    const uint32_t main = m_pParentDatabase->m_Shortname;
    const uint32_t deltas = Shortname(deltaDb);
    const uint32_t list = Shortname(difflist);
    const struct {
        Table* delta;
        uint32_t name;
    } changed[] = {{m_pUpdateDeltaTable, m_UpdateDeltaShortname}, {m_pInsertDeltaTable, m_InsertDeltaShortname}};
    // For both kinds only the key is taken from the delta; the row is copied from the main table.
    // The update delta would give the wrong values: if a field went from 10 to 15, the delta holds
    // 10 and the list must get 15.
    for (const auto& kind : changed) {
        if (kind.delta == nullptr || difflist->FindTable(kind.name) == nullptr) continue;
        unsigned count = 0;
        uint32_t* keys = CollectKeys(deltas, kind.name, key->m_Shortname, &count);
        for (unsigned i = 0; i < count; ++i) {
            [[maybe_unused]] const bool copied = CopyRow(main, list, kind.name, m_Shortname, key->m_Shortname, keys[i]);
            DBO_ASSERT(copied, "Could not copy a changed row of '%s'.", m_Name);
        }
        DBoFree(keys);
    }
    // Deleted rows are no longer in the main table, so here the delta itself is the source.
    if (CheckProperty(DBOTABLEPROPERTY_DELETE) && m_pDeleteDeltaTable != nullptr &&
        difflist->FindTable(m_DeleteDeltaShortname) != nullptr) {
        [[maybe_unused]] const bool copied = CopyAllRows(deltas, list, m_DeleteDeltaShortname, m_DeleteDeltaShortname);
        DBO_ASSERT(copied, "Could not copy the deleted keys of '%s'.", m_Name);
    }
    return -DBOERROR_SUCCESS;
}

// Reads the updatable columns of the row with stored key `value` from the
// source table and writes them into the same row of the target table, at
// most five columns per command.
bool DBoTable::RowPass(uint32_t sourceDb, uint32_t sourceTable, uint32_t targetDb, uint32_t targetTable,
                       uint32_t value) const {
    const DBoField* key = GetPrimaryKey();
    if (key == nullptr) return false;
    bool ok = true;
    // The passes step through field positions, not through updatable fields. Twelve fields give
    // the ranges 0 to 4, 5 to 9 and 10 to 11, and a range without updatable fields issues no
    // command.
    for (unsigned start = 0; start < m_NbFields; start += kColumnsPerPass) {
        const DBoField* taken[kColumnsPerPass];
        unsigned count = 0;
        for (unsigned i = start; i < m_NbFields && i < start + kColumnsPerPass; ++i) {
            const DBoField& field = m_pFields[i];
            // Leaving out the key keeps the update from changing the very column that identifies
            // its row.
            if (field.CheckProperty(DBOFIELDPROPERTY_UPDATE) && field.m_Shortname != key->m_Shortname)
                taken[count++] = &field;
        }
        if (count == 0) continue;
        // One slot carries either an integer or a real. The placeholder chosen for the select
        // decides which member is filled, and the update must read the same one.
        union Slot {
            uint32_t mUnsigned;
            float mReal;
        } slots[kColumnsPerPass] = {};
        // The pointers start as null, so the loop that frees them can cover every column,
        // including those that are not strings.
        char* texts[kColumnsPerPass] = {};
        unsigned textSizes[kColumnsPerPass] = {};
        char select[256] = "use " DBO_N " select ";
        // Five columns use 1 + 2 * 5 + 3 = 14 of the 15 entries: the database, a name and a buffer
        // per column, then the table, the key column and the key value.
        CommandArg selectArgs[2 + 2 * kColumnsPerPass + 3];
        unsigned nSelect = 0;
        selectArgs[nSelect++] = CommandArg::Number(sourceDb);
        for (unsigned i = 0; i < count; ++i) {
            if (i > 0) std::strcat(select, " and ");
            const DBOFIELDTYPES_e type = taken[i]->GetDataType();
            selectArgs[nSelect++] = CommandArg::Number(taken[i]->m_Shortname);
            if (type == DBOFIELDTYPE_STRING) {
                // The depth is divided by 8 to get characters, and one byte is added for the
                // terminator: a depth of 256 gives 33 bytes.
                textSizes[i] = taken[i]->m_Depth / 8u + 1u;
                texts[i] = static_cast<char*>(DBoAlloc(textSizes[i], "Row pass text."));
                // Zero filling keeps a text terminated when the select writes fewer bytes than the
                // buffer holds.
                if (texts[i] != nullptr) std::memset(texts[i], 0, textSizes[i]);
                std::strcat(select, DBO_N " into " DBO_S);
                selectArgs[nSelect++] = CommandArg::Buffer(texts[i], texts[i] != nullptr ? textSizes[i] : 0);
            } else {
                DBO_ASSERT(type >= DBOFIELDTYPE_INTEGER && type <= DBOFIELDTYPE_TIME,
                           "DBoManager_c::ResetTable() unknown type");
                // Only reals need a placeholder of their own; the remaining types travel as
                // unsigned integers.
                std::strcat(select, type == DBOFIELDTYPE_REAL ? DBO_N " into " DBO_F : DBO_N " into " DBO_I);
                selectArgs[nSelect++] = CommandArg::Buffer(&slots[i], sizeof slots[i]);
            }
        }
        std::strcat(select, " from " DBO_N " where " DBO_N " = " DBO_I "\n");
        // Arguments are matched to placeholders by position, so these three must follow the column
        // pairs in the order of the text appended above.
        selectArgs[nSelect++] = CommandArg::Number(sourceTable);
        selectArgs[nSelect++] = CommandArg::Number(key->m_Shortname);
        selectArgs[nSelect++] = CommandArg::Number(value);
        bool passOk = DBoRunCommandList(select, selectArgs, nSelect, false);
        for (unsigned i = 0; passOk && i < count; ++i) {
            // A string column without a buffer means its allocation failed. The pass is given up
            // here, before the update could be handed a null text.
            if (texts[i] == nullptr && taken[i]->GetDataType() == DBOFIELDTYPE_STRING) passOk = false;
            if (texts[i] != nullptr && std::strlen(texts[i]) >= textSizes[i]) {
                DBO_FAIL("DBoManager_c::ResetTable() Retrieved string greater than expected.  MEMORY STOMP!");
                passOk = false;
            }
        }
        if (passOk) {
            char update[256] = "use " DBO_N " update " DBO_N " set ";
            // With five columns all 14 entries are used: two for the target, ten for the columns
            // and two for the condition.
            CommandArg updateArgs[2 + 2 * kColumnsPerPass + 2];
            unsigned nUpdate = 0;
            updateArgs[nUpdate++] = CommandArg::Number(targetDb);
            updateArgs[nUpdate++] = CommandArg::Number(targetTable);
            for (unsigned i = 0; i < count; ++i) {
                if (i > 0) std::strcat(update, " and ");
                updateArgs[nUpdate++] = CommandArg::Number(taken[i]->m_Shortname);
                const DBOFIELDTYPES_e type = taken[i]->GetDataType();
                if (type == DBOFIELDTYPE_STRING) {
                    std::strcat(update, DBO_N " = " DBO_S);
                    updateArgs[nUpdate++] = CommandArg::Text(texts[i]);
                } else if (type == DBOFIELDTYPE_REAL) {
                    std::strcat(update, DBO_N " = " DBO_F);
                    updateArgs[nUpdate++] = CommandArg::Real(slots[i].mReal);
                } else {
                    std::strcat(update, DBO_N " = " DBO_I);
                    updateArgs[nUpdate++] = CommandArg::Number(slots[i].mUnsigned);
                }
            }
            std::strcat(update, " where " DBO_N " = " DBO_I "\n");
            updateArgs[nUpdate++] = CommandArg::Number(key->m_Shortname);
            updateArgs[nUpdate++] = CommandArg::Number(value);
            passOk = DBoRunCommandList(update, updateArgs, nUpdate, false);
        }
        DBO_ASSERT(passOk, "Could not copy the values of a row of '%s'.", m_Name);
        // The update's arguments were made from these texts, so they are freed only after it has
        // run. Failed passes come through here as well.
        for (unsigned i = 0; i < count; ++i) DBoFree(texts[i]);
        // A failed pass does not stop the later ones. If the second of three fails, the fields of
        // the first and third are still written and the result is false.
        ok = ok && passOk;
    }
    return ok;
}

// Applies a loaded difference list to a table in factory state and rebuilds the deltas on the way,
// so that Reset() can undo it. Deletions come first: if insertions did, a new row that reuses the
// key of a deleted factory row would be removed again by the deletion step.
int DBoTable::PopulateDeltaFromDiffList() {
    Database* difflist = m_pParentDatabase == nullptr ? nullptr : m_pParentDatabase->m_pDiffListDatabase;
    DBO_ASSERT(difflist != nullptr, "The difflist does not exist.");
    if (difflist == nullptr) return -DBOERROR_SUCCESS;
    const uint32_t main = m_pParentDatabase->m_Shortname;
    const uint32_t list = Shortname(difflist);
    if (!IsDiffListEnabled()) {
        Table* source = difflist->FindTable(m_Shortname);
        // The list database may yield the very table that is to be filled. Truncating it would
        // then destroy the source, so nothing is done.
        if (source == nullptr || m_pTable == nullptr || source == m_pTable) return -DBOERROR_SUCCESS;
        // The capacity has to be read before the truncation, because it is what gives the emptied
        // table its room back.
        const uint16_t capacity = Capacity(m_pTable);
        m_pTable->TruncateRowNumberToZero();
        m_pTable->IncreaseRowNumber(capacity);
        [[maybe_unused]] const KDbError error = source->CopyRows(m_pTable, nullptr);
        DBO_ASSERT(error == KDB_ERROR_NONE, "Could not copy the rows of '%s'.", m_Name);
        return -DBOERROR_SUCCESS;
    }
    Database* deltaDb = m_pParentDatabase->m_pCLDatabase;
    DBO_ASSERT(deltaDb != nullptr, "The delta database does not exist.");
    const DBoField* key = GetPrimaryKey();
    if (deltaDb == nullptr || key == nullptr) return -DBOERROR_SUCCESS;
    const uint32_t deltas = Shortname(deltaDb);
    [[maybe_unused]] const char* notFactory =
        "DBoManager_c::PopulateDelta() A table you are trying to apply a difflist to is not at factory state.  Use "
        "ResetSaveGroup() first!";

    if (CheckProperty(DBOTABLEPROPERTY_DELETE) && difflist->FindTable(m_DeleteDeltaShortname) != nullptr) {
        DBO_ASSERT(IsLoaded(), "Can not apply difflist to table '%s' since it is not loaded.", m_Name);
        DBO_ASSERT(m_pDeleteDeltaTable != nullptr, "Could not find delete delta table.");
        if (IsLoaded() && m_pDeleteDeltaTable != nullptr) {
            // The delta must be empty because the rows saved next are taken from the main table as
            // factory rows, which holds only while nothing has been changed.
            DBO_ASSERT(RowCount(m_pDeleteDeltaTable) == 0, "%s", notFactory);
            unsigned count = 0;
            uint32_t* keys = CollectKeys(list, m_DeleteDeltaShortname, key->m_Shortname, &count);
            for (unsigned i = 0; i < count; ++i) {
                // The list holds just the key, so the factory row must be saved into the delta
                // before it is deleted. In the other order Reset() could not bring it back.
                CopyRow(main, deltas, m_DeleteDeltaShortname, m_Shortname, key->m_Shortname, keys[i]);
                DeleteRow(main, m_Shortname, key->m_Shortname, keys[i]);
            }
            DBoFree(keys);
        }
    }
    if (CheckProperty(DBOTABLEPROPERTY_INSERT) && difflist->FindTable(m_InsertDeltaShortname) != nullptr) {
        DBO_ASSERT(IsLoaded(), "Can not apply difflist to table '%s' since it is not loaded.", m_Name);
        DBO_ASSERT(m_pInsertDeltaTable != nullptr, "DBoManager_c::PopulateDelta() Could not find insert delta table.");
        if (IsLoaded() && m_pInsertDeltaTable != nullptr) {
            DBO_ASSERT(RowCount(m_pInsertDeltaTable) == 0, "%s", notFactory);
            // The main table receives the new rows, and the delta then records their keys so that
            // Reset() knows which rows to remove.
            CopyAllRows(list, main, m_Shortname, m_InsertDeltaShortname);
            CopyAllRows(list, deltas, m_InsertDeltaShortname, m_InsertDeltaShortname);
        }
    }
    // There is no property to test for updates: CreateDeltaStructure() makes this delta only when
    // the table has a key and at least one updatable field.
    if (m_pUpdateDeltaTable != nullptr && difflist->FindTable(m_UpdateDeltaShortname) != nullptr) {
        DBO_ASSERT(IsLoaded(), "Can not apply difflist to table '%s' since it is not loaded.", m_Name);
        if (IsLoaded()) {
            DBO_ASSERT(RowCount(m_pUpdateDeltaTable) == 0, "%s", notFactory);
            unsigned count = 0;
            uint32_t* keys = CollectKeys(list, m_UpdateDeltaShortname, key->m_Shortname, &count);
            for (unsigned i = 0; i < count; ++i) {
                // The factory values are saved before RowPass() overwrites them. If the factory
                // value is 10 and the list says 15, the delta receives 10 and the main table ends
                // with 15.
                CopyRow(main, deltas, m_UpdateDeltaShortname, m_Shortname, key->m_Shortname, keys[i]);
                RowPass(list, m_UpdateDeltaShortname, main, m_Shortname, keys[i]);
            }
            DBoFree(keys);
        }
    }
    return -DBOERROR_SUCCESS;
}

int DBoTable::Reset() {
    DBO_ASSERT(IsDiffListEnabled(),
               "Difflists must be enabled to use this without specifying a way to access the database.");
    // No file access is needed, because with difference lists enabled the factory rows are rebuilt
    // from the deltas.
    return InternalReset(nullptr);
}

// Takes one of two routes back to the factory rows: without difference lists the table is loaded
// again through `source`, otherwise the deltas are played back and emptied. Both end by
// recomputing the table's next key.
int DBoTable::InternalReset(IOCallback* source) {
    DBO_ASSERT(m_pParentDatabase != nullptr && IsLoaded(), "Can not reset table since '%s' is not loaded.", m_Name);
    if (m_pParentDatabase == nullptr || !IsLoaded()) return -DBOERROR_SUCCESS;
    const uint32_t main = m_pParentDatabase->m_Shortname;
    if (!IsDiffListEnabled()) {
        DBO_ASSERT(source != nullptr, "Callback is NULL.  Difflists are disabled so we need access to the database.");
        Database* db = m_pParentDatabase->m_pDatabase;
        if (source == nullptr || db == nullptr) return -DBOERROR_SUCCESS;
        [[maybe_unused]] const KDbError error = db->LoadTableFromFile(m_Shortname, KDB_LOAD_CLEARAPPEND, source);
        DBO_ASSERT(error == KDB_ERROR_NONE, "Could not load table.");
        // The pointer is looked up again after the load rather than assumed to be unchanged, and
        // the row callback is then registered on the table that was found.
        m_pTable = db->FindTable(m_Shortname);
        RegisterRowCallback();
        RemovePKInfo();
        AddPKInfo();
        CheckAndCallTriggers(DBOTRIGGERTYPE_TABLELOADED, -1);
        return -DBOERROR_SUCCESS;
    }
    Database* deltaDb = m_pParentDatabase->m_pCLDatabase;
    const DBoField* key = GetPrimaryKey();
    if (deltaDb == nullptr || key == nullptr) return -DBOERROR_SUCCESS;
    const uint32_t deltas = Shortname(deltaDb);
    // Insertions are undone first, so that a deleted factory row can return even if an inserted
    // row has taken its key.
    if (CheckProperty(DBOTABLEPROPERTY_INSERT) && m_pInsertDeltaTable != nullptr) {
        unsigned count = 0;
        uint32_t* keys = CollectKeys(deltas, m_InsertDeltaShortname, key->m_Shortname, &count);
        for (unsigned i = 0; i < count; ++i) DeleteRow(main, m_Shortname, key->m_Shortname, keys[i]);
        DBoFree(keys);
        // Emptying the delta once its changes are undone keeps a second reset from applying them
        // again and lets IsReset() report true.
        DeleteAllRows(deltas, m_InsertDeltaShortname);
    }
    if (CheckProperty(DBOTABLEPROPERTY_DELETE) && m_pDeleteDeltaTable != nullptr) {
        // The delete delta holds complete rows, so one command restores them all.
        CopyAllRows(deltas, main, m_Shortname, m_DeleteDeltaShortname);
        DeleteAllRows(deltas, m_DeleteDeltaShortname);
    }
    if (m_pUpdateDeltaTable != nullptr) {
        unsigned count = 0;
        uint32_t* keys = CollectKeys(deltas, m_UpdateDeltaShortname, key->m_Shortname, &count);
        // This is the apply step in reverse: the delta is now the source and its factory values
        // overwrite the current ones. RowPass() only updates rows that exist, so it runs after the
        // deleted rows are back.
        for (unsigned i = 0; i < count; ++i) RowPass(deltas, m_UpdateDeltaShortname, main, m_Shortname, keys[i]);
        DBoFree(keys);
        DeleteAllRows(deltas, m_UpdateDeltaShortname);
    }
    // The old row must go before a new one is added, since AddPKInfo() inserts and does not
    // update. With factory keys 0 to 9 and insertions 10 and 11 undone, the next key falls from 12
    // back to 10.
    RemovePKInfo();
    AddPKInfo();
    return -DBOERROR_SUCCESS;
}

// The table counts as reset when no delta holds a row. A delta that was never created counts as
// empty, so a table without deletions is not held back by the missing one.
bool DBoTable::IsReset() const {
    DBO_ASSERT(IsDiffListEnabled(), "This feature is only available when difflists are enabled.");
    return RowCount(m_pInsertDeltaTable) == 0 && RowCount(m_pUpdateDeltaTable) == 0 &&
           RowCount(m_pDeleteDeltaTable) == 0;
}

}  // namespace Vy::Kodb
