// The one-row cache of a table: the last simple condition that selected a
// row through a single-row helper, and that row. Any change of the table's
// rows drops it, so a hit always answers what a walk would.
#pragma once

#include <cstdint>

namespace Vy::Kodb {

class ExprNode;
struct ExprValue;

struct Cache {
    ExprNode* mCondition;  // a private copy of the prepared condition
    uint16_t mRow;

    // A new cache for the condition and row; null without memory.
    static Cache* Create(const ExprNode* condition, uint16_t row);
    static void Destroy(Cache* cache);
    bool Matches(const ExprNode* condition) const;
    static bool CompareExprValue(const ExprValue& a, const ExprValue& b);
};

}  // namespace Vy::Kodb
