// The object layer's front object. The first manager starts the engine for
// the whole process and the last one stops it; all managers share the pool
// of at most four loaded databases and the allocator. A manager finds
// databases, tables and fields by identity (name hash) or short name,
// converts the layer's values to their stored forms, loads and saves
// databases and difference lists, and defers trigger notifications inside
// per-thread notification transactions.
//
// The pool, the live-manager count and the allocator are process-wide and
// not locked: managers are made and destroyed, and databases loaded and
// closed, on one thread.
#pragma once

#include <cstdint>

#include "engine/thread/sync/mutex.h"
#include "engine/thread/tls_slot.h"
#include "kodb/engine/base/kdb_types.h"
#include "kodb/objects/dbo_database.h"
#include "kodb/objects/dbo_types.h"

namespace Vy::Kodb {

class MemoryManager;
class Table;
struct DBoTriggerEventDataNode;
namespace QueryProcessor {
class SelectResult;
class InsertSetResult;
class UpdateSetResult;
class DeleteResult;
class CopyResult;
}  // namespace QueryProcessor

struct DBoDatabase_Node_s {
    DBoDatabase mDatabase;
    DBoDatabase_Node_s* next;
};

class DBoManager_c {
  public:
    static constexpr int kPathLength = 260;
    static constexpr unsigned kDefaultXmlBufferSize = 0x100000;

    DBoManager_c();
    virtual ~DBoManager_c();
    DBoManager_c(const DBoManager_c&) = delete;
    DBoManager_c& operator=(const DBoManager_c&) = delete;

    // Process-wide set-up.
    static void SetAllocator(Vy::Allocator::ICoreAllocator* allocator);
    static Vy::Allocator::ICoreAllocator* GetAllocator();
    static DBoManager_c* GetManager();
    static int GetNbDatabases();
    const char* SetPath(const char* directory);
    const char* GetPath() const { return m_Path; }

    // The pool.
    DBoDatabase_Node_s* AddDatabase();
    DBoDatabase_Node_s* RemoveDatabase(unsigned shortname);
    int CloseDatabase(const DBoDatabase* database);
    static DBoDatabase* FindDatabase(unsigned key, DBOFINDMODES_e mode);
    DBoDatabase* GetDatabase() const { return m_pDatabase; }

    // Tables, fields and derived fields.
    static DBoTable* FindTable(const DBoDatabase* database, unsigned key, DBOFINDMODES_e mode);
    static DBoField* FindField(const DBoTable* table, unsigned key, DBOFINDMODES_e mode);
    static DBoDerivedField* FindDerivedField(const DBoTable* table, unsigned key, DBOFINDMODES_e mode);
    static DBoField* FindPrimaryKey(const DBoTable* table);
    DBoTable* GetTable(const char* name) const;
    DBoTable* GetTable(unsigned identity) const;
    DBoTable* GetTableByIndex(int index) const;
    DBoSaveGroup* GetSaveGroup(const char* name) const;
    DBoSaveGroup* GetSaveGroup(unsigned identity) const;
    bool IsDiffListEnabled() const;

    // Field information on the current database.
    const char* GetFieldInformation_FKParentTableName(const char* table, const char* field) const;
    int GetFieldInformation_RangeLow(const char* table, const char* field) const;
    int GetFieldInformation_RangeHigh(const char* table, const char* field) const;
    DBOFIELDTYPES_e GetFieldInformation_DataType(const char* table, const char* field) const;

