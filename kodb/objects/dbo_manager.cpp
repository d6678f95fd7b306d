// The manager's life cycle, the database pool and the lookups.
#include "kodb/objects/dbo_manager.h"

#include <cstdio>
#include <cstring>

#include "kodb/engine/command/compiler.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_save_group.h"
#include "kodb/objects/dbo_table.h"
#include "kodb/objects/dbo_utf8.h"

namespace Vy::Kodb {

Vy::Allocator::ICoreAllocator* DBoManager_c::s_pAllocator = nullptr;
DBoManager_c* DBoManager_c::s_pGlobalManager = nullptr;
int32_t DBoManager_c::s_NbManagers = 0;
MemoryManager* DBoManager_c::s_pMemoryManager = nullptr;
DBoDatabase_Node_s DBoManager_c::s_DatabaseNodes[DBO_MAX_DATABASES];
DBoDatabase_Node_s* DBoManager_c::s_pFreeList = nullptr;
DBoDatabase_Node_s* DBoManager_c::s_pUsedList = nullptr;
int32_t DBoManager_c::s_NbDatabases = 0;

void* DBoAlloc(size_t size, const char* name) {
    Vy::Allocator::ICoreAllocator* allocator = DBoManager_c::GetAllocator();
    DBO_ASSERT(allocator != nullptr, "DBoManager_c::SetAllocator() must be called first.");
    if (allocator == nullptr) return nullptr;
    return allocator->Alloc(size, name, 0);
}

void DBoFree(void* block) {
    if (block == nullptr) return;
    Vy::Allocator::ICoreAllocator* allocator = DBoManager_c::GetAllocator();
    if (allocator != nullptr) allocator->Free(block, 0);
}

namespace {

int StringLength(const char* text) { return int(std::strlen(text)); }
char* StringCopy(char* to, const char* from) { return std::strcpy(to, from); }
char* StringCopyN(char* to, const char* from, unsigned n) { return std::strncpy(to, from, n); }

// The engine limits a text comparison by the cell width in bytes.
StringCallbacks sStringCallbacks = {StringLength, CompareUTF8StringsWithin, StringCopy, StringCopyN};
MemCallbacks sMemCallbacks = {ExtPrintf};

}  // namespace

DBoManager_c::DBoManager_c() {
    if (s_NbManagers == 0 && s_pGlobalManager == nullptr) {
        InitPool();
        s_pGlobalManager = this;
        Init();
    }
    ++s_NbManagers;
    m_CompressionCallback = DefaultCompressionCallback;
    m_DecompressionCallback = DefaultDecompressionCallback;
    m_NotificationSlot.SetValue(nullptr);
}

DBoManager_c::~DBoManager_c() {
    if (IsNotificationTransactionOpen()) RollbackNotificationTransaction();
    if (s_NbManagers == 1 && s_pGlobalManager != nullptr) {
        Release();
        s_pGlobalManager = nullptr;
    }
    --s_NbManagers;
}

int DBoManager_c::Init() {
    DBO_ASSERT(s_pAllocator != nullptr, "DBoManager_c::SetAllocator() must be called before the first manager.");
    if (s_pAllocator != nullptr) {
        void* block = s_pAllocator->Alloc(sizeof(MemoryManager), "MemoryManager", 0);
        DBO_ASSERT(block != nullptr, "p != 0");
        if (block != nullptr) s_pMemoryManager = new (block) MemoryManager(8, 2, s_pAllocator);
    }
    InitParms parms;
    parms.mStringCallbacks = &sStringCallbacks;
    parms.mMemCallbacks = &sMemCallbacks;
    parms.mMemoryManager = s_pMemoryManager;
    [[maybe_unused]] const KDbError setup = DbManager::Setup(&parms);
    DBO_ASSERT(setup == KDB_ERROR_NONE, "DbManager::Setup failed.");
    [[maybe_unused]] const KDbError stack = Compiler::InitStack(3, 255, 255, 4, 16);
    DBO_ASSERT(stack == KDB_ERROR_NONE, "Compiler::InitStack failed.");
    return -DBOERROR_SUCCESS;
}

int DBoManager_c::Release() {
    Compiler::DeInitStack();
    [[maybe_unused]] const KDbError teardown = DbManager::Teardown();
    DBO_ASSERT(teardown == KDB_ERROR_NONE, "DbManager::Teardown failed.");
    if (s_pMemoryManager != nullptr) {
        s_pMemoryManager->~MemoryManager();
        s_pAllocator->Free(s_pMemoryManager, 0);
        s_pMemoryManager = nullptr;
    }
    return -DBOERROR_SUCCESS;
}

void DBoManager_c::SetAllocator(Vy::Allocator::ICoreAllocator* allocator) {
    DBO_ASSERT(s_pAllocator == nullptr,
               "DBoManager_c::SetAllocator() is already set.  This should only be called once.  Ignoring.");
    if (s_pAllocator == nullptr) s_pAllocator = allocator;
}

Vy::Allocator::ICoreAllocator* DBoManager_c::GetAllocator() { return s_pAllocator; }
DBoManager_c* DBoManager_c::GetManager() { return s_pGlobalManager; }
int DBoManager_c::GetNbDatabases() { return s_NbDatabases; }

const char* DBoManager_c::SetPath(const char* directory) {
    DBO_ASSERT(directory != nullptr, "directory");
    if (directory != nullptr) std::snprintf(m_Path, sizeof m_Path, "%s", directory);
    return m_Path;
}

void DBoManager_c::BuildFileName(char* out, const char* name, const char* suffix) const {
    char base[DBO_NAME_LENGTH];
    std::snprintf(base, sizeof base, "%s%s", m_Path, name);
    std::snprintf(out, DBO_NAME_LENGTH, "%s%s", base, suffix);
}

// The pool.

void DBoManager_c::InitPool() {
    for (int i = 0; i < DBO_MAX_DATABASES; ++i) {
        std::memset(static_cast<void*>(&s_DatabaseNodes[i].mDatabase), 0, sizeof(DBoDatabase));
        s_DatabaseNodes[i].next = i + 1 < DBO_MAX_DATABASES ? &s_DatabaseNodes[i + 1] : nullptr;
    }
    s_pFreeList = &s_DatabaseNodes[0];
    s_pUsedList = nullptr;
    s_NbDatabases = 0;
}

DBoDatabase_Node_s* DBoManager_c::AddDatabase() {
    DBO_ASSERT(s_NbDatabases < DBO_MAX_DATABASES, "KODB_VESK ASSERT: Max databases exceeded.");
    if (s_NbDatabases >= DBO_MAX_DATABASES || s_pFreeList == nullptr) return nullptr;
    DBoDatabase_Node_s* node = s_pFreeList;
    s_pFreeList = node->next;
    node->next = s_pUsedList;
    s_pUsedList = node;
    ++s_NbDatabases;
    DBoDatabase& db = node->mDatabase;
    std::memset(static_cast<void*>(&db), 0, sizeof db);
    db.m_pSaveGroups = DBoNewArray<DBoSaveGroup>(DBoSaveGroup::kInitialCapacity, "DBoSaveGroup::Constructor");
    db.m_SaveGroupCapacity = db.m_pSaveGroups != nullptr ? DBoSaveGroup::kInitialCapacity : 0;
    return node;
}

DBoDatabase_Node_s* DBoManager_c::RemoveDatabase(unsigned shortname) {
    if (shortname == 0) return nullptr;
    DBoDatabase_Node_s* previous = nullptr;
    DBoDatabase_Node_s* node = s_pUsedList;
    for (int i = 0; node != nullptr && i < s_NbDatabases; ++i, previous = node, node = node->next) {
        if (node->mDatabase.m_Shortname != shortname) continue;
        node->mDatabase.FreeContents();
        DBoDatabase_Node_s* following = node->next;
        if (previous != nullptr)
            previous->next = following;
        else
            s_pUsedList = following;
        node->next = s_pFreeList;
        s_pFreeList = node;
        --s_NbDatabases;
        if (m_pDatabase == &node->mDatabase) m_pDatabase = nullptr;
        return following;
    }
    return nullptr;
}

int DBoManager_c::CloseDatabase(const DBoDatabase* database) {
    DBO_ASSERT(database != nullptr, "database");
    if (database != nullptr) RemoveDatabase(database->m_Shortname);
    return -DBOERROR_SUCCESS;
}

DBoDatabase* DBoManager_c::FindDatabase(unsigned key, DBOFINDMODES_e mode) {
    DBoDatabase_Node_s* node = s_pUsedList;
    for (int i = 0; node != nullptr && i < s_NbDatabases; ++i, node = node->next) {
        const unsigned value = mode == DBOFINDMODE_ID ? node->mDatabase.m_HashID : node->mDatabase.m_Shortname;
        if (value == key) return &node->mDatabase;
    }
    return nullptr;
}

// Lookups.

namespace {

// Binary search by identity over `count` items; `identity(i)` reads one.
template <class Identity>
int SearchByIdentity(unsigned key, unsigned count, Identity identity) {
    if (count == 0) return -1;
    unsigned low = 0;
    unsigned high = count - 1;
    while (low <= high) {
        const unsigned middle = low + (high - low) / 2;
        const unsigned value = identity(middle);
        if (value == key) return int(middle);
        if (key < value) {
            if (middle == low) return -1;
            high = middle - 1;
        } else {
            if (middle == high) return -1;
            low = middle + 1;
        }
    }
    return -1;
}

}  // namespace

DBoTable* DBoManager_c::FindTable(const DBoDatabase* database, unsigned key, DBOFINDMODES_e mode) {
    DBO_ASSERT(database != nullptr, "database");
    if (database == nullptr || database->m_pTables == nullptr) return nullptr;
    if (mode == DBOFINDMODE_ID) {
        const int at = SearchByIdentity(key, database->m_NbTables,
                                        [database](unsigned i) { return database->m_pTables[i].m_HashID; });
        return at < 0 ? nullptr : &database->m_pTables[at];
    }
    for (unsigned i = 0; i < database->m_NbTables; ++i)
        if (database->m_pTables[i].m_Shortname == key) return &database->m_pTables[i];
    return nullptr;
}

DBoField* DBoManager_c::FindField(const DBoTable* table, unsigned key, DBOFINDMODES_e mode) {
    DBO_ASSERT(table != nullptr, "table");
    if (table == nullptr || table->m_pFields == nullptr || table->m_NbFields == 0) return nullptr;
    DBoField* fields = table->m_pFields;
    if (mode == DBOFINDMODE_ID) {
        if (fields[0].m_HashID == key) return &fields[0];
        const int at = SearchByIdentity(key, table->m_NbFields - 1u,
                                        [fields](unsigned i) { return fields[i + 1].m_HashID; });
        return at < 0 ? nullptr : &fields[at + 1];
    }
    for (unsigned i = 0; i < table->m_NbFields; ++i)
        if (fields[i].m_Shortname == key) return &fields[i];
    return nullptr;
}

DBoDerivedField* DBoManager_c::FindDerivedField(const DBoTable* table, unsigned key, DBOFINDMODES_e mode) {
    DBO_ASSERT(table != nullptr, "table");
    if (table == nullptr) return nullptr;
    if (mode != DBOFINDMODE_ID) {
        DBO_FAIL("Not supported.");
        return nullptr;
    }
    for (unsigned i = 0; i < table->m_NbDerivedFields; ++i)
        if (table->m_pDerivedFields[i].m_HashID == key) return &table->m_pDerivedFields[i];
    return nullptr;
}

DBoField* DBoManager_c::FindPrimaryKey(const DBoTable* table) {
    DBO_ASSERT(table != nullptr, "table");
    return table == nullptr ? nullptr : table->GetPrimaryKey();
}

DBoTable* DBoManager_c::GetTable(const char* name) const {
    return m_pDatabase == nullptr ? nullptr : m_pDatabase->GetTable(name);
}
DBoTable* DBoManager_c::GetTable(unsigned identity) const {
    return m_pDatabase == nullptr ? nullptr : m_pDatabase->GetTable(identity);
}
DBoTable* DBoManager_c::GetTableByIndex(int index) const {
    return m_pDatabase == nullptr ? nullptr : m_pDatabase->GetTableByIndex(index);
}
DBoSaveGroup* DBoManager_c::GetSaveGroup(const char* name) const {
    return m_pDatabase == nullptr ? nullptr : m_pDatabase->GetSaveGroup(name);
}
DBoSaveGroup* DBoManager_c::GetSaveGroup(unsigned identity) const {
    return m_pDatabase == nullptr ? nullptr : m_pDatabase->GetSaveGroup(identity);
}
bool DBoManager_c::IsDiffListEnabled() const { return m_pDatabase != nullptr && m_pDatabase->IsDiffListEnabled(); }

// Field information.

namespace {

const DBoField* FindNamedField(const DBoDatabase* database, const char* tableName, const char* fieldName) {
    DBO_ASSERT(tableName != nullptr, "DBoManager_c::GetFKParentTableName() pTableName is NULL");
    DBO_ASSERT(fieldName != nullptr, "DBoManager_c::GetFKParentTableName() pFieldName is NULL");
    if (tableName == nullptr || fieldName == nullptr || database == nullptr) return nullptr;
    const DBoTable* table = database->GetTable(tableName);
    DBO_ASSERT(table != nullptr, "Can not find target table.");
    if (table == nullptr) return nullptr;
    const DBoField* field = table->GetField(fieldName);
    DBO_ASSERT(field != nullptr, "Can not find target field.");
    return field;
}

}  // namespace

const char* DBoManager_c::GetFieldInformation_FKParentTableName(const char* table, const char* field) const {
    const DBoField* f = FindNamedField(m_pDatabase, table, field);
    return f == nullptr ? nullptr : f->GetFKParentTableName();
}
int DBoManager_c::GetFieldInformation_RangeLow(const char* table, const char* field) const {
    const DBoField* f = FindNamedField(m_pDatabase, table, field);
    return f == nullptr ? 0 : f->GetRangeLow();
}
int DBoManager_c::GetFieldInformation_RangeHigh(const char* table, const char* field) const {
    const DBoField* f = FindNamedField(m_pDatabase, table, field);
    return f == nullptr ? 0 : f->GetRangeHigh();
}
DBOFIELDTYPES_e DBoManager_c::GetFieldInformation_DataType(const char* table, const char* field) const {
    const DBoField* f = FindNamedField(m_pDatabase, table, field);
    return f == nullptr ? DBOFIELDTYPES_e(0) : f->GetDataType();
}

// Table operations forwarded by name.

namespace {

DBoTable* NamedTable(const DBoDatabase* database, const char* name) {
    DBoTable* table = database == nullptr || name == nullptr ? nullptr : database->GetTable(name);
    DBO_ASSERT(table != nullptr, "Could not find table.");
    return table;
}

}  // namespace

unsigned DBoManager_c::GetUpdatableRowsRemainingInTable(const char* name) const {
    DBoTable* table = NamedTable(m_pDatabase, name);
    return table == nullptr ? 0 : table->GetUpdatableRowsRemaining();
}
unsigned DBoManager_c::GetInsertableRowsRemainingInTable(const char* name) const {
    DBoTable* table = NamedTable(m_pDatabase, name);
    return table == nullptr ? 0 : table->GetInsertableRowsRemaining();
}
unsigned DBoManager_c::GetDeletableRowsRemainingInTable(const char* name) const {
    DBoTable* table = NamedTable(m_pDatabase, name);
    return table == nullptr ? 0 : table->GetDeletableRowsRemaining();
}
bool DBoManager_c::IsTableLoaded(const char* name) const {
    DBoTable* table = NamedTable(m_pDatabase, name);
    return table != nullptr && table->IsLoaded();
}
int DBoManager_c::AddDerivedField(const char* tableName, const char* field, DBOFIELDTYPES_e type,
                                  DBoDerivedFieldCallback callback, DBODERIVEDFIELDS_CACHEMODES_e mode) {
    DBoTable* table = NamedTable(m_pDatabase, tableName);
    return table == nullptr ? -DBOERROR_SUCCESS : table->AddDerivedField(field, type, callback, mode);
}
int DBoManager_c::AddDerivedField(unsigned tableId, unsigned field, DBOFIELDTYPES_e type,
                                  DBoDerivedFieldCallback callback, DBODERIVEDFIELDS_CACHEMODES_e mode) {
    DBoTable* table = m_pDatabase == nullptr ? nullptr : m_pDatabase->GetTable(tableId);
    DBO_ASSERT(table != nullptr, "Could not find table.");
    return table == nullptr ? -DBOERROR_SUCCESS : table->AddDerivedField(int(field), type, callback, mode);
}
int DBoManager_c::RemoveDerivedField(const char* tableName, const char* field) {
    DBoTable* table = NamedTable(m_pDatabase, tableName);
    return table == nullptr ? -DBOERROR_SUCCESS : table->RemoveDerivedField(field);
}
int DBoManager_c::RemoveDerivedField(unsigned tableId, unsigned field) {
    DBoTable* table = m_pDatabase == nullptr ? nullptr : m_pDatabase->GetTable(tableId);
    DBO_ASSERT(table != nullptr, "Could not find table.");
    return table == nullptr ? -DBOERROR_SUCCESS : table->RemoveDerivedField(int(field));
}
int DBoManager_c::GetNextPKForTable(const DBoDatabase*, const DBoTable* table) {
    DBO_ASSERT(table != nullptr, "table");
    return table == nullptr ? 0 : table->GetNextPK();
}
int DBoManager_c::SetNextPKForTable(const DBoDatabase*, const DBoTable* table, int key) {
    DBO_ASSERT(table != nullptr, "table");
    return table == nullptr ? 0 : table->SetNextPK(key);
}

// Locking.

void DBoManager_c::MutexLock() { DbManager::MutexLock(); }
void DBoManager_c::MutexUnlock() { DbManager::MutexUnlock(); }
bool DBoManager_c::IsMutexLocked() { return EngineLock::HeldByCaller(); }

int DBoManager_c::SetCompressionCallback(DBoCompressionCallback callback) {
    m_CompressionCallback = callback;
    return -DBOERROR_SUCCESS;
}
int DBoManager_c::SetDecompressionCallback(DBoCompressionCallback callback) {
    m_DecompressionCallback = callback;
    return -DBOERROR_SUCCESS;
}

void DBoManager_c::DeprecatedFieldCallback(unsigned tableIdentity, unsigned fieldIdentity,
                                           QueryProcessor::ResultRow*, DBoTypeUnion_u* value) {
    DBoDatabase_Node_s* node = s_pUsedList;
    for (int i = 0; node != nullptr && i < s_NbDatabases; ++i, node = node->next) {
        const DBoDatabase& db = node->mDatabase;
        for (unsigned k = 0; k < db.m_NbDeprecatedFields; ++k) {
            const DBoDeprecatedField& entry = db.m_pDeprecatedFields[k];
            if (entry.m_TableHashID != tableIdentity || entry.m_FieldHashID != fieldIdentity) continue;
            if (value == nullptr) return;
            if ((entry.m_Type & DBOFIELDTYPES_MASK) == DBOFIELDTYPE_INTEGER) value->mInt = entry.m_DefaultValue;
            if ((entry.m_Type & DBOFIELDTYPES_MASK) == DBOFIELDTYPE_REAL) value->mReal = float(entry.m_DefaultValue);
            return;
        }
    }
    DBO_FAIL("Can not find deprecated field.");
}

}  // namespace Vy::Kodb
