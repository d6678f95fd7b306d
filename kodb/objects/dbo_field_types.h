// The field-type table: the name hash of each type's name and its value.
// Type names in a description are hashed and looked up here, so they match
// in any letter case.
#pragma once

#include "kodb/objects/dbo_types.h"

namespace Vy::Kodb {

struct DBoFieldTypeEntry_s {
    unsigned m_HashID;
    DBOFIELDTYPES_e m_Type;
};

constexpr int DBO_NB_FIELDTYPES = 5;
const DBoFieldTypeEntry_s* GetFieldTypeTable();
// The type whose name hashes to `hash`, or 0 when none does.
int FindFieldTypeByHash(unsigned hash);

}  // namespace Vy::Kodb
