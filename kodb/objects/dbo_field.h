// Fields of an object-layer table: stored fields bound to engine columns,
// derived fields computed by a callback per result row, deprecated fields
// that read as a fixed default, and the index records of the description.
#pragma once

#include <cstdint>

#include "kodb/objects/dbo_types.h"

namespace Vy::Kodb {

struct DBoTriggerData;
enum DBOTRIGGERTYPES_e : int32_t;
using DBoTriggerCallback = void (*)(unsigned triggerHash, DBOTRIGGERTYPES_e type, DBoTable* table, DBoField* field,
                                    int value);

class DBoField {
  public:
    DBoField() = default;
    virtual ~DBoField() = default;
    DBoField(const DBoField&) = default;  // the foreign-key text and triggers are shared
    DBoField& operator=(const DBoField&) = default;

    unsigned GetHashID() const { return m_HashID; }
    unsigned GetShortname() const { return m_Shortname; }
    const char* GetFKParentTableName() const { return m_pFKParentTableName; }
    int GetRangeLow() const { return m_RangeLow; }
    int GetRangeHigh() const { return m_RangeHigh; }
    DBOFIELDTYPES_e GetDataType() const { return DBOFIELDTYPES_e(m_Properties & DBOFIELDTYPES_MASK); }
    int GetIndex() const;
    const char* GetName() const { return m_Name; }
    DBoTable* GetParentTable() const { return m_pParentTable; }
    void SetProperties(unsigned bits) { m_Properties = bits; }
    unsigned GetProperties() const { return m_Properties; }
    void AddProperty(unsigned bits) { m_Properties |= bits; }
    void RemoveProperty(unsigned bits) { m_Properties &= ~bits; }
    bool CheckProperty(unsigned bits) const { return (m_Properties & bits) != 0; }
    uint8_t GetNbTriggers() const { return m_NbTriggers; }
    int AddTrigger(const char* name, DBOTRIGGERTYPES_e type, DBoTriggerCallback callback);
    int RemoveTrigger(const char* name);
    int RemoveAllTriggers();
    int CheckAndCallTriggers(DBOTRIGGERTYPES_e type, int value);

    DBoTable* m_pParentTable = nullptr;
    uint32_t m_HashID = 0;
    uint32_t m_Shortname = 0;
    uint32_t m_Properties = 0;
    uint16_t m_Depth = 0;
    uint8_t m_KodbColIdx = 255;
    int32_t m_RangeLow = 0;
    int32_t m_RangeHigh = 0;
    char* m_pFKParentTableName = nullptr;
    DBoTriggerData* m_pTriggerData = nullptr;
    uint8_t m_NbTriggers = 0;
    char m_Name[DBO_NAME_LENGTH] = {};
};

class DBoDerivedField {
  public:
    DBoTable* GetParentTable() const { return m_pParentTable; }
    unsigned GetHashID() const { return m_HashID; }
    const char* GetName() const { return m_Name; }
    DBOFIELDTYPES_e GetDataType() const { return DBOFIELDTYPES_e(m_Type & DBOFIELDTYPES_MASK); }

    DBoTable* m_pParentTable = nullptr;
    uint32_t m_HashID = 0;
    char m_Name[DBO_NAME_LENGTH] = {};
    uint32_t m_Type = 0;
    DBODERIVEDFIELDS_CACHEMODES_e m_CacheMode = DBODERIVEDFIELDS_CACHEMODES_e(0);
    DBoDerivedFieldCallback m_Callback = nullptr;
};

class DBoDeprecatedField {
  public:
    static constexpr unsigned kReasonSize = 10752;

    uint32_t m_TableHashID = 0;
    uint32_t m_FieldHashID = 0;
    char m_TableName[DBO_NAME_LENGTH] = {};
    char m_FieldName[DBO_NAME_LENGTH] = {};
    uint32_t m_Type = 0;
    char* m_pDeprecatedReason = nullptr;  // owned, kReasonSize bytes
    int32_t m_DefaultValue = 0;
};

struct DBoIndexField_s {
    uint32_t m_Shortname;
    int32_t m_SortDirection;
};

struct DBoIndex_s {
    static constexpr unsigned kMaxFields = 4;
    uint32_t m_Shortname;
    uint32_t m_TableShortname;
    DBoIndexField_s* m_pIndexFields;  // owned
    uint32_t m_NbIndexFields;
};

}  // namespace Vy::Kodb
