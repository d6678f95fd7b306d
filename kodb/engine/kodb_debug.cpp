// Developer renderings of literals, filters and searches.
#include "kodb/engine/kodb_debug.h"

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/base/print.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/table.h"

namespace Vy::Kodb {
namespace {

// References print lowest byte first.
void PrintRef(uint32_t ref) {
    // For example, 0x44434241 prints as ABCD. A zero byte is still sent as a character, so the
    // output is always four characters wide.
    KDbPrintf("%c%c%c%c", char(ref), char(ref >> 8), char(ref >> 16), char(ref >> 24));
}

// The union member to read is picked by the type alone, so callers must pass the type that belongs
// to the data: the column's for a literal, the value's own for a filter operand. A null string
// prints as ''.
void PrintValue(int32_t type, const ColData& data) {
    switch (type) {
        case KDB_COLTYPE_STRING: KDbPrintf("'%s'", data.mStringData != nullptr ? data.mStringData : ""); break;
        case KDB_COLTYPE_BINARY: KDbPrintf("*BINARY*"); break;
        case KDB_COLTYPE_INT: KDbPrintf("%d", data.mIntData); break;
        case KDB_COLTYPE_UINT: KDbPrintf("%u", data.mUintData); break;
        case KDB_COLTYPE_FLOAT: KDbPrintf("%f", double(data.mFloatData)); break;
        default: KDB_FAIL("Unknown data type."); break;
    }
}

// Returns null for an operator that is not written between its operands. QryDumpExpr relies on
// that to go on to its prefix and function-style forms.
const char* InfixText(uint32_t op) {
    switch (op) {
        case KDB_OP_LT: return " < ";
        case KDB_OP_LE: return " <= ";
        case KDB_OP_EQ: return " == ";
        case KDB_OP_GT: return " > ";
        case KDB_OP_GE: return " >= ";
        case KDB_OP_NE: return " != ";
        case KDB_OP_INRANGE: return " IN ";
        case KDB_OP_NOTINRANGE: return " NOT IN ";
        case KDB_OP_AND: return " && ";
        case KDB_OP_OR: return " || ";
        case KDB_OP_XOR: return " XOR ";
        case KDB_OP_ADD: return " + ";
        case KDB_OP_SUB: return " - ";
        case KDB_OP_DIV: return " / ";
        case KDB_OP_MUL: return " * ";
        case KDB_OP_BITAND: return " & ";
        case KDB_OP_BITOR: return " | ";
        case KDB_OP_BITXOR: return " ^ ";
        default: return nullptr;
    }
}

}  // namespace

void KodbDebug::DumpColLits(Table* table, const ColLiteral* literals) {
    DbLock lock;
    // The column definitions are consulted below, so a table that is still busy is reported and
    // left alone.
    if (table->IsBusy()) {
        KDB_FAIL("AsyncLoading is progress - db is locked");
        return;
    }
    // The list has no count; it ends at the reference 0xFFFFFFFF, and without that entry the loop
    // would run past the array.
    for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        if (i > 0) KDbPrintf(",  ");
        PrintRef(literals[i].mColRef);
        KDbPrintf(" = ");
        const uint8_t column = table->FindColumn(literals[i].mColRef);
        // A reference the table does not have still prints its name and the equals sign, with no
        // value, because there is no column type to interpret the data by.
        if (column != NOCOLUMN) PrintValue(table->GetColDef(column)->mType, literals[i].mData);
    }
}

void KodbDebug::QryDumpColLits(const QuerySearch* search, const ColLiteral* literals, bool withValues) {
    DbLock lock;
    for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        if (i > 0) KDbPrintf(",  ");
        // Finds which table of the search the literal belongs to. A negative position means none,
        // and then the literal's own table reference is printed and the value is skipped, as
        // mTables cannot be indexed.
        const int position = search->LiteralTable(literals[i]);
        PrintRef(position >= 0 ? search->mTables[position]->mTableRef : literals[i].mTableRef);
        KDbPrintf(".");
        PrintRef(literals[i].mColRef);
        if (!withValues || position < 0) continue;
        const uint8_t column = search->mTables[position]->FindColumn(literals[i].mColRef);
        KDbPrintf(" = ");
        if (column != NOCOLUMN) PrintValue(search->mTables[position]->GetColDef(column)->mType, literals[i].mData);
    }
}

