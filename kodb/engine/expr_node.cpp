// Filter trees: building source nodes, preparing them against a table list,
// copying and releasing prepared trees, and the inspections that the index
// and join code make.
#include "kodb/engine/expr_node.h"

#include <cstring>
#include <initializer_list>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/base/print.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/table.h"

namespace Vy::Kodb {
namespace {

// Builds expression trees and turns them into a form that can be evaluated. The Fill methods write
// a source node that holds table and column references and borrows the caller's texts and
// children. PrepareCustom makes a new tree from it, with references resolved to positions, texts
// copied, sides normalised and always-true parts folded away; a null tree is the result when
// nothing is left to test. Copy, FreeTree and the index and join inspections work on prepared
// trees, whose nodes come from DbManager's pool. FreeTree must not be used on a source tree, as it
// would release borrowed texts.
void SetColumn(ExprValue& value, uint32_t tableRef, uint32_t colRef) {
    value.mType = KDB_COLTYPE_TABLECOLREF;
    value.mSize = 0;
    value.SetWords(colRef, tableRef);
}
// Stores the pointer without copying the child. The value is cleared first so that no bits of an
// earlier one stay beside it.
void SetChild(ExprValue& value, ColType type, ExprNode* child) {
    value.mType = type;
    value.mSize = 0;
    value.d.mRaw = 0;
    value.d.mExpr = child;
}
// Keeps the caller's pointer, which must stay valid until the node has been prepared. The size of
// a text counts its terminator, so "abc" has size 4.
void SetData(ExprValue& value, ColType type, ColData data) {
    value.mType = type;
    value.d.mRaw = 0;
    value.d.mData = data;
    value.mSize = (type == KDB_COLTYPE_STRING && data.mStringData != nullptr)
                      ? uint32_t(std::strlen(data.mStringData) + 1)
                      : 0;
}
// Zeroes the high word too, which lets CompareIndexExpr compare two constants by their whole raw
// value.
void SetWord(ExprValue& value, ColType type, uint32_t word) {
    value.mType = type;
    value.mSize = 0;
    value.SetWords(word, 0);
}

// This check and the two below report through the assertion alone and return nothing, so a Fill
// method goes on and stores the values either way.
void CheckExpr(int32_t type, const char* message) { KDB_ASSERT(KDB_ColTypeIsExpr(type), "%s", message); }
void CheckStorage(int32_t type, const char* message) { KDB_ASSERT(KDB_ColTypeIsStorage(type), "%s", message); }
void CheckInteger(int32_t type, const char* message) {
    KDB_ASSERT(type == KDB_COLTYPE_INT || type == KDB_COLTYPE_UINT, "%s", message);
}

// The type a side is checked with: its column's type, the base type of a
// range or child, or its own type.
int32_t CheckingType(const ExprValue& value, Table** tables) {
    switch (value.mType) {
        // Needs a prepared side: the words must be a table position and a column index, not
        // references.
        case KDB_COLTYPE_TABLECOLREF: return tables[value.High()]->mColDefList[value.Low()].mType;
        case KDB_COLTYPE_INTRANGE:
        case KDB_COLTYPE_INTEXPR: return KDB_COLTYPE_INT;
        case KDB_COLTYPE_UINTRANGE:
        case KDB_COLTYPE_UINTEXPR: return KDB_COLTYPE_UINT;
        case KDB_COLTYPE_FLOATRANGE:
        case KDB_COLTYPE_FLOATEXPR: return KDB_COLTYPE_FLOAT;
        default: return value.mType;
    }
}

// Keeps the first error; later ones are often mere results of it.
void Record(KDbError* result, KDbError error) {
    if (*result == KDB_ERROR_NONE) *result = error;
}

// Prepares one side. Returns false when preparation must stop at once.
struct ChildHook {
    // When set, it prepares the child expressions in place of SafePrepare.
    ExprNode::ChildPreparer fn;
    void* context;
    // Tells the callback whether the child is a term of an AND.
    bool parentIsAnd;
};

// Writes the prepared form of source to target. The return value and the error are separate: an
// unknown table records an error but lets the walk go on, while an unknown column or a failed
// allocation ends it. isTrue is set for a constant 1 and for a child that prepared to nothing,
// which the caller uses for folding.
bool PrepareSide(const ExprValue& source, ExprValue& target, Table** tables, unsigned numTables, bool singleLevel,
                 bool rightSide, bool* isTrue, KDbError* result, const ChildHook& hook) {
    *isTrue = false;
    // Cleared before any early return, so that releasing a half-built node finds no stray pointer.
    target.d.mRaw = 0;
    target.mSize = 0;
    switch (source.mType) {
        case KDB_COLTYPE_STRING:
        case KDB_COLTYPE_BINARY: {
            // Texts are always copied so that a prepared tree owns all it holds.
            uint32_t length = source.mSize;
            if (source.mType == KDB_COLTYPE_STRING)
                length = source.d.mData.mStringData != nullptr ? uint32_t(std::strlen(source.d.mData.mStringData) + 1) : 1;
            // At least one byte, so that a null or empty value still gets a zero byte to stand on.
            auto* copy = static_cast<char*>(KDB_ALLOC(length > 0 ? length : 1));
            KDB_ASSERT(copy != nullptr, "NULL != (*ppExpr)->mLeftVal.d.mData.mStringData");
            if (copy == nullptr) {
                Record(result, KDB_ERROR_NOMEMORY);
                // A type without a pointer, so that FreeTree does not try to release the text that
                // was never allocated.
                target.mType = KDB_COLTYPE_UINT;
                return false;
            }
            if (source.d.mData.mStringData != nullptr && length > 0) {
                std::memcpy(copy, source.d.mData.mStringData, length);
            } else {
                copy[0] = 0;
            }
            target.mType = source.mType;
            target.mSize = length;
            target.d.mData.mStringData = copy;
            return true;
        }
        case KDB_COLTYPE_TABLECOLREF: {
            // Replaces the table reference with its place in the list. If the list holds tables
            // with the references 40 and 70, a reference of 70 becomes position 1, and the
            // evaluator then reads tables[1] and rows[1]. The prepared tree is therefore tied to
            // this order of tables.
            const uint32_t tableRef = source.High();
            unsigned position = 0;
            while (position < numTables && tables[position]->mTableRef != tableRef) ++position;
            if (position == numTables) {
                KDB_FAIL("Table does not exist");
                Record(result, KDB_ERROR_TABLENOTFOUND);
                // A harmless stand-in: the tree is refused by the error.
                SetWord(target, KDB_COLTYPE_UINT, 0);
                return true;
            }
            const uint8_t column = tables[position]->FindColumn(source.Low());
            if (column == NOCOLUMN) {
                KDB_FAIL("_KDbExprPrepare: Unable to resolve column");
                Record(result, KDB_ERROR_COLNOTFOUND);
                SetWord(target, KDB_COLTYPE_UINT, 0);
                return false;
            }
            target.mType = KDB_COLTYPE_TABLECOLREF;
            target.SetWords(column, position);
            KDB_ASSERT(!KDB_ColTypeIsBlob(tables[position]->mColDefList[column].mType),
                       "ExprPrepare: Invalid to filter on BLOB columns!");
            return true;
        }
        case KDB_COLTYPE_INTEXPR:
        case KDB_COLTYPE_UINTEXPR:
        case KDB_COLTYPE_FLOATEXPR: {
            ExprNode* child = nullptr;
            const KDbError error =
                hook.fn != nullptr
                    ? (source.d.mExpr != nullptr ? hook.fn(hook.context, source.d.mExpr, &child, hook.parentIsAnd)
                                                 : KDB_ERROR_NONE)
                    : ExprNode::SafePrepare(source.d.mExpr, &child, tables, numTables, singleLevel);
            // The child is stored even after an error, so that it belongs to this tree and is
            // released with it.
            if (error != KDB_ERROR_NONE) Record(result, error);
            target.mType = source.mType;
            target.d.mExpr = child;
            // A null child is an always-true condition, either given as null or folded away during
            // its own preparation.
            if (child == nullptr) *isTrue = true;
            return true;
        }
        default:
            if (rightSide) {
                KDB_ASSERT(source.mType <= KDB_COLTYPE_LAST_RANGE && source.mType >= 0,
                           "KDB_COLTYPE_LAST_RANGE >= mRightVal.mType");
            } else {
                KDB_ASSERT(source.mType <= KDB_COLTYPE_LAST_STORAGETYPE && source.mType >= 0,
                           "KDB_COLTYPE_LAST_STORAGETYPE >= mLeftVal.mType");
            }
            // Ranges are accepted on the right side only, since Evaluate takes the minimum from
            // the right value and never from the left.
            if (source.mType < 0 || source.mType > KDB_COLTYPE_LAST_RANGE || source.mType == 5 ||
                source.mType == KDB_COLTYPE_TABLECOLREF || (!rightSide && KDB_ColTypeIsRange(source.mType))) {
                // Unknown kinds would be read as something they are not.
                Record(result, KDB_ERROR_BADARG);
                SetWord(target, KDB_COLTYPE_UINT, 0);
                return true;
            }
            target.mType = source.mType;
            target.mSize = source.mSize;
            // A range needs both words. For a constant only the low word counts, and the high one
            // becomes 0 so that raw values can be compared.
            target.d.mRaw = KDB_ColTypeIsRange(source.mType) ? source.d.mRaw : source.d.mWords.mLow;
            if (!KDB_ColTypeIsRange(source.mType) && source.d.mData.mUintData == 1) *isTrue = true;
            return true;
    }
}

// Releases what one side owns: a child tree, a text or byte copy, or nothing for columns and
// numbers. Clearing the value afterwards leaves no pointer to freed memory behind.
void FreeSide(ExprValue& value) {
    if (KDB_ColTypeIsExpr(value.mType)) {
        if (value.d.mExpr != nullptr) value.d.mExpr->FreeTree();
    } else if (KDB_ColTypeIsPointer(value.mType)) {
        KDbFree(value.d.mData.mStringData, int(value.mSize));
    }
    value.d.mRaw = 0;
}

}  // namespace

// Gives the operator that keeps a comparison's meaning when its sides change places: 3 < x becomes
// x > 3. Equality and logical operators do not depend on the order and come back unchanged.
// Subtraction and division also come back unchanged, so they must not be swapped with its help.
uint32_t MirrorOperator(uint32_t op) {
    switch (op) {
        case KDB_OP_LT: return KDB_OP_GT;
        case KDB_OP_GT: return KDB_OP_LT;
        case KDB_OP_LE: return KDB_OP_GE;
        case KDB_OP_GE: return KDB_OP_LE;
        default: return op;
    }
}

// The upper 16 bits of an operator hold its class, the lower 16 its running number.
bool IsComparison(uint32_t op) { return (op & 0xFFFF0000u) == KDB_OPCLASS_COMPARE; }

ExprNode::ExprNode(uint32_t tableRef, uint32_t colRef, ExprOp op, uint32_t value, ColType type) {
    SetColumn(mLeftVal, tableRef, colRef);
    SetWord(mRightVal, type, value);
    mOperation = op;
}

// The child is borrowed, as in the other Fill methods: preparing this node builds a separate
// child, and the source child stays with the caller.
void ExprNode::FillTableColRefOpExpr(ExprOp op, uint32_t tableRef, uint32_t colRef, ColType type, ExprNode* child) {
    CheckExpr(type, "right side should be expr");
    mOperation = op;
    SetColumn(mLeftVal, tableRef, colRef);
    SetChild(mRightVal, type, child);
}
void ExprNode::FillExprOpTableColRef(ExprOp op, ColType type, ExprNode* child, uint32_t tableRef, uint32_t colRef) {
    CheckExpr(type, "left side should be expr");
    mOperation = op;
    SetChild(mLeftVal, type, child);
    SetColumn(mRightVal, tableRef, colRef);
}
void ExprNode::FillExprOpData(ExprOp op, ColType leftType, ExprNode* child, ColType rightType, ColData data) {
    CheckExpr(leftType, "left side should be expr");
    CheckStorage(rightType, "right side should be storage");
    mOperation = op;
    SetChild(mLeftVal, leftType, child);
    SetData(mRightVal, rightType, data);
}
void ExprNode::FillExprOpUint32(ExprOp op, ColType leftType, ExprNode* child, ColType rightType, uint32_t value) {
    CheckExpr(leftType, "left side should be expr");
    CheckInteger(rightType, "right side should be INT or UINT");
    mOperation = op;
    SetChild(mLeftVal, leftType, child);
    SetWord(mRightVal, rightType, value);
}
void ExprNode::FillDataOpExpr(ExprOp op, ColType leftType, ColData data, ColType rightType, ExprNode* child) {
    CheckStorage(leftType, "left side should be storage");
    CheckExpr(rightType, "right side should be expr");
    mOperation = op;
    SetData(mLeftVal, leftType, data);
    SetChild(mRightVal, rightType, child);
}
// The value is a plain word, so an INT is passed as its bit pattern.
void ExprNode::FillUint32OpExpr(ExprOp op, ColType leftType, uint32_t value, ColType rightType, ExprNode* child) {
    CheckInteger(leftType, "left side should be INT or UINT");
    CheckExpr(rightType, "right side should be expr");
    mOperation = op;
    SetWord(mLeftVal, leftType, value);
    SetChild(mRightVal, rightType, child);
}
void ExprNode::FillTableColRefOpData(ExprOp op, uint32_t tableRef, uint32_t colRef, ColType type, ColData data) {
    CheckStorage(type, "right side should be storage");
    mOperation = op;
    SetColumn(mLeftVal, tableRef, colRef);
    SetData(mRightVal, type, data);
}
void ExprNode::FillTableColRefOpUint32(ExprOp op, uint32_t tableRef, uint32_t colRef, ColType type, uint32_t value) {
    CheckInteger(type, "right side should be INT or UINT");
    mOperation = op;
    SetColumn(mLeftVal, tableRef, colRef);
    SetWord(mRightVal, type, value);
}
// Preparation swaps such a node for comparisons and logical operators, so that the column ends up
// on the left.
void ExprNode::FillDataOpTableColRef(ExprOp op, ColType type, ColData data, uint32_t tableRef, uint32_t colRef) {
    CheckStorage(type, "left side should be storage");
    mOperation = op;
    SetData(mLeftVal, type, data);
    SetColumn(mRightVal, tableRef, colRef);
}
void ExprNode::FillExpressions(ExprOp op, ColType leftType, ExprNode* left, ColType rightType, ExprNode* right) {
    CheckExpr(leftType, "left side should be expr");
    CheckExpr(rightType, "right side should be expr");
    mOperation = op;
    SetChild(mLeftVal, leftType, left);
    SetChild(mRightVal, rightType, right);
}
// No type check is possible here, as the columns are known only by reference until the node is
// prepared.
void ExprNode::FillTableColRefOpTableColRef(ExprOp op, uint32_t leftTable, uint32_t leftCol, uint32_t rightTable,
                                            uint32_t rightCol) {
    mOperation = op;
    SetColumn(mLeftVal, leftTable, leftCol);
    SetColumn(mRightVal, rightTable, rightCol);
}
void ExprNode::FillDatas(ExprOp op, ColType leftType, ColData left, ColType rightType, ColData right) {
    CheckStorage(leftType, "left side should be storage");
    CheckStorage(rightType, "right side should be storage");
    mOperation = op;
    SetData(mLeftVal, leftType, left);
    SetData(mRightVal, rightType, right);
}
void ExprNode::FillNoOpTableColRef(uint32_t tableRef, uint32_t colRef) {
    mOperation = KDB_OP_NOP;
    SetColumn(mLeftVal, tableRef, colRef);
    // Only the type is set. The value of the right side stays as it was, so code that walks a tree
    // must skip that side for a NOP.
    mRightVal.mType = KDB_COLTYPE_NULL;
}
void ExprNode::FillNoOpExpr(ColType type, ExprNode* child) {
    CheckExpr(type, "left side should be expr");
    mOperation = KDB_OP_NOP;
    SetChild(mLeftVal, type, child);
    mRightVal.mType = KDB_COLTYPE_NULL;
}
void ExprNode::FillNoOpData(ColType type, ColData data) {
    CheckStorage(type, "left side should be storage");
    mOperation = KDB_OP_NOP;
    SetData(mLeftVal, type, data);
    mRightVal.mType = KDB_COLTYPE_NULL;
}
void ExprNode::FillTableColRefOpRange(ExprOp op, uint32_t tableRef, uint32_t colRef, ColType rangeType,
                                      uint32_t minimum, uint32_t maximum) {
    mOperation = op;
    SetColumn(mLeftVal, tableRef, colRef);
    mRightVal.mType = rangeType;
    mRightVal.mSize = 0;
    // The maximum comes first because it belongs in the low word: the range 5 to 10 is stored as
    // SetWords(10, 5), the layout that Evaluate expects.
    mRightVal.SetWords(maximum, minimum);
}

// Returns null when the pool cannot supply a node. No constructor runs, so the zero fill is what
// gives the node a defined content.
ExprNode* ExprNode::AllocNode() {
    void* node = nullptr;
    if (DbManager::sExprNodePool.Alloc(&node) != KDB_ERROR_NONE) return nullptr;
    std::memset(node, 0, sizeof(ExprNode));
    return static_cast<ExprNode*>(node);
}

// Gives back the node alone. Texts and children must have been released or taken over before.
void ExprNode::FreeNode(ExprNode* node) { DbManager::sExprNodePool.Free(node); }

// Lets null stand for no condition: it prepares to null without an error.
KDbError ExprNode::SafePrepare(const ExprNode* node, ExprNode** out, Table** tables, unsigned numTables,
                               bool singleLevel) {
    if (node == nullptr) {
        *out = nullptr;
        return KDB_ERROR_NONE;
    }
    return node->Prepare(out, tables, numTables, singleLevel);
}

KDbError ExprNode::Prepare(ExprNode** out, Table** tables, unsigned numTables, bool singleLevel) const {
    return PrepareCustom(out, tables, numTables, singleLevel, nullptr, nullptr);
}

// Builds the prepared copy in four steps: prepare both sides, bring a column to the left, check
// the types, and fold parts that are always true. The caller owns the tree in out. That pointer
// can be null on success, which means that every row passes.
KDbError ExprNode::PrepareCustom(ExprNode** out, Table** tables, unsigned numTables, bool singleLevel,
                                 ChildPreparer childFn, void* context) const {
    *out = nullptr;
    const ChildHook hook{childFn, context, mOperation == KDB_OP_AND};
    // Checked before anything is allocated, so these returns have nothing to release. An
    // expression on the right of a NOP does no harm, because it is never read.
    if (singleLevel) {
        if (KDB_ColTypeIsExpr(mLeftVal.mType)) {
            KDB_FAIL("_KDbExprPrepare: Left side of expression must not be another expression");
            return KDB_ERROR_BADARG;
        }
        if (KDB_ColTypeIsExpr(mRightVal.mType) && mOperation != KDB_OP_NOP) {
            KDB_FAIL("_KDbExprPrepare: Right side of expression must not be another expression");
            return KDB_ERROR_BADARG;
        }
    }
    ExprNode* node = AllocNode();
    if (node == nullptr) {
        KDB_FAIL("_KDbExprPreParse: Memory pool alloc failed");
        return KDB_ERROR_NOMEMORY;
    }
    KDbError result = KDB_ERROR_NONE;
    bool leftTrue = false;
    bool rightTrue = false;
    // If the left side ends the work early, FreeTree may still look at the right one; this type
    // tells it that there is nothing to release.
    node->mRightVal.mType = KDB_COLTYPE_NULL;
    bool go = PrepareSide(mLeftVal, node->mLeftVal, tables, numTables, singleLevel, false, &leftTrue, &result, hook);
    // The class and the running number are checked apart, since a value below the last operator
    // could still carry a number that Evaluate has no case for.
    const bool validOp = mOperation <= KDB_OP_LAST && ((mOperation & 0xFFFF) <= 27);
    KDB_ASSERT(validOp, "operator out of range");
    // An invalid operator turns into a NOP, which keeps the node fit to be walked and released
    // while the error is on its way to the caller.
    node->mOperation = validOp ? mOperation : uint32_t(KDB_OP_NOP);
    if (!validOp) Record(&result, KDB_ERROR_BADARG);
    if (go) {
        if (node->mOperation == KDB_OP_NOP) {
            node->mRightVal.mType = KDB_COLTYPE_NULL;
            node->mRightVal.d.mRaw = 0;
            rightTrue = true;
        } else {
            go = PrepareSide(mRightVal, node->mRightVal, tables, numTables, singleLevel, true, &rightTrue, &result, hook);
        }
    }
    // Releases the sides already prepared along with the node; out stays null.
    if (!go) {
        node->FreeTree();
        return result;
    }
    const uint32_t op = node->mOperation;
    if (op != KDB_OP_NOP) {
        const bool rightIsColumn = node->mRightVal.mType == KDB_COLTYPE_TABLECOLREF;
        const bool leftIsConstant = KDB_ColTypeIsStorage(node->mLeftVal.mType);
        const uint32_t opClass = op & 0xFFFF0000u;
        // Puts the column on the left, where CompareIndexCol looks for it and where its type
        // selects the evaluation. Arithmetic is left alone, because 10 - x is not x - 10.
        if (rightIsColumn && leftIsConstant && (opClass == KDB_OPCLASS_COMPARE || opClass == KDB_OPCLASS_LOGICAL)) {
            KDbWarning(__FILE__, __LINE__, "0", "_KDbExprPrepare: Swapping left and right values");
            const ExprValue held = node->mLeftVal;
            node->mLeftVal = node->mRightVal;
            node->mRightVal = held;
            // The flags describe the sides, so they must move with them; otherwise the folding
            // below would release or replace the wrong one.
            const bool heldTrue = leftTrue;
            leftTrue = rightTrue;
            rightTrue = heldTrue;
            // For example, 5 >= x is now held as x <= 5.
            node->mOperation = MirrorOperator(op);
        }
        [[maybe_unused]] const bool leftActive = node->mLeftVal.mType == KDB_COLTYPE_TABLECOLREF || KDB_ColTypeIsExpr(node->mLeftVal.mType);
        [[maybe_unused]] const bool rightActive =
            node->mRightVal.mType == KDB_COLTYPE_TABLECOLREF || KDB_ColTypeIsExpr(node->mRightVal.mType);
        KDB_ASSERT(leftActive || rightActive, "_KDbExprPrepare: Both left and right sides of exprNode contain constants.");
        // After an error a side may be a placeholder UINT, whose type says nothing. Logical
        // operators take any mix of types, since each side is judged by its own truth.
        if (result == KDB_ERROR_NONE && opClass != KDB_OPCLASS_LOGICAL) {
            const int32_t lt = CheckingType(node->mLeftVal, tables);
            const int32_t rt = CheckingType(node->mRightVal, tables);
            if (lt == KDB_COLTYPE_FLOAT) {
                KDB_ASSERT(rt == KDB_COLTYPE_FLOAT, "_KDbExprPrepare: Left side is float, but right side isn't.");
            } else if (lt == KDB_COLTYPE_BINARY) {
                KDB_ASSERT(KDB_ColTypeIsPointer(rt), "_KDbExprPrepare: Left side is binary, but right side isn't even a pointer!");
            } else if (lt == KDB_COLTYPE_STRING) {
                KDB_ASSERT(rt == KDB_COLTYPE_STRING, "_KDbExprPrepare: Left side is string, but right side isn't.");
            } else if (lt == KDB_COLTYPE_INT || lt == KDB_COLTYPE_UINT) {
                KDB_ASSERT(rt == KDB_COLTYPE_INT || rt == KDB_COLTYPE_UINT,
                           "_KDbExprPrepare: Left side is (u)int, but right side isn't.");
            }
            // A text side against a number side would be read as a pointer.
            if (KDB_ColTypeIsPointer(lt) != KDB_ColTypeIsPointer(rt) && node->mRightVal.mType != KDB_COLTYPE_NULL)
                Record(&result, KDB_ERROR_BADARG);
        }
    }
    ExprNode* root = node;
    // A side counts as true when it is the constant 1 or a vanished child. What can be dropped
    // depends on the operator: AND loses the true side, OR as a whole becomes true, and for any
    // other operator the side is just the number 1.
    if (leftTrue || rightTrue) {
        if (node->mOperation == KDB_OP_AND) {
            if (leftTrue && rightTrue) {
                // True AND true is true, so the whole node goes and null stands for it.
                FreeSide(node->mLeftVal);
                FreeSide(node->mRightVal);
                FreeNode(node);
                root = nullptr;
            } else if (rightTrue && KDB_ColTypeIsExpr(node->mLeftVal.mType)) {
                // The remaining term takes the node's place: "x = 5 AND true" becomes the node for
                // x = 5. Its pointer has to be read before the node is freed, and FreeSide must
                // not be called on that side, as it would release the surviving tree.
                root = node->mLeftVal.d.mExpr;
                FreeSide(node->mRightVal);
                FreeNode(node);
            } else if (leftTrue && KDB_ColTypeIsExpr(node->mRightVal.mType)) {
                root = node->mRightVal.d.mExpr;
                FreeSide(node->mLeftVal);
                FreeNode(node);
            } else {
                // The other side is a plain value and not a node that could move up, so the AND
                // stays. Its true side becomes an explicit 1 in place of a possibly null child.
                if (leftTrue) SetWord(node->mLeftVal, KDB_COLTYPE_UINT, 1);
                if (rightTrue) SetWord(node->mRightVal, KDB_COLTYPE_UINT, 1);
            }
        } else if (node->mOperation == KDB_OP_OR) {
            // One true side decides an OR, so the other side is released unread, with its whole
            // subtree.
            FreeSide(node->mLeftVal);
            FreeSide(node->mRightVal);
            FreeNode(node);
            root = nullptr;
        } else {
            // In x = (always true) the right side is a value to compare with, so it becomes UINT 1
            // and the comparison is kept.
            if (leftTrue) {
                FreeSide(node->mLeftVal);
                SetWord(node->mLeftVal, KDB_COLTYPE_UINT, 1);
            }
            if (rightTrue && node->mOperation != KDB_OP_NOP) {
                FreeSide(node->mRightVal);
                SetWord(node->mRightVal, KDB_COLTYPE_UINT, 1);
            }
        }
    }
    // The test for root == node has to come first: after folding, node may already be back in the
    // pool and must not be read.
    if (root == node && node->mLeftVal.mType == KDB_COLTYPE_TABLECOLREF && node->mOperation != KDB_OP_NOP &&
        KDB_ColTypeIsStorage(node->mRightVal.mType) &&
        tables[node->mLeftVal.High()]->mColDefList[node->mLeftVal.Low()].mType == KDB_COLTYPE_UINT) {
        if (node->mRightVal.mType == KDB_COLTYPE_INT) {
            // Only the type changes and the bits stay, so a constant of -1 is compared as
            // 4294967295.
            node->mRightVal.mType = KDB_COLTYPE_UINT;
        } else if (node->mRightVal.mType != KDB_COLTYPE_UINT) {
            KDB_FAIL("_KDbExprPrepare: Left side is uint tablecolRef, right side isn't either int or uint");
        }
        // No unsigned value is below 0, so the test always passes and is dropped. This also
        // catches 0 <= x, which the swap above has turned into x >= 0.
        if (node->mOperation == KDB_OP_GE && node->mRightVal.d.mData.mUintData == 0) {
            FreeSide(node->mRightVal);
            FreeNode(node);
            root = nullptr;
        }
    }
    KDB_ASSERT(result == KDB_ERROR_NONE, "KDB_ERROR_NONE == dbResult");
    *out = root;
    // An error here does not mean that out is null: unlike the early return above, this path hands
    // over the tree that was built, and the caller has to release it.
    return result;
}

// Makes a deep copy with its own nodes, texts and children. Apart from a failure to get the first
// node, out is set even when an error is returned, so the caller owns a partial copy too.
KDbError ExprNode::Copy(ExprNode** out) const {
    *out = nullptr;
    ExprNode* node = AllocNode();
    if (node == nullptr) {
        KDB_FAIL("_KDbExprPreParse: Memory pool alloc failed");
        return KDB_ERROR_NOMEMORY;
    }
    KDbError result = KDB_ERROR_NONE;
    node->mOperation = mOperation;
    const ExprValue* sources[2] = {&mLeftVal, &mRightVal};
    ExprValue* targets[2] = {&node->mLeftVal, &node->mRightVal};
    for (int side = 0; side < 2; ++side) {
        const ExprValue& source = *sources[side];
        ExprValue& target = *targets[side];
        target.mSize = source.mSize;
        target.d.mRaw = 0;
        // The right side of a NOP may hold leftovers, so it is not looked at and gets a defined
        // type instead.
        if (side == 1 && mOperation == KDB_OP_NOP) {
            target.mType = KDB_COLTYPE_NULL;
            continue;
        }
        if (KDB_ColTypeIsPointer(source.mType)) {
            // A text is measured again, while bytes rely on the stored size, as they may contain
            // zeros.
            const uint32_t length = source.mType == KDB_COLTYPE_STRING && source.d.mData.mStringData != nullptr
                                        ? uint32_t(std::strlen(source.d.mData.mStringData) + 1)
                                        : source.mSize;
            auto* copy = static_cast<char*>(KDB_ALLOC(length > 0 ? length : 1));
            if (copy == nullptr) {
                KDB_FAIL("error allocating");
                Record(&result, KDB_ERROR_NOMEMORY);
            } else {
                if (source.d.mData.mStringData != nullptr) {
                    std::memcpy(copy, source.d.mData.mStringData, length);
                } else {
                    copy[0] = 0;
                }
                target.d.mData.mStringData = copy;
                target.mSize = length;
            }
        } else if (KDB_ColTypeIsExpr(source.mType)) {
            if (source.d.mExpr != nullptr) {
                // The copied child is attached even if its own copying failed partway, so that it
                // is not lost.
                const KDbError error = source.d.mExpr->Copy(&target.d.mExpr);
                if (error != KDB_ERROR_NONE) Record(&result, error);
            }
        } else {
            // Covers numbers, ranges and columns. Column words are table positions, so the copy
            // has to be used with the same table order as the original.
            target.d.mRaw = source.d.mRaw;
        }
        target.mType = source.mType;
    }
    *out = node;
    return result;
}

// Releases the children before the node itself. The object is gone when this returns, so the
// caller must drop its pointer.
void ExprNode::FreeTree() {
    FreeSide(mLeftVal);
    if (mOperation != KDB_OP_NOP) FreeSide(mRightVal);
    FreeNode(this);
}

// Looks for a comparison that can drive an index on column colIdx of the first table, and stores
// the first one found from left to right. Only AND is followed, since a term below any other
// operator need not hold for the row. Inequality is not accepted, because it does not bound a
// stretch of the index.
bool ExprNode::CompareIndexCol(uint8_t colIdx, const ExprNode** which) const {
    // The key of a seek is fixed for the whole walk of the first table: a
    // comparison with another column of that table is a filter only.
    if (mLeftVal.mType == KDB_COLTYPE_TABLECOLREF && mLeftVal.High() == 0 && mLeftVal.Low() == colIdx &&
        (mOperation == KDB_OP_LT || mOperation == KDB_OP_LE || mOperation == KDB_OP_EQ || mOperation == KDB_OP_GT ||
         mOperation == KDB_OP_GE) &&
        !ValueReadsTable(mRightVal, 0)) {
        *which = this;
        return true;
    }
    if (mOperation != KDB_OP_AND) return false;
    if (KDB_ColTypeIsExpr(mLeftVal.mType) && mLeftVal.d.mExpr != nullptr &&
        mLeftVal.d.mExpr->CompareIndexCol(colIdx, which))
        return true;
    return KDB_ColTypeIsExpr(mRightVal.mType) && mRightVal.d.mExpr != nullptr &&
           mRightVal.d.mExpr->CompareIndexCol(colIdx, which);
}

// 1 when this node is the index filter `other`, 0 when the filter is a
// term of this AND chain, -1 otherwise: only then does every row that
// passes this condition pass the filter, so that the filtered index holds
// every row the condition can select. NOT, OR, XOR and every other
// operator over the filter imply nothing.
int ExprNode::CompareIndexExpr(const ExprNode* other) const {
    // Once found below an AND, the filter is reported as 0 at every level above; 1 comes only from
    // a node that is the filter itself.
    if (mOperation == KDB_OP_AND) {
        for (const ExprValue* side : {&mLeftVal, &mRightVal})
            if (KDB_ColTypeIsExpr(side->mType) && side->d.mExpr != nullptr && side->d.mExpr->CompareIndexExpr(other) != -1)
                return 0;
        return -1;
    }
    if (KDB_ColTypeIsExpr(mLeftVal.mType) || KDB_ColTypeIsExpr(mRightVal.mType)) return -1;
    // Operator, left type and left low word must agree exactly. A condition that merely implies
    // the filter, such as x > 10 for the filter x > 5, is not recognised and gives -1.
    const bool leftMatched = mOperation == other->mOperation && mLeftVal.mType == other->mLeftVal.mType &&
                             mLeftVal.Low() == other->mLeftVal.Low();
    // A comparison reads its constant by the column's type, so an INT and a
    // UINT constant with the same bits are the same filter (preparation
    // turns the constant 1 into UINT 1 on any column).
    const bool integers = (mRightVal.mType == KDB_COLTYPE_INT || mRightVal.mType == KDB_COLTYPE_UINT) &&
                          (other->mRightVal.mType == KDB_COLTYPE_INT || other->mRightVal.mType == KDB_COLTYPE_UINT);
    if (leftMatched && integers && mRightVal.d.mRaw == other->mRightVal.d.mRaw) return 1;
    return -1;
}

// Finds a comparison that links a column of table tableIdx to another table, and returns that
// column's index or NOCOLUMN. The search can change the tree: a matching node is turned so that
// the wanted table is on the left. joinNode points into this tree and is not a copy. Both outputs
// are written only on success.
uint8_t ExprNode::FindJoinColumn(unsigned tableIdx, unsigned* otherTableIdx, ExprNode** joinNode) {
    // Only the terms of an AND chain hold for every combination: a
    // comparison under OR, NOT or any other operator cannot key a seek.
    if (mOperation == KDB_OP_AND) {
        for (ExprValue* side : {&mLeftVal, &mRightVal}) {
            if (!KDB_ColTypeIsExpr(side->mType) || side->d.mExpr == nullptr) continue;
            const uint8_t found = side->d.mExpr->FindJoinColumn(tableIdx, otherTableIdx, joinNode);
            if (found != NOCOLUMN) return found;
        }
        return NOCOLUMN;
    }
    // Range operators are left out because MirrorOperator cannot turn them round.
    if (mLeftVal.mType != KDB_COLTYPE_TABLECOLREF || mRightVal.mType != KDB_COLTYPE_TABLECOLREF ||
        !IsComparison(mOperation) || mOperation == KDB_OP_INRANGE || mOperation == KDB_OP_NOTINRANGE)
        return NOCOLUMN;
    // Two columns of one table compare within each row: no link to another table.
    if (mLeftVal.High() == mRightVal.High()) return NOCOLUMN;
    if (mRightVal.High() == tableIdx) {
        // With tableIdx 1, the term t0.a < t1.b becomes t1.b > t0.a. The meaning is the same, so
        // the tree can still serve as a filter.
        const ExprValue held = mLeftVal;
        mLeftVal = mRightVal;
        mRightVal = held;
        mOperation = MirrorOperator(mOperation);
    }
    if (mLeftVal.High() != tableIdx) return NOCOLUMN;
    *joinNode = this;
    *otherTableIdx = mRightVal.High();
    // Fits in a byte, as preparation took the index from FindColumn, which returns a uint8_t.
    return uint8_t(mLeftVal.Low());
}

// Tells whether the value depends on a row of that table, at any depth. CompareIndexCol uses it to
// reject keys that would change while the first table is walked.
bool ExprNode::ReadsTable(unsigned tableIdx) const {
    if (ValueReadsTable(mLeftVal, tableIdx)) return true;
    return mOperation != KDB_OP_NOP && ValueReadsTable(mRightVal, tableIdx);
}

bool ExprNode::ValueReadsTable(const ExprValue& value, unsigned tableIdx) {
    if (value.mType == KDB_COLTYPE_TABLECOLREF) return value.High() == tableIdx;
    return KDB_ColTypeIsExpr(value.mType) && value.d.mExpr != nullptr && value.d.mExpr->ReadsTable(tableIdx);
}

// Matches prepared words, so both arguments are positions and not references.
bool ExprNode::UsesColumn(unsigned colIdx, unsigned tableIdx) const {
    const ExprValue* sides[2] = {&mLeftVal, &mRightVal};
    for (const ExprValue* side : sides) {
        if (side->mType == KDB_COLTYPE_TABLECOLREF && side->High() == tableIdx && side->Low() == colIdx) return true;
        if (KDB_ColTypeIsExpr(side->mType) && side->d.mExpr != nullptr && side->d.mExpr->UsesColumn(colIdx, tableIdx))
            return true;
        // Leaves after the left side, because the right side of a NOP holds nothing valid.
        if (mOperation == KDB_OP_NOP) break;
    }
    return false;
}

// Checks the filter attached to the table at position tableIdx in a join: a comparison has that
// table's column on the left and may read only this or earlier tables on the right. For position
// 1, t1.a = t0.b passes and t0.a = t1.b does not. The same position applies to the whole subtree.
void ExprNode::DebugValidateExprs(unsigned tableIdx) const {
    if (IsComparison(mOperation)) {
        if (mLeftVal.mType == KDB_COLTYPE_TABLECOLREF) {
            KDB_ASSERT(mLeftVal.High() == tableIdx, "Bad table reference on left side of filter");
            if (mRightVal.mType == KDB_COLTYPE_TABLECOLREF)
                KDB_ASSERT(mRightVal.High() <= tableIdx, "Bad table reference on right side of filter");
        } else {
            // A column that stands alone in a comparison belongs on the left.
            KDB_ASSERT(mRightVal.mType != KDB_COLTYPE_TABLECOLREF, "Bad table reference on right side of filter");
        }
    }
    if (KDB_ColTypeIsExpr(mLeftVal.mType) && mLeftVal.d.mExpr != nullptr) mLeftVal.d.mExpr->DebugValidateExprs(tableIdx);
    if (KDB_ColTypeIsExpr(mRightVal.mType) && mRightVal.d.mExpr != nullptr)
        mRightVal.d.mExpr->DebugValidateExprs(tableIdx);
}

// Replaces null by an empty text, so that the registered comparer always gets two readable
// pointers. The limit is the smaller column width in bytes, or the largest unsigned value when
// neither side has one.
int ExprNode::CompareStrings(const char* left, const char* right, unsigned limit) {
    static const char kEmpty[1] = {0};
    return DbManager::CompareStrings(left != nullptr ? left : kEmpty, right != nullptr ? right : kEmpty, limit);
}

}  // namespace Vy::Kodb
