// List helpers and the debug printing of filters and joins.
#include "kodb/engine/util.h"

#include <cstring>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/base/print.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/table.h"

namespace Vy::Kodb::Util {
namespace {

// Walks the list until isEnd accepts an entry, so the terminator is not part of the result: {7, 9,
// 0xFFFFFFFF} gives 2. The one-line counters below differ in the entry type and in the field that
// marks the end. A null list reports a failure and counts as 0.
template <typename T, typename IsEnd>
int Count(const T* list, IsEnd isEnd, const char* name) {
    DbLock lock;
    if (list == nullptr) {
        KDB_FAIL("%s: list is NULL", name);
        return 0;
    }
    int count = 0;
    while (!isEnd(list[count])) {
        // The end test runs first, so a list whose terminator sits at index MAXLISTENTRIES still
        // counts without a failure. Without this limit a list that lacks its terminator would be
        // read far past its memory; with it the result stops at MAXLISTENTRIES.
        if (count >= MAXLISTENTRIES) {
            KDB_FAIL("(entryCnt < 255): %s may not be terminated.", name);
            break;
        }
        ++count;
    }
    return count;
}

// Writes the most significant byte first, so 0x41424344 becomes "ABCD". The caller's buffer needs
// five bytes, the fifth for the terminating zero.
void Name(uint32_t ref, char* out) {
    out[0] = char(ref >> 24);
    out[1] = char(ref >> 16);
    out[2] = char(ref >> 8);
    out[3] = char(ref);
    out[4] = 0;
}

}  // namespace

int CountDbRefs(const uint32_t* list) { return Count(list, [](uint32_t v) { return v == 0xFFFFFFFFu; }, "database reference list"); }
int CountTableRefs(const uint32_t* list) { return Count(list, [](uint32_t v) { return v == 0xFFFFFFFFu; }, "table reference list"); }
int CountColRefs(const uint32_t* list) { return Count(list, [](uint32_t v) { return v == 0xFFFFFFFFu; }, "column reference list"); }
int CountIndexRefs(const uint32_t* list) { return Count(list, [](uint32_t v) { return v == 0xFFFFFFFFu; }, "index reference list"); }
// Entries are 64 bits wide here, the table in the upper half and the column in the lower, so the
// end mark is INVALIDTABLECOLREF rather than 0xFFFFFFFF.
int CountTableColRefs(const uint64_t* list) {
    return Count(list, [](uint64_t v) { return v == INVALIDTABLECOLREF; }, "table/column reference list");
}
int CountColDefs(const ColDef* list) { return Count(list, [](const ColDef& d) { return d.mRef == 0xFFFFFFFFu; }, "column definition list"); }
int CountColLiterals(const ColLiteral* list) {
    return Count(list, [](const ColLiteral& l) { return l.mColRef == 0xFFFFFFFFu; }, "column literal list");
}
int CountColSorts(const ColSort* list) { return Count(list, [](const ColSort& s) { return s.mColRef == 0xFFFFFFFFu; }, "column sort list"); }

// Same walk as Count, but a join list ends at an entry whose table is INVALIDTABLEREF and is held
// to its own limit, MAXJOINS.
int CountJoins(const JoinExpr* list) {
    DbLock lock;
    if (list == nullptr) {
        KDB_FAIL("KDbUtilCountJoins: list is NULL");
        return 0;
    }
    int count = 0;
    while (list[count].mTableRef != INVALIDTABLEREF) {
        if (count >= MAXJOINS) {
            KDB_FAIL("KDbUtilCountJoins: Exceeded KDB_MAXJOINS : table join list may not be terminated.");
            break;
        }
        ++count;
    }
    return count;
}

void FillColRefsForDefs(const ColDef* defs, uint32_t* out) {
    DbLock lock;
    for (int i = 0; i < MAXLISTENTRIES; ++i) {
        // The reference is stored before it is tested, so the terminator of defs is copied as well
        // and out needs room for it.
        out[i] = defs[i].mRef;
        if (defs[i].mRef == 0xFFFFFFFFu) return;
    }
    KDB_FAIL("FillColRefsForDefs: list may not be terminated");
}

void FillTableColRefsForDefs(uint32_t tableRef, const ColDef* defs, uint64_t* out) {
    DbLock lock;
    int i = 0;
    for (; defs[i].mRef != 0xFFFFFFFFu && i < MAXLISTENTRIES; ++i) out[i] = KDbTableColRef(tableRef, defs[i].mRef);
    // The loop leaves the terminator out, so it is written here and out needs one entry more than
    // there are definitions. An empty list gives the terminator alone.
    out[i] = INVALIDTABLECOLREF;
}

void FillTableColRefsForRefs(uint32_t tableRef, const uint32_t* refs, uint64_t* out) {
    DbLock lock;
    int i = 0;
    for (; refs[i] != 0xFFFFFFFFu && i < MAXLISTENTRIES; ++i) out[i] = KDbTableColRef(tableRef, refs[i]);
    out[i] = INVALIDTABLECOLREF;
}

void FillTableColRefsForTableColLits(const ColLiteral* literals, uint64_t* out) {
    DbLock lock;
    for (int i = 0; i < MAXCOLUMNS; ++i) {
        out[i] = KDbTableColRef(literals[i].mTableRef, literals[i].mColRef);
        if (literals[i].mColRef == 0xFFFFFFFFu) return;
    }
    KDB_FAIL("FillTableColRefsForTableColLits: list may not be terminated");
}

// Collects the distinct tables in the order of their first appearance: references into tables 5,
// 5, 2, 5 give 5, 2 and the terminator.
void FillTableRefsForTableColRefs(const uint64_t* list, uint32_t* out) {
    DbLock lock;
    int written = 0;
    for (int i = 0; list[i] != INVALIDTABLECOLREF && i < MAXLISTENTRIES; ++i) {
        const uint32_t table = uint32_t(list[i] >> 32);
        bool seen = false;
        for (int j = 0; j < written; ++j) seen |= out[j] == table;
        if (!seen) out[written++] = table;
    }
    out[written] = 0xFFFFFFFFu;
}

// On entry maxItems holds the capacity of out, on return the number of matches. The count goes on
// after out is full: with room for 2 and three matches, two definitions are written and *maxItems
// becomes 3. Two definitions match when both reference and type agree.
KDbError EnumCommonDefs(const ColDef* list1, const ColDef* list2, ColDef* out, uint8_t* maxItems) {
    DbLock lock;
    if (maxItems == nullptr) {
        KDB_FAIL("EnumCommonDefs: maxItems is NULL");
        return KDB_ERROR_BADARG;
    }
    KDB_ASSERT(list1 != nullptr && list2 != nullptr, "EnumCommonDefs: definition list is NULL");
    if (list1 == nullptr || list2 == nullptr) return KDB_ERROR_BADARG;
    // A null out turns the call into a pure count, because room 0 keeps the copy below from
    // touching out.
    if (out == nullptr) *maxItems = 0;
    uint8_t room = *maxItems;
    uint8_t matches = 0;
    for (int i = 0; list1[i].mRef != 0xFFFFFFFFu && i < MAXLISTENTRIES; ++i) {
        for (int j = 0; list2[j].mRef != 0xFFFFFFFFu && j < MAXLISTENTRIES; ++j) {
            if (list2[j].mRef != list1[i].mRef || list2[j].mType != list1[i].mType) continue;
            if (room > 0) {
                // The definition with the larger size wins, so that a value from either list fits
                // the column; on equal sizes the entry of list2 is taken.
                out[matches] = list1[i].mSize > list2[j].mSize ? list1[i] : list2[j];
                --room;
            }
            ++matches;
            break;
        }
    }
    *maxItems = matches;
    return KDB_ERROR_NONE;
}

// Writes the literals in the table's own column order, not in that of colRefs, with zeroed values
// and a terminator. A null colRefs asks for every column. KDB_ERROR_COLNOTFOUND is returned after
// the literals are written, so out then still holds the columns that were found.
KDbError FillColLitsForRefs(uint32_t dbRef, uint32_t tableRef, const uint32_t* colRefs, ColLiteral* out,
                            uint32_t outputBytes) {
    DbLock lock;
    Database* db = DbManager::FindDbWithoutLockCheck(dbRef);
    Table* table = db != nullptr ? db->InternalFindTable(tableRef) : nullptr;
    if (table == nullptr) return KDB_ERROR_TABLENOTFOUND;
    uint8_t columns = 255;
    ColDef defs[256];
    KDbError error = table->InternalListAllColumns(defs, &columns);
    if (error != KDB_ERROR_NONE) return error;
    KDB_ASSERT(columns < MAXCOLUMNS - 1, "FillColLitsForRefs: too many columns");
    bool chosen[256] = {};
    int requested = 0;
    if (colRefs == nullptr) {
        for (int i = 0; i < columns; ++i) chosen[i] = true;
        requested = columns;
    } else {
        for (; colRefs[requested] != 0xFFFFFFFFu && requested < MAXLISTENTRIES; ++requested)
            for (int i = 0; i < columns; ++i)
                if (defs[i].mRef == colRefs[requested]) {
                    chosen[i] = true;
                    break;
                }
    }
    // String storage begins behind the literals and their terminator: for three requested columns,
    // at out + 4. A column requested twice takes two places in this sum but yields one literal.
    auto* storage = reinterpret_cast<uint8_t*>(out + requested + 1);
    const uint8_t* end = reinterpret_cast<const uint8_t*>(out) + outputBytes;
    int written = 0;
    for (int i = 0; i < columns; ++i) {
        if (!chosen[i]) continue;
        if (written >= requested) break;
        out[written].mColRef = defs[i].mRef;
        out[written].mTableRef = tableRef;
        out[written].mColIdx = uint32_t(i);
        out[written].mData.mUintData = 0;
        if (KDB_ColTypeIsPointer(defs[i].mType)) {
            // Column sizes are in bits, and adding 8 leaves a byte for the terminating zero: 32
            // bits give (32 + 8) / 8 = 5 bytes, 0 bits give 1.
            const uint32_t bytes = (defs[i].mSize + 8) / 8;
            if (storage + bytes > end) return KDB_ERROR_NOMEMORY;
            out[written].mData.mStringData = reinterpret_cast<char*>(storage);
            storage += bytes;
        }
        ++written;
    }
    out[written].mColRef = 0xFFFFFFFFu;
    if (colRefs != nullptr) {
        int found = 0;
        // Looking up each request, instead of comparing written with requested, lets a column
        // named twice pass, since both requests find the same literal.
        for (int r = 0; r < requested; ++r)
            for (int i = 0; i < written; ++i)
                if (out[i].mColRef == colRefs[r]) {
                    ++found;
                    break;
                }
        if (found != requested) return KDB_ERROR_COLNOTFOUND;
    }
    return KDB_ERROR_NONE;
}

void PrintExpressionValue(const ExprValue* value, int* numNodes) {
    char first[5];
    char second[5];
    switch (value->mType) {
        case KDB_COLTYPE_STRING: KDbPrintf("%s", value->d.mData.mStringData ? value->d.mData.mStringData : ""); break;
        case KDB_COLTYPE_BINARY: KDbPrintf("BINARY DATA"); break;
        case KDB_COLTYPE_INT:
        case KDB_COLTYPE_UINT: KDbPrintf("%d", value->d.mData.mIntData); break;
        case KDB_COLTYPE_FLOAT: KDbPrintf("%f", double(value->d.mData.mFloatData)); break;
        case 5:
            Name(value->Low(), first);
            KDbPrintf("%s", first);
            break;
        case KDB_COLTYPE_TABLECOLREF:
            Name(value->High(), first);
            Name(value->Low(), second);
            // A table half of all ones means that the reference names no table, so the column is
            // printed alone.
            if (value->High() == 0xFFFFFFFFu) {
                KDbPrintf("%s", second);
            } else {
                KDbPrintf("%s.%s", first, second);
            }
            break;
        case KDB_COLTYPE_INTRANGE:
        case KDB_COLTYPE_UINTRANGE:
        case KDB_COLTYPE_FLOATRANGE: KDbPrintf("RANGE DATA"); break;
        case KDB_COLTYPE_INTEXPR:
        case KDB_COLTYPE_UINTEXPR:
        // A nested filter goes back through PrintExpression, which takes a DbLock while an outer
        // PrintExpression still holds its own, so the lock has to allow nesting within one thread.
        case KDB_COLTYPE_FLOATEXPR: PrintExpression(value->d.mExpr, numNodes); break;
        case KDB_COLTYPE_NULL: KDbPrintf("NULL"); break;
        default: break;
    }
}

void _PrintExpression(const ExprNode* node, int* numNodes) {
    KDB_ASSERT(numNodes != nullptr, "PrintExpression: pNumNodes is NULL");
    if (numNodes == nullptr) return;
    if (node == nullptr) {
        KDbPrintf("No Filter");
        return;
    }
    // The counter grows by one per printed operand and is shared by nested filters. Three plain
    // comparisons bring it to 6, so the next node starts on a new line and the count begins again.
    if (*numNodes > 5) {
        KDbPrintf("\r\n\t");
        *numNodes = 0;
    }
    const bool leftExpr = KDB_ColTypeIsExpr(node->mLeftVal.mType);
    if (leftExpr) KDbPrintf("( ");
    PrintExpressionValue(&node->mLeftVal, numNodes);
    if (leftExpr) KDbPrintf(" ) ");
    ++*numNodes;
    KDbPrintf(" %s ", OperatorToString(node->mOperation));
    const bool rightExpr = KDB_ColTypeIsExpr(node->mRightVal.mType);
    if (rightExpr) KDbPrintf("( ");
    PrintExpressionValue(&node->mRightVal, numNodes);
    if (rightExpr) KDbPrintf(" )");
    ++*numNodes;
}

void PrintExpression(const ExprNode* node, int* numNodes) {
    DbLock lock;
    KDbPrintf("Filter := ");
    _PrintExpression(node, numNodes);
    KDbPrintf("\r\n");
}

void PrintJoinExpression(const JoinExpr* joins) {
    DbLock lock;
    KDbPrintf("Join Expression := \r\n");
    if (joins == nullptr || joins[0].mTableRef == INVALIDTABLEREF) {
        KDbPrintf("\tNo Join");
        return;
    }
    // One counter serves the entire join list, so the line breaking carries on from one join's
    // filter to the next.
    int counter = 0;
    char name[5];
    for (int i = 0; joins[i].mTableRef != INVALIDTABLEREF && i <= MAXJOINS; ++i) {
        Name(joins[i].mTableRef, name);
        // The first entry is the table that the others are joined to, so no join word precedes it.
        // A type other than KDB_JOIN_INNER prints as a left outer join.
        if (i > 0) KDbPrintf(joins[i].mJoinType == KDB_JOIN_INNER ? " inner join " : " left outer join ");
        if (joins[i].mJoinExpr != nullptr) {
            KDbPrintf("%s on ", name);
            PrintExpression(joins[i].mJoinExpr, &counter);
            KDbPrintf("\r\n");
        } else {
            KDbPrintf(i == 0 ? "%s" : "%s\r\n", name);
        }
    }
}

}  // namespace Vy::Kodb::Util
