// Developer renderings of engine state through the engine's print function:
// column literal lists, prepared filters, searches and whole statements in an
// SQL-like notation, and the two-order analyser of two-table joins. The
// search and statement dumps print only while the print switch is on; the
// analyser runs only while the analysis switch is non-zero (its value is
// the saving, in cycles, worth reporting). A developer sets them with a
// debugger.
#pragma once

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class Table;
class QuerySearch;
class ExprNode;
struct ExprValue;

class KodbDebug {
  public:
    static void DumpColLits(Table* table, const ColLiteral* literals);
    static void QryDumpColLits(const QuerySearch* search, const ColLiteral* literals, bool withValues);
    static void QryDumpExpr(const QuerySearch* search, unsigned tableNumber, const ExprNode* expr);
    static void QryDumpVal(const QuerySearch* search, const ExprValue* value, unsigned tableNumber);
    static void DumpSearch(const QuerySearch* search);

    // Statement dumps.
    static void DumpDelete(const QuerySearch* search);
    static void DumpInsert(Table* table, const ColLiteral* literals);
    static void DumpCallback(const QuerySearch* search, unsigned name, const ColLiteral* literals);
    static void DumpTableCopy(const Table* source, const Table* destination);
    static void DumpSearchCopy(const QuerySearch* search, const Table* destination);
    static void DumpUpdate(const QuerySearch* search, const ColLiteral* literals, bool singleRow);
    static void DumpUpdateExprs(const QuerySearch* search, const uint64_t* tableColList, ExprNode* const* values);
    // The head of a filtered count; the one-table search that counts prints
    // the filter as it is prepared.
    static void DumpCount(const Table* table);

    // Counts a two-table inner join in its own order and reversed, timing
    // both, and reports when the reversed order saves at least the
    // analysis switch's value.
    static void AnalyzeQuery(QuerySearch* search);
    // A deep copy of a prepared tree whose column references move to table
    // position map[position].
    static KDbError ExprCopyRemap(const ExprNode* source, ExprNode** out, const unsigned* tableMap);

    static inline uint8_t sPrintSwitch = 0;
    static inline uint32_t sAnalysisSwitch = 0;
};

}  // namespace Vy::Kodb
