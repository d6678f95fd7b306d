#include "kodb/objects/qp_write_common.h"

#include <cstring>

#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_helpers.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"

namespace Vy::Kodb::QueryProcessor {

// The description.

WriteQueryData::WriteQueryData(const WriteQueryData& other) { CopyFrom(other); }

WriteQueryData& WriteQueryData::operator=(const WriteQueryData& other) {
    if (this == &other) return *this;
    DBoDelete(m_pSetExpr);
    DBoDelete(m_pWhereExpr);
    CopyFrom(other);
    return *this;
}

void WriteQueryData::CopyFrom(const WriteQueryData& other) {
    m_pManager = other.m_pManager;
    m_pDatabase = other.m_pDatabase;
    m_TableHash = other.m_TableHash;
    std::memcpy(m_TableName, other.m_TableName, sizeof m_TableName);
    m_DestTableHash = other.m_DestTableHash;
    std::memcpy(m_DestTableName, other.m_DestTableName, sizeof m_DestTableName);
    const char* tag = "DBoQueryProcessor::AttribExpr::Constructor";
    m_pSetExpr = other.m_pSetExpr == nullptr ? nullptr : DBoNew<AttribExpr>(tag, *other.m_pSetExpr);
    m_pWhereExpr = other.m_pWhereExpr == nullptr ? nullptr : DBoNew<AttribExpr>(tag, *other.m_pWhereExpr);
}

void WriteQueryData::Reset() {
    m_pManager = nullptr;
    m_pDatabase = nullptr;
    m_TableHash = 0;
    m_DestTableHash = 0;
    std::strcpy(m_TableName, "Destructed");
    std::strcpy(m_DestTableName, "Destructed");
    DBoDelete(m_pSetExpr);
    DBoDelete(m_pWhereExpr);
    m_pSetExpr = nullptr;
    m_pWhereExpr = nullptr;
}

WriteStep& WriteStep::operator=(const WriteStep& other) {
    if (this == &other) return *this;
    DBoDelete(m_pData);
    m_pData = other.Take();
    return *this;
}

WriteStep::~WriteStep() {
    DBO_ASSERT(m_pData == nullptr, "Must call Execute() or Cancel() before destructor.");
    DBoDelete(m_pData);
}

void WriteStep::Cancel() {
    DBoDelete(m_pData);
    m_pData = nullptr;
}

KDbError InsertRowByRef(uint32_t dbRef, uint32_t tableRef, ColLiteral* literals, KDbReturn* ret) {
    Database* database = DbManager::FindDb(dbRef);
    if (database == nullptr) return KDB_ERROR_DBNOTFOUND;
    Table* table = database->FindTable(tableRef);
    if (table == nullptr) return KDB_ERROR_TABLENOTFOUND;
    return table->InsertRow(literals, ret);
}

namespace detail {

DBoTable* FindTable(const WriteQueryData* data) {
    if (data == nullptr || data->m_pDatabase == nullptr) return nullptr;
    return DBoManager_c::FindTable(data->m_pDatabase, data->m_TableHash, DBOFINDMODE_ID);
}

Filter::Filter(AttribExpr* expr, DBoDatabase* database, const DBoTable* table) {
    if (expr == nullptr) return;
    const DBoTable* tables[1] = {table};
    mUsed = expr->CreateExprNodeTree(mNodes, DBOQUERYPROCESSOR_MAX_FILTER_NODES, database, 1, tables) > 0;
    mRefused = !mUsed;
    DBO_ASSERT(!mRefused, "The where expression could not be built; the statement changes nothing.");
}

uint32_t* CollectKeys(DBoDatabase* database, DBoTable* table, ExprNode* filter, unsigned* count) {
    *count = 0;
    const DBoField* key = table->GetPrimaryKey();
    if (key == nullptr || database->m_pDatabase == nullptr) return nullptr;
    JoinExpr joins[2] = {{table->m_Shortname, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    KDbReturn ret;
    Query* query = Query::Select(database->m_pDatabase, joins, filter, nullptr, false, &ret, "", 0);
    if (query == nullptr) return nullptr;
    uint16_t rows = 0;
    query->GetNumberOfRows(&rows);
    uint32_t* keys = rows == 0 ? nullptr : static_cast<uint32_t*>(DBoAlloc(sizeof(uint32_t) * rows, "Keys of a write."));
    ColLiteral literal[2] = {};
    literal[0].mTableRef = table->m_Shortname;
    literal[0].mColRef = key->m_Shortname;
    literal[0].mColIdx = NOCOLUMN;
    literal[1].mColRef = INVALIDREF;
    literal[1].mTableRef = INVALIDREF;
    for (unsigned r = 0; keys != nullptr && r < rows; ++r) {
        if (query->Retrieve(r == 0 ? KDB_SEEK_FIRST : KDB_SEEK_CURRENT, r == 0 ? 0 : 1, literal) != KDB_ERROR_NONE) break;
        keys[(*count)++] = literal[0].mData.mUintData;
    }
    query->Destroy();
    return keys;
}

RowLiterals::RowLiterals(const DBoTable* table, bool updatableOnly, bool withKey) : mTable(table) {
    const DBoField* key = table->GetPrimaryKey();
    for (unsigned f = 0; f < table->m_NbFields && mCount < 256; ++f) {
        const DBoField& field = *table->GetFieldByIndex(int(f));
        const bool isKey = &field == key;
        if (isKey && !withKey) continue;
        if (!isKey && updatableOnly && !field.CheckProperty(DBOFIELDPROPERTY_UPDATE)) continue;
        ColLiteral& literal = mLiterals[mCount++];
        literal.mTableRef = table->m_Shortname;
        literal.mColRef = field.m_Shortname;
        literal.mColIdx = NOCOLUMN;
        if (field.GetDataType() == DBOFIELDTYPE_STRING) {
            const unsigned size = field.m_Depth / 8u + 1u;
            literal.mData.mStringData =
                static_cast<char*>(DBoAlloc(size, "DeleteFromResult::Execute::Database temporary storage (char8_t*)."));
            if (literal.mData.mStringData != nullptr) std::memset(literal.mData.mStringData, 0, size);
        }
    }
    mLiterals[mCount].mColRef = INVALIDREF;
    mLiterals[mCount].mTableRef = INVALIDREF;
}

RowLiterals::~RowLiterals() {
    for (unsigned i = 0; i < mCount; ++i) {
        const DBoField* field = DBoManager_c::FindField(mTable, mLiterals[i].mColRef, DBOFINDMODE_SHORTNAME);
        if (field != nullptr && field->GetDataType() == DBOFIELDTYPE_STRING) DBoFree(mLiterals[i].mData.mStringData);
    }
}

KDbError CopyRowByKey(DBoDatabase* database, DBoTable* table, uint32_t key, Table* target) {
    const DBoField* pk = table->GetPrimaryKey();
    if (pk == nullptr || target == nullptr) return KDB_ERROR_BADARG;
    RowLiterals literals(table, false, true);
    JoinExpr joins[2] = {{table->m_Shortname, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ExprNode filter(table->m_Shortname, pk->m_Shortname, KDB_OP_EQ, key, KDB_COLTYPE_UINT);
    KDbReturn ret;
    const KDbError error = KDbQryRowCopyTrig(database->m_pDatabase, joins, &filter, literals.Get(), target, &ret);
    return error != KDB_ERROR_NONE ? error : ret.mError;
}

bool HasKey(Database* database, uint32_t tableRef, uint32_t column, uint32_t key) {
    if (database == nullptr || database->FindTable(tableRef) == nullptr) return false;
    JoinExpr joins[2] = {{tableRef, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ExprNode filter(tableRef, column, KDB_OP_EQ, key, KDB_COLTYPE_UINT);
    KDbReturn ret;
    Query* query = Query::Select(database, joins, &filter, nullptr, false, &ret, "", 0);
    uint16_t rows = 0;
    if (query != nullptr) {
        query->GetNumberOfRows(&rows);
        query->Destroy();
    }
    return rows > 0;
}

}  // namespace detail
}  // namespace Vy::Kodb::QueryProcessor