// Prints one operand. Constants and columns end here, while the expression types go back into
// QryDumpExpr, so the two methods walk the tree together. Each takes a DbLock while its caller
// still holds one, so the lock must allow nesting on one thread.
void KodbDebug::QryDumpVal(const QuerySearch* search, const ExprValue* value, unsigned tableNumber) {
    DbLock lock;
    switch (value->mType) {
        case KDB_COLTYPE_TABLECOLREF: {
            // A column operand packs two indexes: the high half is the table's position in the
            // search, the low half the column within that table. A position outside the search
            // prints nothing, and a column outside the table prints reference 0.
            const unsigned position = value->High();
            if (position < search->mTblCount) {
                const Table* table = search->mTables[position];
                PrintRef(table->mTableRef);
                KDbPrintf(".");
                const uint8_t column = uint8_t(value->Low());
                PrintRef(column < table->mNumCols ? table->GetColDef(column)->mRef : 0);
            }
            break;
        }
        // Both bounds are stored as unsigned halves, so the casts matter: a low half of 0xFFFFFFFF
        // prints as -1 here and as 4294967295 in the unsigned case.
        case KDB_COLTYPE_INTRANGE: KDbPrintf("{%d...%d}", int32_t(value->Low()), int32_t(value->High())); break;
        case KDB_COLTYPE_UINTRANGE: KDbPrintf("{%u...%u}", value->Low(), value->High()); break;
        case KDB_COLTYPE_FLOATRANGE: KDbPrintf("FloatRange"); break;
        case KDB_COLTYPE_INTEXPR:
        case KDB_COLTYPE_UINTEXPR:
        case KDB_COLTYPE_FLOATEXPR:
            KDbPrintf(value->mType == KDB_COLTYPE_INTEXPR ? "(int32_t)" : value->mType == KDB_COLTYPE_UINTEXPR ? "(uint32_t)"
                                                                                                              : "(float32_t)");
            // The table number is passed down unchanged so that nested nodes are still compared
            // with the same table's seek expression.
            QryDumpExpr(search, tableNumber, value->d.mExpr);
            break;
        default: PrintValue(value->mType, value->d.mData); break;
    }
}

void KodbDebug::QryDumpExpr(const QuerySearch* search, unsigned tableNumber, const ExprNode* expr) {
    DbLock lock;
    if (expr == nullptr) {
        KDbPrintf("FINDALL");
        return;
    }
    // Square brackets mark the node that is this table's seek expression. The test is on the
    // node's address, so an equal-looking copy gets round ones. The range check comes first
    // because it guards the array access.
    const bool seek = tableNumber < search->mTblCount && search->mSeekExprs[tableNumber] == expr;
    KDbPrintf(seek ? "[" : "(");
    const uint32_t op = expr->mOperation;
    // A node without an operation just wraps its left value; the right one is not looked at.
    if (op == KDB_OP_NOP) {
        QryDumpVal(search, &expr->mLeftVal, tableNumber);
    } else if (const char* infix = InfixText(op); infix != nullptr) {
        // With a column on the left and the constant 5 on the right, a less-than node prints as
        // (ABCD.EFGH < 5), or in square brackets if it is the seek node.
        QryDumpVal(search, &expr->mLeftVal, tableNumber);
        KDbPrintf("%s", infix);
        QryDumpVal(search, &expr->mRightVal, tableNumber);
    } else if (op == KDB_OP_NOT || op == KDB_OP_BITNOT) {
        KDbPrintf(op == KDB_OP_NOT ? "!" : "~");
        QryDumpVal(search, &expr->mLeftVal, tableNumber);
    } else if (op == KDB_OP_PERCENT) {
        // Percent is spelled out as its arithmetic: operands 50 and 20 print as (50 * 20) / 100.
        KDbPrintf("(");
        QryDumpVal(search, &expr->mLeftVal, tableNumber);
        KDbPrintf(" * ");
        QryDumpVal(search, &expr->mRightVal, tableNumber);
        KDbPrintf(") / 100");
    } else if (op == KDB_OP_MINOF || op == KDB_OP_MAXOF || op == KDB_OP_FDIV) {
        KDbPrintf(op == KDB_OP_MINOF ? "MIN(" : op == KDB_OP_MAXOF ? "MAX(" : "FDIV(");
        QryDumpVal(search, &expr->mLeftVal, tableNumber);
        KDbPrintf(", ");
        QryDumpVal(search, &expr->mRightVal, tableNumber);
        KDbPrintf(")");
    } else if (op == KDB_OP_FROUND || op == KDB_OP_FSQRT) {
        KDbPrintf(op == KDB_OP_FROUND ? "ROUND(" : "SQRT(");
        QryDumpVal(search, &expr->mLeftVal, tableNumber);
        KDbPrintf(")");
    } else {
        KDB_FAIL("Unknown operator");
    }
    KDbPrintf(seek ? "]" : ")");
}

