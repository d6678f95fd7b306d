// The manager's statement factories.
#include <cstdio>

#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/query_processor.h"

namespace Vy::Kodb {

namespace {

QueryProcessor::WriteQueryData* NewData(DBoManager_c* manager, DBoDatabase* database, const char* label,
                                        const char* table, unsigned hash) {
    auto* data = DBoNew<QueryProcessor::WriteQueryData>(label);
    if (data == nullptr) return nullptr;
    data->m_pManager = manager;
    data->m_pDatabase = database;
    data->m_TableHash = table != nullptr ? DBoHashString(table) : hash;
    if (table != nullptr) std::snprintf(data->m_TableName, DBO_NAME_LENGTH, "%s", table);
    return data;
}

}  // namespace

QueryProcessor::InsertSetResult DBoManager_c::Insert(const char* table) {
    QueryProcessor::InsertResult insert(NewData(this, m_pDatabase, "InsertQueryData", table, 0));
    return insert.Set();
}

QueryProcessor::InsertSetResult DBoManager_c::Insert(unsigned tableIdentity) {
    QueryProcessor::InsertResult insert(NewData(this, m_pDatabase, "InsertQueryData", nullptr, tableIdentity));
    return insert.Set();
}

QueryProcessor::UpdateSetResult DBoManager_c::Update(const char* table) {
    QueryProcessor::UpdateResult update(NewData(this, m_pDatabase, "UpdateQueryData", table, 0));
    return update.Set();
}

QueryProcessor::UpdateSetResult DBoManager_c::Update(unsigned tableIdentity) {
    QueryProcessor::UpdateResult update(NewData(this, m_pDatabase, "UpdateQueryData", nullptr, tableIdentity));
    return update.Set();
}

QueryProcessor::DeleteResult DBoManager_c::Delete() {
    return QueryProcessor::DeleteResult(NewData(this, m_pDatabase, "DeleteQueryData", nullptr, 0));
}

QueryProcessor::CopyResult DBoManager_c::Copy() {
    return QueryProcessor::CopyResult(NewData(this, m_pDatabase, "CopyQueryData", nullptr, 0));
}

}  // namespace Vy::Kodb
