// Writing column literals into one live row: the row's indexes follow its
// new keys and its update triggers hear of the change. A change that an
// index refuses (a key that a unique index holds already, or no memory for
// a node of a filtered index the row enters) is undone whole: the row gets
// its old bytes back and its old place in every index, every query stays on
// the row it stood on, and the update answers the index's code.
#include <cstring>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/table.h"
#include "kodb/engine/table_index.h"

namespace Vy::Kodb {
namespace {

// Most rows are small: their old bytes are kept on the stack.
constexpr uint32_t kLocalRowBytes = 256;
// Most tables have few indexes: the row's nodes in the first ones are kept
// on the stack, those of a table with more in the engine's memory.
constexpr int kLocalIndexes = 30;

class RowBackup {
  public:
    RowBackup() = default;
    RowBackup(const RowBackup&) = delete;
    RowBackup& operator=(const RowBackup&) = delete;
    ~RowBackup() {
        if (mBytes != nullptr && mBytes != mLocal) KDbFree(mBytes, int(mSize));
    }
    [[nodiscard]] bool Take(const uint8_t* row, uint32_t size) {
        mBytes = size <= kLocalRowBytes ? mLocal : static_cast<uint8_t*>(KDB_ALLOC(size));
        if (mBytes == nullptr) return false;
        mSize = size;
        std::memcpy(mBytes, row, size);
        return true;
    }
    void Restore(uint8_t* row) const { std::memcpy(row, mBytes, mSize); }

  private:
    uint8_t mLocal[kLocalRowBytes];
    uint8_t* mBytes = nullptr;
    uint32_t mSize = 0;
};

// The row's node in each index of its table, found by the row's content
// before it is written.
class RowNodes {
  public:
    struct Entry {
        TableIndex* index;
        RbNode* node;
        bool leaves;  // the change takes the row out of the index's filter
    };

    RowNodes() = default;
    RowNodes(const RowNodes&) = delete;
    RowNodes& operator=(const RowNodes&) = delete;
    ~RowNodes() {
        if (mEntries != mLocal) KDbFree(mEntries, int(sizeof(Entry) * mCapacity));
    }
    [[nodiscard]] bool Find(const Table* table, uint16_t row) {
        int count = 0;
        for (const TableIndex* index = table->mIndexes; index != nullptr; index = index->mNext) ++count;
        if (count > kLocalIndexes) {
            auto* entries = static_cast<Entry*>(KDB_ALLOC(sizeof(Entry) * count));
            if (entries == nullptr) return false;
            mEntries = entries;
            mCapacity = count;
        }
        for (TableIndex* index = table->mIndexes; index != nullptr; index = index->mNext)
            mEntries[mCount++] = {index, index->RowFindNode(row), false};
        return true;
    }
    int Count() const { return mCount; }
    Entry& operator[](int i) { return mEntries[i]; }

  private:
    Entry mLocal[kLocalIndexes];
    Entry* mEntries = mLocal;
    int mCapacity = kLocalIndexes;
    int mCount = 0;
};

// Undoes a change that index `refusedAt` refused: the indexes before it hold
// the row by its new content, that one handed back its node (or none). The
// nodes move back, so the queries standing on them stay on the row.
void PutRowBack(RowNodes& nodes, int refusedAt, RbNode* refusedNode, const RowBackup& before, uint8_t* data,
                uint16_t row) {
    for (int j = 0; j < refusedAt; ++j)
        if (!nodes[j].leaves) nodes[j].node = nodes[j].index->RowFindNode(row);
    before.Restore(data);
    for (int j = 0; j < refusedAt; ++j) {
        if (nodes[j].leaves) continue;
        RbNode* unused = nullptr;
        [[maybe_unused]] const KDbError back = nodes[j].index->RowUpdated(nodes[j].node, row, &unused);
        KDB_ASSERT(back == KDB_ERROR_NONE, "UpdateRow: the row's old keys lost their place");
    }
    if (refusedNode != nullptr) nodes[refusedAt].index->RowPutBack(refusedNode, row);
}

}  // namespace

KDbError Table::UpdateRow(uint16_t row, ColLiteral* literals, const QuerySearch* search, int position,
                          TblColBits* changed, bool keepCache, bool* writtenOut) {
    const bool armed = mTriggerCount > 0 && mOldTriggerData != nullptr;
    if (armed) BuildTriggerImage(row, mOldTriggerData);
    RowNodes nodes;
    bool nodesFound = false;
    RowBackup before;
    TblColBits wrote;
    wrote.Clear();
    bool written = false;
    KDbError error = KDB_ERROR_NONE;
    uint8_t* data = RowPtr(row);
    for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        if (search != nullptr && search->LiteralTable(literals[i]) != position) continue;
        const uint8_t column = FindColumn(literals[i].mColRef);
        if (column == NOCOLUMN) {
            KDB_FAIL("Column does not exist in table or incorrect table specified.");
            error = KDB_ERROR_COLNOTFOUND;
            break;
        }
        const ColDef& def = mColDefList[column];
        if (KDB_ColTypeIsBlob(def.mType)) {
            error = KDB_ERROR_UNSUPPORTED;
            break;
        }
        if (!KDB_ColTypeIsPointer(def.mType)) {
            ColData current;
            GetColData(&def, data, &current);
            const uint32_t mask = def.mSize >= 32 ? 0xFFFFFFFFu : ((1u << def.mSize) - 1);
            if (((current.mUintData ^ literals[i].mData.mUintData) & mask) == 0) continue;
        }
        if (!nodesFound) {
            if (mIndexes != nullptr && (!before.Take(data, mRowSize) || !nodes.Find(this, row))) {
                error = KDB_ERROR_NOMEMORY;
                break;
            }
            nodesFound = true;
        }
        SetColData(&def, data, &literals[i].mData);
        wrote.Set(i);
        written = true;
    }
    // The indexes the row moves in or enters come first: one of them may
    // refuse the change. Leaving a filter cannot fail, and moves the queries
    // standing on the row off it, so it waits until the change stands.
    bool refused = false;
    for (int i = 0; i < nodes.Count() && !refused; ++i) {
        RowNodes::Entry& entry = nodes[i];
        entry.leaves = entry.index->RowLeavesFilter(entry.node, row);
        if (entry.leaves) continue;
        RbNode* refusedNode = nullptr;
        const KDbError answer = entry.index->RowUpdated(entry.node, row, &refusedNode);
        if (answer == KDB_ERROR_NONE) continue;
        PutRowBack(nodes, i, refusedNode, before, data, row);
        refused = true;
        written = false;
        error = answer;
    }
    for (int i = 0; i < nodes.Count() && !refused; ++i) {
        RbNode* unused = nullptr;
        if (nodes[i].leaves) nodes[i].index->RowUpdated(nodes[i].node, row, &unused);
    }
    if (written) {
        if (changed != nullptr)
            for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i)
                if (wrote.Test(i)) changed->Set(i);
        if (!keepCache) FreeCache();
        if (armed) {
            BuildTriggerImage(row, mNewTriggerData);
            CallTriggers(KDB_TRIGGER_UPDATE, mOldTriggerData, mNewTriggerData);
        }
    }
    if (writtenOut != nullptr) *writtenOut = written;
    return error;
}

}  // namespace Vy::Kodb
