// The red-black tree of table and query indexes. Insertion rebalances;
// removal unlinks as in a plain binary search tree, so a tree that loses many
// rows keeps its depth until it is reset.
#include "kodb/engine/rb_tree.h"

#include <cmath>
#include <cstring>

#include "engine/stdc/memory_functions.h"
#include "kodb/engine/base/bit_data.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/table.h"

namespace Vy::Kodb {
namespace {

// Matches the RbNode::mColour convention. Insert hangs a new node in red, which leaves the number
// of black nodes on every path unchanged, so the fix-up only has to deal with a red node under a
// red parent.
constexpr int16_t kRed = 1;
constexpr int16_t kBlack = 0;
// Text compared in place of a null string key, so that CompareStrings gets a real pointer on both
// sides.
const char kEmptyText[8] = {};

// Size of a node whose key array really holds keyCount entries although RbNode declares one. With
// 64-bit pointers the keys start at byte 40, so three keys make 40 + 3 * 8 = 64 bytes. A tree
// without key columns still gets the one declared slot.
unsigned NodeBytes(uint8_t keyCount) {
    return unsigned(offsetof(RbNode, mKeys) + sizeof(uint64_t) * (keyCount > 0 ? keyCount : 1));
}

// Compares instead of subtracting, so that far apart values cannot overflow: 0u against
// 4294967295u gives -1.
template <typename T>
int Sign(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Floats in a total order: a NaN sorts after every number and equal to
// every other NaN, so that a tree keyed by floats stays ordered whatever
// its rows hold.
int CompareFloats(float a, float b) {
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    // As bools, false sorts before true: a number against a NaN gives -1 and two NaNs give 0. Sign
    // on the floats themselves would call a NaN equal to everything.
    if (nanA || nanB) return Sign(nanA, nanB);
    return Sign(a, b);
}

}  // namespace

// Must come before any node is allocated, since the key count fixes the node size of the pool. The
// key columns are not set here; the caller fills them through GetKey before keys are filled or
// compared. Too many columns are refused before any member changes.
KDbError RBTree::Init(uint8_t keyCount, bool equalKeys, int initialNodes) {
    KDB_ASSERT(keyCount <= kMaxKeys, "RBTree: too many key columns");
    if (keyCount > kMaxKeys) return KDB_ERROR_BADARG;
    mRootNode = nullptr;
    mKeyCount = keyCount;
    mEqualKeys = equalKeys ? 1 : 0;
    mInitialNodes = initialNodes;
    return mPool.Init(NodeBytes(keyCount), initialNodes, 100);
}

// Nodes are not unlinked one by one; they go with the pool, so node pointers held by callers are
// dead afterwards.
void RBTree::Destroy() {
    mRootNode = nullptr;
    mPool.Destroy();
}

KDbError RBTree::Reset() {
    mRootNode = nullptr;
    return mPool.Reset();
}

// Answers null when the pool cannot supply a node. The node is zeroed but belongs to no tree yet:
// the caller sets its keys and mData, then passes it to Insert.
RbNode* RBTree::AllocNode() {
    void* node = nullptr;
    if (mPool.Alloc(&node) != KDB_ERROR_NONE) return nullptr;
    std::memset(node, 0, NodeBytes(mKeyCount));
    return static_cast<RbNode*>(node);
}

// Leaves the links of neighbouring nodes alone, so a linked node has to go through RemoveNode
// first. A node that Insert refused was never linked and can be freed directly.
void RBTree::FreeNode(RbNode* node) { mPool.Free(node); }

void RBTree::FillKeys(uint16_t row, uint64_t* keys) const {
    for (int i = 0; i < mKeyCount; ++i) {
        const KeyColumn& key = mKeys[i];
        if (key.mColIdx == ROWNUMBERCOLUMN) {
            keys[i] = row;
            continue;
        }
        const Table* table = key.mTable;
        const ColDef& def = table->mColDefList[key.mColIdx];
        const uint8_t* data = table->RowPtr(row);
        // Text and binary keys are addresses inside the row. Changing those bytes while the node
        // is linked can break the tree's order, and moving the row storage calls for
        // RebaseRowKeys.
        if (KDB_ColTypeIsPointer(def.mType)) {
            keys[i] = reinterpret_cast<uintptr_t>(data + def.mBitOffset / 8);
        } else {
            // A column whose bit size is outside 1 to 32 keeps key 0, so its rows all compare
            // equal in this column. The last argument is set only for INT, whose keys
            // CompareColumn reads back as signed 32-bit values.
            uint32_t value = 0;
            if (def.mSize >= 1 && def.mSize <= 32)
                BitData::GetBitData(data, uint32_t(def.mBitOffset), def.mSize, &value, def.mType == KDB_COLTYPE_INT);
            keys[i] = value;
        }
    }
}

// Patches the keys in place without reinserting: the order depends on the bytes pointed at, not on
// the addresses, so it holds as long as the rows were copied unchanged. With old rows at 0x1000 to
// 0x1400 and new ones at 0x8000, key 0x1040 becomes 0x8040.
void RBTree::RebaseRowKeys(const Table* table, uintptr_t oldFirst, uintptr_t oldEnd, uintptr_t newFirst) {
    bool moved[kMaxKeys] = {};
    bool any = false;
    for (int i = 0; i < mKeyCount; ++i) {
        const KeyColumn& key = mKeys[i];
        moved[i] = key.mTable == table && key.mColIdx != ROWNUMBERCOLUMN &&
                   KDB_ColTypeIsPointer(table->mColDefList[key.mColIdx].mType);
        any |= moved[i];
    }
    // Number and row-number keys are values, so a tree with only such keys needs no walk.
    if (!any) return;
    // Next follows links and never compares keys, so the walk works while the keys still point
    // into the old storage.
    for (RbNode* node = GetFirst(); node != nullptr; node = Next(node)) {
        for (int i = 0; i < mKeyCount; ++i) {
            // Keys of a missing outer-join row point elsewhere and stay.
            if (moved[i] && node->mKeys[i] >= oldFirst && node->mKeys[i] < oldEnd)
                node->mKeys[i] = node->mKeys[i] - oldFirst + newFirst;
        }
    }
}

// Orders two key words by the column's type; only the sign of the answer counts. Number keys sit
// in the low 32 bits, hence the casts.
int RBTree::CompareColumn(int column, uint64_t a, uint64_t b) const {
    const KeyColumn& key = mKeys[column];
    int result = 0;
    if (key.mColIdx == ROWNUMBERCOLUMN) {
        result = Sign(uint32_t(a), uint32_t(b));
    } else {
        const ColDef& def = key.mTable->mColDefList[key.mColIdx];
        switch (def.mType) {
            case KDB_COLTYPE_UINT:
                result = Sign(uint32_t(a), uint32_t(b));
                break;
            case KDB_COLTYPE_INT:
                result = Sign(int32_t(uint32_t(a)), int32_t(uint32_t(b)));
                break;
            case KDB_COLTYPE_FLOAT: {
                float fa, fb;
                const uint32_t wa = uint32_t(a), wb = uint32_t(b);
                // The key holds the float's bit pattern, so it is copied back bit for bit; a
                // numeric conversion would give another value.
                std::memcpy(&fa, &wa, 4);
                std::memcpy(&fb, &wb, 4);
                result = CompareFloats(fa, fb);
                break;
            }
            case KDB_COLTYPE_STRING: {
                const char* ta = a ? reinterpret_cast<const char*>(uintptr_t(a)) : kEmptyText;
                const char* tb = b ? reinterpret_cast<const char*>(uintptr_t(b)) : kEmptyText;
                result = DbManager::CompareStrings(ta, tb, def.mSize / 8);
                break;
            }
            case KDB_COLTYPE_BINARY: {
                const void* ba = reinterpret_cast<const void*>(uintptr_t(a));
                const void* bb = reinterpret_cast<const void*>(uintptr_t(b));
                if (ba == nullptr || bb == nullptr) {
                    // A null binary key sorts before every non-null one, and two nulls are equal.
                    result = Sign(ba != nullptr, bb != nullptr);
                } else {
                    result = qv::core::stdc::MemoryCompare(ba, bb, def.mSize / 8);
                }
                break;
            }
            default:
                KDB_FAIL("Unknown column type!");
                result = 0;
                break;
        }
    }
    // Inverting here lets the rest of the tree work in index order without knowing the direction.
    // In a descending float column the NaNs therefore come first.
    return key.mAscending ? result : -result;
}

// The first differing column decides. A count below the tree's key count compares only the leading
// columns.
int RBTree::Compare(const uint64_t* a, const uint64_t* b, uint8_t count) const {
    for (int i = 0; i < count; ++i) {
        const int c = CompareColumn(i, a[i], b[i]);
        if (c != 0) return c;
    }
    return 0;
}

// The child on the other side must exist. Its subtree on the `direction` side lies between the two
// nodes in order, so it can change parents without disturbing the index order.
void RBTree::Rotate(RbNode* node, int direction) {
    // Moves node down on the `direction` side; its child on the other side
    // takes its place.
    RbNode* child = node->mLink[1 - direction];
    node->mLink[1 - direction] = child->mLink[direction];
    if (child->mLink[direction] != nullptr) child->mLink[direction]->mParent = node;
    child->mParent = node->mParent;
    // A node without a parent was the root, so the root pointer has to follow the child.
    if (node->mParent == nullptr) {
        mRootNode = child;
    } else if (node->mParent->mLink[0] == node) {
        node->mParent->mLink[0] = child;
    } else {
        node->mParent->mLink[1] = child;
    }
    child->mLink[direction] = node;
    node->mParent = child;
}

// Searches down from the hint, or from the root without one. Nodes above the hint are not
// compared, so the caller must pick a hint under which the key belongs. The tree links the
// caller's node itself and makes no copy.
KDbError RBTree::Insert(RbNode* node, RbNode* hint) {
    node->mColour = kRed;
    node->mLink[0] = node->mLink[1] = nullptr;
    node->mParent = nullptr;
    RbNode* current = hint != nullptr ? hint : mRootNode;
    if (current == nullptr) {
        node->mColour = kBlack;
        mRootNode = node;
        return KDB_ERROR_NONE;
    }
    RbNode* parent = nullptr;
    int side = 0;
    while (current != nullptr) {
        const int c = Compare(node->mKeys, current->mKeys, mKeyCount);
        // Nothing has been linked yet, so the tree is unchanged and the node remains the caller's.
        if (c == 0 && !mEqualKeys) return KDB_ERROR_UNIQUEVIOLATION;
        // Among equal keys, a node inserted without a hint lands before the existing ones, and one
        // inserted with a hint lands after the equal ones met on the way down.
        side = c < 0 ? KDBINDEX_LEFT : c > 0 ? KDBINDEX_RIGHT : (hint == nullptr ? KDBINDEX_LEFT : KDBINDEX_RIGHT);
        parent = current;
        current = current->mLink[side];
    }
    node->mParent = parent;
    parent->mLink[side] = node;
    // Restore the red-black properties.
    RbNode* x = node;
    // Inserting 10, 20, 30 in turn shows the rotation: 30 hangs red under red 20 and 10 has no
    // other child, so 20 turns black, 10 turns red, and rotating 10 down makes 20 the root with 10
    // before and 30 after it.
    while (x != mRootNode && x->mParent->mColour == kRed) {
        RbNode* p = x->mParent;
        RbNode* g = p->mParent;
        // A red parent with no parent is the root, which is blackened after the loop anyway.
        if (g == nullptr) break;
        const int pSide = g->mLink[0] == p ? 0 : 1;
        RbNode* uncle = g->mLink[1 - pSide];
        // With a red uncle, recolouring is enough at this level, but the grandparent is now red
        // and may clash with its own parent, so the check moves up two levels.
        if (uncle != nullptr && uncle->mColour == kRed) {
            p->mColour = kBlack;
            uncle->mColour = kBlack;
            g->mColour = kRed;
            x = g;
            continue;
        }
        if (p->mLink[1 - pSide] == x) {
            // Inner child: rotate it onto the outer side.
            Rotate(p, pSide);
            // The rotation swapped the roles of parent and child, so both names are set again
            // before the outer rotation.
            x = p;
            p = x->mParent;
        }
        p->mColour = kBlack;
        g->mColour = kRed;
        Rotate(g, 1 - pSide);
    }
    mRootNode->mColour = kBlack;
    return KDB_ERROR_NONE;
}

// Climbs to the topmost ancestor and compares it with this root. It reads the node's links, so the
// node's memory must still be valid. An unlinked node counts as a member only if it is the root
// itself.
bool RBTree::Contains(const RbNode* node) const {
    const RbNode* top = node;
    while (top != nullptr && top->mParent != nullptr) top = top->mParent;
    return top == mRootNode;
}

// Unlinks the node and hands it back without freeing it; its keys and mData stay readable. Link 0
// leads to later nodes and link 1 to earlier ones.
RbNode* RBTree::RemoveNode(RbNode* node) {
    const bool member = Contains(node);
    KDB_ASSERT(member, "This node is not part of this tree");
    if (!member) return nullptr;
    RbNode* replacement;
    // No later subtree: the earlier child, possibly null, moves up.
    if (node->mLink[0] == nullptr) {
        replacement = node->mLink[1];
    } else if (node->mLink[0]->mLink[1] == nullptr) {
        // The later child has no earlier child, so it is itself the successor and only has to
        // adopt the removed node's earlier subtree.
        replacement = node->mLink[0];
        replacement->mLink[1] = node->mLink[1];
        if (replacement->mLink[1] != nullptr) replacement->mLink[1]->mParent = replacement;
    } else {
        // The earliest node of the later subtree takes the removed node's place.
        replacement = node->mLink[0];
        while (replacement->mLink[1] != nullptr) replacement = replacement->mLink[1];
        // The successor's own later child fills the gap it leaves. Removing 20 from a tree where
        // 30 is its later child and 25 hangs before 30 moves 25 to the place of 20 and leaves 30
        // as its later child.
        RbNode* above = replacement->mParent;
        above->mLink[1] = replacement->mLink[0];
        if (replacement->mLink[0] != nullptr) {
            replacement->mLink[0]->mParent = above;
            replacement->mLink[0]->mColour = replacement->mColour;
        }
        replacement->mLink[0] = node->mLink[0];
        replacement->mLink[0]->mParent = replacement;
        replacement->mLink[1] = node->mLink[1];
        if (replacement->mLink[1] != nullptr) replacement->mLink[1]->mParent = replacement;
    }
    if (replacement != nullptr) {
        replacement->mParent = node->mParent;
        replacement->mColour = node->mColour;
    }
    if (node->mParent == nullptr) {
        mRootNode = replacement;
    } else if (node->mParent->mLink[0] == node) {
        node->mParent->mLink[0] = replacement;
    } else {
        node->mParent->mLink[1] = replacement;
    }
    // Cleared links make Next and Prev answer null for this node, so a loop that removes while
    // walking must fetch its neighbour first.
    node->mParent = node->mLink[0] = node->mLink[1] = nullptr;
    return node;
}

// In-order step without a stack: the earliest node of the later subtree if there is one, otherwise
// the first ancestor reached from its earlier side. After the last node the climb runs out at the
// root and gives null.
RbNode* RBTree::Next(RbNode* node) {
    if (node == nullptr) return nullptr;
    if (node->mLink[KDBINDEX_RIGHT] != nullptr) {
        node = node->mLink[KDBINDEX_RIGHT];
        while (node->mLink[KDBINDEX_LEFT] != nullptr) node = node->mLink[KDBINDEX_LEFT];
        return node;
    }
    while (node->mParent != nullptr && node->mParent->mLink[KDBINDEX_RIGHT] == node) node = node->mParent;
    return node->mParent;
}

RbNode* RBTree::Prev(RbNode* node) {
    if (node == nullptr) return nullptr;
    if (node->mLink[KDBINDEX_LEFT] != nullptr) {
        node = node->mLink[KDBINDEX_LEFT];
        while (node->mLink[KDBINDEX_RIGHT] != nullptr) node = node->mLink[KDBINDEX_RIGHT];
        return node;
    }
    while (node->mParent != nullptr && node->mParent->mLink[KDBINDEX_LEFT] == node) node = node->mParent;
    return node->mParent;
}

// Running past the end gives null; zero steps gives the node itself.
RbNode* RBTree::Next(RbNode* node, int steps) {
    KDB_ASSERT(steps >= 0, "The offset should be positive!");
    for (int i = 0; i < steps && node != nullptr; ++i) node = Next(node);
    return node;
}

RbNode* RBTree::Prev(RbNode* node, int steps) {
    KDB_ASSERT(steps >= 0, "The offset should be positive!");
    for (int i = 0; i < steps && node != nullptr; ++i) node = Prev(node);
    return node;
}

RbNode* RBTree::GetFirst() const {
    RbNode* node = mRootNode;
    while (node != nullptr && node->mLink[KDBINDEX_LEFT] != nullptr) node = node->mLink[KDBINDEX_LEFT];
    return node;
}

RbNode* RBTree::GetLast() const {
    RbNode* node = mRootNode;
    while (node != nullptr && node->mLink[KDBINDEX_RIGHT] != nullptr) node = node->mLink[KDBINDEX_RIGHT];
    return node;
}

// Each node that qualifies is remembered before looking for an earlier one, so the last one
// remembered is the first in index order. With keys 10, 20, 20, 30 and key 20, the plain search
// finds the first 20 and the strict one 30; null means no node qualifies.
RbNode* RBTree::LowerBound(uint64_t key, bool strict) const {
    RbNode* node = mRootNode;
    RbNode* best = nullptr;
    while (node != nullptr) {
        const int c = CompareColumn(0, node->mKeys[0], key);
        if (c > 0 || (!strict && c == 0)) {
            best = node;
            node = node->mLink[KDBINDEX_LEFT];
        } else {
            node = node->mLink[KDBINDEX_RIGHT];
        }
    }
    return best;
}

// Gives the node from which walking with Next meets the matches of the operator. Only the first
// key column is looked at, so further columns are left to the caller.
RbNode* RBTree::Find(const uint64_t* keys, uint32_t op) const {
    if (mRootNode == nullptr || mKeyCount == 0) return nullptr;
    const bool ascending = mKeys[0].mAscending != 0;
    RbNode* first = GetFirst();
    // The index-order comparison of a node's first key with the key.
    auto order = [&](RbNode* node) { return CompareColumn(0, node->mKeys[0], keys[0]); };
    switch (op) {
        case KDB_OP_EQ: {
            // The lower bound is the first of a run of equal keys, so Next reaches all its
            // duplicates.
            RbNode* node = LowerBound(keys[0], false);
            return (node != nullptr && order(node) == 0) ? node : nullptr;
        }
        case KDB_OP_GE:
            if (ascending) return LowerBound(keys[0], false);
            // In a descending index the larger values lie at the front, so either the first node
            // matches or none does. With 30, 20, 10 and key 20, GE and GT start at 30, while LE
            // starts at 20 and LT at 10.
            return order(first) <= 0 ? first : nullptr;
        case KDB_OP_GT:
            if (ascending) return LowerBound(keys[0], true);
            return order(first) < 0 ? first : nullptr;
        case KDB_OP_LE:
            if (!ascending) return LowerBound(keys[0], false);
            return order(first) <= 0 ? first : nullptr;
        case KDB_OP_LT:
            if (!ascending) return LowerBound(keys[0], true);
            return order(first) < 0 ? first : nullptr;
        // Any other operator gets the last node on the way down, never null. With a single key
        // column, this is the node under which Insert without a hint would hang the key.
        default: {
            RbNode* node = mRootNode;
            for (;;) {
                const int c = CompareColumn(0, keys[0], node->mKeys[0]);
                RbNode* next = node->mLink[c <= 0 ? KDBINDEX_LEFT : KDBINDEX_RIGHT];
                if (next == nullptr) return node;
                node = next;
            }
        }
    }
}

// An exact match gives the first of its equals. Otherwise the last node on the way down is a
// direct neighbour in index order, not always the closest value: with 20 above 10 and 30, key 24
// gives 30.
RbNode* RBTree::FindNearest(const uint64_t* keys) const {
    if (mRootNode == nullptr) return nullptr;
    RbNode* exact = LowerBound(keys[0], false);
    if (exact != nullptr && CompareColumn(0, exact->mKeys[0], keys[0]) == 0) return exact;
    RbNode* node = mRootNode;
    for (;;) {
        const int c = CompareColumn(0, keys[0], node->mKeys[0]);
        RbNode* next = node->mLink[c < 0 ? KDBINDEX_LEFT : KDBINDEX_RIGHT];
        if (next == nullptr) return node;
        node = next;
    }
}

// Checks only the first key, as an unsigned word, and lets equal neighbours pass. Descending keys
// fall along the walk, and text or binary keys are addresses that say nothing about order, so both
// are left out.
void RBTree::DebugIdxValidate() const {
    if (mKeyCount == 0 || !mKeys[0].mAscending) return;
    if (mKeys[0].mColIdx != ROWNUMBERCOLUMN &&
        KDB_ColTypeIsPointer(mKeys[0].mTable->mColDefList[mKeys[0].mColIdx].mType))
        return;
    [[maybe_unused]] uint32_t previous = 0;
    for (RbNode* node = GetFirst(); node != nullptr; node = Next(node)) {
        KDB_ASSERT(uint32_t(node->mKeys[0]) >= previous, "corrupt index?");
        previous = uint32_t(node->mKeys[0]);
    }
}

}  // namespace Vy::Kodb
