// The object layer's view of one table: binds a described table to the
// engine table that holds its rows, and adds named fields with types and
// key ranges, derived fields, a primary key whose next value lives in the
// database's "_pki" table, and the limits and delta tables that record how
// the rows differ from the shipped (factory) data.
//
// Tables live in one array owned by their database; copies share the field
// arrays (the description reader grows the array by copying).
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"
#include "kodb/objects/dbo_field.h"
#include "kodb/objects/dbo_types.h"

namespace Vy::Kodb {

class Table;
class Database;
struct DBoTriggerData;
enum DBOTRIGGERTYPES_e : int32_t;
using DBoTriggerCallback = void (*)(unsigned triggerHash, DBOTRIGGERTYPES_e type, DBoTable* table, DBoField* field,
                                    int value);

// The compressed images of a table and its delta tables (null and 0 for a
// table that did not exist).
struct DBoCompressedTableData {
    void* m_pMainData;
    unsigned m_MainSize;
    void* m_pInsertData;
    unsigned m_InsertSize;
    void* m_pUpdateData;
    unsigned m_UpdateSize;
    void* m_pDeleteData;
    unsigned m_DeleteSize;
};
void DBoFreeCompressedData(DBoCompressedTableData* record);

class DBoTable {
  public:
    DBoTable() = default;
    DBoTable(const DBoTable&) = default;
    DBoTable& operator=(const DBoTable&) = default;
    virtual ~DBoTable();

    // Accessors.
    DBoField* GetField(const char* name) const;
    DBoField* GetField(unsigned hash) const;
    DBoField* GetFieldByIndex(int index) const { return &m_pFields[index]; }
    unsigned GetHashID() const { return m_HashID; }
    unsigned GetShortname() const { return m_Shortname; }
    const char* GetName() const { return m_Name; }
    DBoDatabase* GetParentDatabase() const { return m_pParentDatabase; }
    int GetIndex() const;
    DBoField* GetPrimaryKey() const;
    bool IsLoaded() const { return m_TableState == TABLESTATE_LOADED; }
    bool IsCompressed() const { return m_TableState == TABLESTATE_COMPRESSED; }
    bool IsDiffListEnabled() const { return m_DiffListProperty == 1; }
    void SetProperties(unsigned bits) { m_Properties = bits; }
    unsigned GetProperties() const { return m_Properties; }
    void AddProperty(unsigned bits) { m_Properties |= bits; }
    unsigned RemoveProperty(unsigned bits) { return m_Properties &= ~bits; }
    bool CheckProperty(unsigned bits) const { return (m_Properties & bits) != 0; }
    Table* GetKodbTable() const { return m_pTable; }
    unsigned CalculateCRC() const;

    // Loading and unloading.
    int Load(const char* fileName);
    int Load(const char* buffer, unsigned size);
    int InternalLoad(IOCallback* callback);
    int Unload();
    int PostLoadEvent();
    int PostUnloadEvent();

    // Row capacity and change limits.
    uint16_t GetMaxNumberOfRows() const;
    uint16_t GetNumberOfRows() const;
    unsigned SetMaxNumberOfRows(unsigned rows);
    uint16_t GetMaxInserts() const;
    uint16_t GetMaxUpdates() const;
    uint16_t GetMaxDeletes() const;
    uint16_t SetMaxInserts(uint16_t maximum);
    uint16_t SetMaxUpdates(uint16_t maximum);
    uint16_t SetMaxDeletes(uint16_t maximum);
    unsigned GetInsertableRowsRemaining() const;
    unsigned GetUpdatableRowsRemaining() const;
    unsigned GetDeletableRowsRemaining() const;

    // Primary keys: full keys (range low added) and stored offsets.
    int PeekNextPK() const;
    int GetNextPK() const;
    int SetNextPK(int key) const;
    int AddPKInfo();
    int RemovePKInfo();
    unsigned InternalPeekNextPK() const;
    unsigned InternalGetNextPK() const;
    unsigned InternalSetNextPK(unsigned offset) const;

