// Save groups: the table list and the group-wide checksum, size, save and
// reset.
#include "kodb/objects/dbo_save_group.h"

#include <cstdio>
#include <cstring>

#include "kodb/engine/database.h"
#include "kodb/engine/io/ext_io_callback.h"
#include "kodb/engine/io/rtam_io_callback.h"
#include "kodb/objects/dbo_database.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"

namespace Vy::Kodb {

namespace {
// Keeps a group's tables in two parallel arrays, one of pointers and one of identity hashes, so
// the pointers can be dropped and later found again from the hashes. The group owns the arrays but
// neither the tables nor the database. Saving and measuring build a temporary difference-list
// database on the owning DBoDatabase through its manager, write it to an IOCallback and destroy
// it. Reset works table by table instead, and the checksum is taken from the live engine database.
const char* const kTablesTag = "Allocating space for tables in savegroup";
}

DBoSaveGroup::DBoSaveGroup() { Allocate(kInitialCapacity); }

DBoSaveGroup::DBoSaveGroup(const DBoSaveGroup& other) { CopyFrom(other); }

DBoSaveGroup& DBoSaveGroup::operator=(const DBoSaveGroup& other) {
    // Without this test, FreeArrays would throw away the very arrays that CopyFrom is about to
    // read.
    if (this == &other) return *this;
    FreeArrays();
    CopyFrom(other);
    return *this;
}

DBoSaveGroup::~DBoSaveGroup() {
    FreeArrays();
    m_pDatabase = nullptr;
    m_uHashID = 0;
}

// Overwrites both pointers without freeing them, so it may run only when the group holds no
// arrays. If either block is missing the capacity becomes 0, which makes the next AddTable
// allocate a fresh pair.
void DBoSaveGroup::Allocate(uint32_t capacity) {
    m_ppTables = static_cast<DBoTable**>(DBoAlloc(sizeof(DBoTable*) * capacity, kTablesTag));
    m_pTableHashes = static_cast<uint32_t*>(DBoAlloc(sizeof(uint32_t) * capacity, kTablesTag));
    DBO_ASSERT(m_ppTables != nullptr && m_pTableHashes != nullptr, "p != 0");
    m_uCapacity = m_ppTables != nullptr && m_pTableHashes != nullptr ? capacity : 0;
}

void DBoSaveGroup::FreeArrays() {
    DBoFree(m_ppTables);
    DBoFree(m_pTableHashes);
    m_ppTables = nullptr;
    m_pTableHashes = nullptr;
    m_uCapacity = 0;
    m_uNbTables = 0;
}

// Expects a group without arrays, either new or just emptied by FreeArrays. The table pointers are
// copied, not the tables, so both groups refer to the same ones.
void DBoSaveGroup::CopyFrom(const DBoSaveGroup& other) {
    m_pDatabase = other.m_pDatabase;
    m_uHashID = other.m_uHashID;
    Allocate(other.m_uCapacity);
    // If the allocation failed the copy ends up empty instead of counting tables it has no room
    // for.
    m_uNbTables = m_uCapacity >= other.m_uNbTables ? other.m_uNbTables : 0;
    if (m_uNbTables > 0) {
        std::memcpy(m_ppTables, other.m_ppTables, sizeof(DBoTable*) * m_uNbTables);
        std::memcpy(m_pTableHashes, other.m_pTableHashes, sizeof(uint32_t) * m_uNbTables);
    }
}

// The lookup by hash serves only the assertion; the result comes from the pointer array. After
// ClearTablePointers, RelinkTables has to run before this is called again.
DBoTable* DBoSaveGroup::GetTable(unsigned index) const {
    DBO_ASSERT(index < m_uNbTables, "uIndex < m_uNbTables");
    if (index >= m_uNbTables) return nullptr;
    [[maybe_unused]] const DBoTable* found =
        m_pDatabase == nullptr ? nullptr : DBoManager_c::FindTable(m_pDatabase, m_pTableHashes[index], DBOFINDMODE_ID);
    DBO_ASSERT(found == m_ppTables[index], "The table list and its identities disagree.");
    return m_ppTables[index];
}

// Duplicates are not filtered: a table added twice is listed twice. FindTableIndex can tell
// beforehand whether it is there.
void DBoSaveGroup::AddTable(DBoTable* table) {
    DBO_ASSERT(table != nullptr, "table");
    if (table == nullptr) return;
    if (m_uNbTables >= m_uCapacity) {
        const uint32_t capacity = m_uCapacity + kGrowBy;
        // Both new arrays are obtained before the old ones are released, so when memory runs out
        // the group stays as it was and the table is not added.
        auto** tables = static_cast<DBoTable**>(DBoAlloc(sizeof(DBoTable*) * capacity, kTablesTag));
        auto* hashes = static_cast<uint32_t*>(DBoAlloc(sizeof(uint32_t) * capacity, kTablesTag));
        DBO_ASSERT(tables != nullptr && hashes != nullptr, "p != 0");
        if (tables == nullptr || hashes == nullptr) {
            DBoFree(tables);
            DBoFree(hashes);
            return;
        }
        if (m_uNbTables > 0) {
            std::memcpy(tables, m_ppTables, sizeof(DBoTable*) * m_uNbTables);
            std::memcpy(hashes, m_pTableHashes, sizeof(uint32_t) * m_uNbTables);
        }
        DBoFree(m_ppTables);
        DBoFree(m_pTableHashes);
        m_ppTables = tables;
        m_pTableHashes = hashes;
        m_uCapacity = capacity;
    }
    m_ppTables[m_uNbTables] = table;
    // The hash is taken once, here; RelinkTables will search for this value.
    m_pTableHashes[m_uNbTables] = table->m_HashID;
    ++m_uNbTables;
}

int DBoSaveGroup::FindTableIndex(const DBoTable* table) const {
    for (unsigned i = 0; i < m_uNbTables; ++i)
        if (m_ppTables[i] == table) return int(i);
    return -1;
}

void DBoSaveGroup::RemoveTable(DBoTable* table) {
    const int at = FindTableIndex(table);
    DBO_ASSERT(at >= 0, "Unable to find table.");
    if (at < 0) return;
    // The last entry fills the gap in both arrays, so removal does not keep the order: taking B
    // out of A, B, C, D leaves A, D, C.
    m_ppTables[at] = m_ppTables[m_uNbTables - 1];
    m_pTableHashes[at] = m_pTableHashes[m_uNbTables - 1];
    --m_uNbTables;
}

// The count and the hashes stay, since RelinkTables needs them to find the tables again.
void DBoSaveGroup::ClearTablePointers() {
    for (unsigned i = 0; i < m_uNbTables; ++i) m_ppTables[i] = nullptr;
}

// Needs m_pDatabase to be set and its tables to be in place. A table that is not found leaves a
// null in its slot, so the remaining indices do not shift.
void DBoSaveGroup::RelinkTables() {
    for (unsigned i = 0; i < m_uNbTables; ++i) {
        m_ppTables[i] = m_pDatabase == nullptr ? nullptr
                                               : DBoManager_c::FindTable(m_pDatabase, m_pTableHashes[i], DBOFINDMODE_ID);
        DBO_ASSERT(m_ppTables[i] != nullptr, "Could not find a table of a savegroup.");
    }
}

// Hands the engine the short names of the tables, not their hashes. 0xFFFFFFFF is also what comes
// back when there is no engine database or no memory for the names.
unsigned DBoSaveGroup::CalculateCRC() const {
    unsigned crc = 0xFFFFFFFFu;
    if (m_pDatabase == nullptr || m_pDatabase->m_pDatabase == nullptr) return crc;
    // Asks for at least one element, so an empty group does not request a block of 0 bytes.
    auto* names = static_cast<unsigned*>(
        DBoAlloc(sizeof(unsigned) * (m_uNbTables > 0 ? m_uNbTables : 1), "Allocating space for calculating savegroup CRC"));
    if (names == nullptr) return crc;
    for (unsigned i = 0; i < m_uNbTables; ++i) {
        const DBoTable* table = GetTable(i);
        DBO_ASSERT(table != nullptr && table->IsLoaded(), "Table is not loaded.");
        names[i] = table != nullptr ? table->m_Shortname : 0;
    }
    m_pDatabase->m_pDatabase->GetDataEquivalenceCRC(names, m_uNbTables, 0, &crc);
    DBoFree(names);
    return crc;
}

// Finds the size by really saving the group's difference list to memory and reading the length, so
// it costs about as much as a save. It returns 0 when the group has no database or manager.
unsigned DBoSaveGroup::GetMaxSaveSize() {
    if (m_pDatabase == nullptr || m_pDatabase->m_pManager == nullptr) return 0;
    DBoManager_c* manager = m_pDatabase->m_pManager;
    RtamIoCallback callback(RtamIoCallback::OUTPUT);
    manager->PrepareDiffListNoTruncation(m_uHashID);
    Database* difflist = m_pDatabase->m_pDiffListDatabase;
    if (difflist != nullptr) {
        [[maybe_unused]] const KDbError error = difflist->Save(&callback);
        DBO_ASSERT(error == KDB_ERROR_NONE, "Save failed!");
    }
    m_pDatabase->DestroyDiffListDatabase();
    const unsigned size = callback.GetBufferSize();
    // The output block is freed by hand, after its size has been read.
    RtamIoCallback::FreeBuffer(callback.GetBuffer(), size);
    return size;
}

int DBoSaveGroup::Save(const char* fileName) {
    DBO_ASSERT(fileName != nullptr, "fileName");
    if (fileName == nullptr || m_pDatabase == nullptr || m_pDatabase->m_pManager == nullptr) return -DBOERROR_SUCCESS;
    char path[ExtIoCallback::kMaxPath];
    // Path and name are joined without a separator, so the path must end in one: "data/" and
    // "slot1" give "data/slot1.db".
    std::snprintf(path, sizeof path, "%s%s.db", m_pDatabase->m_pManager->GetPath(), fileName);
    ExtIoCallback callback;
    callback.SetFileName(path);
    return InternalSave(&callback);
}

// On entry size is the capacity of the buffer. It is replaced by the callback's count even when
// the save fails, so look at the result before using it.
int DBoSaveGroup::Save(char* buffer, unsigned& size) {
    DBO_ASSERT(buffer != nullptr, "buffer");
    if (buffer == nullptr) return -DBOERROR_SUCCESS;
    RtamIoCallback callback(RtamIoCallback::OUTPUT, buffer, size);
    const int result = InternalSave(&callback);
    size = callback.GetBufferSize();
    return result;
}

int DBoSaveGroup::InternalSave(IOCallback* callback) {
    DBO_ASSERT(callback != nullptr, "DBoManager_c::SaveDiffListAllGroups() Invalid parameters.");
    if (callback == nullptr || m_pDatabase == nullptr || m_pDatabase->m_pManager == nullptr) return -DBOERROR_SUCCESS;
    DBoManager_c* manager = m_pDatabase->m_pManager;
    // The mutex is held from creating the difference-list database until it is destroyed, because
    // m_pDiffListDatabase is a single pointer that another save would share. Any exit added in
    // between must also destroy the database and unlock.
    manager->GetDiffListMutex().Lock();
    m_pDatabase->CreateDiffListDatabase();
    manager->CreateAndPopulateDiffListTables(m_uHashID);
    // Stays in place when no difference-list database could be created, so that case is reported
    // as a failure.
    KDbError error = KDB_ERROR_UNEXPECTED;
    if (m_pDatabase->m_pDiffListDatabase != nullptr) {
        error = m_pDatabase->m_pDiffListDatabase->Save(callback);
        DBO_ASSERT(error == KDB_ERROR_NONE, "Save failed!");
    }
    m_pDatabase->DestroyDiffListDatabase();
    manager->GetDiffListMutex().Unlock();
    return error == KDB_ERROR_NONE ? -DBOERROR_SUCCESS : -DBOERROR_FAIL;
}

// A null callback tells DBoTable::InternalReset that there is no saved difference list to read.
int DBoSaveGroup::Reset() { return InternalReset(nullptr); }

int DBoSaveGroup::Reset(const char* fileName) {
    DBO_ASSERT(fileName != nullptr, "fileName");
    if (fileName == nullptr || m_pDatabase == nullptr || m_pDatabase->m_pManager == nullptr) return -DBOERROR_SUCCESS;
    char path[ExtIoCallback::kMaxPath];
    std::snprintf(path, sizeof path, "%s%s.db", m_pDatabase->m_pManager->GetPath(), fileName);
    ExtIoCallback callback;
    callback.SetFileName(path);
    return InternalReset(&callback);
}

int DBoSaveGroup::Reset(const char* buffer, unsigned size) {
    DBO_ASSERT(buffer != nullptr, "buffer");
    if (buffer == nullptr) return -DBOERROR_SUCCESS;
    RtamIoCallback callback(RtamIoCallback::INPUT, buffer, size);
    return InternalReset(&callback);
}

// One callback serves all the tables, which are handled in list order. A table that is not loaded
// is skipped, and the loop carries on with the next.
int DBoSaveGroup::InternalReset(IOCallback* callback) {
    for (unsigned i = 0; i < m_uNbTables; ++i) {
        DBoTable* table = GetTable(i);
        DBO_ASSERT(table != nullptr && table->IsLoaded(), "Table isn't loaded.");
        if (table == nullptr || !table->IsLoaded()) continue;
        [[maybe_unused]] const int result = table->InternalReset(callback);
        DBO_ASSERT(result == -DBOERROR_SUCCESS, "DBoManaager_c::ResetDiffListAllGroups() Could not reset table.");
    }
    return -DBOERROR_SUCCESS;
}

}  // namespace Vy::Kodb
