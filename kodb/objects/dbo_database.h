// A loaded database of the object layer: one of the manager's four pool
// entries, filled from its XML description and bound to an engine
// database. It owns its tables, indices, deprecated fields and save
// groups, and creates the engine databases that deltas and difference
// lists use.
#pragma once

#include <cstdint>

#include "kodb/objects/dbo_field.h"
#include "kodb/objects/dbo_types.h"

namespace Vy::Kodb {

class Database;
class Table;

class DBoDatabase {
  public:
    DBoManager_c* GetManager() const { return m_pManager; }
    unsigned GetHashID() const { return m_HashID; }
    unsigned GetShortname() const { return m_Shortname; }
    Database* GetKodbDatabase() const { return m_pDatabase; }
    Database* GetDeltaDatabase() const { return m_pCLDatabase; }
    Database* GetDiffListDatabase() const { return m_pDiffListDatabase; }
    bool IsDiffListEnabled() const { return (m_LoadMode & DBOLOADMODE_ENABLEDIFFLISTS) != 0; }
    unsigned GetNbTables() const { return m_NbTables; }

    DBoTable* GetTable(const char* name) const;
    DBoTable* GetTable(unsigned identity) const;
    DBoTable* GetTableByIndex(int index) const;
    DBoSaveGroup* GetSaveGroup(const char* name) const;
    DBoSaveGroup* GetSaveGroup(unsigned identity) const;
    DBoSaveGroup* GetSaveGroupByIndex(unsigned index) const;
    unsigned GetNbSaveGroups() const { return m_NbSaveGroups; }
    int AddSaveGroup(const char* name);
    int AddSaveGroup(int identity);
    int RemoveSaveGroup(const char* name);
    int RemoveSaveGroup(unsigned identity);

    int PostLoadEvent();
    int Release();
    int CreateDeltaDatabase();
    int DestroyDeltaDatabase();
    int CreateDiffListDatabase();
    int DestroyDiffListDatabase();
    int CreatePKInfoTable();
    int DestroyPKInfoTable();
    int UpdatePKInfoTable();
    int ResolveKodbTblIdx();

    // Empties the entry: every owned array is freed, every member cleared.
    void FreeContents();

    DBoManager_c* m_pManager;
    uint32_t m_HashID;
    uint32_t m_Shortname;
    Database* m_pDatabase;
    uint32_t m_DeltaShortname;
    Database* m_pCLDatabase;
    uint32_t m_DiffListShortname;
    Database* m_pDiffListDatabase;
    Table* m_pPKInfoTable;
    DBoTable* m_pTables;  // sorted by identity
    uint32_t m_NbTables;
    DBoIndex_s* m_pIndices;
    uint32_t m_NbIndices;
    DBoDeprecatedField* m_pDeprecatedFields;
    uint32_t m_NbDeprecatedFields;
    int32_t m_MemoryTotal;
    int32_t m_WriteMemoryTotal;
    int32_t m_Version;
    int32_t m_LoadMode;
    DBoSaveGroup* m_pSaveGroups;
    uint32_t m_NbSaveGroups;
    uint32_t m_SaveGroupCapacity;
};

}  // namespace Vy::Kodb