    // Table operations on the current database.
    unsigned GetUpdatableRowsRemainingInTable(const char* table) const;
    unsigned GetInsertableRowsRemainingInTable(const char* table) const;
    unsigned GetDeletableRowsRemainingInTable(const char* table) const;
    bool IsTableLoaded(const char* table) const;
    int AddDerivedField(const char* table, const char* field, DBOFIELDTYPES_e type,
                        DBoDerivedFieldCallback callback, DBODERIVEDFIELDS_CACHEMODES_e mode);
    int AddDerivedField(unsigned table, unsigned field, DBOFIELDTYPES_e type, DBoDerivedFieldCallback callback,
                        DBODERIVEDFIELDS_CACHEMODES_e mode);
    int RemoveDerivedField(const char* table, const char* field);
    int RemoveDerivedField(unsigned table, unsigned field);
    int GetNextPKForTable(const DBoDatabase* database, const DBoTable* table);
    int SetNextPKForTable(const DBoDatabase* database, const DBoTable* table, int key);

    // Conversions.
    static int GetDate(int dayNumber, DBoDate_s* out);
    static int SetDate(const DBoDate_s* date);
    static int GetTime(int seconds, DBoTime_s* out);
    static int SetTime(const DBoTime_s* time);
    static void GetUTF8String(const char* utf8, qv::core::String* out);
    static char* SetUTF8String(const qv::core::String* text);
    static int GetShortname(unsigned shortname, char* out);
    static int32_t FieldTypeToColumnType(unsigned fieldType);

    // Compression.
    int SetCompressionCallback(DBoCompressionCallback callback);
    DBoCompressionCallback GetCompressionCallback() const { return m_CompressionCallback; }
    int SetDecompressionCallback(DBoCompressionCallback callback);
    DBoCompressionCallback GetDecompressionCallback() const { return m_DecompressionCallback; }
    static void DefaultCompressionCallback(const void* in, unsigned inSize, void*& out, unsigned& outSize,
                                           Vy::Allocator::ICoreAllocator* allocator);
    static void DefaultDecompressionCallback(const void* in, unsigned inSize, void*& out, unsigned& outSize,
                                             Vy::Allocator::ICoreAllocator* allocator);

    // The engine's global lock.
    static void MutexLock();
    static void MutexUnlock();
    static bool IsMutexLocked();

    // Notification transactions (per thread).
    int BeginNotificationTransaction();
    int CommitNotificationTransaction();
    int RollbackNotificationTransaction();
    bool IsNotificationTransactionOpen() const;
    int GetNotificationQueueLength() const;
    int SendNotification(DBoTriggerEventDataNode* event);
    static int CallNotification(DBoTriggerEventDataNode* event);

    // Loading and saving databases and single tables.
    int LoadDatabase(const char* name, DBoDatabase** out, int mode);
    int LoadDatabase(const char* dbBuffer, unsigned dbSize, const char* xmlBuffer, unsigned xmlSize,
                     DBoDatabase** out, int mode);
    int InternalLoadDatabase(IOCallback* db, unsigned dbSize, IOCallback* xml, unsigned xmlSize, DBoDatabase** out,
                             int mode);
    int SaveDatabase(const char* name, const DBoDatabase* database, DBOSAVEMODES_e mode);
    int SaveDatabase(char* buffer, unsigned& size, const DBoDatabase* database, DBOSAVEMODES_e mode);
    int InternalSaveDatabase(IOCallback* callback, const DBoDatabase* database, DBOSAVEMODES_e mode);
    int SaveDelta(const char* name);
    int SaveDelta(char* buffer, unsigned& size);
    int LoadTable(const char* table, const char* filePath);
    int LoadTable(const char* table, const char* buffer, unsigned size);
    int UnloadTable(const char* table);

    // The XML description.
    int ImportXMLFile(const char* fileName, DBoDatabase* database);
    int ImportXMLFile(IOCallback* callback, unsigned bufferSize, DBoDatabase* database);
    int BuildDescription(const char* fileName, DBoDatabase* database);
    int BuildDescription(IOCallback* callback, unsigned bufferSize, DBoDatabase* database);

