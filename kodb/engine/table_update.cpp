// Writing column literals into one live row: the row's indexes follow its
// new keys and its update triggers hear of the change. A change that an
// index refuses (a key that a unique index holds already, or no memory for
// a node of a filtered index the row enters) is undone whole: the row gets
// its old bytes back and its old place in every index, and the update
// answers the index's code.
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
// Indexes whose nodes one update keeps track of.
constexpr int kMaxRowIndexes = 30;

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

}  // namespace

KDbError Table::UpdateRow(uint16_t row, ColLiteral* literals, const QuerySearch* search, int position,
                          TblColBits* changed, bool keepCache, bool* writtenOut) {
    const bool armed = mTriggerCount > 0 && mOldTriggerData != nullptr;
    if (armed) BuildTriggerImage(row, mOldTriggerData);
    RbNode* nodes[kMaxRowIndexes];
    TableIndex* indexes[kMaxRowIndexes];
    int nodeCount = -1;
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
        if (nodeCount < 0) {
            if (mIndexes != nullptr && !before.Take(data, mRowSize)) {
                error = KDB_ERROR_NOMEMORY;
                break;
            }
            nodeCount = 0;
            for (TableIndex* index = mIndexes; index != nullptr; index = index->mNext) {
                KDB_ASSERT(nodeCount < kMaxRowIndexes, "INodeCount < 30");
                if (nodeCount >= kMaxRowIndexes) break;
                indexes[nodeCount] = index;
                nodes[nodeCount++] = index->RowFindNode(row);
            }
        }
        SetColData(&def, data, &literals[i].mData);
        wrote.Set(i);
        written = true;
    }
    for (int i = 0; i < nodeCount; ++i) {
        const KDbError refused = indexes[i]->RowUpdated(nodes[i], row);
        if (refused == KDB_ERROR_NONE) continue;
        // The indexes before this one hold the row by its new keys; this one
        // has let it go.
        RbNode* moved[kMaxRowIndexes];
        for (int j = 0; j < i; ++j) moved[j] = indexes[j]->RowFindNode(row);
        before.Restore(data);
        for (int j = 0; j < i; ++j) {
            [[maybe_unused]] const KDbError back = indexes[j]->RowUpdated(moved[j], row);
            KDB_ASSERT(back == KDB_ERROR_NONE, "UpdateRow: the row's old keys lost their place");
        }
        [[maybe_unused]] const KDbError back = indexes[i]->RowAdd(row);
        KDB_ASSERT(back == KDB_ERROR_NONE, "UpdateRow: the row's old keys lost their place");
        written = false;
        error = refused;
        break;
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