void KodbDebug::DumpSearch(const QuerySearch* search) {
    // Tested before the lock is taken, so a dump that is switched off costs no locking.
    if (sPrintSwitch == 0) return;
    DbLock lock;
    for (uint32_t i = 0; i < search->mTblCount; ++i) {
        const Table* table = search->mTables[i];
        if (i == 0) {
            KDbPrintf(" FROM ");
        } else {
            // The join type at i describes how table i joins those before it, so entry 0 is not
            // consulted. An unlisted type shows as ?JOIN.
            KDbPrintf(search->mJoinTypes[i] == KDB_JOIN_INNER ? "  IJOIN "
                      : search->mJoinTypes[i] == KDB_JOIN_LEFTOUTER ? "  OJOIN "
                                                                    : "  ?JOIN ");
        }
        // Here the square brackets mark a table that has a walk index, not a seek expression as in
        // QryDumpExpr.
        const bool indexed = search->mWalkIndexes[i] != nullptr;
        KDbPrintf(indexed ? "[" : " ");
        PrintRef(table->mDatabase->mRef);
        KDbPrintf(".");
        PrintRef(table->mTableRef);
        // The figure in braces is mNextRow less the deleted rows: 120 and 20 give {100}.
        KDbPrintf("{%d}", int(table->mNextRow) - int(table->mDeletedCount));
        KDbPrintf(indexed ? "]" : " ");
        if (search->mJoinExprs[i] != nullptr) {
            KDbPrintf(" : ");
            // Passing i lets the part of the join expression that seeks in this table be
            // bracketed.
            QryDumpExpr(search, i, search->mJoinExprs[i]);
        }
        KDbPrintf("\n");
        if (search->mFilter != nullptr) {
            KDbPrintf("  WHERE ");
            QryDumpExpr(search, 0, search->mFilter);
            KDbPrintf("\n");
        }
    }
}

void KodbDebug::DumpDelete(const QuerySearch* search) {
    if (sPrintSwitch == 0) return;
    DbLock lock;
    KDbPrintf("DELETE ");
    // DumpSearch repeats the switch test and takes the lock again. The outer lock keeps the head
    // and the search under one hold.
    DumpSearch(search);
}

void KodbDebug::DumpInsert(Table* table, const ColLiteral* literals) {
    if (sPrintSwitch == 0) return;
    DbLock lock;
    KDbPrintf("INSERT INTO ");
    PrintRef(table->mTableRef);
    KDbPrintf("SET ");
    // If the table is busy this stops before any literal, but the rest of the line is still
    // printed.
    DumpColLits(table, literals);
    KDbPrintf("???\n");
}

void KodbDebug::DumpCallback(const QuerySearch* search, unsigned name, const ColLiteral* literals) {
    if (sPrintSwitch == 0) return;
    DbLock lock;
    KDbPrintf("CALL %d WITH ", int(name));
    // The literals are optional here and print as names only, since values are not requested.
    if (literals != nullptr) QryDumpColLits(search, literals, false);
    KDbPrintf(" ");
    DumpSearch(search);
}

void KodbDebug::DumpTableCopy(const Table* source, const Table* destination) {
    if (sPrintSwitch == 0) return;
    DbLock lock;
    KDbPrintf("COPY TO TABLE ");
    PrintRef(destination->mTableRef);
    KDbPrintf(" FROM TABLE ");
    PrintRef(source->mTableRef);
    KDbPrintf("\n");
}

void KodbDebug::DumpSearchCopy(const QuerySearch* search, const Table* destination) {
    if (sPrintSwitch == 0) return;
    DbLock lock;
    KDbPrintf("COPY TO TABLE ");
    PrintRef(destination->mTableRef);
    KDbPrintf(" ");
    DumpSearch(search);
}

void KodbDebug::DumpUpdate(const QuerySearch* search, const ColLiteral* literals, bool singleRow) {
    if (sPrintSwitch == 0) return;
    DbLock lock;
    KDbPrintf(singleRow ? "UPDATE 1 ROW " : "UPDATE ");
    KDbPrintf("SET ");
    // Unlike DumpCallback, this needs a non-null list.
    QryDumpColLits(search, literals, true);
    KDbPrintf(" ");
    DumpSearch(search);
}

void KodbDebug::DumpUpdateExprs(const QuerySearch* search, const uint64_t* tableColList, ExprNode* const* values) {
    if (sPrintSwitch == 0) return;
    DbLock lock;
    // The two arrays run in parallel: values must hold an entry for each column before the
    // terminator. A null entry prints as FINDALL.
    for (int k = 0; tableColList[k] != INVALIDTABLECOLREF; ++k) {
        KDbPrintf(k == 0 ? "UPDATE SET " : "       SET ");
        // Each key holds the table reference in its upper 32 bits and the column reference in its
        // lower 32. A table the search does not know is printed by the reference from the key.
        const int position = search->FindTable(uint32_t(tableColList[k] >> 32));
        PrintRef(position >= 0 ? search->mTables[position]->mTableRef : uint32_t(tableColList[k] >> 32));
        KDbPrintf(".");
        PrintRef(uint32_t(tableColList[k]));
        KDbPrintf(" = ");
        QryDumpExpr(search, 0, values[k]);
        KDbPrintf("\n");
    }
    KDbPrintf("   ");
    DumpSearch(search);
}

void KodbDebug::DumpCount(const Table* table) {
    if (sPrintSwitch == 0) return;
    DbLock lock;
    KDbPrintf("SELECT COUNT FROM ");
    PrintRef(table->mDatabase->mRef);
    KDbPrintf(".");
    PrintRef(table->mTableRef);
    KDbPrintf(" WHERE ");
}

}  // namespace Vy::Kodb
