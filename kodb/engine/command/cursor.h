// A cursor of the command language: the caller owns it (usually on its
// stack), a declare command opens a query on it, fetch commands read its
// rows one at a time, and Destroy closes the query.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class Query;
class Compiler;

class ExprCursor {
  public:
    ExprCursor() = default;
    ~ExprCursor();
    ExprCursor(const ExprCursor&) = delete;
    ExprCursor& operator=(const ExprCursor&) = delete;

    void Init();
    bool IsOpen() const { return mQuery != nullptr; }
    void SetQuery(Query* query) { mQuery = query; }
    KDbError Destroy();
    void SetRowIdx(uint16_t row) { mRowIdx = row; }
    void AdvanceRowIdx(uint16_t count) { mRowIdx = uint16_t(mRowIdx + count); }

    Query* mQuery = nullptr;
    uint16_t mRowIdx = 0;  // the row the next fetch reads, from the first
    uint32_t mTableRef = INVALIDTABLEREF;
    // A fast cursor's declare command, kept on the compiler's stacks so that
    // its fetches need no column list; null for an ordinary cursor.
    Compiler* mFastParseInfo = nullptr;
};

}  // namespace Vy::Kodb