    // Difference lists.
    int PrepareDiffList(unsigned group);
    int PrepareDiffListNoTruncation(unsigned group);
    int CreateAndPopulateDiffListTables(unsigned group);
    int PopulateDelta();
    unsigned CalculateDiffListAllGroupsCRC();
    unsigned CalculateDiffListGroupCRC(int group);
    unsigned CalculateDiffListGroupCRC(const char* name);
    KDbError SaveDiffListAllGroups(const char* name);
    KDbError SaveDiffListAllGroups(char* buffer, unsigned& size);
    KDbError InternalSaveDiffListAllGroups(IOCallback* callback);
    int LoadDiffList(const char* name);
    int LoadDiffList(const char* buffer, unsigned size);
    int InternalLoadDiffListGroup(IOCallback* callback, unsigned size);
    int ResetDiffListAllGroups();
    int ResetDiffListAllGroups(const char* filePath);
    int ResetDiffListAllGroups(const char* buffer, unsigned size);
    int InternalResetDiffListAllGroups(IOCallback* callback);
    int ResetSaveGroup(const char* name);
    int ResetSaveGroup(unsigned identity);
    int ResetSaveGroup(const char* name, const char* filePath);
    int ResetSaveGroup(const char* name, const char* buffer, unsigned size);
    int SaveDiffListGroup(const char* name, const char* filePath);
    int SaveDiffListGroup(unsigned identity, const char* filePath);
    int SaveDiffListGroup(const char* name, char* buffer, unsigned& size);
    int SaveDiffListGroup(unsigned identity, char* buffer, unsigned& size);
    unsigned GetSaveGroupMaxSaveSize(const char* name);

    // Statements of the query processor on the current database (defined
    // with the query processor: include "kodb/objects/query_processor.h").
    // Select takes up to 32 attributes; empty ones are skipped.
    template <class... Attribs>
    QueryProcessor::SelectResult Select(const Attribs&... attribs);
    QueryProcessor::InsertSetResult Insert(const char* table);
    QueryProcessor::InsertSetResult Insert(unsigned tableIdentity);
    QueryProcessor::UpdateSetResult Update(const char* table);
    QueryProcessor::UpdateSetResult Update(unsigned tableIdentity);
    QueryProcessor::DeleteResult Delete();
    QueryProcessor::CopyResult Copy();

    // The manager's own mutex around difference-list saves and loads.
    Vy::Thread::Mutex& GetDiffListMutex() { return m_Mutex; }

    static void DeprecatedFieldCallback(unsigned tableIdentity, unsigned fieldIdentity,
                                        QueryProcessor::ResultRow* row, DBoTypeUnion_u* value);

  protected:
    DBoDatabase* m_pDatabase = nullptr;
    char m_Path[kPathLength] = {};

  private:
    static int Init();
    static int Release();
    static void InitPool();
    // Visits the tables of a save group (identity) or, for 0, of the database.
    template <class Visit>
    bool ForGroupTables(unsigned group, const char* missingGroup, Visit visit);
    // Builds path + name + suffix in a 64-byte text.
    void BuildFileName(char* out, const char* name, const char* suffix) const;

    Vy::Thread::Mutex m_Mutex;
    DBoCompressionCallback m_CompressionCallback = nullptr;
    DBoCompressionCallback m_DecompressionCallback = nullptr;
    Vy::Thread::TlsSlot m_NotificationSlot;

    static Vy::Allocator::ICoreAllocator* s_pAllocator;
    static DBoManager_c* s_pGlobalManager;
    static int32_t s_NbManagers;
    static MemoryManager* s_pMemoryManager;
    static DBoDatabase_Node_s s_DatabaseNodes[DBO_MAX_DATABASES];
    static DBoDatabase_Node_s* s_pFreeList;
    static DBoDatabase_Node_s* s_pUsedList;
    static int32_t s_NbDatabases;
};

// Puts a backslash before every backslash and "]" of a text bound for a
// bracketed command constant. When `allocated` comes back true, `out` is a
// new block that the caller frees through the layer's allocator.
int KODBVESK_EscapeString(char* text, char** out, bool& allocated);

}  // namespace Vy::Kodb
