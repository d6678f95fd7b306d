// Filter trees. A source tree names columns by (table reference, column
// reference) and may point at the caller's texts; Prepare turns it, for an
// ordered list of tables, into a private tree whose columns are (table
// position, column index), whose texts are copies, and whose always-true
// parts are folded away. Test evaluates a prepared tree for one row per
// table. Prepared and copied nodes come from the engine's node pool.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class Table;
class ExprNode;

// One side of a node. `d` holds a 32-bit value or a pointer in mData, a
// column reference (table in the high word), a range (minimum in the high
// word, maximum in the low word) or a child node.
struct ExprValue {
    int32_t mType;
    uint32_t mSize;
    union D {
        ColData mData;
        uint64_t mRaw;
        struct {
            uint32_t mLow;
            uint32_t mHigh;
        } mWords;
        ExprNode* mExpr;
    } d;

    uint32_t Low() const { return d.mWords.mLow; }
    uint32_t High() const { return d.mWords.mHigh; }
    void SetWords(uint32_t low, uint32_t high) {
        d.mRaw = 0;
        d.mWords.mLow = low;
        d.mWords.mHigh = high;
    }
    // The truth of a value: its data word (or pointer) is not zero.
    bool IsTrue() const {
        if (mType == KDB_COLTYPE_STRING || mType == KDB_COLTYPE_BINARY) return d.mData.mStringData != nullptr;
        return d.mData.mUintData != 0;
    }
};

class ExprNode {
  public:
    ExprNode() = default;
    ExprNode(uint32_t tableRef, uint32_t colRef, ExprOp op, uint32_t value, ColType type);

    // Builders of source nodes.
    void FillTableColRefOpExpr(ExprOp op, uint32_t tableRef, uint32_t colRef, ColType type, ExprNode* child);
    void FillExprOpTableColRef(ExprOp op, ColType type, ExprNode* child, uint32_t tableRef, uint32_t colRef);
    void FillExprOpData(ExprOp op, ColType leftType, ExprNode* child, ColType rightType, ColData data);
    void FillExprOpUint32(ExprOp op, ColType leftType, ExprNode* child, ColType rightType, uint32_t value);
    void FillDataOpExpr(ExprOp op, ColType leftType, ColData data, ColType rightType, ExprNode* child);
    void FillUint32OpExpr(ExprOp op, ColType leftType, uint32_t value, ColType rightType, ExprNode* child);
    void FillTableColRefOpData(ExprOp op, uint32_t tableRef, uint32_t colRef, ColType type, ColData data);
    void FillTableColRefOpUint32(ExprOp op, uint32_t tableRef, uint32_t colRef, ColType type, uint32_t value);
    void FillDataOpTableColRef(ExprOp op, ColType type, ColData data, uint32_t tableRef, uint32_t colRef);
    void FillExpressions(ExprOp op, ColType leftType, ExprNode* left, ColType rightType, ExprNode* right);
    void FillTableColRefOpTableColRef(ExprOp op, uint32_t leftTable, uint32_t leftCol, uint32_t rightTable,
                                      uint32_t rightCol);
    void FillDatas(ExprOp op, ColType leftType, ColData left, ColType rightType, ColData right);
    void FillNoOpTableColRef(uint32_t tableRef, uint32_t colRef);
    void FillNoOpExpr(ColType type, ExprNode* child);
    void FillNoOpData(ColType type, ColData data);
    // A range on the right side: minimum and maximum inclusive.
    void FillTableColRefOpRange(ExprOp op, uint32_t tableRef, uint32_t colRef, ColType rangeType, uint32_t minimum,
                                uint32_t maximum);

    KDbError Prepare(ExprNode** out, Table** tables, unsigned numTables, bool singleLevel) const;
    // Prepare with the children prepared by `child` (the join search pushes
    // comparisons down this way); parentIsAnd tells whether this node is an
    // AND.
    using ChildPreparer = KDbError (*)(void* context, const ExprNode* child, ExprNode** out, bool parentIsAnd);
    KDbError PrepareCustom(ExprNode** out, Table** tables, unsigned numTables, bool singleLevel, ChildPreparer child,
                           void* context) const;
    static KDbError SafePrepare(const ExprNode* node, ExprNode** out, Table** tables, unsigned numTables,
                                bool singleLevel);
    void Test(ExprValue* result, Table** tables, const uint16_t* rows) const;
    static void SafeTest(const ExprNode* node, ExprValue* result, Table** tables, const uint16_t* rows);
    // True when the row combination passes (a null tree passes).
    static bool Passes(const ExprNode* node, Table** tables, const uint16_t* rows);
    KDbError Copy(ExprNode** out) const;
    void FreeTree();

    // A comparison of column colIdx of the first table with a value that
    // does not read that table, among the terms of the AND chain.
    bool CompareIndexCol(uint8_t colIdx, const ExprNode** which) const;
    int CompareIndexExpr(const ExprNode* other) const;
    // The comparison of a column of table tableIdx with a column of an
    // earlier table among the terms of the AND chain (turned so that table
    // tableIdx is on the left); NOCOLUMN when there is none.
    uint8_t FindJoinColumn(unsigned tableIdx, unsigned* otherTableIdx, ExprNode** joinNode);
    bool UsesColumn(unsigned colIdx, unsigned tableIdx) const;
    // True when some column of the prepared tree belongs to table tableIdx.
    bool ReadsTable(unsigned tableIdx) const;
    static bool ValueReadsTable(const ExprValue& value, unsigned tableIdx);
    void DebugValidateExprs(unsigned tableIdx) const;
    static int CompareStrings(const char* left, const char* right, unsigned limit);

    static ExprNode* AllocNode();
    static void FreeNode(ExprNode* node);

    ExprValue mLeftVal;
    ExprValue mRightVal;
    uint32_t mOperation;
};

// The comparison that holds when the two sides change places.
uint32_t MirrorOperator(uint32_t op);
bool IsComparison(uint32_t op);

}  // namespace Vy::Kodb
