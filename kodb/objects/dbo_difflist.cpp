// The manager's side of difference lists: it brackets the work with the
// difference-list database, walks save groups or all tables, saves and
// loads the result, and computes the checksums that tell whether two
// states hold the same data. Saving all groups and loading a list hold the
// manager's mutex for their whole run.
#include <cstdio>
#include <cstring>

#include "kodb/engine/database.h"
#include "kodb/engine/io/ext_io_callback.h"
#include "kodb/engine/io/rtam_io_callback.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_save_group.h"
#include "kodb/objects/dbo_table.h"

namespace Vy::Kodb {

template <class Visit>
bool DBoManager_c::ForGroupTables(unsigned group, const char* missingGroup, Visit visit) {
    if (m_pDatabase == nullptr) return false;
    if (group != 0) {
        DBoSaveGroup* saveGroup = m_pDatabase->GetSaveGroup(group);
        DBO_ASSERT(saveGroup != nullptr, "%s", missingGroup);
        if (saveGroup == nullptr) return false;
        for (unsigned i = 0; i < saveGroup->GetNbTables(); ++i) {
            DBoTable* table = saveGroup->GetTable(i);
            if (table != nullptr) visit(*table);
        }
        return true;
    }
    for (unsigned i = 0; i < m_pDatabase->m_NbTables; ++i) visit(m_pDatabase->m_pTables[i]);
    return true;
}

namespace {

void RequireLoaded(const DBoTable& table) {
    DBO_ASSERT(table.IsLoaded(), "Table '%s' is not loaded.  Can not prepare difflist.", table.m_Name);
}

}  // namespace

int DBoManager_c::PrepareDiffList(unsigned group) {
    if (m_pDatabase == nullptr) return -DBOERROR_SUCCESS;
    m_pDatabase->CreateDiffListDatabase();
    ForGroupTables(group, "Savegroup doesn't exist.", [](DBoTable& table) {
        RequireLoaded(table);
        table.CreateDiffListStructure(false);
    });
    return -DBOERROR_SUCCESS;
}

int DBoManager_c::PrepareDiffListNoTruncation(unsigned group) {
    if (m_pDatabase == nullptr) return -DBOERROR_SUCCESS;
    m_pDatabase->CreateDiffListDatabase();
    ForGroupTables(group, "Savegroup doesn't exist.", [](DBoTable& table) {
        RequireLoaded(table);
        table.CreateDiffListStructureNoTruncation();
    });
    return -DBOERROR_SUCCESS;
}

int DBoManager_c::CreateAndPopulateDiffListTables(unsigned group) {
    ForGroupTables(group, "Could not find savegroup.", [](DBoTable& table) {
        RequireLoaded(table);
        table.CreateDiffListStructure(false);
        table.PopulateDiffListFromDelta();
    });
    return -DBOERROR_SUCCESS;
}

int DBoManager_c::PopulateDelta() {
    DBO_ASSERT(m_pDatabase != nullptr, "DBoManager_c::PopulateDelta() pDatabase is NULL.");
    if (m_pDatabase == nullptr) return -DBOERROR_SUCCESS;
    for (unsigned i = 0; i < m_pDatabase->m_NbTables; ++i) m_pDatabase->m_pTables[i].PopulateDeltaFromDiffList();
    return -DBOERROR_SUCCESS;
}

unsigned DBoManager_c::CalculateDiffListAllGroupsCRC() {
    unsigned crc = 0xFFFFFFFFu;
    if (m_pDatabase == nullptr || m_pDatabase->m_pDatabase == nullptr) return crc;
    // One checksum over all tables: the engine starts every call afresh.
    const unsigned count = m_pDatabase->m_NbTables;
    auto* names = static_cast<unsigned*>(DBoAlloc(sizeof(unsigned) * (count > 0 ? count : 1),
                                                  "Allocating space for calculating difflist CRC"));
    if (names == nullptr) return crc;
    for (unsigned i = 0; i < count; ++i) {
        const DBoTable& table = m_pDatabase->m_pTables[i];
        DBO_ASSERT(table.IsLoaded(), "Table is not loaded.");
        names[i] = table.m_Shortname;
    }
    m_pDatabase->m_pDatabase->GetDataEquivalenceCRC(names, count, 0, &crc);
    DBoFree(names);
    return crc;
}

unsigned DBoManager_c::CalculateDiffListGroupCRC(int group) {
    if (group == 0) return CalculateDiffListAllGroupsCRC();
    DBoSaveGroup* saveGroup = GetSaveGroup(unsigned(group));
    DBO_ASSERT(saveGroup != nullptr, "Could not find savegroup.");
    return saveGroup == nullptr ? 0xFFFFFFFFu : saveGroup->CalculateCRC();
}

unsigned DBoManager_c::CalculateDiffListGroupCRC(const char* name) {
    DBoSaveGroup* saveGroup = GetSaveGroup(name);
    DBO_ASSERT(saveGroup != nullptr, "Could not find savegroup.");
    return saveGroup == nullptr ? 0xFFFFFFFFu : saveGroup->CalculateCRC();
}

KDbError DBoManager_c::SaveDiffListAllGroups(const char* name) {
    DBO_ASSERT(name != nullptr, "name");
    if (name == nullptr) return KDB_ERROR_BADARG;
    char fileName[DBO_NAME_LENGTH];
    BuildFileName(fileName, name, ".db");
    ExtIoCallback callback;
    callback.SetFileName(fileName);
    return InternalSaveDiffListAllGroups(&callback);
}

KDbError DBoManager_c::SaveDiffListAllGroups(char* buffer, unsigned& size) {
    DBO_ASSERT(buffer != nullptr, "buffer");
    if (buffer == nullptr) return KDB_ERROR_BADARG;
    RtamIoCallback callback(RtamIoCallback::OUTPUT);
    const KDbError error = InternalSaveDiffListAllGroups(&callback);
    const unsigned written = callback.GetBufferSize();
    // An image that does not fit is not copied at all.
    DBO_ASSERT(written <= size, "DBoManager_c::SaveDiffListAllGroups() User buffer is too small.");
    if (written <= size && callback.GetBuffer() != nullptr) {
        std::memcpy(buffer, callback.GetBuffer(), written);
        size = written;
    } else {
        size = 0;
    }
    if (callback.GetBuffer() != nullptr) RtamIoCallback::FreeBuffer(callback.GetBuffer(), written);
    return written <= size || error != KDB_ERROR_NONE ? error : KDB_ERROR_IOFULL;
}

KDbError DBoManager_c::InternalSaveDiffListAllGroups(IOCallback* callback) {
    DBO_ASSERT(callback != nullptr, "DBoManager_c::SaveDiffListAllGroups() Invalid parameters.");
    if (callback == nullptr || m_pDatabase == nullptr) return KDB_ERROR_BADARG;
    m_Mutex.Lock();
    m_pDatabase->CreateDiffListDatabase();
    CreateAndPopulateDiffListTables(0);
    KDbError error = KDB_ERROR_DBNOTFOUND;
    if (m_pDatabase->m_pDiffListDatabase != nullptr) error = m_pDatabase->m_pDiffListDatabase->Save(callback);
    m_pDatabase->DestroyDiffListDatabase();
    m_Mutex.Unlock();
    return error;
}

int DBoManager_c::LoadDiffList(const char* name) {
    DBO_ASSERT(name != nullptr, "name");
    if (name == nullptr) return -DBOERROR_SUCCESS;
    char fileName[DBO_NAME_LENGTH];
    BuildFileName(fileName, name, ".db");
    ExtIoCallback callback;
    callback.SetFileName(fileName);
    return InternalLoadDiffListGroup(&callback, 0);
}

int DBoManager_c::LoadDiffList(const char* buffer, unsigned size) {
    DBO_ASSERT(buffer != nullptr, "buffer");
    if (buffer == nullptr) return -DBOERROR_SUCCESS;
    RtamIoCallback callback(RtamIoCallback::INPUT, buffer, size);
    return InternalLoadDiffListGroup(&callback, size);
}

int DBoManager_c::InternalLoadDiffListGroup(IOCallback* callback, unsigned) {
    DBO_ASSERT(callback != nullptr && m_pDatabase != nullptr, "callback");
    if (callback == nullptr || m_pDatabase == nullptr) return -DBOERROR_SUCCESS;
    m_Mutex.Lock();
    if (m_pDatabase->IsDiffListEnabled()) {
        m_pDatabase->CreateDiffListDatabase();
        if (m_pDatabase->m_pDiffListDatabase != nullptr) {
            [[maybe_unused]] const KDbError error = m_pDatabase->m_pDiffListDatabase->Load(KDB_LOAD_NEWONLY, callback);
            DBO_ASSERT(error == KDB_ERROR_NONE, "Could not load the difflist.");
            PopulateDelta();
        }
        m_pDatabase->DestroyDiffListDatabase();
    } else if (m_pDatabase->m_pDatabase != nullptr) {
        [[maybe_unused]] const KDbError error = m_pDatabase->m_pDatabase->Load(KDB_LOAD_CLEARAPPEND, callback);
        DBO_ASSERT(error == KDB_ERROR_NONE, "Could not load the difflist.");
        // Replaced tables are new engine tables.
        for (unsigned i = 0; i < m_pDatabase->m_NbTables; ++i) {
            DBoTable& table = m_pDatabase->m_pTables[i];
            if (table.IsLoaded()) table.m_pTable = m_pDatabase->m_pDatabase->FindTable(table.m_Shortname);
        }
    }
    m_pDatabase->UpdatePKInfoTable();
    m_Mutex.Unlock();
    return -DBOERROR_SUCCESS;
}

int DBoManager_c::ResetDiffListAllGroups() { return InternalResetDiffListAllGroups(nullptr); }

int DBoManager_c::ResetDiffListAllGroups(const char* filePath) {
    DBO_ASSERT(filePath != nullptr, "filePath");
    if (filePath == nullptr) return -DBOERROR_SUCCESS;
    char fileName[DBO_NAME_LENGTH];
    BuildFileName(fileName, filePath, ".db");
    ExtIoCallback callback;
    callback.SetFileName(fileName);
    return InternalResetDiffListAllGroups(&callback);
}

int DBoManager_c::ResetDiffListAllGroups(const char* buffer, unsigned size) {
    DBO_ASSERT(buffer != nullptr, "buffer");
    if (buffer == nullptr) return -DBOERROR_SUCCESS;
    RtamIoCallback callback(RtamIoCallback::INPUT, buffer, size);
    return InternalResetDiffListAllGroups(&callback);
}

int DBoManager_c::InternalResetDiffListAllGroups(IOCallback* callback) {
    DBO_ASSERT(m_pDatabase != nullptr, "No current database.");
    if (m_pDatabase == nullptr) return -DBOERROR_SUCCESS;
    for (unsigned g = 0; g < m_pDatabase->m_NbSaveGroups; ++g) m_pDatabase->m_pSaveGroups[g].InternalReset(callback);
    return -DBOERROR_SUCCESS;
}

namespace {

DBoSaveGroup* RequireGroup(DBoSaveGroup* group) {
    DBO_ASSERT(group != nullptr, "Could not find savegroup.");
    return group;
}

}  // namespace

int DBoManager_c::ResetSaveGroup(const char* name) {
    DBoSaveGroup* group = RequireGroup(GetSaveGroup(name));
    return group == nullptr ? -DBOERROR_SUCCESS : group->Reset();
}
int DBoManager_c::ResetSaveGroup(unsigned identity) {
    DBoSaveGroup* group = RequireGroup(GetSaveGroup(identity));
    return group == nullptr ? -DBOERROR_SUCCESS : group->Reset();
}
int DBoManager_c::ResetSaveGroup(const char* name, const char* filePath) {
    DBoSaveGroup* group = RequireGroup(GetSaveGroup(name));
    return group == nullptr ? -DBOERROR_SUCCESS : group->Reset(filePath);
}
int DBoManager_c::ResetSaveGroup(const char* name, const char* buffer, unsigned size) {
    DBoSaveGroup* group = RequireGroup(GetSaveGroup(name));
    return group == nullptr ? -DBOERROR_SUCCESS : group->Reset(buffer, size);
}
int DBoManager_c::SaveDiffListGroup(const char* name, const char* filePath) {
    DBoSaveGroup* group = RequireGroup(GetSaveGroup(name));
    return group == nullptr ? -DBOERROR_SUCCESS : group->Save(filePath);
}
int DBoManager_c::SaveDiffListGroup(unsigned identity, const char* filePath) {
    DBoSaveGroup* group = RequireGroup(GetSaveGroup(identity));
    return group == nullptr ? -DBOERROR_SUCCESS : group->Save(filePath);
}
int DBoManager_c::SaveDiffListGroup(const char* name, char* buffer, unsigned& size) {
    DBoSaveGroup* group = RequireGroup(GetSaveGroup(name));
    return group == nullptr ? -DBOERROR_SUCCESS : group->Save(buffer, size);
}
int DBoManager_c::SaveDiffListGroup(unsigned identity, char* buffer, unsigned& size) {
    DBoSaveGroup* group = RequireGroup(GetSaveGroup(identity));
    return group == nullptr ? -DBOERROR_SUCCESS : group->Save(buffer, size);
}
unsigned DBoManager_c::GetSaveGroupMaxSaveSize(const char* name) {
    DBoSaveGroup* group = RequireGroup(GetSaveGroup(name));
    return group == nullptr ? 0 : group->GetMaxSaveSize();
}

}  // namespace Vy::Kodb
