#include "kodb/objects/qp_cursor.h"

#include <cstring>

#include "kodb/engine/database.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_helpers.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"

namespace Vy::Kodb::QueryProcessor {

namespace {

constexpr int kSuccess = -DBOQUERYPROCESSOR_ERROR_SUCCESS;

unsigned TextSize(const DBoField* field) { return field->m_Depth / 8u + 1u; }

// The fields saved into an update delta: updatable ones and the key.
bool Saved(const DBoField& field) {
    return field.CheckProperty(DBOFIELDPROPERTY_UPDATE) || field.CheckProperty(DBOFIELDPROPERTY_PRIMARYKEY);
}

void FreeCopyList(const DBoTable* table, ColLiteral* list) {
    if (list == nullptr) return;
    for (ColLiteral* literal = list; literal->mColRef != INVALIDREF; ++literal) {
        const DBoField* field = DBoManager_c::FindField(table, literal->mColRef, DBOFINDMODE_SHORTNAME);
        if (field != nullptr && field->GetDataType() == DBOFIELDTYPE_STRING) DBoFree(literal->mData.mStringData);
    }
    DBoFree(list);
}

}  // namespace

void DBoCursor::TakeOver(const DBoCursor& other) {
    auto& source = const_cast<DBoCursor&>(other);
    m_pQuery = source.m_pQuery;
    m_pSelectQueryData = source.m_pSelectQueryData;
    m_iNbSearchTables = source.m_iNbSearchTables;
    for (int i = 0; i < kMaxSearchTables; ++i) {
        m_apSearchTables[i] = source.m_apSearchTables[i];
        m_abRowCopiedToUpdateDelta[i] = source.m_abRowCopiedToUpdateDelta[i];
        m_apColumnsToCopyForUpdateDeltaPerTable[i] = source.m_apColumnsToCopyForUpdateDeltaPerTable[i];
        source.m_apColumnsToCopyForUpdateDeltaPerTable[i] = nullptr;
    }
    source.m_pQuery = nullptr;
    source.m_pSelectQueryData = nullptr;
}

DBoCursor::DBoCursor(const DBoCursor& other) { TakeOver(other); }

DBoCursor& DBoCursor::operator=(const DBoCursor& other) {
    if (this == &other) return *this;
    DBO_ASSERT(m_pQuery == nullptr,
               "This assignment operator is about to orphan some memory.  You need to call Destroy() first.");
    TakeOver(other);
    return *this;
}

DBoCursor::~DBoCursor() {
    DBO_ASSERT(m_pQuery == nullptr, "DBoCursor::Destroy() must be called first.");
    if (m_pQuery != nullptr) m_pQuery->Destroy();
    for (int i = 0; i < kMaxSearchTables; ++i) FreeCopyList(m_apSearchTables[i], m_apColumnsToCopyForUpdateDeltaPerTable[i]);
    DBoDelete(m_pSelectQueryData);
}

int DBoCursor::Initialize(Query* query, SelectQueryData* data) {
    m_pQuery = query;
    m_pSelectQueryData = data;
    if (data == nullptr || data->m_pDatabase == nullptr || !data->m_pDatabase->IsDiffListEnabled()) return kSuccess;
    m_iNbSearchTables = data->m_iNbJoins + 1;
    for (int i = 0; i < m_iNbSearchTables && i < kMaxSearchTables; ++i) {
        const unsigned hash = i == 0 ? data->m_TableHash : data->m_aJoinTableHash[i - 1];
        DBoTable* table = DBoManager_c::FindTable(data->m_pDatabase, hash, DBOFINDMODE_ID);
        DBO_ASSERT(table != nullptr, "Unable to find table.");
        m_apSearchTables[i] = table;
        if (table == nullptr || !table->IsDiffListEnabled()) continue;
        auto* list = static_cast<ColLiteral*>(
            DBoAlloc(sizeof(ColLiteral) * (table->m_NbFields + 1u), "Memory for ColLiterals for transfer in row copy."));
        DBO_ASSERT(list != nullptr, "Memory allocation failed.");
        if (list == nullptr) continue;
        unsigned n = 0;
        for (unsigned f = 0; f < table->m_NbFields; ++f) {
            const DBoField& field = *table->GetFieldByIndex(int(f));
            if (!Saved(field)) continue;
            ColLiteral& literal = list[n++];
            literal = ColLiteral{};
            literal.mTableRef = table->m_Shortname;
            literal.mColRef = field.m_Shortname;
            literal.mColIdx = NOCOLUMN;
            if (field.GetDataType() == DBOFIELDTYPE_STRING) {
                literal.mData.mStringData = static_cast<char*>(
                    DBoAlloc(TextSize(&field), "DBoCursor::Initialize::Database temporary storage (char8_t*)."));
                if (literal.mData.mStringData != nullptr) std::memset(literal.mData.mStringData, 0, TextSize(&field));
            } else {
                DBO_ASSERT(field.GetDataType() >= DBOFIELDTYPE_INTEGER && field.GetDataType() <= DBOFIELDTYPE_TIME,
                           "GQP::TableResult::Execute unknown type");
            }
        }
        list[n] = ColLiteral{};
        list[n].mColRef = INVALIDREF;
        list[n].mTableRef = INVALIDREF;
        m_apColumnsToCopyForUpdateDeltaPerTable[i] = list;
    }
    return kSuccess;
}

int DBoCursor::UnsafeSeek(DBOSEEKTYPES_e type, int count) {
    DBO_ASSERT(DBoManager_c::IsMutexLocked(), "You must lock the mutex using DBoManager_c::MutexLock() first.");
    return InternalSeek(type, count, false);
}

int DBoCursor::InternalSeek(DBOSEEKTYPES_e type, int count, bool lock) {
    DBO_ASSERT(m_pQuery != nullptr, "Query not initialized.");
    if (m_pQuery == nullptr) return 2;
    SeekType seek = KDB_SEEK_CURRENT;
    if (type == DBOSEEKTYPE_FIRST)
        seek = KDB_SEEK_FIRST;
    else if (type == DBOSEEKTYPE_LAST)
        seek = KDB_SEEK_LAST;
    else
        DBO_ASSERT(type == DBOSEEKTYPE_CURRENT, "Unknown seektype.");
    const KDbError error = lock ? m_pQuery->Seek(seek, count) : m_pQuery->UnsafeSeek(seek, count);
    std::memset(m_abRowCopiedToUpdateDelta, 0, sizeof m_abRowCopiedToUpdateDelta);
    if (error == KDB_ERROR_NONE) return kSuccess;
    if (error == KDB_ERROR_SEEKBOF) return 3;
    if (error == KDB_ERROR_SEEKEOF || error == KDB_ERROR_NOROWRESOLVE) return 2;
    DBO_FAIL("Could not query internal cursor.");
    return kSuccess;
}

uint16_t DBoCursor::GetRowCount() const {
    DBO_ASSERT(m_pQuery != nullptr, "Query not initialized.");
    uint16_t rows = 0;
    if (m_pQuery == nullptr) return 0;
    [[maybe_unused]] const KDbError error = m_pQuery->GetNumberOfRows(&rows);
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not query internal cursor.");
    return rows;
}

TableResult DBoCursor::CloneQuery() const {
    if (m_pSelectQueryData == nullptr) return TableResult();
    return TableResult(DBoNew<SelectQueryData>("SelectQueryData", *m_pSelectQueryData));
}

int DBoCursor::Destroy() {
    DBO_ASSERT(m_pQuery != nullptr, "Query not initialized.");
    if (m_pQuery != nullptr) {
        [[maybe_unused]] const KDbError error = m_pQuery->Destroy();
        DBO_ASSERT(error == KDB_ERROR_NONE, "Could not destroy internal cursor.");
        m_pQuery = nullptr;
    }
    for (int i = 0; i < kMaxSearchTables; ++i) {
        FreeCopyList(m_apSearchTables[i], m_apColumnsToCopyForUpdateDeltaPerTable[i]);
        m_apColumnsToCopyForUpdateDeltaPerTable[i] = nullptr;
    }
    DBoDelete(this);
    return kSuccess;
}

// Finding fields.

bool DBoCursor::FindByHash(unsigned tableHash, unsigned columnHash, DBOFIELDTYPES_e type, DBoTable** table,
                           DBoField** field) {
    *table = nullptr;
    *field = nullptr;
    DBO_ASSERT(m_pQuery != nullptr, "Query not initialized.");
    if (m_pQuery == nullptr || m_pSelectQueryData == nullptr || m_pSelectQueryData->m_pDatabase == nullptr) return false;
    const DBoDatabase* db = m_pSelectQueryData->m_pDatabase;
    if (tableHash != 0) {
        *table = db->GetTable(tableHash);
        DBO_ASSERT(*table != nullptr, "Can not find table.");
        if (*table != nullptr) *field = (*table)->GetField(columnHash);
    } else {
        for (int i = 0; i <= m_pSelectQueryData->m_iNbJoins && i < kMaxSearchTables; ++i) {
            const unsigned hash = i == 0 ? m_pSelectQueryData->m_TableHash : m_pSelectQueryData->m_aJoinTableHash[i - 1];
            DBoTable* candidate = db->GetTable(hash);
            DBO_ASSERT(candidate != nullptr, "Can not find table.");
            if (candidate == nullptr) continue;
            if (DBoField* found = candidate->GetField(columnHash)) {
                *table = candidate;
                *field = found;
                break;
            }
        }
    }
    DBO_ASSERT(*field != nullptr, "Can not find field.");
    if (*field == nullptr) return false;
    DBO_ASSERT((*field)->GetDataType() == type, "Wrong field type.");
    return (*field)->GetDataType() == type;
}

bool DBoCursor::FindByIndex(unsigned tableIdx, unsigned columnIdx, DBOFIELDTYPES_e type, DBoTable** table,
                            DBoField** field) {
    *table = nullptr;
    *field = nullptr;
    DBO_ASSERT(m_pQuery != nullptr, "Query not initialized.");
    if (m_pQuery == nullptr || m_pSelectQueryData == nullptr || m_pSelectQueryData->m_pDatabase == nullptr) return false;
    const DBoDatabase* db = m_pSelectQueryData->m_pDatabase;
    DBO_ASSERT(tableIdx < db->m_NbTables, "table index out of range.");
    if (tableIdx >= db->m_NbTables) return false;
    *table = db->GetTableByIndex(int(tableIdx));
    DBO_ASSERT(columnIdx < (*table)->m_NbFields, "field index out of range.");
    if (columnIdx >= (*table)->m_NbFields) return false;
    *field = (*table)->GetFieldByIndex(int(columnIdx));
    DBO_ASSERT((*field)->GetDataType() == type, "Wrong field type.");
    return (*field)->GetDataType() == type;
}

int DBoCursor::InternalGetFromHash(unsigned tableHash, unsigned columnHash, DBOFIELDTYPES_e type, void* value, bool lock) {
    DBoTable* table = nullptr;
    DBoField* field = nullptr;
    if (!FindByHash(tableHash, columnHash, type, &table, &field)) return kSuccess;
    return InternalGetFromTableField(table, field, type, value, lock);
}

int DBoCursor::InternalSetFromHash(unsigned tableHash, unsigned columnHash, DBOFIELDTYPES_e type, const void* value,
                                   bool lock) {
    DBoTable* table = nullptr;
    DBoField* field = nullptr;
    if (!FindByHash(tableHash, columnHash, type, &table, &field)) return kSuccess;
    return InternalSetFromTableField(table, field, type, value, lock);
}

int DBoCursor::InternalGetFromIndex(unsigned tableIdx, unsigned columnIdx, DBOFIELDTYPES_e type, void* value, bool lock) {
    DBoTable* table = nullptr;
    DBoField* field = nullptr;
    if (!FindByIndex(tableIdx, columnIdx, type, &table, &field)) return kSuccess;
    return InternalGetFromTableField(table, field, type, value, lock);
}

int DBoCursor::InternalSetFromIndex(unsigned tableIdx, unsigned columnIdx, DBOFIELDTYPES_e type, const void* value,
                                    bool lock) {
    DBoTable* table = nullptr;
    DBoField* field = nullptr;
    if (!FindByIndex(tableIdx, columnIdx, type, &table, &field)) return kSuccess;
    return InternalSetFromTableField(table, field, type, value, lock);
}

// Reading and writing one cell.

int DBoCursor::InternalGetFromTableField(DBoTable* table, DBoField* field, DBOFIELDTYPES_e type, void* value, bool lock) {
    DBO_ASSERT(table != nullptr && table->IsLoaded(), "Table is not loaded.");
    DBO_ASSERT(field != nullptr, "field");
    if (table == nullptr || !table->IsLoaded() || field == nullptr || m_pQuery == nullptr || value == nullptr)
        return kSuccess;
    ColLiteral literal[2] = {};
    literal[0].mTableRef = table->m_Shortname;
    literal[0].mColRef = field->m_Shortname;
    literal[0].mColIdx = NOCOLUMN;
    literal[1].mColRef = INVALIDREF;
    literal[1].mTableRef = INVALIDREF;
    char* text = nullptr;
    if (type == DBOFIELDTYPE_STRING) {
        text = static_cast<char*>(DBoAlloc(TextSize(field), "DBoCursor::GetFromHash::Database temporary storage (char8_t*)."));
        DBO_ASSERT(text != nullptr, "p != 0");
        if (text == nullptr) return kSuccess;
        std::memset(text, 0, TextSize(field));
        literal[0].mData.mStringData = text;
    }
    const KDbError error = lock ? m_pQuery->Retrieve(KDB_SEEK_CURRENT, 0, literal)
                                : m_pQuery->UnsafeRetrieve(KDB_SEEK_CURRENT, 0, literal);
    DBO_ASSERT(error == KDB_ERROR_NONE, "Error while trying to query internal cursor.  Is this cursor empty?");
    const uint32_t stored = error == KDB_ERROR_NONE ? literal[0].mData.mUintData : 0;
    switch (type) {
        case DBOFIELDTYPE_INTEGER: *static_cast<int32_t*>(value) = int32_t(uint32_t(field->GetRangeLow()) + stored); break;
        case DBOFIELDTYPE_REAL: *static_cast<float*>(value) = error == KDB_ERROR_NONE ? literal[0].mData.mFloatData : 0.0f; break;
        case DBOFIELDTYPE_STRING:
            DBO_ASSERT(std::strlen(text) < TextSize(field),
                       "DBoCursor::GetFromHash::Execute() Retrieved string greater than expected.  MEMORY STOMP!");
            DBoManager_c::GetUTF8String(error == KDB_ERROR_NONE ? text : "", static_cast<qv::core::String*>(value));
            break;
        case DBOFIELDTYPE_DATE:
            DBoManager_c::GetDate(int(uint32_t(field->GetRangeLow()) + stored), static_cast<DBoDate_s*>(value));
            break;
        case DBOFIELDTYPE_TIME:
            DBoManager_c::GetTime(int(uint32_t(field->GetRangeLow()) + stored), static_cast<DBoTime_s*>(value));
            break;
        default: DBO_FAIL("DBoCursor::GetFromHash::Execute unknown type"); break;
    }
    DBoFree(text);
    return kSuccess;
}

void DBoCursor::SaveRowBeforeChange(DBoTable* table, const DBoField* field, bool lock) {
    const DBoDatabase* db = m_pSelectQueryData == nullptr ? nullptr : m_pSelectQueryData->m_pDatabase;
    DBO_ASSERT(db != nullptr && db->IsDiffListEnabled(),
               "This isn't possible.  This table has difflists enabled but the database doesn't.");
    if (db == nullptr || !db->IsDiffListEnabled()) return;
    int slot = -1;
    for (int i = 0; i < m_iNbSearchTables && i < kMaxSearchTables; ++i)
        if (m_apSearchTables[i] == table) slot = i;
    DBO_ASSERT(slot >= 0, "Could not find target table in cursor?!?!");
    if (slot < 0 || m_abRowCopiedToUpdateDelta[slot] != 0) return;
    m_abRowCopiedToUpdateDelta[slot] = 1;
    const DBoField* key = table->GetPrimaryKey();
    DBO_ASSERT(key != nullptr, "Unable to find primary key.");
    if (key == nullptr) return;
    DBO_ASSERT(key != field, "Can not update a primary key.");
    ColLiteral literal[2] = {};
    literal[0].mTableRef = table->m_Shortname;
    literal[0].mColRef = key->m_Shortname;
    literal[0].mColIdx = NOCOLUMN;
    literal[1].mColRef = INVALIDREF;
    literal[1].mTableRef = INVALIDREF;
    const KDbError read = lock ? m_pQuery->Retrieve(KDB_SEEK_CURRENT, 0, literal)
                               : m_pQuery->UnsafeRetrieve(KDB_SEEK_CURRENT, 0, literal);
    if (read != KDB_ERROR_NONE) return;
    const uint32_t stored = literal[0].mData.mUintData;
    Database* deltas = db->m_pCLDatabase;
    DBO_ASSERT(deltas != nullptr, "The delta database does not exist.");
    if (deltas == nullptr || table->m_pUpdateDeltaTable == nullptr) return;
    auto recorded = [&](uint32_t deltaRef) {
        JoinExpr joins[2] = {{deltaRef, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        ExprNode filter(deltaRef, key->m_Shortname, KDB_OP_EQ, stored, KDB_COLTYPE_UINT);
        KDbReturn ret;
        Query* query = Query::Select(deltas, joins, &filter, nullptr, false, &ret, "", 0);
        if (query != nullptr) query->Destroy();
        return ret.mRowsAffected > 0;
    };
    if (recorded(table->m_UpdateDeltaShortname)) return;
    if (table->m_pInsertDeltaTable != nullptr && recorded(table->m_InsertDeltaShortname)) return;
    JoinExpr joins[2] = {{table->m_Shortname, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ExprNode filter(table->m_Shortname, key->m_Shortname, KDB_OP_EQ, stored, KDB_COLTYPE_UINT);
    KDbReturn ret;
    [[maybe_unused]] const KDbError copied = KDbQryRowCopyTrig(
        db->m_pDatabase, joins, &filter, m_apColumnsToCopyForUpdateDeltaPerTable[slot], table->m_pUpdateDeltaTable, &ret);
    DBO_ASSERT(copied == KDB_ERROR_NONE && ret.mError == KDB_ERROR_NONE,
               "Could not copy data from main to delta database.  It's possible that the max updates has been exceeded.");
}

int DBoCursor::InternalSetFromTableField(DBoTable* table, DBoField* field, DBOFIELDTYPES_e type, const void* value,
                                         bool lock) {
    DBO_ASSERT(table != nullptr && table->IsLoaded(), "Table is not loaded.");
    DBO_ASSERT(field != nullptr, "field");
    if (table == nullptr || !table->IsLoaded() || field == nullptr || m_pQuery == nullptr || value == nullptr)
        return kSuccess;
    DBO_ASSERT(field->CheckProperty(DBOFIELDPROPERTY_UPDATE), "Field is not updatable.");
    if (table->IsDiffListEnabled()) SaveRowBeforeChange(table, field, lock);
    ColLiteral literal[2] = {};
    literal[0].mTableRef = table->m_Shortname;
    literal[0].mColRef = field->m_Shortname;
    literal[0].mColIdx = NOCOLUMN;
    literal[1].mColRef = INVALIDREF;
    literal[1].mTableRef = INVALIDREF;
    switch (type) {
        case DBOFIELDTYPE_INTEGER: {
            const int32_t v = *static_cast<const int32_t*>(value);
            DBO_ASSERT(v >= field->GetRangeLow(), "Value out of range");
            DBO_ASSERT(field->GetRangeHigh() == 0 || v <= field->GetRangeHigh(), "Value out of range.");
            literal[0].mData.mUintData = uint32_t(v) - uint32_t(field->GetRangeLow());
            break;
        }
        case DBOFIELDTYPE_REAL: literal[0].mData.mFloatData = *static_cast<const float*>(value); break;
        case DBOFIELDTYPE_STRING:
            literal[0].mData.mStringData = DBoManager_c::SetUTF8String(static_cast<const qv::core::String*>(value));
            break;
        case DBOFIELDTYPE_DATE:
            literal[0].mData.mUintData = uint32_t(DBoManager_c::SetDate(static_cast<const DBoDate_s*>(value))) -
                                         uint32_t(field->GetRangeLow());
            break;
        case DBOFIELDTYPE_TIME:
            literal[0].mData.mUintData = uint32_t(DBoManager_c::SetTime(static_cast<const DBoTime_s*>(value))) -
                                         uint32_t(field->GetRangeLow());
            break;
        default: DBO_FAIL("DBoCursor::GetFromHash::Execute unknown type"); return kSuccess;
    }
    [[maybe_unused]] const KDbError error = lock ? m_pQuery->UpdateWithoutTrigger(KDB_SEEK_CURRENT, 0, literal)
                                : m_pQuery->UnsafeUpdateWithoutTrigger(KDB_SEEK_CURRENT, 0, literal);
    DBO_ASSERT(error == KDB_ERROR_NONE, "Error while trying to update internal cursor.  Is this cursor empty?");
    return kSuccess;
}

// The typed accessors.

#define DBO_CURSOR_ACCESSOR_BODIES(Prefix, Word, Type, Code, GetOp, SetOp)                                             \
    Type DBoCursor::Prefix##Get##Word(const char* column) {                                                        \
        Type value{};                                                                                              \
        GetOp(0, DBoHashString(column), Code, &value);                                                               \
        return value;                                                                                              \
    }                                                                                                              \
    Type DBoCursor::Prefix##Get##Word(const char* table, const char* column) {                                     \
        Type value{};                                                                                              \
        GetOp(DBoHashString(table), DBoHashString(column), Code, &value);                                            \
        return value;                                                                                              \
    }                                                                                                              \
    Type DBoCursor::Prefix##Get##Word(Attrib attrib) {                                                             \
        Type value{};                                                                                              \
        GetOp(attrib.GetTableHash(), attrib.GetFieldHash(), Code, &value);                                           \
        return value;                                                                                              \
    }                                                                                                              \
    Type DBoCursor::Prefix##Get##Word##FromHash(unsigned columnHash) {                                             \
        Type value{};                                                                                              \
        GetOp(0, columnHash, Code, &value);                                                                          \
        return value;                                                                                              \
    }                                                                                                              \
    Type DBoCursor::Prefix##Get##Word##FromHash(unsigned tableHash, unsigned columnHash) {                         \
        Type value{};                                                                                              \
        GetOp(tableHash, columnHash, Code, &value);                                                                  \
        return value;                                                                                              \
    }                                                                                                              \
    Type DBoCursor::Prefix##Get##Word##FromIndex(unsigned tableIdx, unsigned fieldIdx) {                           \
        Type value{};                                                                                              \
        Prefix##GetFromIndex(tableIdx, fieldIdx, Code, &value);                                                    \
        return value;                                                                                              \
    }                                                                                                              \
    void DBoCursor::Prefix##Set##Word(const char* column, Type value) { SetOp(0, DBoHashString(column), Code, &value); } \
    void DBoCursor::Prefix##Set##Word(const char* table, const char* column, Type value) {                         \
        SetOp(DBoHashString(table), DBoHashString(column), Code, &value);                                            \
    }                                                                                                              \
    void DBoCursor::Prefix##Set##Word(Attrib attrib, Type value) {                                                 \
        SetOp(attrib.GetTableHash(), attrib.GetFieldHash(), Code, &value);                                           \
    }                                                                                                              \
    void DBoCursor::Prefix##Set##Word##FromHash(unsigned columnHash, Type value) { SetOp(0, columnHash, Code, &value); } \
    void DBoCursor::Prefix##Set##Word##FromHash(unsigned tableHash, unsigned columnHash, Type value) {             \
        SetOp(tableHash, columnHash, Code, &value);                                                                  \
    }                                                                                                              \
    void DBoCursor::Prefix##Set##Word##FromIndex(unsigned tableIdx, unsigned fieldIdx, Type value) {               \
        Prefix##SetFromIndex(tableIdx, fieldIdx, Code, &value);                                                    \
    }
