// The database object: tables and save groups, the engine databases of
// deltas and difference lists, the primary-key information table, and the
// steps that follow loading.
#include "kodb/objects/dbo_database.h"

#include <cstring>

#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_command.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_save_group.h"
#include "kodb/objects/dbo_table.h"
#include "kodb/objects/dbo_trigger.h"

namespace Vy::Kodb {

// Tables are found by identity, so the name is hashed first. A null name asserts and finds
// nothing.
DBoTable* DBoDatabase::GetTable(const char* name) const {
    DBO_ASSERT(name != nullptr, "NULL string passed in");
    if (name == nullptr) return nullptr;
    return DBoManager_c::FindTable(this, DBoHashString(name), DBOFINDMODE_ID);
}

DBoTable* DBoDatabase::GetTable(unsigned identity) const {
    return DBoManager_c::FindTable(this, identity, DBOFINDMODE_ID);
}

// The index has to lie between 0 and m_NbTables - 1. It follows the order by identity, which is
// neither the order of the description nor that of m_KodbTblIdx.
DBoTable* DBoDatabase::GetTableByIndex(int index) const { return &m_pTables[index]; }

DBoSaveGroup* DBoDatabase::GetSaveGroup(const char* name) const { return GetSaveGroup(DBoHashString(name)); }

// The result points into m_pSaveGroups. AddSaveGroup may move that array and RemoveSaveGroup may
// move its last entry, so the pointer must be fetched again after either call.
DBoSaveGroup* DBoDatabase::GetSaveGroup(unsigned identity) const {
    for (unsigned i = 0; i < m_NbSaveGroups; ++i)
        if (m_pSaveGroups[i].GetHashID() == identity) return &m_pSaveGroups[i];
    return nullptr;
}

DBoSaveGroup* DBoDatabase::GetSaveGroupByIndex(unsigned index) const {
    return index < m_NbSaveGroups ? &m_pSaveGroups[index] : nullptr;
}

int DBoDatabase::AddSaveGroup(const char* name) { return AddSaveGroup(int(DBoHashString(name))); }

// Appends without looking for a group of the same identity. The description reader asks
// GetSaveGroup first, which is what keeps the identities unique.
int DBoDatabase::AddSaveGroup(int identity) {
    if (m_NbSaveGroups >= m_SaveGroupCapacity) {
        const uint32_t capacity = m_SaveGroupCapacity + DBoSaveGroup::kGrowBy;
        DBoSaveGroup* grown = DBoNewArray<DBoSaveGroup>(capacity, "DBoSaveGroup::Constructor");
        if (grown == nullptr) return -DBOERROR_SUCCESS;
        for (unsigned i = 0; i < m_NbSaveGroups; ++i) grown[i] = m_pSaveGroups[i];
        // The old block goes after its groups have been copied, and every pointer into it is stale
        // from here on.
        DBoDeleteArray(m_pSaveGroups);
        m_pSaveGroups = grown;
        m_SaveGroupCapacity = capacity;
    }
    DBoSaveGroup& group = m_pSaveGroups[m_NbSaveGroups++];
    group.SetHashID(unsigned(identity));
    group.SetDatabase(this);
    return -DBOERROR_SUCCESS;
}

int DBoDatabase::RemoveSaveGroup(const char* name) { return RemoveSaveGroup(DBoHashString(name)); }

// Fills the gap with the last group, so the order is not kept: removing A from A, B, C leaves C,
// B. An unknown identity changes nothing.
int DBoDatabase::RemoveSaveGroup(unsigned identity) {
    for (unsigned i = 0; i < m_NbSaveGroups; ++i) {
        if (m_pSaveGroups[i].GetHashID() != identity) continue;
        if (i != m_NbSaveGroups - 1) m_pSaveGroups[i] = m_pSaveGroups[m_NbSaveGroups - 1];
        // AddSaveGroup sets just the identity and the database of a reused slot, so whatever else
        // the slot held has to be reset here.
        m_pSaveGroups[m_NbSaveGroups - 1] = DBoSaveGroup();
        --m_NbSaveGroups;
        break;
    }
    return -DBOERROR_SUCCESS;
}

// Runs once after the description is read and m_pDatabase is bound; without that database
// CreatePKInfoTable does nothing. Tables get their engine indices before their columns are
// resolved, and deprecated fields are attached last.
int DBoDatabase::PostLoadEvent() {
    CreatePKInfoTable();
    if (IsDiffListEnabled()) CreateDeltaDatabase();
    ResolveKodbTblIdx();
    for (unsigned i = 0; i < m_NbTables; ++i) m_pTables[i].ResolveKodbColIdx();
    for (unsigned i = 0; i < m_NbDeprecatedFields; ++i) {
        const DBoDeprecatedField& entry = m_pDeprecatedFields[i];
        DBoTable* table = GetTable(entry.m_TableHashID);
        DBO_ASSERT(table != nullptr, "Unable to find target table.");
        if (table == nullptr) continue;
        // A deprecated field lives on as a derived field of its table, with its value supplied by
        // DeprecatedFieldCallback. Just the type bits of m_Type are passed on.
        table->AddDerivedField(entry.m_FieldName, DBOFIELDTYPES_e(entry.m_Type & DBOFIELDTYPES_MASK),
                               DBoManager_c::DeprecatedFieldCallback, DBODERIVEDFIELDS_CACHEMODE_ONDEMAND);
    }
    return -DBOERROR_SUCCESS;
}

// Calling this again does no harm, because DestroyDeltaDatabase returns early once m_pCLDatabase
// is null.
int DBoDatabase::Release() {
    if (IsDiffListEnabled()) DestroyDeltaDatabase();
    return -DBOERROR_SUCCESS;
}

// Numbers the tables by ascending short name: short names 30, 10, 20 get indices 2, 0, 1. Each
// round picks the lowest table that still has index 255, the mark for "not numbered yet". The
// comparison is numeric, and the last character of a short name is its highest byte, so "BAAA"
// comes before "AAAB".
int DBoDatabase::ResolveKodbTblIdx() {
    for (unsigned index = 0; index < m_NbTables; ++index) {
        DBoTable* pick = nullptr;
        for (unsigned i = 0; i < m_NbTables; ++i) {
            DBoTable& table = m_pTables[i];
            if (table.m_KodbTblIdx != 255) continue;
            if (pick == nullptr || table.m_Shortname < pick->m_Shortname) pick = &table;
        }
        DBO_ASSERT(pick != nullptr, "No table left to resolve.");
        // Reached when tables are numbered already, as on a second call without resetting their
        // indices to 255.
        if (pick == nullptr) break;
        pick->m_KodbTblIdx = uint8_t(index);
    }
    return -DBOERROR_SUCCESS;
}

int DBoDatabase::CreateDeltaDatabase() {
    DBO_ASSERT(IsDiffListEnabled(), "Difflists are not enabled.");
    if (!IsDiffListEnabled()) return -DBOERROR_SUCCESS;
    KDbError error = KDB_ERROR_NONE;
    // The name comes from the "writeshortname" attribute of the description.
    m_pCLDatabase = Database::Create(m_DeltaShortname, &error);
    DBO_ASSERT(error == KDB_ERROR_NONE && m_pCLDatabase != nullptr, "Could not create the delta database.");
    return -DBOERROR_SUCCESS;
}

int DBoDatabase::DestroyDeltaDatabase() {
    DBO_ASSERT(IsDiffListEnabled(), "Difflists are not enabled.");
    if (!IsDiffListEnabled() || m_pCLDatabase == nullptr) return -DBOERROR_SUCCESS;
    [[maybe_unused]] const KDbError error = m_pCLDatabase->Destroy();
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not destroy the delta database.");
    m_pCLDatabase = nullptr;
    return -DBOERROR_SUCCESS;
}

namespace {

// Tables that are not loaded, or have no engine table, are passed over.
void SetLoadedTablesPersistent(const DBoDatabase& db, bool persistent) {
    for (unsigned i = 0; i < db.m_NbTables; ++i) {
        const DBoTable& table = db.m_pTables[i];
        if (table.IsLoaded() && table.m_pTable != nullptr) table.m_pTable->SetPersistentFlag(persistent);
    }
}

}  // namespace

// With difference lists enabled this creates a separate engine database. Otherwise the main
// database doubles as the difference list, and its loaded tables lose their persistent flag for as
// long as that lasts.
int DBoDatabase::CreateDiffListDatabase() {
    DBO_ASSERT(m_pDiffListDatabase == nullptr, "A difflist already exists.");
    if (m_pDiffListDatabase != nullptr) return -DBOERROR_SUCCESS;
    if (IsDiffListEnabled()) {
        // The search starts just above the main short name and takes the first free one: for 100,
        // with 101 in use, the result is 102.
        uint32_t name = m_Shortname + 1;
        while (DbManager::FindDb(name) != nullptr) ++name;
        KDbError error = KDB_ERROR_NONE;
        Database* database = Database::Create(name, &error);
        DBO_ASSERT(error == KDB_ERROR_NONE && database != nullptr, "Could not create the difflist database.");
        if (database == nullptr) return -DBOERROR_SUCCESS;
        // The members are set after the creation has succeeded, so a failure leaves no difference
        // list recorded.
        m_DiffListShortname = name;
        m_pDiffListDatabase = database;
    } else {
        SetLoadedTablesPersistent(*this, false);
        m_DiffListShortname = m_Shortname;
        m_pDiffListDatabase = m_pDatabase;
    }
    return -DBOERROR_SUCCESS;
}

// Undoes what CreateDiffListDatabase did, choosing the branch by the load mode again, so
// m_LoadMode must not change between the two calls. In the second mode the pointer is the main
// database, which must outlive this call, so just the flags are put back.
int DBoDatabase::DestroyDiffListDatabase() {
    DBO_ASSERT(m_pDiffListDatabase != nullptr, "The difflist does not exist.");
    if (m_pDiffListDatabase == nullptr) return -DBOERROR_SUCCESS;
    if (IsDiffListEnabled()) {
        [[maybe_unused]] const KDbError error = m_pDiffListDatabase->Destroy();
        DBO_ASSERT(error == KDB_ERROR_NONE, "Could not destroy the difflist database.");
    } else {
        SetLoadedTablesPersistent(*this, true);
    }
    m_DiffListShortname = 0;
    m_pDiffListDatabase = nullptr;
    return -DBOERROR_SUCCESS;
}

// Each row pairs a table with a key, both 32-bit unsigned. The third entry of the column list is
// its terminator.
int DBoDatabase::CreatePKInfoTable() {
    DBO_ASSERT(m_pPKInfoTable == nullptr, "PK Info Table already exists.");
    if (m_pPKInfoTable != nullptr || m_pDatabase == nullptr) return -DBOERROR_SUCCESS;
    const ColDef columns[] = {{KDB_COLTYPE_UINT, -1, DBO_PKI_TABLECOL, 32},
                              {KDB_COLTYPE_UINT, -1, DBO_PKI_KEYCOL, 32},
                              {18, -1, INVALIDREF, 0}};
    Table* table = nullptr;
    [[maybe_unused]] const KDbError error = m_pDatabase->CreateTable(int(DBO_PKI_TABLE), columns, 255, &table);
    DBO_ASSERT(error == KDB_ERROR_NONE && table != nullptr, "Could not create the PK Info Table.");
    if (table == nullptr) return -DBOERROR_SUCCESS;
    table->SetPersistentFlag(false);
    m_pPKInfoTable = table;
    return -DBOERROR_SUCCESS;
}

int DBoDatabase::DestroyPKInfoTable() {
    DBO_ASSERT(m_pPKInfoTable != nullptr, "PK Info Table doesn't exists.");
    if (m_pPKInfoTable == nullptr || m_pDatabase == nullptr) return -DBOERROR_SUCCESS;
    [[maybe_unused]] const KDbError error = m_pDatabase->DestroyTable(int(DBO_PKI_TABLE));
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not destroy the PK Info Table.");
    m_pPKInfoTable = nullptr;
    return -DBOERROR_SUCCESS;
}

// Rebuilds the contents from nothing: the rows are deleted, then the loaded tables add theirs
// again.
int DBoDatabase::UpdatePKInfoTable() {
    const bool present = m_pDatabase != nullptr && m_pDatabase->FindTable(DBO_PKI_TABLE) != nullptr;
    DBO_ASSERT(present, "PK Info Table is not created.  Call CreatePKInfoTable first.");
    if (!present) return -DBOERROR_SUCCESS;
    // acceptEmpty is true because the table may hold no rows yet, and a delete that matches none
    // must not count as a failure.
    [[maybe_unused]] const bool done =
        DBoRunCommand("use " DBO_N " delete from " DBO_N "\n",
                      {CommandArg::Number(m_Shortname), CommandArg::Number(DBO_PKI_TABLE)}, true);
    DBO_ASSERT(done, "Could not empty the PK Info Table.");
    for (unsigned i = 0; i < m_NbTables; ++i)
        if (m_pTables[i].IsLoaded()) m_pTables[i].AddPKInfo();
    return -DBOERROR_SUCCESS;
}

// Works from the inside out: what fields and tables own is freed before the arrays that hold the
// pointers. The engine tables are not freed one by one; their pointers are merely cleared.
void DBoDatabase::FreeContents() {
    if (m_pDatabase != nullptr) {
        [[maybe_unused]] const KDbError error = m_pDatabase->Destroy();
        DBO_ASSERT(error == KDB_ERROR_NONE, "Could not destroy the database.");
    }
    m_pDatabase = nullptr;
    m_pPKInfoTable = nullptr;
    m_Shortname = 0;
    for (unsigned t = 0; t < m_NbTables; ++t) {
        DBoTable& table = m_pTables[t];
        for (unsigned f = 0; f < table.m_NbFields; ++f) {
            DBoFree(table.m_pFields[f].m_pFKParentTableName);
            table.m_pFields[f].m_pFKParentTableName = nullptr;
            DBoDeleteArray(table.m_pFields[f].m_pTriggerData);
            table.m_pFields[f].m_pTriggerData = nullptr;
            table.m_pFields[f].m_NbTriggers = 0;
        }
        DBoDeleteArray(table.m_pTriggerData);
        table.m_pTriggerData = nullptr;
        table.m_NbTriggers = 0;
        DBoFreeCompressedData(table.m_pCompressedData);
        table.m_pCompressedData = nullptr;
        DBoDeleteArray(table.m_pFields);
        table.m_pFields = nullptr;
        table.m_NbFields = 0;
        DBoDeleteArray(table.m_pDerivedFields);
        table.m_pDerivedFields = nullptr;
        table.m_NbDerivedFields = 0;
        table.m_pTable = nullptr;
        table.m_pInsertDeltaTable = table.m_pUpdateDeltaTable = table.m_pDeleteDeltaTable = nullptr;
    }
    DBoDeleteArray(m_pTables);
    m_pTables = nullptr;
    m_NbTables = 0;
    for (unsigned i = 0; i < m_NbIndices; ++i) DBoFree(m_pIndices[i].m_pIndexFields);
    // Indices come from DBoAlloc and go back through DBoFree, while arrays made by DBoNewArray go
    // through DBoDeleteArray; the pairs must not be mixed.
    DBoFree(m_pIndices);
    m_pIndices = nullptr;
    m_NbIndices = 0;
    for (unsigned i = 0; i < m_NbDeprecatedFields; ++i) DBoFree(m_pDeprecatedFields[i].m_pDeprecatedReason);
    DBoDeleteArray(m_pDeprecatedFields);
    m_pDeprecatedFields = nullptr;
    m_NbDeprecatedFields = 0;
    DBoDeleteArray(m_pSaveGroups);
    m_pSaveGroups = nullptr;
    m_NbSaveGroups = m_SaveGroupCapacity = 0;
    // Has to precede the memset, because it reads m_LoadMode and m_pCLDatabase.
    Release();
    // Clears m_pManager and the load mode too. This works as long as the class has no virtual
    // methods and no members for which zero bytes are not a valid value.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

}  // namespace Vy::Kodb
