// Insert, update and delete statements.
#include "kodb/objects/qp_write.h"

#include <cstring>

#include "kodb/engine/database.h"
#include "kodb/engine/query_helpers.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"
#include "kodb/objects/qp_write_common.h"

namespace Vy::Kodb::QueryProcessor {

using detail::CollectKeys;
using detail::Filter;
using detail::FindTable;
using detail::HasKey;

namespace {

const char* const kNoDiffDatabase = "This isn't possible.  This table has difflists enabled but the database doesn't.";

}  // namespace

// Insert.

InsertSetResult InsertResult::Set(AttribExpr& expr) {
    WriteQueryData* data = Take();
    if (data != nullptr) DBoCombineInto(&data->m_pSetExpr, expr, DBOQUERYPROCESSOR_ATTRIBEXPROP_AND);
    return InsertSetResult(data);
}

InsertSetResult InsertResult::Set() { return InsertSetResult(Take()); }

InsertSetResult& InsertSetResult::Set(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op) {
    if (m_pData != nullptr) DBoCombineInto(&m_pData->m_pSetExpr, expr, op);
    return *this;
}

int InsertSetResult::Execute() {
    int key = 0;
    return Execute(key);
}

int InsertSetResult::Execute(int& iPK) {
    WriteQueryData* data = Take();
    if (data == nullptr) return 0;
    int count = 0;
    DBoTable* table = FindTable(data);
    DBO_ASSERT(table != nullptr, "InsertSetResult::InsertSetResult() Could not find table to insert into.");
    const bool insertable = table != nullptr && table->CheckProperty(DBOTABLEPROPERTY_INSERT);
    DBO_ASSERT(table == nullptr || insertable, "InsertSetResult::InsertSetResult() Insert not enabled on this table.");
    DBO_ASSERT(table == nullptr || table->IsLoaded(), "In Insert query, '%s' is not loaded.", table->m_Name);
    const DBoField* key = table == nullptr ? nullptr : table->GetPrimaryKey();
    DBO_ASSERT(table == nullptr || key != nullptr, "Unable to find primary key");
    if (table != nullptr && insertable && table->IsLoaded() && key != nullptr) {
        ColLiteral literals[DBOQUERYPROCESSOR_MAX_LITERALS + 1] = {};
        const DBoTable* tables[1] = {table};
        int n = 0;
        if (data->m_pSetExpr != nullptr)
            n = data->m_pSetExpr->CreateColLiteralArray(literals, DBOQUERYPROCESSOR_MAX_LITERALS, data->m_pDatabase, 1,
                                                        tables) - 1;
        int assigned = 0;
        uint32_t stored = 0;
        if (data->m_pSetExpr != nullptr && data->m_pSetExpr->FindPK(data->m_pDatabase, &assigned) != nullptr) {
            stored = uint32_t(assigned) - uint32_t(key->GetRangeLow());
        } else {
            stored = table->InternalGetNextPK();
            literals[n] = ColLiteral{};
            literals[n].mTableRef = table->m_Shortname;
            literals[n].mColRef = key->m_Shortname;
            literals[n].mColIdx = NOCOLUMN;
            literals[n].mData.mUintData = stored;
            ++n;
        }
        literals[n] = ColLiteral{};
        literals[n].mColRef = INVALIDREF;
        literals[n].mTableRef = INVALIDREF;
        // A used key is refused: a table never holds two rows with one key.
        const bool used = HasKey(data->m_pDatabase->m_pDatabase, table->m_Shortname, key->m_Shortname, stored);
        DBO_ASSERT(!used, "PK: %d has already been used.", int(stored));
        if (!used) {
            KDbReturn ret;
            const KDbError error = InsertRowByRef(data->m_pDatabase->m_Shortname, table->m_Shortname, literals, &ret);
            DBO_ASSERT(error == KDB_ERROR_NONE, "Unable to insert a new row.  This is most likely due to exceeding maxinserts.");
            count = error == KDB_ERROR_NONE ? ret.mRowsAffected : 0;
            if (error == KDB_ERROR_NONE && table->IsDiffListEnabled()) {
                DBO_ASSERT(data->m_pDatabase->IsDiffListEnabled(), "%s", kNoDiffDatabase);
                ColLiteral keyOnly[2] = {};
                keyOnly[0].mTableRef = table->m_InsertDeltaShortname;
                keyOnly[0].mColRef = key->m_Shortname;
                keyOnly[0].mColIdx = NOCOLUMN;
                keyOnly[0].mData.mUintData = stored;
                keyOnly[1].mColRef = INVALIDREF;
                KDbReturn deltaRet;
                const uint32_t deltaDb = data->m_pDatabase->m_pCLDatabase != nullptr
                                             ? data->m_pDatabase->m_pCLDatabase->GetRef()
                                             : 0;
                [[maybe_unused]] const KDbError recorded =
                    InsertRowByRef(deltaDb, table->m_InsertDeltaShortname, keyOnly, &deltaRet);
                DBO_ASSERT(recorded == KDB_ERROR_NONE, "Could not record the inserted key.");
            }
        }
        iPK = int(stored + uint32_t(key->GetRangeLow()));
    }
    DBoDelete(data);
    return count;
}

// Update.

UpdateSetResult UpdateResult::Set(AttribExpr& expr) {
    WriteQueryData* data = Take();
    if (data != nullptr) DBoCombineInto(&data->m_pSetExpr, expr, DBOQUERYPROCESSOR_ATTRIBEXPROP_AND);
    return UpdateSetResult(data);
}

UpdateSetResult UpdateResult::Set() { return UpdateSetResult(Take()); }

UpdateSetResult& UpdateSetResult::Set(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op) {
    if (m_pData != nullptr) DBoCombineInto(&m_pData->m_pSetExpr, expr, op);
    return *this;
}

UpdateSetResult& UpdateSetResult::Where(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op) {
    if (m_pData != nullptr) DBoCombineInto(&m_pData->m_pWhereExpr, expr, op);
    return *this;
}

int UpdateSetResult::Execute() {
    WriteQueryData* data = Take();
    if (data == nullptr) return 0;
    int count = 0;
    DBO_ASSERT(data->m_pDatabase != nullptr, "GQP::UpdateSetResult::Execute() Could not find database.");
    DBoTable* table = FindTable(data);
    DBO_ASSERT(table != nullptr, "GQP::UpdateSetResult::Execute() Could not find table to update.");
    DBO_ASSERT(table == nullptr || table->IsLoaded(), "In Update query, '%s' is not loaded.", table->m_Name);
    DBO_ASSERT(data->m_pSetExpr != nullptr, "GQP::UpdateSetResult::Execute() Set expression is NULL.");
    if (table != nullptr && table->IsLoaded() && data->m_pSetExpr != nullptr) {
        DBoDatabase* db = data->m_pDatabase;
        const DBoTable* tables[1] = {table};
        Filter filter(data->m_pWhereExpr, db, table);
        const bool updatable = data->m_pSetExpr->CheckFieldProperties(DBOFIELDPROPERTY_UPDATE, db, 1, tables);
        const bool assignsKey = data->m_pSetExpr->FindPK(db, nullptr) != nullptr;
        DBO_ASSERT(!assignsKey, "GQP::UpdateSetResult::Execute() Can not update a primary key.");
        const DBoField* key = table->GetPrimaryKey();
        DBO_ASSERT(key != nullptr, "GQP::UpdateSetResult::Execute() Could not find primary key.");
        // An update that would change a key or a field that may not change
        // is refused: its change could not be tracked.
        if (updatable && !assignsKey && key != nullptr && !filter.Refused()) {
            if (table->IsDiffListEnabled()) {
                DBO_ASSERT(db->IsDiffListEnabled(), "%s", kNoDiffDatabase);
                DBO_ASSERT(db->m_pCLDatabase != nullptr, "GQP::UpdateSetResult::Execute() Could not find database delta.");
                DBO_ASSERT(table->m_pUpdateDeltaTable != nullptr,
                           "GQP::UpdateSetResult::Execute() Could not find update table delta.");
                unsigned n = 0;
                uint32_t* keys = CollectKeys(db, table, filter.Get(), &n);
                // The default rows changed for the first time; all of them
                // must fit the update delta, or nothing is changed.
                unsigned fresh = 0;
                for (unsigned i = 0; i < n && db->m_pCLDatabase != nullptr; ++i) {
                    const bool known =
                        HasKey(db->m_pCLDatabase, table->m_UpdateDeltaShortname, key->m_Shortname, keys[i]) ||
                        (table->m_pInsertDeltaTable != nullptr &&
                         HasKey(db->m_pCLDatabase, table->m_InsertDeltaShortname, key->m_Shortname, keys[i]));
                    if (!known) keys[fresh++] = keys[i];
                }
                uint16_t used = 0;
                uint16_t capacity = 0;
                if (table->m_pUpdateDeltaTable != nullptr) {
                    table->m_pUpdateDeltaTable->GetNumRows(nullptr, &used);
                    table->m_pUpdateDeltaTable->GetMaxNumberOfRows(&capacity);
                }
                if (fresh > 0 && (table->m_pUpdateDeltaTable == nullptr || used + fresh > capacity)) {
                    DBO_FAIL("Unable to update row.  This is most likely due to exceeding maxupdates.");
                    DBoFree(keys);
                    DBoDelete(data);
                    return 0;
                }
                for (unsigned i = 0; i < fresh; ++i) {
                    [[maybe_unused]] const KDbError copied =
                        detail::CopyRowByKey(db, table, keys[i], table->m_pUpdateDeltaTable);
                    DBO_ASSERT(copied == KDB_ERROR_NONE,
                               "Unable to update row.  This is most likely due to exceeding maxupdates.");
                }
                DBoFree(keys);
            }
            ColLiteral literals[DBOQUERYPROCESSOR_MAX_LITERALS + 1] = {};
            data->m_pSetExpr->CreateColLiteralArray(literals, DBOQUERYPROCESSOR_MAX_LITERALS, db, 1, tables);
            JoinExpr joins[2] = {{table->m_Shortname, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
            KDbReturn ret;
            const KDbError error = KDbQrySetRow(db->m_pDatabase, joins, filter.Get(), literals, false, &ret);
            count = error == KDB_ERROR_NONE ? ret.mRowsAffected : 0;
        }
    }
    DBoDelete(data);
    return count;
}

// Delete.

DeleteFromResult DeleteResult::From(const char* table) {
    WriteQueryData* data = Take();
    if (data != nullptr && table != nullptr) {
        data->m_TableHash = DBoHashString(table);
        std::snprintf(data->m_TableName, DBO_NAME_LENGTH, "%s", table);
    }
    return DeleteFromResult(data);
}

DeleteFromResult DeleteResult::From(unsigned tableHash) {
    WriteQueryData* data = Take();
    if (data != nullptr) data->m_TableHash = tableHash;
    return DeleteFromResult(data);
}

DeleteFromResult& DeleteFromResult::Where(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op) {
    if (m_pData != nullptr) DBoCombineInto(&m_pData->m_pWhereExpr, expr, op);
    return *this;
}

int DeleteFromResult::Execute() {
    WriteQueryData* data = Take();
    if (data == nullptr) return 0;
    int count = 0;
    DBO_ASSERT(data->m_pDatabase != nullptr, "pDatabase is NULL.");
    DBoTable* table = FindTable(data);
    DBO_ASSERT(table != nullptr, "Could not find table to delete from.");
    const bool deletable = table != nullptr && table->CheckProperty(DBOTABLEPROPERTY_DELETE);
    DBO_ASSERT(table == nullptr || deletable, "GQP::DeleteFromResult::Execute() Delete not enabled on this table.");
    const DBoField* key = table == nullptr ? nullptr : table->GetPrimaryKey();
    DBO_ASSERT(table == nullptr || key != nullptr, "Could not find primary key from table.");
    if (table != nullptr && deletable && key != nullptr && table->IsLoaded()) {
        DBoDatabase* db = data->m_pDatabase;
        Filter filter(data->m_pWhereExpr, db, table);
        bool refused = filter.Refused();
        if (!refused && table->IsDiffListEnabled()) {
            DBO_ASSERT(db->IsDiffListEnabled(), "%s", kNoDiffDatabase);
            Database* deltas = db->m_pCLDatabase;
            DBO_ASSERT(deltas != nullptr, "GQP::DeleteFromResult::Execute() Could not find delta database in KODB.");
            unsigned n = 0;
            uint32_t* keys = CollectKeys(db, table, filter.Get(), &n);
            // Every default row needs room in the delete delta; a delete
            // that cannot be recorded is refused as a whole.
            unsigned defaults = 0;
            for (unsigned i = 0; i < n && deltas != nullptr; ++i)
                if (table->m_pInsertDeltaTable == nullptr ||
                    !HasKey(deltas, table->m_InsertDeltaShortname, key->m_Shortname, keys[i]))
                    ++defaults;
            uint16_t used = 0;
            uint16_t capacity = 0;
            if (table->m_pDeleteDeltaTable != nullptr) {
                table->m_pDeleteDeltaTable->GetNumRows(nullptr, &used);
                table->m_pDeleteDeltaTable->GetMaxNumberOfRows(&capacity);
            }
            if (defaults > 0 && (table->m_pDeleteDeltaTable == nullptr || used + defaults > capacity)) {
                DBO_FAIL("This action would exceed the max number of deletes for this table.");
                refused = true;
            }
            for (unsigned i = 0; !refused && i < n && deltas != nullptr; ++i) {
                bool inserted = false;
                if (table->m_pInsertDeltaTable != nullptr) {
                    inserted = HasKey(deltas, table->m_InsertDeltaShortname, key->m_Shortname, keys[i]);
                    JoinExpr joins[2] = {{table->m_InsertDeltaShortname, KDB_JOIN_INNER, nullptr},
                                         {INVALIDTABLEREF, 0, nullptr}};
                    ExprNode byKey(table->m_InsertDeltaShortname, key->m_Shortname, KDB_OP_EQ, keys[i], KDB_COLTYPE_UINT);
                    KDbReturn ret;
                    [[maybe_unused]] const KDbError error = KDbQryDeleteRows(deltas, joins, &byKey, false, &ret);
                    DBO_ASSERT(error == KDB_ERROR_NONE || error == KDB_ERROR_NOROWRESOLVE, "Could not delete from insert table.");
                }
                if (!inserted) {
                    [[maybe_unused]] const KDbError copied =
                        detail::CopyRowByKey(db, table, keys[i], table->m_pDeleteDeltaTable);
                    DBO_ASSERT(copied == KDB_ERROR_NONE, "Could not record a deleted row.");
                }
                if (table->m_pUpdateDeltaTable != nullptr &&
                    HasKey(deltas, table->m_UpdateDeltaShortname, key->m_Shortname, keys[i])) {
                    JoinExpr joins[2] = {{table->m_UpdateDeltaShortname, KDB_JOIN_INNER, nullptr},
                                         {INVALIDTABLEREF, 0, nullptr}};
                    ExprNode byKey(table->m_UpdateDeltaShortname, key->m_Shortname, KDB_OP_EQ, keys[i], KDB_COLTYPE_UINT);
                    if (!inserted) {
                        // The delete delta keeps the values from before any update.
                        detail::RowLiterals saved(table, true, false);
                        for (unsigned c = 0; c < saved.Count(); ++c) saved.Get()[c].mTableRef = table->m_UpdateDeltaShortname;
                        KDbReturn readRet;
                        if (KDbQryGetSingleRow(deltas, joins, &byKey, false, saved.Get()) == KDB_ERROR_NONE) {
                            for (unsigned c = 0; c < saved.Count(); ++c)
                                saved.Get()[c].mTableRef = table->m_DeleteDeltaShortname;
                            JoinExpr deleted[2] = {{table->m_DeleteDeltaShortname, KDB_JOIN_INNER, nullptr},
                                                   {INVALIDTABLEREF, 0, nullptr}};
                            ExprNode deletedKey(table->m_DeleteDeltaShortname, key->m_Shortname, KDB_OP_EQ, keys[i],
                                                KDB_COLTYPE_UINT);
                            [[maybe_unused]] const KDbError set =
                                KDbQrySetRow(deltas, deleted, &deletedKey, saved.Get(), false, &readRet);
                            DBO_ASSERT(set == KDB_ERROR_NONE, "Could not update main table.");
                        }
                    }
                    KDbReturn ret;
                    KDbQryDeleteRows(deltas, joins, &byKey, false, &ret);
                }
            }
            DBoFree(keys);
        }
        if (!refused) {
            JoinExpr joins[2] = {{table->m_Shortname, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
            KDbReturn ret;
            const KDbError error = KDbQryDeleteRows(db->m_pDatabase, joins, filter.Get(), false, &ret);
            count = error == KDB_ERROR_NONE ? ret.mRowsAffected : 0;
        }
    }
    DBoDelete(data);
    return count;
}

}  // namespace Vy::Kodb::QueryProcessor
