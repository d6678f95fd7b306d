// Developer renderings of engine state through the engine's print function:
// column literal lists, prepared filters and searches in an SQL-like
// notation. The search dump prints only while the print switch is on; a
// developer sets it with a debugger.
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

    static inline uint8_t sPrintSwitch = 0;
};

}  // namespace Vy::Kodb