#define DBO_CURSOR_ACCESSOR_SET(Prefix)                                                                                   \
    DBO_CURSOR_ACCESSOR_BODIES(Prefix, Integer, int32_t, DBOFIELDTYPE_INTEGER, Prefix##GetFromHash, Prefix##SetFromHash) \
    DBO_CURSOR_ACCESSOR_BODIES(Prefix, Real, float, DBOFIELDTYPE_REAL, Prefix##GetFromHash, Prefix##SetFromHash)          \
    DBO_CURSOR_ACCESSOR_BODIES(Prefix, String, qv::core::String, DBOFIELDTYPE_STRING, Prefix##GetFromHash,              \
                               Prefix##SetFromHash)                                                                     \
    DBO_CURSOR_ACCESSOR_BODIES(Prefix, Date, DBoDate_s, DBOFIELDTYPE_DATE, Prefix##GetFromHash, Prefix##SetFromHash)      \
    DBO_CURSOR_ACCESSOR_BODIES(Prefix, Time, DBoTime_s, DBOFIELDTYPE_TIME, Prefix##GetFromHash, Prefix##SetFromHash)
DBO_CURSOR_ACCESSOR_SET()
DBO_CURSOR_ACCESSOR_SET(Unsafe)
#undef DBO_CURSOR_ACCESSOR_SET
#undef DBO_CURSOR_ACCESSOR_BODIES

}  // namespace Vy::Kodb::QueryProcessor
