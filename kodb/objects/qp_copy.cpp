// Copy statements: rows of one table into another of the same database, or
// within their own table, keeping the destination's keys unique and its
// insert delta in order.
#include <cstring>

#include "kodb/engine/database.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_helpers.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"
#include "kodb/objects/qp_select.h"
#include "kodb/objects/qp_write.h"
#include "kodb/objects/qp_write_common.h"

namespace Vy::Kodb::QueryProcessor {

using detail::Filter;
using detail::HasKey;

namespace {

// The header constant is -1, so the statements return 1. The same number comes back when nothing
// was copied, so it does not tell whether rows were written.
constexpr int kSuccess = -DBOQUERYPROCESSOR_ERROR_SUCCESS;

// The table is looked up when the statement executes, and by hash, so the name given to Into
// counts only through its hash. Callers have to test the result for null.
DBoTable* Destination(const WriteQueryData* data) {
    return data == nullptr || data->m_pDatabase == nullptr
               ? nullptr
               : DBoManager_c::FindTable(data->m_pDatabase, data->m_DestTableHash, DBOFINDMODE_ID);
}

// The source fields that the destination shares, with string buffers.
class SharedColumns {
  public:
    // At one index, mLiterals describes the source column to read and mDestColumns the short name
    // it is written under. byShortname chooses how fields are paired, by short name or by field
    // hash. Stopping at 255 columns leaves the last of the 256 slots for the terminator.
    SharedColumns(const DBoTable* source, const DBoTable* destination, bool byShortname) : mSource(source) {
        for (unsigned f = 0; f < source->m_NbFields && mCount < 255; ++f) {
            const DBoField& field = *source->GetFieldByIndex(int(f));
            const DBoField* other =
                byShortname ? DBoManager_c::FindField(destination, field.m_Shortname, DBOFINDMODE_SHORTNAME)
                            : destination->GetField(field.m_HashID);
            if (other == nullptr) continue;
            // Values are copied in stored form, as a distance from the range low. With a low of
            // 100 in the source and 0 in the destination, a stored 5 would change its meaning from
            // 105 to 5.
            DBO_ASSERT(other->GetRangeLow() == field.GetRangeLow(), "Metadata for shared field must be the same.");
            // The destination's primary key decides, not the source's. The index counts shared
            // columns, not fields of the table.
            if (other->CheckProperty(DBOFIELDPROPERTY_PRIMARYKEY)) mKeyAt = int(mCount);
            ColLiteral& literal = mLiterals[mCount];
            literal.mTableRef = source->m_Shortname;
            literal.mColRef = field.m_Shortname;
            literal.mColIdx = NOCOLUMN;
            if (field.GetDataType() == DBOFIELDTYPE_STRING) {
                // The buffer takes m_Depth / 8 bytes and one more, so an m_Depth of 256 gives 33.
                // It is zeroed, so it reads as an empty string until a row is retrieved.
                const unsigned size = field.m_Depth / 8u + 1u;
                literal.mData.mStringData = static_cast<char*>(
                    DBoAlloc(size, "CopyFromIntoResult::Execute() Database temporary storage (char8_t*)."));
                if (literal.mData.mStringData != nullptr) std::memset(literal.mData.mStringData, 0, size);
            }
            mDestColumns[mCount] = other->m_Shortname;
            ++mCount;
        }
        // The list is passed on without a count, so its end has to be marked in the entry after
        // the last column.
        mLiterals[mCount].mColRef = INVALIDREF;
        mLiterals[mCount].mTableRef = INVALIDREF;
    }
    // The type is looked up again because only string columns hold a heap pointer; the data of the
    // others is a number that must not be freed. The source table therefore has to outlive this
    // object.
    ~SharedColumns() {
        for (unsigned i = 0; i < mCount; ++i) {
            const DBoField* field = DBoManager_c::FindField(mSource, mLiterals[i].mColRef, DBOFINDMODE_SHORTNAME);
            if (field != nullptr && field->GetDataType() == DBOFIELDTYPE_STRING) DBoFree(mLiterals[i].mData.mStringData);
        }
    }
    // A copy would free the same string buffers a second time.
    SharedColumns(const SharedColumns&) = delete;
    SharedColumns& operator=(const SharedColumns&) = delete;

    ColLiteral mLiterals[256] = {};
    uint32_t mDestColumns[256] = {};
    unsigned mCount = 0;
    // Stays at -1 when the destination's key is not among the shared columns.
    int mKeyAt = -1;

