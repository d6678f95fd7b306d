// Tables of the object layer: accessors, loading and unloading, row
// capacity and change limits, derived fields, indexes and the engine
// column order.
#include "kodb/objects/dbo_table.h"

#include <cstdio>
#include <cstring>

#include "kodb/engine/database.h"
#include "kodb/engine/io/ext_io_callback.h"
#include "kodb/engine/io/rtam_io_callback.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_database.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_trigger.h"

namespace Vy::Kodb {

namespace {

// A null table counts as zero rows, so callers can pass a delta table that does not exist without
// testing it first. The engine's return code is ignored, and the count stays 0 if the call writes
// nothing.
uint16_t RowCount(Table* table) {
    uint16_t rows = 0;
    if (table != nullptr) table->GetNumRows(nullptr, &rows);
    return rows;
}

// Capacity is the number of rows the engine table has room for, as opposed to the rows in use from
// RowCount. Null again gives 0.
uint16_t Capacity(Table* table) {
    uint16_t rows = 0;
    if (table != nullptr) table->GetMaxNumberOfRows(&rows);
    return rows;
}

}  // namespace

// Frees nothing: copies of a table share the same field arrays, so a delete here would leave the
// surviving copy with dangling pointers. Only this object's own links are cleared.
DBoTable::~DBoTable() {
    m_pParentDatabase = nullptr;
    m_pTable = nullptr;
    m_pFields = nullptr;
    m_pDerivedFields = nullptr;
    m_KodbTblIdx = 0;
}

// The index is the distance from the start of the parent's field array, so it holds only for a
// field that is an element of that array. A DBoField copied elsewhere must not be asked. Without a
// parent or array the result is -1.
int DBoField::GetIndex() const {
    if (m_pParentTable == nullptr || m_pParentTable->m_pFields == nullptr) return -1;
    return int(this - m_pParentTable->m_pFields);
}

DBoField* DBoTable::GetField(const char* name) const {
    DBO_ASSERT(name != nullptr, "NULL string passed in.");
    if (name == nullptr) return nullptr;
    // Names are compared by hash only, so this finds exactly what GetField(DBoHashString(name))
    // finds.
    return DBoManager_c::FindField(this, DBoHashString(name), DBOFINDMODE_ID);
}

DBoField* DBoTable::GetField(unsigned hash) const { return DBoManager_c::FindField(this, hash, DBOFINDMODE_ID); }

// Works by pointer distance like DBoField::GetIndex, so the table must be an element of its
// database's array. Re-sorting or reallocating that array changes the answer.
int DBoTable::GetIndex() const {
    if (m_pParentDatabase == nullptr || m_pParentDatabase->m_pTables == nullptr) return -1;
    return int(this - m_pParentDatabase->m_pTables);
}

// Only the first field is examined. A key property set on a later field is not seen here, and the
// table then counts as having no primary key.
DBoField* DBoTable::GetPrimaryKey() const {
    if (m_NbFields == 0 || m_pFields == nullptr) return nullptr;
    return m_pFields[0].CheckProperty(DBOFIELDPROPERTY_PRIMARYKEY) ? &m_pFields[0] : nullptr;
}

Database* DBoTable::MainDatabase() const {
    return m_pParentDatabase == nullptr ? nullptr : m_pParentDatabase->m_pDatabase;
}

uint32_t DBoTable::DatabaseShortname() const {
    return m_pParentDatabase == nullptr ? 0 : m_pParentDatabase->m_Shortname;
}

unsigned DBoTable::CalculateCRC() const {
    // All ones is the starting value handed to the engine and also the result when the table has
    // no engine database.
    unsigned crc = 0xFFFFFFFFu;
    Database* db = MainDatabase();
    if (db != nullptr) db->GetDataEquivalenceCRC(&m_Shortname, 1, 0, &crc);
    return crc;
}

// Loading and unloading.

int DBoTable::Load(const char* fileName) {
    DBO_ASSERT(fileName != nullptr, "fileName");
    // The early exits return the same value as a completed load, so a caller has to ask IsLoaded()
    // to learn whether the table is there.
    if (fileName == nullptr || m_pParentDatabase == nullptr) return -DBOERROR_SUCCESS;
    const DBoManager_c* manager = m_pParentDatabase->m_pManager;
    char path[ExtIoCallback::kMaxPath];
    // The manager's path is put in front without adding a separator, and the extension is added
    // here: "data/" and "items" give "data/items.db". With no manager the name stands alone. A
    // result longer than the buffer is cut off by snprintf.
    std::snprintf(path, sizeof path, "%s%s%s", manager != nullptr ? manager->GetPath() : "", fileName, ".db");
    ExtIoCallback callback;
    // The callback lives on this stack frame, so nothing may hold on to it after InternalLoad
    // returns.
    callback.SetFileName(path);
    return InternalLoad(&callback);
}

int DBoTable::Load(const char* buffer, unsigned size) {
    DBO_ASSERT(buffer != nullptr && size > 0, "uDBBufferSize must be greater than 0.");
    if (buffer == nullptr || size == 0) return -DBOERROR_SUCCESS;
    // From here on a memory image takes the same route as a file; only the callback that supplies
    // the bytes differs.
    RtamIoCallback callback(RtamIoCallback::INPUT, buffer, size);
    return InternalLoad(&callback);
}

int DBoTable::Reset(const char* fileName) {
    DBO_ASSERT(fileName != nullptr, "fileName");
    if (fileName == nullptr || m_pParentDatabase == nullptr) return -DBOERROR_SUCCESS;
    const DBoManager_c* manager = m_pParentDatabase->m_pManager;
    char path[ExtIoCallback::kMaxPath];
    // The path follows the same rule as in Load, so one name given to both functions reaches the
    // same file.
    std::snprintf(path, sizeof path, "%s%s%s", manager != nullptr ? manager->GetPath() : "", fileName, ".db");
    ExtIoCallback callback;
    callback.SetFileName(path);
    return InternalReset(&callback);
}

int DBoTable::Reset(const char* buffer, unsigned size) {
    DBO_ASSERT(buffer != nullptr && size > 0, "uDBBufferSize must be greater than 0.");
    if (buffer == nullptr || size == 0) return -DBOERROR_SUCCESS;
    RtamIoCallback callback(RtamIoCallback::INPUT, buffer, size);
    return InternalReset(&callback);
}

int DBoTable::InternalLoad(IOCallback* callback) {
    DBO_ASSERT(callback != nullptr, "pDBCallback can not be NULL.");
    DBO_ASSERT(!IsLoaded(), "Table already loaded.");
    Database* db = MainDatabase();
    DBO_ASSERT(db != nullptr, "The database does not exist.");
    // Repeats the asserted conditions so that a bad call also stops here when execution continues
    // past DBO_ASSERT. Loading over a loaded table is refused; Unload has to come first.
    if (callback == nullptr || IsLoaded() || db == nullptr) return -DBOERROR_SUCCESS;
    [[maybe_unused]] const KDbError error = db->LoadTableFromFile(m_Shortname, KDB_LOAD_NEWONLY, callback);
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not load table.");
    // Whether the load worked is decided by this lookup and not by the error code. If the engine
    // has no table under this shortname afterwards, the state stays as it was and no load trigger
    // runs.
    m_pTable = db->FindTable(m_Shortname);
    if (m_pTable == nullptr) return -DBOERROR_SUCCESS;
    return PostLoadEvent();
}

int DBoTable::PostLoadEvent() {
    // Set before the rest because the row accessors return 0 until the state says loaded, and the
    // trigger callbacks below may use them.
    m_TableState = TABLESTATE_LOADED;
    if (CheckProperty(DBOTABLEPROPERTY_INSERT) && m_pTable != nullptr) {
        const uint16_t rows = RowCount(m_pTable);
        // The value 0xFFFF stands for as many inserts as the table has rows: 300 loaded rows give
        // room for 600. The sum is kept in 32 bits so that 40000 + 40000 reaches the clamp as
        // 80000 and does not wrap.
        const uint32_t extra = m_MaxInserts == 0xFFFF ? rows : m_MaxInserts;
        const uint32_t wanted = uint32_t(rows) + extra;
        // Room for exactly the permitted inserts; the engine keeps a
        // capacity that would cut off used rows.
        m_pTable->IncreaseRowNumber(uint16_t(wanted > MAXTABLEROWS ? MAXTABLEROWS : wanted));
        AddPKInfo();
    }
    // The delta tables have to exist before CreateIndices, which skips any that are null and would
    // leave them without an index.
    if (IsDiffListEnabled()) {
        DBO_ASSERT(m_pParentDatabase->IsDiffListEnabled(),
                   "This isn't possible.  This table has difflists enabled but the database doesn't.");
        CreateDeltaStructure();
    }
    [[maybe_unused]] const int indices = CreateIndices();
    DBO_ASSERT(indices == -DBOERROR_SUCCESS, "DBoManager_c::LoadDatabase() CreateIndices returned invalid return value.");
    RegisterRowCallback();
    // Called last, so that a callback finds row capacity, key information, deltas and indexes
    // already set up. PostUnloadEvent is the counterpart.
    CheckAndCallTriggers(DBOTRIGGERTYPE_TABLELOADED, -1);
    return -DBOERROR_SUCCESS;
}

int DBoTable::Unload() {
    DBO_ASSERT(IsLoaded(), "Table: '%s' is not loaded.", m_Name);
    Database* db = MainDatabase();
    if (!IsLoaded() || db == nullptr) return -DBOERROR_SUCCESS;
    [[maybe_unused]] const KDbError error = db->DestroyTable(int(m_Shortname));
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not unload table: %s", m_Name);
    // Cleared at once, before PostUnloadEvent, so that neither the teardown nor a trigger callback
    // can reach the destroyed engine table through this pointer.
    m_pTable = nullptr;
    return PostUnloadEvent();
}

int DBoTable::PostUnloadEvent() {
    if (IsDiffListEnabled()) DestroyDeltaStructure();
    if (CheckProperty(DBOTABLEPROPERTY_INSERT)) RemovePKInfo();
    // The state changes after the deltas and key information are dropped but before the triggers
    // run, so an unload callback already sees IsLoaded() as false.
    m_TableState = TABLESTATE_NOTLOADED;
    CheckAndCallTriggers(DBOTRIGGERTYPE_TABLEUNLOADED, -1);
    return -DBOERROR_SUCCESS;
}

// Row capacity and change limits.

uint16_t DBoTable::GetMaxNumberOfRows() const {
    DBO_ASSERT(IsLoaded(), "This table must be loaded.");
    return IsLoaded() ? Capacity(m_pTable) : 0;
}

uint16_t DBoTable::GetNumberOfRows() const {
    DBO_ASSERT(IsLoaded(), "This table must be loaded.");
    return IsLoaded() ? RowCount(m_pTable) : 0;
}

// Returns the capacity in force, or 0 for a table that is not loaded. With difference lists
// enabled nothing changes, because capacity is then tied to the insert limit. A request below the
// current row count changes nothing either and returns that count.
unsigned DBoTable::SetMaxNumberOfRows(unsigned rows) {
    DBO_ASSERT(IsLoaded(), "This table must be loaded.");
    DBO_ASSERT(!IsDiffListEnabled(),
               "This feature is only available when difflists are disabled.  Consider using SetMaxInserts() when "
               "difflists are enabled.");
    if (!IsLoaded() || IsDiffListEnabled() || m_pTable == nullptr) return IsLoaded() ? Capacity(m_pTable) : 0;
    const uint16_t count = RowCount(m_pTable);
    if (rows < count) {
        DBO_FAIL("You can not truncate the number of rows in a table.  Delete the rows first, then decrease the max "
                 "number of rows.");
        return count;
    }
    // The clamp comes before the narrowing to 16 bits; a request for 70000 narrowed first would
    // turn into 4464.
    const uint16_t capacity = uint16_t(rows > MAXTABLEROWS ? MAXTABLEROWS : rows);
    // The engine keeps deleted rows below its next free row; those stay.
    if (m_pTable->IncreaseRowNumber(capacity) != KDB_ERROR_NONE) return Capacity(m_pTable);
    return capacity;
}

// For a table that is not loaded this can be the marker 0xFFFF rather than a real count, since
// SetMaximum stores it unchanged in that state.
uint16_t DBoTable::GetMaxInserts() const {
    DBO_ASSERT(IsDiffListEnabled(), "This feature is only available when difflists are enabled.");
    return m_MaxInserts;
}
uint16_t DBoTable::GetMaxUpdates() const {
    DBO_ASSERT(IsDiffListEnabled(), "This feature is only available when difflists are enabled.");
    return m_MaxUpdates;
}
uint16_t DBoTable::GetMaxDeletes() const {
    DBO_ASSERT(IsDiffListEnabled(), "This feature is only available when difflists are enabled.");
    return m_MaxDeletes;
}

uint16_t DBoTable::SetMaxInserts(uint16_t maximum) { return SetMaximum(Limit::kInsert, maximum); }
uint16_t DBoTable::SetMaxUpdates(uint16_t maximum) { return SetMaximum(Limit::kUpdate, maximum); }
uint16_t DBoTable::SetMaxDeletes(uint16_t maximum) { return SetMaximum(Limit::kDelete, maximum); }

// Shared body of the three setters. It picks the stored limit and the delta table that belongs to
// it, and returns the limit in force afterwards, so a caller detects a refusal by comparing the
// result with what it asked for.
uint16_t DBoTable::SetMaximum(Limit limit, uint16_t maximum) {
    uint16_t* stored = limit == Limit::kInsert ? &m_MaxInserts : limit == Limit::kUpdate ? &m_MaxUpdates : &m_MaxDeletes;
    Table* delta = limit == Limit::kInsert   ? m_pInsertDeltaTable
                   : limit == Limit::kUpdate ? m_pUpdateDeltaTable
                                             : m_pDeleteDeltaTable;
    DBO_ASSERT(IsDiffListEnabled(), "This feature is only available when difflists are enabled.");
    if (!IsDiffListEnabled()) return *stored;
    if (IsCompressed()) {
        DBO_FAIL("This operation is not supported on compressed tables.");
        return *stored;
    }
    // Compressed tables were turned away above, so this leaves two accepted states: loaded and not
    // loaded.
    if (!IsLoaded() && m_TableState != TABLESTATE_NOTLOADED) {
        DBO_FAIL("This is an invalid table state.");
        return *stored;
    }
    // With no engine tables to resize, the limit is only recorded. PostLoadEvent reads the insert
    // limit when it sizes the table.
    if (!IsLoaded()) {
        *stored = maximum;
        return *stored;
    }
    // A limit may shrink only while the recorded changes still fit. With a limit of 50 and 30 rows
    // in the delta table, 40 is accepted, but 20 is refused and the limit stays 50.
    if (maximum != 0xFFFF && maximum < *stored && RowCount(delta) > maximum) {
        DBO_FAIL("Changing the number of rows would truncate rows on this table.  The difflist would be corrupted.");
        maximum = *stored;
    }
    // On a loaded table the marker is turned into the current row count, so a plain number is what
    // gets stored.
    if (maximum == 0xFFFF) maximum = RowCount(m_pTable);
    // If the delta table cannot be resized, this leaves before the main table or the stored limit
    // is touched.
    if (delta != nullptr && delta->IncreaseRowNumber(maximum) != KDB_ERROR_NONE) return *stored;
    // Inserted rows also take space in the main table, so its capacity moves by the change in the
    // limit: capacity 120 with the limit going from 20 to 50 becomes 150. The old limit is needed
    // for this, which is why it is overwritten only afterwards.
    if (limit == Limit::kInsert && m_pTable != nullptr) {
        const uint16_t capacity = uint16_t(Capacity(m_pTable) + maximum - *stored);
        m_pTable->IncreaseRowNumber(capacity);
    }
    *stored = maximum;
    return *stored;
}

unsigned DBoTable::GetInsertableRowsRemaining() const {
    DBO_ASSERT(IsDiffListEnabled(), "This feature is only available when difflists are enabled.");
    DBO_ASSERT(IsLoaded(), "Can not access target table, '%s' is not loaded.", m_Name);
    DBO_ASSERT(m_pInsertDeltaTable != nullptr, "Insert delta table is NULL.");
    if (m_pInsertDeltaTable == nullptr) return 0;
    // Counted on the delta table, not the main one: room for 20 inserts with 5 recorded leaves 15.
    return unsigned(Capacity(m_pInsertDeltaTable) - RowCount(m_pInsertDeltaTable));
}

unsigned DBoTable::GetUpdatableRowsRemaining() const {
    DBO_ASSERT(IsDiffListEnabled(), "This feature is only available when difflists are enabled.");
    DBO_ASSERT(IsLoaded(), "Can not access target table, '%s' is not loaded.", m_Name);
    DBO_ASSERT(m_pUpdateDeltaTable != nullptr, "Update delta table is NULL.");
    // A missing delta table means that no change can be recorded, hence 0.
    if (m_pUpdateDeltaTable == nullptr) return 0;
    return unsigned(Capacity(m_pUpdateDeltaTable) - RowCount(m_pUpdateDeltaTable));
}

unsigned DBoTable::GetDeletableRowsRemaining() const {
    DBO_ASSERT(IsDiffListEnabled(), "This feature is only available when difflists are enabled.");
    DBO_ASSERT(IsLoaded(), "Can not access target table, '%s' is not loaded.", m_Name);
    DBO_ASSERT(m_pDeleteDeltaTable != nullptr, "Delete delta table is NULL.");
    if (m_pDeleteDeltaTable == nullptr) return 0;
    return unsigned(Capacity(m_pDeleteDeltaTable) - RowCount(m_pDeleteDeltaTable));
}

// Derived fields.

int DBoTable::AddDerivedField(const char* name, DBOFIELDTYPES_e type, DBoDerivedFieldCallback callback,
                              DBODERIVEDFIELDS_CACHEMODES_e cacheMode) {
    DBO_ASSERT(name != nullptr, "name");
    if (name == nullptr) return -DBOERROR_SUCCESS;
    DBO_ASSERT(type != DBOFIELDTYPE_STRING || cacheMode == DBODERIVEDFIELDS_CACHEMODE_PRECACHED,
               "Derived field '%s' is of type string and thus must be PRECACHED.", name);
    const unsigned hash = DBoHashString(name);
    // Real and derived fields share one set of identities, so a name is refused if either kind
    // already has its hash. Two different names with equal hashes count as duplicates too.
    if (GetField(hash) != nullptr) {
        DBO_FAIL("DBoManager_c::AddDerivedField() Field: '%s' already exists.", name);
        return -DBOERROR_SUCCESS;
    }
    if (DBoManager_c::FindDerivedField(this, hash, DBOFINDMODE_ID) != nullptr) {
        DBO_FAIL("DBoManager_c::AddDerivedField() Derived Field: '%s' already exists.", name);
        return -DBOERROR_SUCCESS;
    }
    // The array is never grown here. A table whose array is full or was not allocated refuses the
    // field.
    if (m_NbDerivedFields >= DBO_MAX_DERIVED_FIELDS || m_pDerivedFields == nullptr) {
        DBO_FAIL("DBoManager_c::AddDerivedField() Table: '' can not have any more derived fields.");
        return -DBOERROR_SUCCESS;
    }
    // The count goes up only after every refusal has been passed, so a rejected call leaves the
    // list unchanged.
    DBoDerivedField& entry = m_pDerivedFields[m_NbDerivedFields++];
    // A long name is cut to fit the entry, but the hash was taken from the full name, so lookups
    // with the full name still succeed.
    std::snprintf(entry.m_Name, sizeof entry.m_Name, "%s", name);
    entry.m_HashID = hash;
    entry.m_CacheMode = cacheMode;
    entry.m_Callback = callback;
    entry.m_Type = uint32_t(type);
    entry.m_pParentTable = this;
    return -DBOERROR_SUCCESS;
}

// The hash arrives as a signed int and is cast back to unsigned for each comparison. The bits are
// unchanged, so a hash above 0x7FFFFFFF, passed as a negative number, still matches.
int DBoTable::AddDerivedField(int hash, DBOFIELDTYPES_e type, DBoDerivedFieldCallback callback,
                              DBODERIVEDFIELDS_CACHEMODES_e cacheMode) {
    DBO_ASSERT(type != DBOFIELDTYPE_STRING || cacheMode == DBODERIVEDFIELDS_CACHEMODE_PRECACHED,
               "Derived field '%u' is of type string and thus must be PRECACHED.", unsigned(hash));
    if (GetField(unsigned(hash)) != nullptr) {
        DBO_FAIL("DBoManager_c::AddDerivedField() Field: '%u' already exists.", unsigned(hash));
        return -DBOERROR_SUCCESS;
    }
    if (DBoManager_c::FindDerivedField(this, unsigned(hash), DBOFINDMODE_ID) != nullptr) {
        DBO_FAIL("DBoManager_c::AddDerivedField() Derived Field: '%u' already exists.", unsigned(hash));
        return -DBOERROR_SUCCESS;
    }
    if (m_NbDerivedFields >= DBO_MAX_DERIVED_FIELDS || m_pDerivedFields == nullptr) {
        DBO_FAIL("DBoManager_c::AddDerivedField() This table can not have any more derived fields.");
        return -DBOERROR_SUCCESS;
    }
    DBoDerivedField& entry = m_pDerivedFields[m_NbDerivedFields++];
    // There is no name to store, so a fixed text is used. Lookup and removal by the real name
    // still work because they compare hashes.
    std::snprintf(entry.m_Name, sizeof entry.m_Name, "%s", "unknown");
    entry.m_HashID = unsigned(hash);
    entry.m_CacheMode = cacheMode;
    entry.m_Callback = callback;
    entry.m_Type = uint32_t(type);
    entry.m_pParentTable = this;
    return -DBOERROR_SUCCESS;
}

int DBoTable::RemoveDerivedField(const char* name) {
    DBO_ASSERT(name != nullptr, "name");
    if (name == nullptr) return -DBOERROR_SUCCESS;
    const unsigned hash = DBoHashString(name);
    // The search is made here first so that a miss is reported with the name; the overload below
    // could only report the number. The cast to int selects that overload.
    for (unsigned i = 0; i < m_NbDerivedFields; ++i)
        if (m_pDerivedFields[i].m_HashID == hash) return RemoveDerivedField(int(hash));
    DBO_FAIL("DBoManager_c::RemoveDerivedField() Could not find derived field '%s'.", name);
    return -DBOERROR_SUCCESS;
}

int DBoTable::RemoveDerivedField(int hash) {
    unsigned at = 0;
    while (at < m_NbDerivedFields && m_pDerivedFields[at].m_HashID != unsigned(hash)) ++at;
    if (at == m_NbDerivedFields) {
        DBO_FAIL("DBoManager_c::RemoveDerivedField() Could not find derived field '%u'.", unsigned(hash));
        return -DBOERROR_SUCCESS;
    }
    // Closes the gap and keeps the order. Removing the first of three fields moves the other two
    // to positions 0 and 1, so indexes and pointers obtained earlier for later fields now refer to
    // a different entry.
    for (unsigned i = at; i + 1 < m_NbDerivedFields; ++i) m_pDerivedFields[i] = m_pDerivedFields[i + 1];
    // The vacated last slot still holds a copy of its neighbour, callback included, and is blanked
    // before the count drops.
    m_pDerivedFields[m_NbDerivedFields - 1] = DBoDerivedField();
    --m_NbDerivedFields;
    return -DBOERROR_SUCCESS;
}

// Indexes and column order.

int DBoTable::CreateIndices() const {
    if (m_pParentDatabase == nullptr || m_pTable == nullptr) return -DBOERROR_SUCCESS;
    const DBoDatabase& db = *m_pParentDatabase;
    for (unsigned i = 0; i < db.m_NbIndices; ++i) {
        const DBoIndex_s& index = db.m_pIndices[i];
        // The database keeps one list of indexes for all its tables; entries for other tables are
        // passed over.
        if (index.m_TableShortname != m_Shortname) continue;
        // One entry more than the largest number of index fields, to leave room for the
        // terminator. An index on two fields fills entries 0 and 1 and ends at entry 2.
        ColSort sort[DBoIndex_s::kMaxFields + 1] = {};
        unsigned n = 0;
        for (; n < index.m_NbIndexFields && n < DBoIndex_s::kMaxFields; ++n)
            sort[n] = {m_Shortname, index.m_pIndexFields[n].m_Shortname,
                       index.m_pIndexFields[n].m_SortDirection != 0 ? 1u : 0u, 0};
        // The list is passed without a length, so this entry with invalid references marks its
        // end. The loop stops at kMaxFields at the latest, which keeps this slot inside the array.
        sort[n] = {INVALIDREF, INVALIDREF, 3, 0};
        KDbError error = KDB_ERROR_NONE;
        m_pTable->CreateIndex(index.m_Shortname, sort, nullptr, false, &error);
        DBO_ASSERT(error == KDB_ERROR_NONE, "DBoManager_c::CreateIndices() Returned invalid error value.");
    }
    // Delta tables get an index only if the database was loaded with this mode, and only on the
    // primary key. A table without a key gets none.
    if (IsDiffListEnabled() && (db.m_LoadMode & DBOLOADMODE_ENABLEDIFFLISTINDICES) != 0) {
        DBO_ASSERT(db.IsDiffListEnabled(),
                   "This isn't possible.  This table has difflists enabled but the database doesn't.");
        const DBoField* key = GetPrimaryKey();
        Table* deltas[] = {m_pInsertDeltaTable, m_pDeleteDeltaTable, m_pUpdateDeltaTable};
        for (Table* delta : deltas) {
            if (delta == nullptr || key == nullptr) continue;
            // Uses the delta table's own reference, since it is a separate engine table, together
            // with the key column's shortname from the main table. The index is also named after
            // that column.
            ColSort sort[2] = {{delta->GetRef(), key->m_Shortname, 0, 0}, {INVALIDREF, INVALIDREF, 3, 0}};
            KDbError error = KDB_ERROR_NONE;
            delta->CreateIndex(key->m_Shortname, sort, nullptr, false, &error);
            DBO_ASSERT(error == KDB_ERROR_NONE, "DBoManager_c::CreateIndices() Returned invalid error value.");
        }
    }
    return -DBOERROR_SUCCESS;
}

// Numbers the fields by ascending shortname without moving them in the array: shortnames 30, 10,
// 20 receive columns 2, 0, 1. Each round gives the next position to the smallest shortname not yet
// numbered.
int DBoTable::ResolveKodbColIdx() {
    for (unsigned position = 0; position < m_NbFields; ++position) {
        DBoField* pick = nullptr;
        for (unsigned i = 0; i < m_NbFields; ++i) {
            DBoField& field = m_pFields[i];
            // The value 255 marks a field without a column, so all fields must hold it on entry; a
            // second call would find nothing to pick. The field count fits in 8 bits, so positions
            // end at 254 and cannot be confused with the marker.
            if (field.m_KodbColIdx != 255) continue;
            if (pick == nullptr || field.m_Shortname < pick->m_Shortname) pick = &field;
        }
        DBO_ASSERT(pick != nullptr, "No field left to resolve.");
        if (pick == nullptr) break;
        pick->m_KodbColIdx = uint8_t(position);
    }
    return -DBOERROR_SUCCESS;
}

}  // namespace Vy::Kodb
