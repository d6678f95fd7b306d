// Cursors of the command language.
#include "kodb/engine/command/cursor.h"

#include "kodb/engine/base/engine_lock.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/command/compiler.h"
#include "kodb/engine/query.h"

namespace Vy::Kodb {

ExprCursor::~ExprCursor() {
    KDB_ASSERT(mQuery == nullptr, "Query already set, did you forget to call SQL_CursorDestroy?\n");
}

void ExprCursor::Init() {
    KDB_ASSERT(mQuery == nullptr, "Query already set, did you forget to call SQL_CursorDestroy?\n");
    mQuery = nullptr;
    mRowIdx = 0;
    mTableRef = INVALIDTABLEREF;
    mFastParseInfo = nullptr;
}

KDbError ExprCursor::Destroy() {
    DbLock lock;
    if (mQuery == nullptr) return KDB_ERROR_NONE;
    if (mFastParseInfo != nullptr) Compiler::FinishFastCursor(mFastParseInfo);
    mFastParseInfo = nullptr;
    const KDbError result = mQuery->Destroy();
    mQuery = nullptr;
    mTableRef = INVALIDTABLEREF;
    return result;
}

}  // namespace Vy::Kodb