  private:
    const DBoTable* mSource;
};

// The largest stored key of a table plus one, or 0 for an empty table.
uint32_t NextKeyAfterRows(DBoDatabase* db, DBoTable* table) {
    const DBoField* key = table->GetPrimaryKey();
    // A table with no primary key gets the same answer as an empty one.
    if (key == nullptr) return 0;
    JoinExpr joins[2] = {{table->m_Shortname, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    // Sorting by key downwards puts the largest key in the first row, so a single Retrieve is
    // enough.
    ColSort sort[2] = {{table->m_Shortname, key->m_Shortname, KDB_SORT_DESCENDING, 0}, {INVALIDREF, INVALIDREF, 0, 0}};
    KDbReturn ret;
    Query* query = Query::Select(db->m_pDatabase, joins, nullptr, sort, false, &ret, "", 0);
    if (query == nullptr) return 0;
    uint16_t rows = 0;
    query->GetNumberOfRows(&rows);
    uint32_t next = 0;
    ColLiteral literal[2] = {};
    literal[0].mTableRef = table->m_Shortname;
    literal[0].mColRef = key->m_Shortname;
    literal[0].mColIdx = NOCOLUMN;
    literal[1].mColRef = INVALIDREF;
    literal[1].mTableRef = INVALIDREF;
    // The result is in stored form, which is what InternalSetNextPK is given elsewhere here:
    // stored keys 0, 3 and 7 give 8.
    if (rows > 0 && query->Retrieve(KDB_SEEK_FIRST, 0, literal) == KDB_ERROR_NONE) next = literal[0].mData.mUintData + 1;
    query->Destroy();
    return next;
}

// Records an inserted key in the destination's insert delta; false when the
// destination cannot take it.
bool RecordInsertedKey(DBoDatabase* db, DBoTable* destination, uint32_t key, const char* deletedMessage) {
    // A table that keeps no diff list has nothing to record, so the copy may go on.
    if (!destination->IsDiffListEnabled()) return true;
    DBO_ASSERT(db->IsDiffListEnabled(), "This isn't possible.  This table has difflists enabled but the database doesn't.");
    DBO_ASSERT(destination->m_pInsertDeltaTable != nullptr,
               "This table does not support inserts.  Can't copy into this table.");
    const DBoField* pk = destination->GetPrimaryKey();
    if (destination->m_pInsertDeltaTable == nullptr || pk == nullptr || db->m_pCLDatabase == nullptr) return false;
    // A key that is listed as deleted is not taken again. The test comes before the insert below,
    // so a refused key leaves no trace in the insert delta.
    if (destination->m_pDeleteDeltaTable != nullptr &&
        HasKey(db->m_pCLDatabase, destination->m_DeleteDeltaShortname, pk->m_Shortname, key)) {
        DBO_FAIL("%s", deletedMessage);
        return false;
    }
    // The delta row names the key column and no other.
    ColLiteral literal[2] = {};
    literal[0].mColRef = pk->m_Shortname;
    literal[0].mColIdx = NOCOLUMN;
    literal[0].mData.mUintData = key;
    literal[1].mColRef = INVALIDREF;
    return destination->m_pInsertDeltaTable->InsertRow(literal, nullptr) == KDB_ERROR_NONE;
}

// Copies the matching rows one by one with keys given by `policy`; the
// number copied, `iPK` the external key after the last one.
unsigned CopyRowsWithKeys(WriteQueryData* data, DBoTable* source, DBoTable* destination,
                          DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICIES_e policy, int& iPK, bool byShortname,
                          const char* deletedMessage) {
    // Works in two passes: the matching rows are read into memory, then each gets its key and is
    // inserted. iPK supplies the first key under the USERPK policy; under the other policies its
    // incoming value picks no key, but it is rewritten all the same. The early returns leave it
    // untouched.
    DBoDatabase* db = data->m_pDatabase;
    const DBoField* key = destination->GetPrimaryKey();
    DBO_ASSERT(key != nullptr, "Unable to find primary key.");
    if (key == nullptr) return 0;
    Filter filter(data->m_pWhereExpr, db, source);
    // A refused filter ends the copy with 0 rows. Going on without a filter would select the whole
    // source.
    if (filter.Refused()) return 0;
    SharedColumns columns(source, destination, byShortname);
    DBO_ASSERT(columns.mCount > 0, "No shared columns to copy.");
    DBO_ASSERT(columns.mKeyAt >= 0, "Could not find primary key in list of shared columns.");
    // The second pass writes the new key at index mKeyAt, so a list without the key column cannot
    // be used.
    if (columns.mCount == 0 || columns.mKeyAt < 0) return 0;
    JoinExpr joins[2] = {{source->m_Shortname, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    KDbReturn ret;
    Query* query = Query::Select(db->m_pDatabase, joins, filter.Get(), nullptr, false, &ret, "", 0);
    uint16_t rows = 0;
    if (query != nullptr) query->GetNumberOfRows(&rows);
    // The rows are read first: inserting into the source table itself must
    // not move the walk.
    ColLiteral* images = rows == 0 ? nullptr : static_cast<ColLiteral*>(DBoAlloc(sizeof(ColLiteral) * 256 * rows, "Copy rows."));
    char* texts = nullptr;
    unsigned textBytes = 0;
    // Adds up the text space of one row: two strings with an m_Depth of 256 and 64 take 33 + 9 =
    // 42 bytes. The sizes must follow the same formula as the buffers in SharedColumns, because
    // the copy below moves that many bytes.
    for (unsigned c = 0; c < columns.mCount; ++c) {
        const DBoField* f = DBoManager_c::FindField(source, columns.mLiterals[c].mColRef, DBOFINDMODE_SHORTNAME);
        if (f != nullptr && f->GetDataType() == DBOFIELDTYPE_STRING) textBytes += f->m_Depth / 8u + 1u;
    }
    if (rows > 0 && textBytes > 0) texts = static_cast<char*>(DBoAlloc(size_t(textBytes) * rows, "Copy row texts."));
    unsigned read = 0;
    for (unsigned r = 0; query != nullptr && images != nullptr && r < rows; ++r) {
        // The first call seeks to the first row, later ones move one row on. A failure ends the
        // reading, and the rows read up to then are still copied.
        if (query->Retrieve(r == 0 ? KDB_SEEK_FIRST : KDB_SEEK_CURRENT, r == 0 ? 0 : 1, columns.mLiterals) != KDB_ERROR_NONE)
            break;
        ColLiteral* image = images + size_t(r) * 256;
        char* text = texts == nullptr ? nullptr : texts + size_t(r) * textBytes;
        // The loop includes index mCount, so the terminator is copied too and each image is a
        // complete list for InsertRow.
        for (unsigned c = 0; c <= columns.mCount; ++c) {
            image[c] = columns.mLiterals[c];
            image[c].mColRef = c < columns.mCount ? columns.mDestColumns[c] : INVALIDREF;
            image[c].mTableRef = destination->m_Shortname;
            const DBoField* f = c < columns.mCount ? DBoManager_c::FindField(source, columns.mLiterals[c].mColRef,
                                                                             DBOFINDMODE_SHORTNAME)
                                                   : nullptr;
            // Each Retrieve fills the same string buffers again, so the text is moved to this
            // row's own part of texts. Otherwise all images would show the text of the last row
            // read.
            if (f != nullptr && f->GetDataType() == DBOFIELDTYPE_STRING && text != nullptr) {
                const unsigned size = f->m_Depth / 8u + 1u;
                std::memcpy(text, columns.mLiterals[c].mData.mStringData, size);
                image[c].mData.mStringData = text;
                text += size;
            }
        }
        ++read;
    }
    if (query != nullptr) query->Destroy();
    unsigned copied = 0;
    for (unsigned r = 0; r < read; ++r) {
        ColLiteral* image = images + size_t(r) * 256;
        // A reference into the image, so the key assigned below is the one InsertRow writes.
        uint32_t& stored = image[columns.mKeyAt].mData.mUintData;
        // The counter supplies keys in stored form already, while the caller's iPK is external and
        // has to be shifted by the range low. MAINTAINPK leaves the key as it was read.
        if (policy == DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICY_NEXTPK)
            stored = destination->InternalGetNextPK();
        else if (policy == DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICY_USERPK)
            stored = uint32_t(iPK) - uint32_t(key->GetRangeLow());
        else
            DBO_ASSERT(policy == DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICY_MAINTAINPK, "Unexpected pk policy.");
        // This comes before the checks, so a refused row still uses up its key. Under USERPK with
        // a range low of 100, iPK 105 is stored as 5 and becomes 5 + 100 + 1 = 106 for the next
        // row. If 105 is taken, that row is left out and the next one tries 106.
        iPK = int(stored + uint32_t(key->GetRangeLow()) + 1u);
        // A key in use is never copied: the destination keeps one row per key.
        if (HasKey(db->m_pDatabase, destination->m_Shortname, key->m_Shortname, stored)) {
            DBO_FAIL("PK already in use in destination table.");
            continue;
        }
        // A row whose key could not be recorded is not inserted, as it would be missing from the
        // insert delta.
        if (!RecordInsertedKey(db, destination, stored, deletedMessage)) continue;
        const KDbError error = destination->m_pTable != nullptr ? destination->m_pTable->InsertRow(image, nullptr)
                                                                 : KDB_ERROR_TABLENOTFOUND;
        DBO_ASSERT(error == KDB_ERROR_NONE, "Could not insert a copied row.");
        if (error == KDB_ERROR_NONE) ++copied;
    }
    // The images hold pointers into texts, so both blocks have to last until the final insert.
    DBoFree(images);
    DBoFree(texts);
    // The loop ends one past the last key, and this steps back to it: two rows starting at 105 use
    // 105 and 106, iPK stands at 107, and the caller gets 106.
    iPK -= 1;
    return copied;
}

}  // namespace

// The steps.

CopyFromResult CopyResult::From(const char* table) {
    // Each step hands the same WriteQueryData on to the next step's object, and the Execute that
    // ends the chain deletes it. A null name leaves the table hash as it was.
    WriteQueryData* data = Take();
    if (data != nullptr && table != nullptr) {
        data->m_TableHash = DBoHashString(table);
        std::snprintf(data->m_TableName, DBO_NAME_LENGTH, "%s", table);
    }
    return CopyFromResult(data);
}

// Only the hash is set here; m_TableName keeps what it held.
CopyFromResult CopyResult::From(unsigned tableHash) {
    WriteQueryData* data = Take();
    if (data != nullptr) data->m_TableHash = tableHash;
    return CopyFromResult(data);
}

CopyFromResult& CopyFromResult::Where(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op) {
    if (m_pData != nullptr) DBoCombineInto(&m_pData->m_pWhereExpr, expr, op);
    return *this;
}

// A condition given after Into joins the same expression as one given before it, and still filters
// rows of the source, not of the destination.
CopyFromIntoResult& CopyFromIntoResult::Where(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op) {
    if (m_pData != nullptr) DBoCombineInto(&m_pData->m_pWhereExpr, expr, op);
    return *this;
}

CopyFromIntoResult CopyFromResult::Into(const char* table) {
    WriteQueryData* data = Take();
    if (data != nullptr && table != nullptr) {
        data->m_DestTableHash = DBoHashString(table);
        std::snprintf(data->m_DestTableName, DBO_NAME_LENGTH, "%s", table);
    }
    return CopyFromIntoResult(data);
}

CopyFromIntoResult CopyFromResult::Into(unsigned tableHash) {
    WriteQueryData* data = Take();
    if (data != nullptr) data->m_DestTableHash = tableHash;
    return CopyFromIntoResult(data);
}

// Lets the engine copy the rows in bulk, without the choice of keys and the check for used keys in
// CopyRowsWithKeys. Both tables must be loaded; if not, the statement is deleted and nothing is
// copied.
int CopyFromIntoResult::Execute() {
    WriteQueryData* data = Take();
    if (data == nullptr) return kSuccess;
    DBoTable* source = detail::FindTable(data);
    DBoTable* destination = Destination(data);
    DBO_ASSERT(source != nullptr && destination != nullptr, "Could not find the tables of the copy.");
    if (source != nullptr && destination != nullptr && source->IsLoaded() && destination->IsLoaded() &&
        destination->m_pTable != nullptr) {
        DBoDatabase* db = data->m_pDatabase;
        Filter filter(data->m_pWhereExpr, db, source);
        // Tested before the first write, so a refused filter changes neither the delta nor the
        // table.
        if (filter.Refused()) {
            DBoDelete(data);
            return kSuccess;
        }
        // The bulk copy moves stored values, so fields with the same short name need the same
        // range low. Source fields with no counterpart pass.
        for (unsigned f = 0; f < source->m_NbFields; ++f) {
            const DBoField& field = *source->GetFieldByIndex(int(f));
            [[maybe_unused]] const DBoField* other = DBoManager_c::FindField(destination, field.m_Shortname, DBOFINDMODE_SHORTNAME);
            DBO_ASSERT(other == nullptr || other->GetRangeLow() == field.GetRangeLow(),
                       "DBQ::CopyFromIntoResult::Execute() Like columns have different meta data.  Ranges must be identical.");
        }
        detail::RowLiterals columns(source, false, true);
        JoinExpr joins[2] = {{source->m_Shortname, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        if (destination->IsDiffListEnabled()) {
            DBO_ASSERT(db->IsDiffListEnabled(), "This isn't possible.  This table has difflists enabled but the database doesn't.");
            DBO_ASSERT(destination->m_pInsertDeltaTable != nullptr,
                       "Could not find insert table delta.  Make sure the target table is insertable.");
            // The same selection runs twice, first into the insert delta and then into the table.
            // The delta goes first because a table may be copied into itself, and rows added by
            // the main copy could then match the filter as well.
            if (destination->m_pInsertDeltaTable != nullptr) {
                KDbReturn ret;
                [[maybe_unused]] const KDbError error = KDbQryRowCopyTrig(db->m_pDatabase, joins, filter.Get(), columns.Get(),
                                                         destination->m_pInsertDeltaTable, &ret);
                DBO_ASSERT(error == KDB_ERROR_NONE || error == KDB_ERROR_NOROWRESOLVE, "Could not record the copied keys.");
            }
        }
        KDbReturn ret;
        [[maybe_unused]] const KDbError error =
            KDbQryRowCopyTrig(db->m_pDatabase, joins, filter.Get(), columns.Get(), destination->m_pTable, &ret);
        DBO_ASSERT(error == KDB_ERROR_NONE || error == KDB_ERROR_NOROWRESOLVE, "Could not copy the rows.");
        // The bulk copy is given the engine table and draws no keys from the destination's
        // counter, so the counter is set again from the largest key now stored.
        if (destination->GetPrimaryKey() != nullptr && destination->CheckProperty(DBOTABLEPROPERTY_INSERT))
            destination->InternalSetNextPK(NextKeyAfterRows(db, destination));
    }
    DBoDelete(data);
    return kSuccess;
}

// Gives the copied rows new keys from the destination's counter. Fields are paired by short name
// here, whereas the Execute that takes a policy pairs them by field hash.
int CopyFromIntoResult::ExecuteReassignPKs(int iStartPK) {
    WriteQueryData* data = Take();
    if (data == nullptr) return kSuccess;
    DBoTable* source = detail::FindTable(data);
    DBoTable* destination = Destination(data);
    DBO_ASSERT(source != nullptr && destination != nullptr, "Could not find the tables of the copy.");
    if (source != nullptr && destination != nullptr && destination->GetPrimaryKey() != nullptr) {
        // iStartPK is an external key, and -1 means to go on from the present counter. With a
        // range low of 100, a start of 150 sets the counter to 50.
        if (iStartPK != -1)
            destination->InternalSetNextPK(uint32_t(iStartPK) - uint32_t(destination->GetPrimaryKey()->GetRangeLow()));
        // Receives the last key from the shared routine; this statement does not report it.
        int key = 0;
        CopyRowsWithKeys(data, source, destination, DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICY_NEXTPK, key, true,
                         "We do not support inserting into a deleted row in the target table.  PK must not be used in "
                         "the destination table by default data.");
    }
    DBoDelete(data);
    return kSuccess;
}

int CopyFromIntoResult::Execute(DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICIES_e ePKPolicy, int& iPK, unsigned& uCount) {
    WriteQueryData* data = Take();
    // Cleared before the first return, so the caller reads 0 when there is no statement or a table
    // is not found.
    uCount = 0;
    if (data == nullptr) return kSuccess;
    DBoTable* source = detail::FindTable(data);
    DBoTable* destination = Destination(data);
    DBO_ASSERT(source != nullptr && destination != nullptr, "Could not find the tables of the copy.");
    if (source != nullptr && destination != nullptr)
        uCount = CopyRowsWithKeys(data, source, destination, ePKPolicy, iPK, false,
                                  "We do not support inserting into a deleted row in the target table.  PK must not be "
                                  "used in the destination table by original data.");
    DBoDelete(data);
    return kSuccess;
}

int CopyFromResult::Execute(DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICIES_e ePKPolicy, int& iPK, unsigned& uCount) {
    // In its own table a row that kept its key would meet itself in the check for used keys, and
    // nothing would be copied.
    DBO_ASSERT(ePKPolicy != DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICY_MAINTAINPK,
               "Can not maintain same PK when copying to same table.");
    WriteQueryData* data = Take();
    if (data != nullptr) {
        data->m_DestTableHash = data->m_TableHash;
        std::memcpy(data->m_DestTableName, data->m_TableName, DBO_NAME_LENGTH);
    }
    // The new step takes over the data and deletes it, and it copes with null, so no test is
    // needed here.
    CopyFromIntoResult into(data);
    return into.Execute(ePKPolicy, iPK, uCount);
}

// Copies a single row by selecting it and inserting its values as a new statement. The result is
// the new key, not a status, and it is 0 when the filter does not give exactly one row.
int CopyFromResult::Execute(int iPK) {
    WriteQueryData* data = Take();
    if (data == nullptr) return 0;
    SelectResult select(data->m_pManager, data->m_pDatabase);
    TableResult from = select.From(data->m_TableHash);
    // The select gets a copy of the condition because each statement deletes its own tree, and the
    // original is still deleted with data below.
    if (data->m_pWhereExpr != nullptr)
        from.Where(*DBoNew<AttribExpr>("DBoQueryProcessor::AttribExpr::Constructor", *data->m_pWhereExpr),
                   DBOQUERYPROCESSOR_ATTRIBEXPROP_AND);
    ResultRowSet rows = from.Execute();
    DBO_ASSERT(rows.GetRowCount() == 1, "GQP::CopyFromResult::Execute() must return exactly ONE row.");
    int newKey = 0;
    if (rows.GetRowCount() == 1) {
        AttribExpr* assignments = nullptr;
        ResultRow row = rows[0];
        for (int c = 0; c < rows.GetColumnCount(); ++c) {
            if (!rows.IsField(c)) continue;
            DBoTable* table = rows.GetTableDefinition(c);
            DBoField* field = rows.GetFieldDefinition(c);
            // Built from definitions, so it is resolved from the start. Writing column = value
            // below builds an assignment leaf that holds its own copies, so this object may go out
            // of scope afterwards.
            const Attrib column(table, field);
            AttribExpr* leaf = nullptr;
            switch (field->GetDataType()) {
                case DBOFIELDTYPE_INTEGER:
                    if (field->CheckProperty(DBOFIELDPROPERTY_PRIMARYKEY)) {
                        // With -1 the key gets no assignment and is left to the insert, which
                        // reports it through newKey.
                        if (iPK != -1) leaf = &(column = iPK);
                    } else {
                        leaf = &(column = *row.GetInteger(c));
                    }
                    break;
                case DBOFIELDTYPE_REAL: leaf = &(column = *row.GetReal(c)); break;
                case DBOFIELDTYPE_STRING: leaf = &(column = *row.GetString(c)); break;
                case DBOFIELDTYPE_DATE: leaf = &(column = *row.GetDate(c)); break;
                case DBOFIELDTYPE_TIME: leaf = &(column = *row.GetTime(c)); break;
                default: DBO_FAIL("GQP::CopyFromResult::Execute() Unknown type received."); break;
            }
            // AND serves only to join the assignments; the walk that writes the literals does not
            // look at it.
            if (leaf != nullptr) DBoCombineInto(&assignments, *leaf, DBOQUERYPROCESSOR_ATTRIBEXPROP_AND);
        }
        auto* insertData = DBoNew<WriteQueryData>("InsertQueryData");
        if (insertData != nullptr) {
            insertData->m_pManager = data->m_pManager;
            insertData->m_pDatabase = data->m_pDatabase;
            insertData->m_TableHash = data->m_TableHash;
            insertData->m_pSetExpr = assignments;
            assignments = nullptr;
        }
        // After a successful hand-over the pointer is null and the tree belongs to insertData. The
        // delete matters when that allocation failed and the tree still has no owner.
        DBoDelete(assignments);
        InsertSetResult insert(insertData);
        [[maybe_unused]] const int inserted = insert.Execute(newKey);
        DBO_ASSERT(inserted == 1, "GQP::CopyFromResult::Execute()  Only ONE row should be affected.");
    }
    DBoDelete(data);
    return newKey;
}

}  // namespace Vy::Kodb::QueryProcessor
