// Triggers of tables and fields, and the bridge from the engine's row
// callbacks. The bridge is registered with a table's engine table exactly
// while some trigger of the table or of its fields needs row events, so
// tables without such triggers pay nothing per row.
#include "kodb/objects/dbo_trigger.h"

#include <cstring>

#include "kodb/engine/table.h"
#include "kodb/objects/dbo_database.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"

namespace Vy::Kodb {

namespace {

const char* const kTriggerTag = "Space for trigger data.";

// The shared body of adding to a table's or a field's trigger array.
bool AddToArray(DBoTriggerData*& array, uint8_t& count, const char* name, DBOTRIGGERTYPES_e type,
                DBoTriggerCallback callback, const char* fullMessage) {
    DBO_ASSERT(name != nullptr, "Trigger name must not be null.");
    if (name == nullptr) return false;
    DBO_ASSERT(count < DBO_MAX_TRIGGERS, "%s", fullMessage);
    if (count >= DBO_MAX_TRIGGERS) return false;
    const unsigned hash = DBoHashString(name);
    for (unsigned i = 0; i < count; ++i) {
        if (array[i].m_uHashID == hash) {
            DBO_FAIL("This trigger name has been used before.");
            return false;
        }
    }
    if (array == nullptr) array = DBoNewArray<DBoTriggerData>(DBO_MAX_TRIGGERS, kTriggerTag);
    if (array == nullptr) return false;
    array[count++] = DBoTriggerData{hash, callback, type};
    return true;
}

// Removes the first trigger named `name`; its type, or 0 when none was found.
int32_t RemoveFromArray(DBoTriggerData* array, uint8_t& count, const char* name) {
    DBO_ASSERT(name != nullptr, "Trigger name must not be null.");
    if (name == nullptr || array == nullptr) {
        DBO_FAIL("Could not find trigger to remove.");
        return 0;
    }
    const unsigned hash = DBoHashString(name);
    for (unsigned i = 0; i < count; ++i) {
        if (array[i].m_uHashID != hash) continue;
        const int32_t type = array[i].m_Type;
        for (unsigned k = i; k + 1 < count; ++k) array[k] = array[k + 1];
        array[--count] = DBoTriggerData();
        return type;
    }
    DBO_FAIL("Could not find trigger to remove.");
    return 0;
}

void Raise(const DBoTriggerData* array, uint8_t count, DBOTRIGGERTYPES_e type, DBoTable* table, DBoField* field,
           int value) {
    DBoManager_c* manager = table != nullptr && table->m_pParentDatabase != nullptr
                                ? table->m_pParentDatabase->m_pManager
                                : nullptr;
    DBO_ASSERT(manager != nullptr, "The table has no manager.");
    for (unsigned i = 0; i < count; ++i) {
        if (array[i].m_Type != type) continue;
        DBoTriggerEventDataNode event;
        event.m_Data = array[i];
        event.m_pTable = table;
        event.m_pField = field;
        event.m_Value = value;
        if (manager != nullptr)
            manager->SendNotification(&event);
        else
            DBoManager_c::CallNotification(&event);
    }
}

}  // namespace

// Table triggers.

void DBoTable::AddRowEventUser() {
    if (++m_NbTriggersDependOnKodbTriggers == 1 && m_pTable != nullptr) {
        [[maybe_unused]] const KDbError error = m_pTable->AddTrigger(DBoHandleKODBTriggers);
        DBO_ASSERT(error == KDB_ERROR_NONE, "Could not register the row callback.");
    }
}

void DBoTable::RemoveRowEventUser() {
    DBO_ASSERT(m_NbTriggersDependOnKodbTriggers > 0, "No trigger depends on row events.");
    if (m_NbTriggersDependOnKodbTriggers == 0) return;
    if (--m_NbTriggersDependOnKodbTriggers == 0 && m_pTable != nullptr) {
        [[maybe_unused]] const KDbError error = m_pTable->RemoveTrigger(DBoHandleKODBTriggers);
        DBO_ASSERT(error == KDB_ERROR_NONE, "Could not remove the row callback.");
    }
}

void DBoTable::HandleKODBTriggers(unsigned databaseRef, unsigned tableRef, int kind, ColLiteral* oldRow,
                                  ColLiteral* newRow) {
    DBoHandleKODBTriggers(databaseRef, tableRef, TableTriggerType(kind), oldRow, newRow);
}

void DBoTable::RegisterRowCallback() {
    if (m_NbTriggersDependOnKodbTriggers == 0 || m_pTable == nullptr) return;
    m_pTable->RemoveAllTriggers();
    [[maybe_unused]] const KDbError error = m_pTable->AddTrigger(DBoHandleKODBTriggers);
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not register the row callback.");
}

int DBoTable::AddTrigger(const char* name, DBOTRIGGERTYPES_e type, DBoTriggerCallback callback) {
    const bool valid = type >= DBOTRIGGERTYPE_TABLES_START && type <= DBOTRIGGERTYPE_TABLES_END;
    DBO_ASSERT(valid, "This trigger type is not valid for a table.");
    if (!valid) return -DBOERROR_SUCCESS;
    if (!AddToArray(m_pTriggerData, m_NbTriggers, name, type, callback,
                    "This table already has the maximum number of triggers.  See Vesk group to raise this limit."))
        return -DBOERROR_SUCCESS;
    if (DBoTriggerNeedsRowEvents(type)) AddRowEventUser();
    return -DBOERROR_SUCCESS;
}

int DBoTable::RemoveTrigger(const char* name) {
    const int32_t type = RemoveFromArray(m_pTriggerData, m_NbTriggers, name);
    if (DBoTriggerNeedsRowEvents(type)) RemoveRowEventUser();
    return -DBOERROR_SUCCESS;
}

int DBoTable::RemoveAllTriggers() {
    for (unsigned i = 0; i < m_NbTriggers; ++i) {
        if (DBoTriggerNeedsRowEvents(m_pTriggerData[i].m_Type)) RemoveRowEventUser();
        m_pTriggerData[i] = DBoTriggerData();
    }
    m_NbTriggers = 0;
    return -DBOERROR_SUCCESS;
}

int DBoTable::CheckAndCallTriggers(DBOTRIGGERTYPES_e type, int value) {
    DBO_ASSERT(type >= DBOTRIGGERTYPE_TABLES_START && type <= DBOTRIGGERTYPE_TABLES_END,
               "This trigger type is not valid for a table.");
    if (m_pTriggerData != nullptr) Raise(m_pTriggerData, m_NbTriggers, type, this, nullptr, value);
    return -DBOERROR_SUCCESS;
}

int DBoTable::CheckAndCallTriggersForFields(DBOTRIGGERTYPES_e type, int value) {
    DBO_ASSERT(type >= DBOTRIGGERTYPE_FIELDS_START && type <= DBOTRIGGERTYPE_FIELDS_END,
               "This trigger type is not valid for a field.");
    if (m_NbFieldTriggers == 0) return -DBOERROR_SUCCESS;
    for (unsigned i = 0; i < m_NbFields; ++i) m_pFields[i].CheckAndCallTriggers(type, value);
    return -DBOERROR_SUCCESS;
}

// Field triggers.

int DBoField::AddTrigger(const char* name, DBOTRIGGERTYPES_e type, DBoTriggerCallback callback) {
    const bool valid = type >= DBOTRIGGERTYPE_FIELDS_START && type <= DBOTRIGGERTYPE_FIELDS_END;
    DBO_ASSERT(valid, "This trigger type is not valid for a field.");
    if (!valid || m_pParentTable == nullptr) return -DBOERROR_SUCCESS;
    if (!AddToArray(m_pTriggerData, m_NbTriggers, name, type, callback,
                    "This field already has the maximum number of triggers.  See Vesk group to raise this limit."))
        return -DBOERROR_SUCCESS;
    ++m_pParentTable->m_NbFieldTriggers;
    if (DBoTriggerNeedsRowEvents(type)) m_pParentTable->AddRowEventUser();
    return -DBOERROR_SUCCESS;
}

int DBoField::RemoveTrigger(const char* name) {
    const uint8_t before = m_NbTriggers;
    const int32_t type = RemoveFromArray(m_pTriggerData, m_NbTriggers, name);
    if (m_NbTriggers == before || m_pParentTable == nullptr) return -DBOERROR_SUCCESS;
    --m_pParentTable->m_NbFieldTriggers;
    if (DBoTriggerNeedsRowEvents(type)) m_pParentTable->RemoveRowEventUser();
    return -DBOERROR_SUCCESS;
}

int DBoField::RemoveAllTriggers() {
    for (unsigned i = 0; i < m_NbTriggers; ++i) {
        if (m_pParentTable != nullptr && DBoTriggerNeedsRowEvents(m_pTriggerData[i].m_Type))
            m_pParentTable->RemoveRowEventUser();
        m_pTriggerData[i] = DBoTriggerData();
    }
    if (m_pParentTable != nullptr) m_pParentTable->m_NbFieldTriggers = uint8_t(m_pParentTable->m_NbFieldTriggers - m_NbTriggers);
    m_NbTriggers = 0;
    return -DBOERROR_SUCCESS;
}

int DBoField::CheckAndCallTriggers(DBOTRIGGERTYPES_e type, int value) {
    DBO_ASSERT(type >= DBOTRIGGERTYPE_FIELDS_START && type <= DBOTRIGGERTYPE_FIELDS_END,
               "This trigger type is not valid for a field.");
    if (m_pTriggerData != nullptr) Raise(m_pTriggerData, m_NbTriggers, type, m_pParentTable, this, value);
    return -DBOERROR_SUCCESS;
}

// The bridge from the engine.

namespace {

const ColLiteral* FindColumn(const ColLiteral* row, uint32_t ref) {
    for (; row != nullptr && row->mColRef != INVALIDREF; ++row)
        if (row->mColRef == ref) return row;
    return nullptr;
}

}  // namespace

void DBoHandleKODBTriggers(unsigned databaseRef, unsigned tableRef, TableTriggerType kind, ColLiteral* oldRow,
                           ColLiteral* newRow) {
    DBoDatabase* database = DBoManager_c::FindDatabase(databaseRef, DBOFINDMODE_SHORTNAME);
    DBoTable* table = database == nullptr ? nullptr : DBoManager_c::FindTable(database, tableRef, DBOFINDMODE_SHORTNAME);
    DBO_ASSERT(table != nullptr, "Someone is misbehaving.  Contact Vesk.");
    if (table == nullptr) return;
    const DBoField* key = table->GetPrimaryKey();
    DBO_ASSERT(key != nullptr, "Primary key could not be found.");
    if (key == nullptr) return;
    switch (kind) {
        case KDB_TRIGGER_INSERT:
        case KDB_TRIGGER_DELETE: {
            const bool insert = kind == KDB_TRIGGER_INSERT;
            const ColLiteral* column = FindColumn(insert ? newRow : oldRow, key->m_Shortname);
            if (column == nullptr) return;
            const int value = int(unsigned(key->m_RangeLow) + column->mData.mUintData);
            table->CheckAndCallTriggers(insert ? DBOTRIGGERTYPE_TABLEROWINSERTED : DBOTRIGGERTYPE_TABLEROWDELETED, value);
            table->CheckAndCallTriggersForFields(
                insert ? DBOTRIGGERTYPE_FIELDROWINSERTED : DBOTRIGGERTYPE_FIELDROWDELETED, value);
            return;
        }
        case KDB_TRIGGER_UPDATE: {
            const ColLiteral* column = FindColumn(oldRow, key->m_Shortname);
            DBO_ASSERT(column != nullptr, "Primary key could not be found.");
            const int value = int(unsigned(key->m_RangeLow) + (column != nullptr ? column->mData.mUintData : 0));
            table->CheckAndCallTriggers(DBOTRIGGERTYPE_TABLEROWUPDATED, value);
            if (table->m_NbFieldTriggers == 0 || oldRow == nullptr || newRow == nullptr) return;
            for (unsigned i = 0; oldRow[i].mColRef != INVALIDREF && newRow[i].mColRef != INVALIDREF; ++i) {
                DBoField* field = DBoManager_c::FindField(table, oldRow[i].mColRef, DBOFINDMODE_SHORTNAME);
                if (field == nullptr || field->m_NbTriggers == 0) continue;
                bool changed;
                if (field->GetDataType() == DBOFIELDTYPE_STRING) {
                    const char* a = oldRow[i].mData.mStringData;
                    const char* b = newRow[i].mData.mStringData;
                    changed = (a == nullptr) != (b == nullptr) || (a != nullptr && std::strcmp(a, b) != 0);
                } else {
                    changed = oldRow[i].mData.mUintData != newRow[i].mData.mUintData;
                }
                if (changed) field->CheckAndCallTriggers(DBOTRIGGERTYPE_FIELDUPDATED, value);
            }
            return;
        }
        default:
            DBO_FAIL("Unsupported kodb callback.");
            return;
    }
}

}  // namespace Vy::Kodb
