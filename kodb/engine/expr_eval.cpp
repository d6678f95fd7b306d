// Evaluation of prepared filter trees: one pass per row combination, no
// allocation. Values are read straight from the packed rows; the operator
// and the left value's type select what is computed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/stdc/memory_functions.h"
#include "kodb/engine/base/bit_data.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/table.h"

namespace Vy::Kodb {
namespace {

// Computes the value of an expression node for one row of each table. Test reads the left side
// and, unless the node is a NOP, the right side into a Value, then Evaluate picks the operation by
// the left type and the operator's running number. A side that is itself an expression is
// evaluated first, through SafeTest, so the tree is walked by recursion from the leaves up. Both
// reads also narrow a shared byte limit, which bounds comparisons of texts and bytes. Nothing is
// kept between calls, and a missing node counts as true.
const char kEmptyText[1] = {0};

// One side after reading. Numbers sit in low as raw 32-bit words, floats included; ptr borrows
// from the row or the tree and is never freed here.
struct Value {
    int32_t type;
    uint32_t low;    // data word
    // Filled from the value's high word. For the range 5 to 10, high is 5 and low is 10.
    uint32_t high;   // range minimum
    const char* ptr; // texts and bytes
};

// Reinterprets the bits without converting the number; memcpy does this without breaking the
// aliasing rules.
float AsFloat(uint32_t word) {
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}
uint32_t FromFloat(float f) {
    uint32_t word;
    std::memcpy(&word, &f, 4);
    return word;
}
int32_t TruncToInt(double d) {
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}
// Goes through a 64-bit integer so that negative and large values wrap instead of being undefined:
// -1.0 gives 4294967295 and 4294967297.0 gives 1. Values beyond the 64-bit range, and NaN, give 0.
uint32_t TruncToUint(double d) {
    if (!(d == d)) return 0;
    if (d >= 9.2e18 || d <= -9.2e18) return 0;
    return uint32_t(uint64_t(int64_t(d)));
}

// Truth of a value for the logical operators: a text or byte value is true when its first byte is
// not 0, a number when any bit of its word is set.
bool Present(const Value& v) {
    if (v.type == KDB_COLTYPE_STRING || v.type == KDB_COLTYPE_BINARY) return v.ptr != nullptr && v.ptr[0] != 0;
    return v.low != 0;
}

// Turns one side of a prepared node into a Value. The length is shared by both sides and is only
// ever lowered, so after both reads it holds the smaller known width.
void Read(const ExprValue& side, Table** tables, const uint16_t* rows, Value* out, uint32_t* length) {
    out->high = 0;
    out->ptr = nullptr;
    switch (side.mType) {
        case KDB_COLTYPE_TABLECOLREF: {
            // The high word is a position in tables and rows, the low word an index into the
            // column list. Preparation put them there; an unprepared node holds references instead
            // and must not come here.
            Table* table = tables[side.High()];
            const ColDef& def = table->mColDefList[side.Low()];
            out->type = def.mType;
            out->low = 0;
            // NOROW stands for no row in this table: a number then reads as 0 and a text or byte
            // column as a null pointer.
            const uint16_t row = rows[side.High()];
            if (KDB_ColTypeIsPointer(def.mType)) {
                // Sizes and offsets are in bits. A 128-bit text column lowers the limit to 16
                // bytes, which keeps a comparison from running into the next column.
                const uint32_t width = def.mSize / 8;
                if (width < *length) *length = width;
                if (row != NOROW) out->ptr = reinterpret_cast<const char*>(table->RowPtr(row) + def.mBitOffset / 8);
            } else if (row != NOROW && def.mSize >= 1 && def.mSize <= 32) {
                // Numeric columns may start at any bit, so the offset is passed in bits and not
                // divided as above.
                BitData::GetBitData(table->RowPtr(row), uint32_t(def.mBitOffset), def.mSize, &out->low,
                                    def.mType == KDB_COLTYPE_INT);
            }
            return;
        }
        case KDB_COLTYPE_INTEXPR:
        case KDB_COLTYPE_UINTEXPR:
        case KDB_COLTYPE_FLOATEXPR: {
            ExprValue result;
            // SafeTest leaves the type alone for a null child, so it must be set beforehand. The
            // child then counts as UINT 1, which a FLOATEXPR side turns into 1.0.
            result.mType = KDB_COLTYPE_UINT;
            result.d.mRaw = 0;
            ExprNode::SafeTest(side.d.mExpr, &result, tables, rows);
            const uint32_t word = result.d.mData.mUintData;
            // The side's own type decides what the parent sees, whatever the child produced: a
            // child result of FLOAT 2.9 under INTEXPR becomes INT 2. Between INT and UINT the word
            // is taken over unchanged.
            if (side.mType == KDB_COLTYPE_INTEXPR) {
                out->type = KDB_COLTYPE_INT;
                out->low = result.mType == KDB_COLTYPE_FLOAT ? uint32_t(TruncToInt(AsFloat(word))) : word;
            } else if (side.mType == KDB_COLTYPE_UINTEXPR) {
                out->type = KDB_COLTYPE_UINT;
                out->low = result.mType == KDB_COLTYPE_FLOAT ? TruncToUint(AsFloat(word)) : word;
            } else {
                out->type = KDB_COLTYPE_FLOAT;
                if (result.mType == KDB_COLTYPE_INT) {
                    out->low = FromFloat(float(int32_t(word)));
                } else if (result.mType == KDB_COLTYPE_UINT) {
                    out->low = FromFloat(float(word));
                } else {
                    out->low = word;
                }
            }
            return;
        }
        case KDB_COLTYPE_STRING:
            out->type = side.mType;
            out->low = 0;
            out->ptr = side.d.mData.mStringData;
            return;
        case KDB_COLTYPE_BINARY:
            out->type = side.mType;
            out->low = 0;
            out->ptr = side.d.mData.mStringData;
            // A byte constant has no terminator to stop at, so its size takes part in the limit.
            if (side.mSize < *length) *length = side.mSize;
            return;
        // Constants and ranges carry their value in the node. Both words are copied because a
        // range needs its minimum as well.
        default:
            out->type = side.mType;
            out->low = side.Low();
            out->high = side.High();
            return;
    }
}

// c: -1, 0 or 1; op: the comparison's running number.
uint32_t CompareResult(int op, int c) {
    // With c = -1 the operators 1, 2 and 6 yield 1 and the operators 3, 4 and 5 yield 0. An
    // unknown number yields 0.
    switch (op) {
        case 1: return c == -1;
        case 2: return c != 1;
        case 3: return c == 0;
        case 4: return c == 1;
        case 5: return c != -1;
        case 6: return c != 0;
        default: return 0;
    }
}

template <typename T>
int Sign(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The left type alone selects the branch; the right word is then read as that same type. The
// lambdas clear mRaw before writing, so no bits of an earlier result remain.
void Evaluate(int op, const Value& l, const Value& r, uint32_t length, ExprValue* result) {
    auto setUint = [&](uint32_t v) {
        result->mType = KDB_COLTYPE_UINT;
        result->d.mRaw = 0;
        result->d.mData.mUintData = v;
    };
    auto setInt = [&](int32_t v) {
        result->mType = KDB_COLTYPE_INT;
        result->d.mRaw = 0;
        result->d.mData.mIntData = v;
    };
    auto setFloat = [&](float v) {
        result->mType = KDB_COLTYPE_FLOAT;
        result->d.mRaw = 0;
        result->d.mData.mFloatData = v;
    };
    // NOP passes the left value through. A text or byte result is not copied: it points into the
    // row or the tree and is valid only as long as that is.
    if (op == 0) {
        result->mType = l.type;
        result->d.mRaw = 0;
        if (KDB_ColTypeIsPointer(l.type)) {
            result->d.mData.mStringData = const_cast<char*>(l.ptr);
        } else {
            result->d.mData.mUintData = l.low;
        }
        return;
    }
    switch (l.type) {
        case KDB_COLTYPE_STRING:
        case KDB_COLTYPE_BINARY: {
            if (op >= 1 && op <= 6) {
                const char* a = l.ptr != nullptr ? l.ptr : kEmptyText;
                // A right side that is not a text or byte value, or has no row, compares as an
                // empty text.
                const char* b = KDB_ColTypeIsPointer(r.type) && r.ptr != nullptr ? r.ptr : kEmptyText;
                int c;
                if (l.type == KDB_COLTYPE_STRING) {
                    c = ExprNode::CompareStrings(a, b, length);
                } else if (l.ptr == nullptr || r.ptr == nullptr) {
                    // A missing byte value sorts before a present one, and two missing ones are
                    // equal.
                    c = Sign(l.ptr != nullptr, r.ptr != nullptr);
                } else {
                    // An untouched limit means that no side gave a width, so no bytes are
                    // compared. With a limit of 8 and the text "abc" on the right, n becomes
                    // min(8, 3 + 1) = 4, terminator included.
                    uint32_t n = length == 0xFFFFFFFFu ? 0 : length;
                    // A text against bytes: the text ends at its terminator.
                    if (r.type == KDB_COLTYPE_STRING) n = std::min(n, uint32_t(strnlen(b, n)) + 1);
                    c = qv::core::stdc::MemoryCompare(a, b, n);
                }
                setUint(CompareResult(op, c));
                return;
            }
            if (l.type == KDB_COLTYPE_STRING) {
                switch (op) {
                    case 9: setUint(Present(l) && Present(r)); return;
                    case 10: setUint(Present(l) || Present(r)); return;
                    case 11: setUint(Present(l) != Present(r)); return;
                    case 12: setUint(!Present(l)); return;
                    default: break;
                }
            }
            break;
        }
        case KDB_COLTYPE_INT: {
            const int32_t a = int32_t(l.low);
            const int32_t b = int32_t(r.low);
            switch (op) {
                case 1: case 2: case 3: case 4: case 5: case 6: setUint(CompareResult(op, Sign(a, b))); return;
                // Both ends belong to the range: for 5 to 10, the values 5 and 10 pass here and
                // fail the opposite test below.
                case 7: setUint(a >= int32_t(r.high) && a <= int32_t(r.low)); return;
                case 8: setUint(a < int32_t(r.high) || a > int32_t(r.low)); return;
                case 9: setUint(l.low != 0 && Present(r)); return;
                case 10: setUint(l.low != 0 || Present(r)); return;
                case 11: setUint((l.low != 0) != Present(r)); return;
                case 12: setUint(l.low == 0); return;
                // Added as unsigned words because signed overflow is undefined: 2147483647 + 1
                // wraps to -2147483648.
                case 13: setInt(int32_t(l.low + r.low)); return;
                case 14: setInt(int32_t(l.low - r.low)); return;
                case 15:
                    // The two divisions the processor or language cannot do: by zero gives 0, and
                    // the smallest integer by -1 gives that integer back.
                    if (b == 0 || (a == std::numeric_limits<int32_t>::min() && b == -1)) {
                        setInt(b == 0 ? 0 : a);
                    } else {
                        setInt(a / b);
                    }
                    return;
                case 16: setInt(int32_t(l.low * r.low)); return;
                // Product in hundredths: 250 times 40 is 10000, which gives 100. The product wraps
                // at 32 bits before the division.
                case 17: setInt(int32_t(l.low * r.low) / 100); return;
                case 18: setInt(a < b ? a : b); return;
                case 19: setInt(a > b ? a : b); return;
                case 20: setUint(l.low & r.low); return;
                case 21: setUint(l.low | r.low); return;
                case 22: setUint(l.low ^ r.low); return;
                case 23: setUint(~l.low); return;
                // Unlike operator 15 this keeps the fraction: 1 by 4 gives 0.25. The wide type
                // avoids rounding the operands to float before they are divided.
                case 24: setFloat(b == 0 ? 0.0f : float(static_cast<long double>(a) / static_cast<long double>(b))); return;
                // Left as a percentage of right, 1 of 4 giving 25. The work is done in double so
                // that a times 100 cannot overflow, and the result is UINT even for INT operands.
                case 27: setUint(b == 0 ? 0 : TruncToUint(double(a) * 100.0 / double(b))); return;
                default: break;
            }
            break;
        }
        case KDB_COLTYPE_UINT: {
            const uint32_t a = l.low;
            const uint32_t b = r.low;
            switch (op) {
                case 1: case 2: case 3: case 4: case 5: case 6: setUint(CompareResult(op, Sign(a, b))); return;
                case 7: setUint(a >= r.high && a <= r.low); return;
                case 8: setUint(a < r.high || a > r.low); return;
                case 9: setUint(a != 0 && Present(r)); return;
                case 10: setUint(a != 0 || Present(r)); return;
                case 11: setUint((a != 0) != Present(r)); return;
                case 12: setUint(a == 0); return;
                case 13: setUint(a + b); return;
                case 14: setUint(a - b); return;
                case 15: setUint(b == 0 ? 0 : a / b); return;
                case 16: setUint(a * b); return;
                case 17: setUint((a * b) / 100); return;
                case 18: setUint(a < b ? a : b); return;
                case 19: setUint(a > b ? a : b); return;
                case 20: setUint(a & b); return;
                case 21: setUint(a | b); return;
                case 22: setUint(a ^ b); return;
                case 23: setUint(~a); return;
                case 24: setFloat(b == 0 ? 0.0f : float(static_cast<long double>(a) / static_cast<long double>(b))); return;
                case 27: setUint(b == 0 ? 0 : TruncToUint(double(a) * 100.0 / double(b))); return;
                default: break;
            }
            break;
        }
        case KDB_COLTYPE_FLOAT: {
            const float a = AsFloat(l.low);
            const float b = AsFloat(r.low);
            switch (op) {
                case 1: setUint(a < b); return;
                case 2: setUint(a <= b); return;
                // Equality compares bit patterns, so 0.0 and -0.0 differ and a NaN equals the same
                // NaN.
                case 3: setUint(l.low == r.low); return;
                case 4: setUint(a > b); return;
                case 5: setUint(a >= b); return;
                case 6: setUint(l.low != r.low); return;
                case 7: setUint(double(a) >= double(r.high) && double(a) <= double(r.low)); return;
                case 8: setUint(double(a) < double(r.high) || double(a) > double(r.low)); return;
                case 9: setUint(l.low != 0 && Present(r)); return;
                case 10: setUint(l.low != 0 || Present(r)); return;
                case 11: setUint((l.low != 0) != Present(r)); return;
                case 12: setUint(l.low == 0); return;
                case 13: setFloat(a + b); return;
                case 14: setFloat(a - b); return;
                case 15:
                case 24: setFloat(b == 0.0f ? 0.0f : a / b); return;
                case 16: setFloat(a * b); return;
                case 17: setFloat(a * b / 100.0f); return;
                case 18: setFloat(a < b ? a : b); return;
                case 19: setFloat(a > b ? a : b); return;
                // Adds a half and cuts: 2.4 gives 2 and 2.5 gives 3.
                case 25: setInt(TruncToInt(double(a + 0.5f))); return;
                case 26: setFloat(std::sqrt(a)); return;
                // The quotient is rounded to float before it is cut, so 28.999999999 counts as 29
                // and not as 28.
                case 27: setUint(b == 0.0f ? 0 : TruncToUint(double(float(double(a) * 100.0 / double(b))))); return;
                default: break;
            }
            break;
        }
        default:
            break;
    }
    // Reached when the operator has no meaning for the left type, such as an addition on texts.
    // The result is still set, to UINT 0, so the caller never reads an old one.
    KDB_FAIL("NULL != opFunc");
    setUint(0);
}

}  // namespace

void ExprNode::Test(ExprValue* result, Table** tables, const uint16_t* rows) const {
    // The largest value means no limit yet. Both sides must be read before Evaluate, since either
    // one can lower it.
    uint32_t length = 0xFFFFFFFFu;
    Value left;
    // Evaluate takes the right value even for a NOP, so it needs a defined content when nothing is
    // read into it.
    Value right{KDB_COLTYPE_NULL, 0, 0, nullptr};
    Read(mLeftVal, tables, rows, &left, &length);
    if (mOperation != KDB_OP_NOP) Read(mRightVal, tables, rows, &right, &length);
    Evaluate(int(mOperation & 0xFFFF), left, right, length, result);
}

void ExprNode::SafeTest(const ExprNode* node, ExprValue* result, Table** tables, const uint16_t* rows) {
    if (node == nullptr) {
        // Sets the value to 1 but not the type, which stays as the caller left it.
        result->d.mRaw = 0;
        result->d.mData.mUintData = 1;
        return;
    }
    node->Test(result, tables, rows);
}

// Entry for whole conditions: a null tree is what preparation leaves of a condition that is always
// true, so it lets each row combination through.
bool ExprNode::Passes(const ExprNode* node, Table** tables, const uint16_t* rows) {
    if (node == nullptr) return true;
    ExprValue result;
    result.mType = KDB_COLTYPE_UINT;
    result.d.mRaw = 0;
    node->Test(&result, tables, rows);
    return result.IsTrue();
}

}  // namespace Vy::Kodb
