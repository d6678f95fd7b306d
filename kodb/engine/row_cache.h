// The one-row cache of a table: the last simple condition that selected a
// row through a single-row helper, and that row. Any other change of the
// table's rows drops it, and a cached write keeps it only when the condition
// reads none of the written columns, so a hit always answers what a walk
// would.
#pragma once

#include <cstdint>

namespace Vy::Kodb {

class ExprNode;
struct ExprValue;

struct Cache {
    ExprNode* mCondition;  // a private copy of the prepared condition
    uint16_t mRow;
    // The condition selected this row alone (a walk counted every match);
    // otherwise the row is the first a walk meets.
    bool mOnlyRow;

    // A new cache for the condition and row; null without memory.
    static Cache* Create(const ExprNode* condition, uint16_t row, bool onlyRow = false);
    static void Destroy(Cache* cache);
    bool Matches(const ExprNode* condition) const;
    static bool CompareExprValue(const ExprValue& a, const ExprValue& b);
};

}  // namespace Vy::Kodb
