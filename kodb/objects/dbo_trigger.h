// Triggers of the object layer: named callbacks on a table (loaded,
// unloaded, compressed, decompressed, row inserted, deleted, updated) or on
// a field (row inserted, deleted, this field changed). A trigger that fires
// builds one event node and hands it to DBoManager_c::SendNotification,
// which calls the callback at once or queues a copy inside the thread's
// open notification transaction.
#pragma once

#include <cstdint>

#include "kodb/engine/table.h"
#include "kodb/objects/dbo_types.h"

namespace Vy::Kodb {

enum DBOTRIGGERTYPES_e : int32_t {
    DBOTRIGGERTYPE_TABLELOADED = 1,
    DBOTRIGGERTYPE_TABLEUNLOADED = 2,
    DBOTRIGGERTYPE_TABLECOMPRESSED = 3,
    DBOTRIGGERTYPE_TABLEDECOMPRESSED = 4,
    DBOTRIGGERTYPE_TABLEROWINSERTED = 5,
    DBOTRIGGERTYPE_TABLEROWDELETED = 6,
    DBOTRIGGERTYPE_TABLEROWUPDATED = 7,
    DBOTRIGGERTYPE_TABLEOTHER = 8,
    DBOTRIGGERTYPE_FIELDROWINSERTED = 9,
    DBOTRIGGERTYPE_FIELDROWDELETED = 10,
    DBOTRIGGERTYPE_FIELDUPDATED = 11,
    DBOTRIGGERTYPE_FIELDOTHER = 12,
};
constexpr int32_t DBOTRIGGERTYPE_TABLES_START = 1;
constexpr int32_t DBOTRIGGERTYPE_TABLES_END = 8;
constexpr int32_t DBOTRIGGERTYPE_FIELDS_START = 9;
constexpr int32_t DBOTRIGGERTYPE_FIELDS_END = 12;
constexpr int DBO_MAX_TRIGGERS = 8;

using DBoTriggerCallback = void (*)(unsigned triggerHash, DBOTRIGGERTYPES_e type, DBoTable* table, DBoField* field,
                                    int value);

// True for the types that need the engine's row callback.
constexpr bool DBoTriggerNeedsRowEvents(int32_t type) {
    return (type >= DBOTRIGGERTYPE_TABLEROWINSERTED && type <= DBOTRIGGERTYPE_TABLEROWUPDATED) ||
           (type >= DBOTRIGGERTYPE_FIELDROWINSERTED && type <= DBOTRIGGERTYPE_FIELDUPDATED);
}

struct DBoTriggerData {
    uint32_t m_uHashID = 0;
    DBoTriggerCallback m_Callback = nullptr;
    int32_t m_Type = 0;
};

struct DBoTriggerEventDataNode {
    DBoTriggerData m_Data;
    DBoTable* m_pTable = nullptr;
    DBoField* m_pField = nullptr;
    int32_t m_Value = -1;
    DBoTriggerEventDataNode* m_pNext = nullptr;
};

// The engine's row callback: turns row events of the engine into table and
// field events with the row's full primary key.
void DBoHandleKODBTriggers(unsigned databaseRef, unsigned tableRef, TableTriggerType kind, ColLiteral* oldRow,
                           ColLiteral* newRow);

}  // namespace Vy::Kodb
