// Primary keys of insertable tables. The next key of each loaded
// insertable table is one row of the database's "_pki" table, kept as an
// offset from the key field's range low. Reading and advancing it are two
// commands, so key allocation is not atomic between threads.
#include "kodb/engine/command/cursor.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_command.h"
#include "kodb/objects/dbo_database.h"
#include "kodb/objects/dbo_table.h"

namespace Vy::Kodb {

namespace {

// Searches the engine by database shortname, so it does not depend on the parent object's own
// pointer to the table.
bool PKInfoTableExists(uint32_t dbShortname) {
    const bool exists = DbManager::FindTable(dbShortname, DBO_PKI_TABLE) != nullptr;
    DBO_ASSERT(exists, "PK Info Table is not created.  Call CreatePKInfoTable first.");
    return exists;
}

}  // namespace

// Derives the next key from the rows now in the table and stores it as a new "_pki" row. The table
// must not have such a row yet, so a refresh calls RemovePKInfo() first.
int DBoTable::AddPKInfo() {
    const uint32_t db = DatabaseShortname();
    // A table without the insert property gets no row, and that missing row is how
    // InternalPeekNextPK() notices a table that is not insertable.
    if (!PKInfoTableExists(db) || !CheckProperty(DBOTABLEPROPERTY_INSERT)) return -DBOERROR_SUCCESS;
    const DBoField* key = GetPrimaryKey();
    DBO_ASSERT(key != nullptr, "Unable to find primary key.");
    if (key == nullptr) return -DBOERROR_SUCCESS;
    ExprCursor cursor;
    KDbReturn ret;
    // An empty table keeps 0, which stands for the lowest key of the range.
    uint32_t next = 0;
    const bool declared = DBoRunCommand(
        "use " DBO_N " declare " DBO_C " cursor for select " DBO_N " from " DBO_N " order by " DBO_N " desc\n",
        {CommandArg::Number(db), CommandArg::Cursor(&cursor), CommandArg::Number(key->m_Shortname),
         CommandArg::Number(m_Shortname), CommandArg::Number(key->m_Shortname)},
        true, &ret);
    DBO_ASSERT(declared, "Could not read the keys of table '%s'.", m_Name);
    if (declared && cursor.IsOpen() && ret.mRowsAffected > 0) {
        uint32_t highest = 0;
        // The cursor runs in descending order, so its first row has the highest key and one fetch
        // is enough. A highest stored key of 41 makes the next one 42; gaps below it are not
        // reused.
        const bool fetched = DBoRunCommand("fetch from " DBO_C " " DBO_N " into " DBO_I "\n",
                                           {CommandArg::Cursor(&cursor), CommandArg::Number(key->m_Shortname),
                                            CommandArg::Buffer(&highest, sizeof highest)},
                                           false);
        DBO_ASSERT(fetched, "Could not read the highest key of table '%s'.", m_Name);
        if (fetched) next = highest + 1;
    }
    if (cursor.IsOpen()) cursor.Destroy();
    [[maybe_unused]] const bool inserted =
        DBoRunCommand("use " DBO_N " insert into " DBO_N " set " DBO_N " = " DBO_I " and " DBO_N " = " DBO_I "\n",
                      {CommandArg::Number(db), CommandArg::Number(DBO_PKI_TABLE), CommandArg::Number(DBO_PKI_TABLECOL),
                       CommandArg::Number(m_Shortname), CommandArg::Number(DBO_PKI_KEYCOL), CommandArg::Number(next)},
                      false);
    DBO_ASSERT(inserted, "Could not add the key of table '%s'.", m_Name);
    return -DBOERROR_SUCCESS;
}

int DBoTable::RemovePKInfo() {
    const uint32_t db = DatabaseShortname();
    // The same property test as in AddPKInfo(), so removal is only tried for tables that can have
    // a row.
    if (!PKInfoTableExists(db) || !CheckProperty(DBOTABLEPROPERTY_INSERT)) return -DBOERROR_SUCCESS;
    [[maybe_unused]] const bool removed = DBoRunCommand(
        "use " DBO_N " delete from " DBO_N " where " DBO_N " = " DBO_I "\n",
        {CommandArg::Number(db), CommandArg::Number(DBO_PKI_TABLE), CommandArg::Number(DBO_PKI_TABLECOL),
         CommandArg::Number(m_Shortname)},
        true);
    DBO_ASSERT(removed, "Could not remove the key of table '%s'.", m_Name);
    return -DBOERROR_SUCCESS;
}

// Returns the stored offset, not the key value; PeekNextPK() adds the range low. Failures give 0,
// which is also the first valid offset, so the result alone does not tell the two apart.
unsigned DBoTable::InternalPeekNextPK() const {
    const bool ready = m_pParentDatabase != nullptr && m_pParentDatabase->m_pPKInfoTable != nullptr;
    DBO_ASSERT(ready, "DBoManager_c::GetNextPKForTable No PK Info Table!");
    DBO_ASSERT(IsLoaded(), "This table must be loaded.");
    DBO_ASSERT(GetPrimaryKey() != nullptr, "Unable to find primary key.");
    if (!ready || !IsLoaded() || GetPrimaryKey() == nullptr) return 0;
    uint32_t offset = 0;
    [[maybe_unused]] const bool read = DBoRunCommand(
        "use " DBO_N " select " DBO_N " into " DBO_I " from " DBO_N " where " DBO_N " = " DBO_I "\n",
        {CommandArg::Number(DatabaseShortname()), CommandArg::Number(DBO_PKI_KEYCOL),
         CommandArg::Buffer(&offset, sizeof offset), CommandArg::Number(DBO_PKI_TABLE),
         CommandArg::Number(DBO_PKI_TABLECOL), CommandArg::Number(m_Shortname)},
        false);
    DBO_ASSERT(read, "DBoManager_c::GetNextPKForTable This table is NOT insertable.");
    return read ? offset : 0;
}

namespace {

// `offset` is the new absolute value, not an increment. The command updates an existing row and
// adds none, so AddPKInfo() must have run for the table.
bool WriteNextKey(uint32_t db, uint32_t table, uint32_t offset) {
    return DBoRunCommand(
        "use " DBO_N " update " DBO_N " set " DBO_N " = " DBO_I " where " DBO_N " = " DBO_I "\n",
        {CommandArg::Number(db), CommandArg::Number(DBO_PKI_TABLE), CommandArg::Number(DBO_PKI_KEYCOL),
         CommandArg::Number(offset), CommandArg::Number(DBO_PKI_TABLECOL), CommandArg::Number(table)},
        false);
}

}  // namespace

// Hands out the stored offset and moves the row on by one: with 42 stored it returns 42 and leaves
// 43 for the next call.
unsigned DBoTable::InternalGetNextPK() const {
    const unsigned offset = InternalPeekNextPK();
    const DBoField* key = GetPrimaryKey();
    // In these cases the peek above has already returned 0, and nothing is written.
    if (key == nullptr || !IsLoaded()) return offset;
    // The range width is computed in 64 bits because it may not fit an int: from -2147483648 to
    // 2147483647 it is 4294967295.
    DBO_ASSERT(int64_t(offset) <= int64_t(key->m_RangeHigh) - key->m_RangeLow, "This key exceeds range of primary key.");
    [[maybe_unused]] const bool written = WriteNextKey(DatabaseShortname(), m_Shortname, offset + 1);
    DBO_ASSERT(written, "Could not store the next key.");
    return offset;
}

unsigned DBoTable::InternalSetNextPK(unsigned offset) const {
    // The present offset is read only for the assertion below, which expects the next key to stay
    // or move forward: with 5 stored, 5 and 9 pass and 3 does not.
    [[maybe_unused]] const unsigned current = InternalPeekNextPK();
    const DBoField* key = GetPrimaryKey();
    if (key == nullptr || !IsLoaded()) return offset;
    DBO_ASSERT(offset >= current, "DBoManager_c::SetNextPKForTable iCurrentPK is > iNextPK");
    [[maybe_unused]] const bool written = WriteNextKey(DatabaseShortname(), m_Shortname, offset);
    DBO_ASSERT(written, "Could not store the next key.");
    DBO_ASSERT(int64_t(offset) <= int64_t(key->m_RangeHigh) - key->m_RangeLow, "This key exceeds range of primary key.");
    return offset;
}

namespace {

// Takes a key value with the range low already added, unlike the offset checks above. Both ends of
// the range are allowed.
void CheckKeyRange(const DBoField* key, int value) {
    DBO_ASSERT(key == nullptr || (value >= key->m_RangeLow && value <= key->m_RangeHigh),
               "New primary key exceeds range.");
}

}  // namespace

int DBoTable::PeekNextPK() const {
    const DBoField* key = GetPrimaryKey();
    DBO_ASSERT(key != nullptr, "Unable to find primary key.");
    if (key == nullptr) return 0;
    // The sum is formed in unsigned arithmetic, which wraps instead of overflowing, so a negative
    // range low works too: -100 with offset 42 gives -58, and 1000 with offset 42 gives 1042.
    const int value = int(unsigned(key->m_RangeLow) + InternalPeekNextPK());
    CheckKeyRange(key, value);
    return value;
}

// Unlike PeekNextPK(), each successful call uses up a key, even if the caller never inserts a row
// with it.
int DBoTable::GetNextPK() const {
    const DBoField* key = GetPrimaryKey();
    DBO_ASSERT(key != nullptr, "Unable to find primary key.");
    if (key == nullptr) return 0;
    const int value = int(unsigned(key->m_RangeLow) + InternalGetNextPK());
    CheckKeyRange(key, value);
    return value;
}

int DBoTable::SetNextPK(int value) const {
    const DBoField* key = GetPrimaryKey();
    DBO_ASSERT(key != nullptr, "Unable to find primary key.");
    if (key == nullptr) return 0;
    CheckKeyRange(key, value);
    // Subtracting the range low turns the key into an offset, and adding it again restores the key
    // for the caller. With a range low of 1000, the value 1100 is stored as 100 and returned as
    // 1100, and the next GetNextPK() hands out 1100.
    return int(unsigned(key->m_RangeLow) + InternalSetNextPK(unsigned(value) - unsigned(key->m_RangeLow)));
}

}  // namespace Vy::Kodb
