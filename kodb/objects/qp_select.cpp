/*
 * Builds a select through chained calls and runs it. One heap-allocated description travels from
 * SelectResult through From() to TableResult, and from there to the row set of Execute() or to a
 * cursor. Each handover nulls the giver's pointer, so a single holder is responsible for it, and
 * the destructors report a description that was neither run nor cancelled. JoinResult stands
 * between a join and its On(), borrowing the TableResult. Both ways of running go through
 * Prepare(), which turns the description into engine join, filter and sort lists, and RunSelect(),
 * which needs Prepare() to have succeeded.
 */
#include "kodb/objects/qp_select.h"

#include <cstdio>
#include <cstring>

#include "kodb/engine/database.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/query.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"
#include "kodb/objects/qp_cursor.h"

namespace Vy::Kodb::QueryProcessor {

namespace {
// Shared by the destructors of all three builder types. SelectResult and TableResult still delete
// the description after the report, while JoinResult owns nothing to delete.
const char* const kOwned = "Must call Execute() or Cancel() before destructor.";
}

// The description.

SelectQueryData::SelectQueryData(const SelectQueryData& other) { CopyFrom(other); }

// The old where expression is deleted here because CopyFrom overwrites the pointer without looking
// at it.
SelectQueryData& SelectQueryData::operator=(const SelectQueryData& other) {
    if (this == &other) return *this;
    DBoDelete(m_pWhereExpr);
    m_pWhereExpr = nullptr;
    CopyFrom(other);
    return *this;
}

// Assumes m_pWhereExpr holds nothing that still needs freeing. The attribute, sort and join arrays
// are copied whole whatever their counts say, so slots past the counts come along too.
void SelectQueryData::CopyFrom(const SelectQueryData& other) {
    m_pManager = other.m_pManager;
    m_pDatabase = other.m_pDatabase;
    m_iNbAttributes = other.m_iNbAttributes;
    for (int i = 0; i < kMaxAttributes; ++i) m_aAttributes[i] = other.m_aAttributes[i];
    m_iNbMaxRows = other.m_iNbMaxRows;
    m_TableHash = other.m_TableHash;
    std::memcpy(m_TableName, other.m_TableName, sizeof m_TableName);
    m_iNbOrderBy = other.m_iNbOrderBy;
    for (int i = 0; i < kMaxOrderBy; ++i) {
        m_aOrderBy[i] = other.m_aOrderBy[i];
        m_aOrderByDirection[i] = other.m_aOrderByDirection[i];
    }
    // The where expression is the one part copied deeply: each description deletes its own tree,
    // so sharing the pointer would free it twice. Manager, database and listener are borrowed and
    // copied as plain pointers.
    m_pWhereExpr = other.m_pWhereExpr == nullptr
                       ? nullptr
                       : DBoNew<AttribExpr>("DBoQueryProcessor::AttribExpr::Constructor", *other.m_pWhereExpr);
    m_iNbJoins = other.m_iNbJoins;
    for (int i = 0; i < kMaxJoins; ++i) {
        m_aJoinTableHash[i] = other.m_aJoinTableHash[i];
        std::memcpy(m_aJoinTableName[i], other.m_aJoinTableName[i], DBO_NAME_LENGTH);
        m_aJoinType[i] = other.m_aJoinType[i];
        m_aOnAttrib1[i] = other.m_aOnAttrib1[i];
        m_aOnAttrib2[i] = other.m_aOnAttrib2[i];
    }
    m_pResultListener = other.m_pResultListener;
}

// Empties the description and frees the where expression. The name loop depends on m_iNbJoins, so
// it has to run before that count is cleared.
void SelectQueryData::Reset() {
    m_pManager = nullptr;
    m_pDatabase = nullptr;
    m_iNbAttributes = 0;
    m_iNbMaxRows = 0;
    m_TableHash = 0;
    std::snprintf(m_TableName, sizeof m_TableName, "%s", "Destructed");
    for (int i = 0; i < m_iNbJoins && i < kMaxJoins; ++i)
        std::snprintf(m_aJoinTableName[i], DBO_NAME_LENGTH, "%s", "Destructed");
    m_iNbOrderBy = 0;
    DBoDelete(m_pWhereExpr);
    m_pWhereExpr = nullptr;
    m_iNbJoins = 0;
    for (Attrib& a : m_aAttributes) a.Clear();
    for (int i = 0; i < kMaxOrderBy; ++i) m_aOrderBy[i].Clear();
    for (int i = 0; i < kMaxJoins; ++i) {
        m_aOnAttrib1[i].Clear();
        m_aOnAttrib2[i].Clear();
    }
    m_pResultListener = nullptr;
}

// SelectResult.

SelectResult::SelectResult(DBoManager_c* manager, DBoDatabase* database) {
    // If the allocation fails the pointer stays null. The later calls of the chain test for that
    // and do nothing, and Execute() then returns a default row set.
    m_pSelectQueryData = DBoNew<SelectQueryData>("SelectQueryData");
    if (m_pSelectQueryData == nullptr) return;
    m_pSelectQueryData->m_pManager = manager;
    m_pSelectQueryData->m_pDatabase = database;
}

// Copying moves: the source is const, yet it gives up its description, so that only one object
// deletes it and the source's destructor stays quiet. Never go on using an object that has been
// copied from.
SelectResult::SelectResult(const SelectResult& other) : m_pSelectQueryData(other.m_pSelectQueryData) {
    other.m_pSelectQueryData = nullptr;
}

// Any description already held here is deleted without the destructor's report, then the other's
// is taken over. The self test matters, since otherwise the object would delete its own
// description and keep nothing.
SelectResult& SelectResult::operator=(const SelectResult& other) {
    if (this == &other) return *this;
    DBoDelete(m_pSelectQueryData);
    m_pSelectQueryData = other.m_pSelectQueryData;
    other.m_pSelectQueryData = nullptr;
    return *this;
}

SelectResult::~SelectResult() {
    DBO_ASSERT(m_pSelectQueryData == nullptr, "%s", kOwned);
    DBoDelete(m_pSelectQueryData);
}

// Attributes keep the order of the calls, which Execute() follows when it lays out columns. The
// test after the assertion holds the array bound by itself; an attribute past the limit is
// dropped.
void SelectResult::AddAttribute(const Attrib& attrib) {
    if (m_pSelectQueryData == nullptr) return;
    SelectQueryData& data = *m_pSelectQueryData;
    DBO_ASSERT(data.m_iNbAttributes < SelectQueryData::kMaxAttributes,
               "DBoQueryProcessor::SelectResult::AddAttribute() Max attributes exceeded.");
    if (data.m_iNbAttributes >= SelectQueryData::kMaxAttributes) return;
    data.m_aAttributes[data.m_iNbAttributes++] = attrib;
}

// -1 stands for no limit, so the assertion catches a second Top() in one chain. The limit is
// applied by Execute() when it counts rows.
SelectResult& SelectResult::Top(int max) {
    if (m_pSelectQueryData == nullptr) return *this;
    DBO_ASSERT(m_pSelectQueryData->m_iNbMaxRows == -1, "DBoQueryProcessor::SelectResult_c::Top already set.");
    m_pSelectQueryData->m_iNbMaxRows = max;
    return *this;
}

// Ends the SelectResult stage by handing the description to the returned TableResult. The hash is
// taken from the full name and is what Prepare() looks up; the stored name may be cut to
// DBO_NAME_LENGTH and serves only for messages. A null name leaves both as they were.
TableResult SelectResult::From(const char* tableName) {
    if (m_pSelectQueryData != nullptr && tableName != nullptr) {
        m_pSelectQueryData->m_TableHash = DBoHashString(tableName);
        std::snprintf(m_pSelectQueryData->m_TableName, DBO_NAME_LENGTH, "%s", tableName);
    }
    SelectQueryData* data = m_pSelectQueryData;
    m_pSelectQueryData = nullptr;
    return TableResult(data);
}

// Leaves m_TableName untouched, so messages about this table don't show a name taken from the
// hash.
TableResult SelectResult::From(unsigned tableHash) {
    if (m_pSelectQueryData != nullptr) m_pSelectQueryData->m_TableHash = tableHash;
    SelectQueryData* data = m_pSelectQueryData;
    m_pSelectQueryData = nullptr;
    return TableResult(data);
}

void SelectResult::Cancel() {
    DBoDelete(m_pSelectQueryData);
    m_pSelectQueryData = nullptr;
}

// TableResult.

TableResult::TableResult(const TableResult& other) : m_pSelectQueryData(other.m_pSelectQueryData) {
    other.m_pSelectQueryData = nullptr;
}

TableResult& TableResult::operator=(const TableResult& other) {
    if (this == &other) return *this;
    DBoDelete(m_pSelectQueryData);
    m_pSelectQueryData = other.m_pSelectQueryData;
    other.m_pSelectQueryData = nullptr;
    return *this;
}

TableResult::~TableResult() {
    DBO_ASSERT(m_pSelectQueryData == nullptr, "%s", kOwned);
    DBoDelete(m_pSelectQueryData);
}

// Drops the description without running it. Afterwards the builder calls on this object find a
// null pointer and do nothing, and the destructor has nothing to report.
void TableResult::Cancel() {
    DBoDelete(m_pSelectQueryData);
    m_pSelectQueryData = nullptr;
}

// Takes up to four sort columns per call, and later calls append to earlier ones. A direction of 0
// marks an unused pair and is skipped, not taken as the end: with d1 and d3 set and d2 and d4
// zero, a1 goes to slot 0 and a3 to slot 1.
TableResult& TableResult::OrderBy(const Attrib& a1, int d1, const Attrib& a2, int d2, const Attrib& a3, int d3,
                                  const Attrib& a4, int d4) {
    if (m_pSelectQueryData == nullptr) return *this;
    const Attrib* attribs[] = {&a1, &a2, &a3, &a4};
    const int directions[] = {d1, d2, d3, d4};
    SelectQueryData& data = *m_pSelectQueryData;
    for (int i = 0; i < 4; ++i) {
        if (directions[i] == 0) continue;
        DBO_ASSERT(data.m_iNbOrderBy < SelectQueryData::kMaxOrderBy, "Too many order by columns.");
        if (data.m_iNbOrderBy >= SelectQueryData::kMaxOrderBy) break;
        data.m_aOrderBy[data.m_iNbOrderBy] = *attribs[i];
        data.m_aOrderByDirection[data.m_iNbOrderBy] = directions[i];
        ++data.m_iNbOrderBy;
    }
    return *this;
}

// Takes ownership of expr although it is passed by reference: without a description it is deleted
// at once. It must therefore come from the layer's allocator, and the caller must not use or
// delete it afterwards.
TableResult& TableResult::Where(AttribExpr& expr, DBOQUERYPROCESSOR_ATTRIBEXPROPS_e op) {
    if (m_pSelectQueryData == nullptr) {
        DBoDelete(&expr);
        return *this;
    }
    // Gets the address of the pointer so that the root of the stored expression can be replaced
    // when a further condition is combined with it by op.
    DBoCombineInto(&m_pSelectQueryData->m_pWhereExpr, expr, op);
    return *this;
}

// Fills the table and type of the next join slot but doesn't raise the count; the JoinResult
// constructor does that. For the first join, slot 0 is written here, the count becomes 1, and On()
// then writes its attributes to slot 1 - 1 = 0. A non-null name takes precedence over the hash.
JoinResult TableResult::Join(const char* name, unsigned hash, DBOQUERYPROCESSOR_JOINTYPES_e type) {
    if (m_pSelectQueryData == nullptr) return JoinResult(nullptr);
    SelectQueryData& data = *m_pSelectQueryData;
    DBO_ASSERT(data.m_iNbJoins < SelectQueryData::kMaxJoins, "DBoManager_c::TableResult::Execute() Too many join statements.");
    if (data.m_iNbJoins >= SelectQueryData::kMaxJoins) return JoinResult(nullptr);
    const int at = data.m_iNbJoins;
    data.m_aJoinTableHash[at] = name != nullptr ? DBoHashString(name) : hash;
    // A join by hash clears the name, so that a name left in the slot can't appear in messages
    // about another table.
    if (name != nullptr)
        std::snprintf(data.m_aJoinTableName[at], DBO_NAME_LENGTH, "%s", name);
    else
        data.m_aJoinTableName[at][0] = 0;
    data.m_aJoinType[at] = type;
    return JoinResult(this);
}

JoinResult TableResult::InnerJoin(const char* table) { return Join(table, 0, DBOQUERYPROCESSOR_JOIN_INNER); }
JoinResult TableResult::InnerJoin(unsigned hash) { return Join(nullptr, hash, DBOQUERYPROCESSOR_JOIN_INNER); }
JoinResult TableResult::LeftJoin(const char* table) { return Join(table, 0, DBOQUERYPROCESSOR_JOIN_LEFT); }
JoinResult TableResult::LeftJoin(unsigned hash) { return Join(nullptr, hash, DBOQUERYPROCESSOR_JOIN_LEFT); }
JoinResult TableResult::LeftOuterJoin(const char* table) { return Join(table, 0, DBOQUERYPROCESSOR_JOIN_LEFTOUTER); }
JoinResult TableResult::LeftOuterJoin(unsigned hash) { return Join(nullptr, hash, DBOQUERYPROCESSOR_JOIN_LEFTOUTER); }

TableResult& TableResult::SetResultListener(ResultListener* listener) {
    if (m_pSelectQueryData != nullptr) m_pSelectQueryData->m_pResultListener = listener;
    return *this;
}

// JoinResult.

JoinResult::JoinResult(TableResult* table) : m_pTableResult(table) {
    DBO_ASSERT(table != nullptr, "JoinResult needs its TableResult.");
    if (table != nullptr && table->m_pSelectQueryData != nullptr) ++table->m_pSelectQueryData->m_iNbJoins;
}

// Hands on the duty to call On() or Cancel(): the source is nulled and its destructor has nothing
// to report. The pointer is borrowed, so the TableResult has to outlive every JoinResult that
// refers to it.
JoinResult::JoinResult(const JoinResult& other) : m_pTableResult(other.m_pTableResult) {
    other.m_pTableResult = nullptr;
}

JoinResult& JoinResult::operator=(const JoinResult& other) {
    if (this == &other) return *this;
    m_pTableResult = other.m_pTableResult;
    other.m_pTableResult = nullptr;
    return *this;
}

JoinResult::~JoinResult() { DBO_ASSERT(m_pTableResult == nullptr, "%s", kOwned); }

namespace {

// Gives On() something to return by reference when its JoinResult has no TableResult left. The
// object is static and shared by all such calls, so the reference stays valid while the chain goes
// on.
TableResult& Dead() {
    static TableResult dead;
    return dead;
}

}  // namespace

// Completes the latest join and gives the chain back to its TableResult. The pointer is cleared
// first, so On() works once per join and the destructor stays quiet.
TableResult& JoinResult::On(const Attrib& first, const Attrib& second) {
    if (m_pTableResult == nullptr) {
        DBO_FAIL("This object has already been cancelled or On'ed.  You can't do anything else to this object.");
        return Dead();
    }
    TableResult* table = m_pTableResult;
    m_pTableResult = nullptr;
    SelectQueryData* data = table->m_pSelectQueryData;
    // The count already includes this join, so its slot is the count less one. After a cancelled
    // TableResult there is no description and the attributes are simply dropped.
    if (data != nullptr && data->m_iNbJoins > 0) {
        data->m_aOnAttrib1[data->m_iNbJoins - 1] = first;
        data->m_aOnAttrib2[data->m_iNbJoins - 1] = second;
    }
    return *table;
}

TableResult& JoinResult::On(const char* firstTable, const char* firstField, const char* secondTable,
                            const char* secondField) {
    return On(Attrib(firstTable, firstField), Attrib(secondTable, secondField));
}

// The casts make the hash constructor of Attrib the match and keep the bits of hashes that are
// negative as int: -1 becomes 4294967295.
TableResult& JoinResult::On(int firstTableHash, int firstFieldHash, int secondTableHash, int secondFieldHash) {
    return On(Attrib(unsigned(firstTableHash), unsigned(firstFieldHash)),
              Attrib(unsigned(secondTableHash), unsigned(secondFieldHash)));
}

// Cancels the whole select, not just this join, because it calls Cancel() on the TableResult.
void JoinResult::Cancel() {
    if (m_pTableResult == nullptr) {
        DBO_FAIL("This object has already been cancelled or On'ed.  You can't do anything else to this object except "
                 "destroy it.");
        return;
    }
    m_pTableResult->Cancel();
    m_pTableResult = nullptr;
}

// Execution.

namespace {

// The From table plus one for each join.
constexpr int kMaxTables = SelectQueryData::kMaxJoins + 1;
// Bounds on the column arrays of Execute(). Columns beyond them are reported and left out, and the
// select still runs.
constexpr int kMaxPlainColumns = 254;
constexpr int kMaxDerivedColumns = 4;

// The engine select of a description: tables, join list, filter and sort.
struct PreparedSelect {
    int nbTables = 0;
    DBoTable* tables[kMaxTables] = {};
    JoinExpr joins[kMaxTables + 1] = {};
    ExprNode onNodes[SelectQueryData::kMaxJoins];
    ExprNode filter[DBOQUERYPROCESSOR_MAX_FILTER_NODES];
    ColSort sort[SelectQueryData::kMaxOrderBy + 1] = {};
    bool hasFilter = false;
    bool hasSort = false;
};

// Slot 0 is the From table and slot i is join i - 1, the numbering of PreparedSelect::tables. It
// is called only in assertion arguments, hence maybe_unused.
[[maybe_unused]] const char* TableNameOf(const SelectQueryData& data, int i) {
    return i == 0 ? data.m_TableName : data.m_aJoinTableName[i - 1];
}

// Looks up the tables, resolves attributes against them and fills the engine lists. On false, out
// may be half filled and must not be run. Resolution writes into data, which is why Execute() can
// read fields and tables from the attributes afterwards.
bool Prepare(SelectQueryData& data, bool resolveAttributes, PreparedSelect* out) {
    out->nbTables = data.m_iNbJoins + 1;
    DBO_ASSERT(out->nbTables <= kMaxTables, "DBoManager_c::TableResult::Execute() Too many join statements.");
    if (out->nbTables > kMaxTables || data.m_pDatabase == nullptr || data.m_pDatabase->m_pDatabase == nullptr)
        return false;
    for (int i = 0; i < out->nbTables; ++i) {
        const unsigned hash = i == 0 ? data.m_TableHash : data.m_aJoinTableHash[i - 1];
        DBoTable* table = DBoManager_c::FindTable(data.m_pDatabase, hash, DBOFINDMODE_ID);
        DBO_ASSERT(table != nullptr, "Table '%s' does not exist.", TableNameOf(data, i));
        if (table == nullptr) return false;
        DBO_ASSERT(table->IsLoaded(), "In Select query, '%s' is not loaded.", TableNameOf(data, i));
        if (!table->IsLoaded() || table->m_pTable == nullptr) return false;
        out->tables[i] = table;
    }
    const DBoTable* const* tables = out->tables;
    // All tables have been found by this point, so an attribute may name any joined table, not
    // just the From table. A cursor passes false, as it expects a select without attributes.
    if (resolveAttributes)
        for (int i = 0; i < data.m_iNbAttributes; ++i) data.m_aAttributes[i].ResolveKODBData(data.m_pDatabase, out->nbTables, tables);
    for (int i = 0; i < data.m_iNbOrderBy; ++i) data.m_aOrderBy[i].ResolveKODBData(data.m_pDatabase, out->nbTables, tables);
    // The first entry is the From table, which has no On condition. Join i follows at index i + 1.
    out->joins[0] = {out->tables[0]->m_Shortname, KDB_JOIN_INNER, nullptr};
    for (int i = 0; i < data.m_iNbJoins; ++i) {
        Attrib& first = data.m_aOnAttrib1[i];
        Attrib& second = data.m_aOnAttrib2[i];
        first.ResolveKODBData(data.m_pDatabase, out->nbTables, tables);
        second.ResolveKODBData(data.m_pDatabase, out->nbTables, tables);
        // LEFT and LEFTOUTER both become the engine's left outer join. An unknown type is reported
        // and treated as an inner join.
        uint32_t type = KDB_JOIN_INNER;
        if (data.m_aJoinType[i] == DBOQUERYPROCESSOR_JOIN_LEFT || data.m_aJoinType[i] == DBOQUERYPROCESSOR_JOIN_LEFTOUTER)
            type = KDB_JOIN_LEFTOUTER;
        else
            DBO_ASSERT(data.m_aJoinType[i] == DBOQUERYPROCESSOR_JOIN_INNER, "GQP::TableResult::Execute Unknown join type.");
        const DBoField* a = first.GetField();
        const DBoField* b = second.GetField();
        if (a == nullptr || b == nullptr || first.GetTable() == nullptr || second.GetTable() == nullptr) {
            DBO_FAIL("The columns of a join must be plain fields.");
            return false;
        }
        // The engine compares stored values, which leave out the range's low end (see
        // ConvertCell). With low ends of 0 and 10, the value 12 is stored as 12 in one field and 2
        // in the other, so equal values would not match.
        DBO_ASSERT(a->GetRangeLow() == b->GetRangeLow(),
                   "Rangelow of fields used in 'On' clause must be equal.  %s:%s is %d and %s:%s is %d",
                   first.GetTable()->m_Name, a->m_Name, a->GetRangeLow(), second.GetTable()->m_Name, b->m_Name,
                   b->GetRangeLow());
        out->onNodes[i] = ExprNode();
        out->onNodes[i].FillTableColRefOpTableColRef(KDB_OP_EQ, first.GetTable()->m_Shortname, a->m_Shortname,
                                                     second.GetTable()->m_Shortname, b->m_Shortname);
        out->joins[i + 1] = {out->tables[i + 1]->m_Shortname, type, &out->onNodes[i]};
    }
    // Ends the list after the last join: with two joins, entries 0 to 2 are in use and this is
    // entry 3.
    out->joins[out->nbTables] = {INVALIDTABLEREF, 0, nullptr};
    if (data.m_pWhereExpr != nullptr) {
        out->hasFilter = data.m_pWhereExpr->CreateExprNodeTree(out->filter, DBOQUERYPROCESSOR_MAX_FILTER_NODES,
                                                               data.m_pDatabase, out->nbTables, tables) > 0;
        // A where expression that could not be built selects nothing rather than every row.
        if (!out->hasFilter) {
            DBO_FAIL("The where expression could not be built; the select is refused.");
            return false;
        }
    }
    // n counts accepted sort columns apart from i, so a rejected column leaves no gap in the list.
    // Unlike a failed where expression, a bad sort column doesn't refuse the select; it is only
    // left out of the order.
    int n = 0;
    for (int i = 0; i < data.m_iNbOrderBy; ++i) {
        const Attrib& attrib = data.m_aOrderBy[i];
        if (attrib.GetField() == nullptr || attrib.GetTable() == nullptr) {
            DBO_FAIL("Sort columns must be plain fields.");
            continue;
        }
        uint32_t order = KDB_SORT_ASCENDING;
        if (data.m_aOrderByDirection[i] == DBOQUERYPROCESSOR_ORDERBY_DESCENDING)
            order = KDB_SORT_DESCENDING;
        else
            DBO_ASSERT(data.m_aOrderByDirection[i] == DBOQUERYPROCESSOR_ORDERBY_ASCENDING,
                       "GQP::TableResult::Execute Unknown order by direction type.");
        out->sort[n++] = {attrib.GetTable()->m_Shortname, attrib.GetField()->m_Shortname, order, 0};
    }
    out->sort[n] = {INVALIDREF, INVALIDREF, 0, 0};
    out->hasSort = n > 0;
    return true;
}

// Dereferences the database without a test, so call it only after Prepare() has returned true for
// the same data. Lists that are empty are passed as null.
Query* RunSelect(SelectQueryData& data, PreparedSelect& prepared, KDbReturn* ret) {
    return Query::Select(data.m_pDatabase->m_pDatabase, prepared.joins, prepared.hasFilter ? prepared.filter : nullptr,
                         prepared.hasSort ? prepared.sort : nullptr, false, ret, "", 0);
}

// Turns one engine value into the layer's type. Integers, dates and times are stored as offsets
// from the field's low end, which is added back here. The sum is done unsigned so that negative
// low ends wrap correctly: -10 is 4294967286, and adding a stored 15 gives 5.
void ConvertCell(const DBoField* field, const ColLiteral& literal, DBoTypeUnion_u* cell) {
    switch (field->GetDataType()) {
        case DBOFIELDTYPE_INTEGER: cell->mInt = int32_t(uint32_t(field->GetRangeLow()) + literal.mData.mUintData); break;
        case DBOFIELDTYPE_REAL: cell->mReal = literal.mData.mFloatData; break;
        case DBOFIELDTYPE_STRING: {
            // m_Depth is divided by 8 to get the bytes of text, plus one for the terminating zero:
            // a depth of 256 gives 33. Execute() sizes its buffers with the same formula, so
            // change both together.
            [[maybe_unused]] const unsigned size = field->m_Depth / 8u + 1u;
            const char* text = literal.mData.mStringData;
            DBO_ASSERT(text != nullptr && std::strlen(text) < size,
                       "GQP::TableResult::Execute() Retrieved string greater than expected.  MEMORY STOMP!");
            // The cell already points at its string and the text is written into that string; the
            // pointer itself isn't changed. The text has to be copied out because the source
            // buffer is reused for the next row.
            if (text != nullptr && cell->mString != nullptr) DBoManager_c::GetUTF8String(text, cell->mString);
            break;
        }
        case DBOFIELDTYPE_DATE:
            DBoManager_c::GetDate(int(uint32_t(field->GetRangeLow()) + literal.mData.mUintData), &cell->mDate);
            break;
        case DBOFIELDTYPE_TIME:
            DBoManager_c::GetTime(int(uint32_t(field->GetRangeLow()) + literal.mData.mUintData), &cell->mTime);
            break;
        default: DBO_FAIL("GQP::TableResult::Execute unknown type"); break;
    }
}

}  // namespace

// Runs the select and consumes the description, so a second call returns a default row set. If the
// select can't be prepared or run, the result has no rows and no columns, but a listener is still
// told.
ResultRowSet TableResult::Execute() {
    SelectQueryData* data = m_pSelectQueryData;
    m_pSelectQueryData = nullptr;
    if (data == nullptr) return ResultRowSet();
    PreparedSelect prepared;
    KDbReturn ret;
    Query* query = Prepare(*data, true, &prepared) ? RunSelect(*data, prepared, &ret) : nullptr;
    uint16_t rows = 0;
    if (query != nullptr) query->GetNumberOfRows(&rows);

    DBoTable* tables[kMaxPlainColumns] = {};
    DBoField* fields[kMaxPlainColumns] = {};
    unsigned aliases[kMaxPlainColumns] = {};
    DBoTable* derivedTables[kMaxDerivedColumns] = {};
    DBoDerivedField* derivedFields[kMaxDerivedColumns] = {};
    unsigned derivedAliases[kMaxDerivedColumns] = {};
    int nbPlain = 0;
    int nbDerived = 0;
    auto addPlain = [&](DBoTable* table, DBoField* field, unsigned alias) {
        DBO_ASSERT(nbPlain < kMaxPlainColumns, "Exceeded max number of fields per table.");
        if (nbPlain >= kMaxPlainColumns) return;
        tables[nbPlain] = table;
        fields[nbPlain] = field;
        aliases[nbPlain++] = alias;
    };
    auto addDerived = [&](DBoTable* table, DBoDerivedField* field, unsigned alias) {
        DBO_ASSERT(nbDerived < kMaxDerivedColumns, "Exceeded max number of derived fields per table.");
        if (nbDerived >= kMaxDerivedColumns) return;
        derivedTables[nbDerived] = table;
        derivedFields[nbDerived] = field;
        derivedAliases[nbDerived++] = alias;
    };
    if (query != nullptr) {
        // Chosen attributes become the columns; without any, all fields of all tables are taken in
        // table order with alias hash 0. Plain and derived columns go to separate arrays, so their
        // order relative to each other in the attribute list is not kept.
        if (data->m_iNbAttributes > 0) {
            for (int i = 0; i < data->m_iNbAttributes; ++i) {
                Attrib& a = data->m_aAttributes[i];
                if (a.GetField() != nullptr) {
                    addPlain(a.GetTable(), a.GetField(), a.GetAliasHash());
                } else {
                    DBO_ASSERT(a.GetDerivedField() != nullptr,
                               "m_pSelectQueryData->m_aAttributes[i].GetDerivedField() != 0");
                    if (a.GetDerivedField() != nullptr) addDerived(a.GetTable(), a.GetDerivedField(), a.GetAliasHash());
                }
            }
        } else {
            for (int t = 0; t < prepared.nbTables; ++t)
                for (unsigned f = 0; f < prepared.tables[t]->m_NbFields; ++f)
                    addPlain(prepared.tables[t], prepared.tables[t]->GetFieldByIndex(int(f)), 0);
            for (int t = 0; t < prepared.nbTables; ++t)
                for (unsigned d = 0; d < prepared.tables[t]->m_NbDerivedFields; ++d)
                    addDerived(prepared.tables[t], prepared.tables[t]->GetDerivedFieldByIndex(int(d)), 0);
        }
        // Top() is applied here, after the engine has filtered and sorted, so the rows kept are
        // the first in sort order. With Top(10) and 250 matches, rows becomes 10; -1 skips both
        // tests.
        if (data->m_iNbMaxRows != -1 && ret.mRowsAffected > data->m_iNbMaxRows) rows = uint16_t(data->m_iNbMaxRows);
        if (data->m_iNbMaxRows != -1 && rows > data->m_iNbMaxRows) rows = uint16_t(data->m_iNbMaxRows);
    }
    ResultListener* listener = data->m_pResultListener;
    // The set receives the description along with the columns and frees it with its last copy, so
    // data is not deleted in this method.
    ResultRowSet set(rows, nbPlain, tables, fields, aliases, nbDerived, derivedTables, derivedFields, derivedAliases,
                     data);
    if (query != nullptr && nbPlain > 0) {
        // One entry per plain column tells the engine what to fetch and receives the value; the
        // extra entry holds the terminator. String columns need a buffer of their own, and these
        // are reused for each row.
        ColLiteral literals[kMaxPlainColumns + 1] = {};
        for (int c = 0; c < nbPlain; ++c) {
            literals[c].mTableRef = tables[c]->m_Shortname;
            literals[c].mColRef = fields[c]->m_Shortname;
            literals[c].mColIdx = NOCOLUMN;
            const DBOFIELDTYPES_e type = fields[c]->GetDataType();
            if (type == DBOFIELDTYPE_STRING) {
                const unsigned size = fields[c]->m_Depth / 8u + 1u;
                literals[c].mData.mStringData = static_cast<char*>(
                    DBoAlloc(size, "TableResult::Execute::Database temporary storage (char8_t*)."));
                DBO_ASSERT(literals[c].mData.mStringData != nullptr, "p != 0");
                if (literals[c].mData.mStringData != nullptr) std::memset(literals[c].mData.mStringData, 0, size);
            } else {
                DBO_ASSERT(type >= DBOFIELDTYPE_INTEGER && type <= DBOFIELDTYPE_TIME, "GQP::TableResult::Execute unknown type");
            }
        }
        literals[nbPlain].mColRef = INVALIDREF;
        literals[nbPlain].mTableRef = INVALIDREF;
        // The engine writes text through these buffers, so if even one is missing no row is read
        // at all.
        bool buffersReady = true;
        for (int c = 0; c < nbPlain; ++c)
            if (fields[c]->GetDataType() == DBOFIELDTYPE_STRING && literals[c].mData.mStringData == nullptr)
                buffersReady = false;
        if (buffersReady) {
            // The first call loads row 0, and each pass converts the loaded row before stepping
            // one ahead. For three rows that makes four calls, and what the last one leaves in
            // literals is not used.
            query->Retrieve(KDB_SEEK_FIRST, 0, literals);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < nbPlain; ++c) ConvertCell(fields[c], literals[c], set.Cell(r, c));
                query->Retrieve(KDB_SEEK_CURRENT, 1, literals);
            }
        }
        for (int c = 0; c < nbPlain; ++c)
            if (fields[c]->GetDataType() == DBOFIELDTYPE_STRING) DBoFree(literals[c].mData.mStringData);
    }
    // The cells hold converted values by now and no longer depend on the query.
    if (query != nullptr) query->Destroy();
    // Comes after the plain cells are converted, so that callbacks computing derived columns can
    // read them, and before the listener, which thus gets the precached columns too.
    set.CacheDerivedFields();
    if (listener != nullptr) listener->OnResult(set);
    return set;
}