    // Derived fields.
    int AddDerivedField(const char* name, DBOFIELDTYPES_e type, DBoDerivedFieldCallback callback,
                        DBODERIVEDFIELDS_CACHEMODES_e cacheMode);
    int AddDerivedField(int hash, DBOFIELDTYPES_e type, DBoDerivedFieldCallback callback,
                        DBODERIVEDFIELDS_CACHEMODES_e cacheMode);
    int RemoveDerivedField(const char* name);
    int RemoveDerivedField(int hash);
    DBoDerivedField* GetDerivedFieldByIndex(int index) const { return &m_pDerivedFields[index]; }
    uint8_t GetNbDerivedFields() const { return m_NbDerivedFields; }

    // Indexes and engine column order.
    int CreateIndices() const;
    int ResolveKodbColIdx();

    // Deltas and difference lists.
    int CreateDeltaStructure();
    int DestroyDeltaStructure();
    int CreateDiffListStructure(bool noTruncation);
    int CreateDiffListStructureNoTruncation() { return CreateDiffListStructure(true); }
    int DestroyDiffListStructure();
    int PopulateDiffListFromDelta();
    int PopulateDeltaFromDiffList();
    int Reset();
    int Reset(const char* fileName);
    int Reset(const char* buffer, unsigned size);
    int InternalReset(IOCallback* source);
    bool IsReset() const;

    // Triggers.
    int AddTrigger(const char* name, DBOTRIGGERTYPES_e type, DBoTriggerCallback callback);
    int RemoveTrigger(const char* name);
    int RemoveAllTriggers();
    uint8_t GetNbTriggers() const { return m_NbTriggers; }
    int CheckAndCallTriggers(DBOTRIGGERTYPES_e type, int value);
    int CheckAndCallTriggersForFields(DBOTRIGGERTYPES_e type, int value);
    // Counts one trigger that needs row events more or less, and keeps the
    // engine's row callback registered exactly while some trigger does.
    void AddRowEventUser();
    void RemoveRowEventUser();
    // Registers the row callback with a new engine table when needed.
    void RegisterRowCallback();
    // The engine's row callback (DBoHandleKODBTriggers).
    static void HandleKODBTriggers(unsigned databaseRef, unsigned tableRef, int kind, ColLiteral* oldRow,
                                   ColLiteral* newRow);

    // Compression.
    int CompressTable();
    int DecompressTable();

    DBoDatabase* m_pParentDatabase = nullptr;
    uint32_t m_HashID = 0;
    uint32_t m_Shortname = 0;
    uint32_t m_InsertDeltaShortname = 0;
    uint32_t m_UpdateDeltaShortname = 0;
    uint32_t m_DeleteDeltaShortname = 0;
    Table* m_pInsertDeltaTable = nullptr;
    Table* m_pUpdateDeltaTable = nullptr;
    Table* m_pDeleteDeltaTable = nullptr;
    uint16_t m_MaxInserts = 0;
    uint16_t m_MaxUpdates = 0;
    uint16_t m_MaxDeletes = 0;
    uint32_t m_Properties = 0;
    uint8_t m_KodbTblIdx = 255;
    Table* m_pTable = nullptr;
    DBoField* m_pFields = nullptr;
    uint8_t m_NbFields = 0;
    DBoDerivedField* m_pDerivedFields = nullptr;
    uint8_t m_NbDerivedFields = 0;
    uint32_t m_TableState = 0;
    uint32_t m_DiffListProperty = 0;
    DBoCompressedTableData* m_pCompressedData = nullptr;
    DBoTriggerData* m_pTriggerData = nullptr;
    uint8_t m_NbTriggers = 0;
    uint8_t m_NbTriggersDependOnKodbTriggers = 0;
    uint8_t m_NbFieldTriggers = 0;
    char m_Name[DBO_NAME_LENGTH] = {};
    // Position of the table in its description (the array is sorted by
    // identity).
    uint32_t m_DescriptionOrder = 0;

  private:
    Database* MainDatabase() const;
    uint32_t DatabaseShortname() const;
    // The one table change limit that a setter works on.
    enum class Limit { kInsert, kUpdate, kDelete };
    uint16_t SetMaximum(Limit limit, uint16_t maximum);
    Table* CreateEngineTable(Database* database, uint32_t ref, const DBoField* const* fields, unsigned count,
                             uint16_t rows) const;
    unsigned UpdatableFields(const DBoField** out, bool withKey) const;
    unsigned AllFields(const DBoField** out) const;
    bool RowPass(uint32_t sourceDb, uint32_t sourceTable, uint32_t targetDb, uint32_t targetTable,
                 uint32_t key) const;
};

}  // namespace Vy::Kodb
