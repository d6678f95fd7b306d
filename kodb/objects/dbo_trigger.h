// Trigger events of the object layer. A trigger that fires builds one event
// node and hands it to DBoManager_c::SendNotification, which calls the
// callback at once or queues a copy inside the thread's open notification
// transaction.
#pragma once

#include <cstdint>

#include "kodb/objects/dbo_types.h"

namespace Vy::Kodb {

enum DBOTRIGGERTYPES_e : int32_t {
    DBOTRIGGERTYPE_TABLELOADED = 1,
    DBOTRIGGERTYPE_TABLEUNLOADED = 2,
};

using DBoTriggerCallback = void (*)(unsigned triggerHash, int triggerType, DBoTable* table, DBoField* field,
                                    int value);

struct DBoTriggerEventDataNode {
    uint32_t m_TriggerHash = 0;
    DBoTriggerCallback m_Callback = nullptr;
    int32_t m_Type = 0;
    DBoTable* m_pTable = nullptr;
    DBoField* m_pField = nullptr;
    int32_t m_Value = 0;
    DBoTriggerEventDataNode* m_pNext = nullptr;
};

}  // namespace Vy::Kodb