// Consumes the description like Execute(), but leaves the rows in the engine query for the cursor
// to walk. Each failure returns the same static cursor, which was never initialized with a query,
// so callers must not treat it as their own.
DBoCursor& TableResult::CreateCursor() {
    static DBoCursor none;
    SelectQueryData* data = m_pSelectQueryData;
    m_pSelectQueryData = nullptr;
    if (data == nullptr) return none;
    DBO_ASSERT(data->m_iNbAttributes == 0, "There should be no attributes defined in the SELECT statement.");
    PreparedSelect prepared;
    KDbReturn ret;
    Query* query = Prepare(*data, false, &prepared) ? RunSelect(*data, prepared, &ret) : nullptr;
    DBO_ASSERT(query != nullptr, "Internal cursor creation failed.");
    DBoCursor* cursor = query == nullptr ? nullptr : DBoNew<DBoCursor>("DBoCursor");
    // Until Initialize() nobody else holds the query or the description, so both are released
    // here. The query is null if preparing or running failed, and set if only the cursor's
    // allocation did.
    if (cursor == nullptr) {
        if (query != nullptr) query->Destroy();
        DBoDelete(data);
        return none;
    }
    // From here on the cursor holds the query and the description, and neither is released in this
    // method. The seek then places the query on its first row.
    cursor->Initialize(query, data);
    query->Seek(KDB_SEEK_FIRST, 0);
    return *cursor;
}

}  // namespace Vy::Kodb::QueryProcessor
