#include "kodb/objects/dbo_field_types.h"

#include "kodb/objects/dbo_hash.h"

namespace Vy::Kodb {

const DBoFieldTypeEntry_s* GetFieldTypeTable() {
    static const DBoFieldTypeEntry_s table[DBO_NB_FIELDTYPES] = {
        {DBoHashString("DBOFIELDTYPE_INTEGER"), DBOFIELDTYPE_INTEGER},
        {DBoHashString("DBOFIELDTYPE_STRING"), DBOFIELDTYPE_STRING},
        {DBoHashString("DBOFIELDTYPE_REAL"), DBOFIELDTYPE_REAL},
        {DBoHashString("DBOFIELDTYPE_DATE"), DBOFIELDTYPE_DATE},
        {DBoHashString("DBOFIELDTYPE_TIME"), DBOFIELDTYPE_TIME},
    };
    return table;
}

int FindFieldTypeByHash(unsigned hash) {
    const DBoFieldTypeEntry_s* table = GetFieldTypeTable();
    for (int i = 0; i < DBO_NB_FIELDTYPES; ++i)
        if (table[i].m_HashID == hash) return table[i].m_Type;
    return 0;
}

}  // namespace Vy::Kodb
