// Row operations of tables: insertion, deletion, reading and writing rows,
// copying all live rows into another table, and the table triggers with
// their row images.
#include <algorithm>
#include <cstring>

#include "kodb/engine/base/bit_data.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/kodb_debug.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_index.h"
#include "kodb/engine/table.h"
#include "kodb/engine/table_index.h"

namespace Vy::Kodb {
namespace {

constexpr const char* kBusy = "AsyncLoading is progress - db is locked";

// Size of one row image in a single block: a literal for each column, one more for the end mark,
// then a text buffer of the cell's bytes plus a terminator for each pointer column. Must agree
// with the way LayoutImage hands those buffers out.
uint32_t ImageBytes(const Table* table) {
    uint32_t bytes = (uint32_t(table->mNumCols) + 1) * sizeof(ColLiteral);
    for (uint8_t i = 0; i < table->mNumCols; ++i) {
        const ColDef& def = table->mColDefList[i];
        if (KDB_ColTypeIsPointer(def.mType)) bytes += def.mSize / 8 + 1;
    }
    // Rounds up to a multiple of 8, because AddTrigger puts the second image straight after the
    // first and its literals need the alignment: 61 bytes become 68 & ~7 = 64.
    return (bytes + 7u) & ~7u;
}

// Fills in the parts of an image that stay the same from row to row and points the text literals
// at their buffers behind the end mark. With pointer columns of 64 and 128 bits, the first gets 9
// bytes at offset 0 and the second 17 bytes at offset 9.
void LayoutImage(const Table* table, ColLiteral* image) {
    auto* buffer = reinterpret_cast<uint8_t*>(image + table->mNumCols + 1);
    for (uint8_t i = 0; i < table->mNumCols; ++i) {
        const ColDef& def = table->mColDefList[i];
        image[i].mColRef = def.mRef;
        image[i].mTableRef = table->mTableRef;
        image[i].mColIdx = i;
        image[i].mData.mUintData = 0;
        if (KDB_ColTypeIsPointer(def.mType)) {
            image[i].mData.mStringData = reinterpret_cast<char*>(buffer);
            buffer += def.mSize / 8 + 1;
        }
    }
    // The end mark: every loop over a literal list stops at this column reference.
    image[table->mNumCols].mColRef = 0xFFFFFFFFu;
}

}  // namespace

bool Table::GetRowDeleted(uint16_t row) const {
    uint32_t bit;
    BitData::GetBitData(RowPtr(row), mDeletedBit, 1, &bit, false);
    return bit != 0;
}

void Table::SetRowDeleted(uint16_t row, bool deleted) {
    BitData::SetBitData(RowPtr(row), mDeletedBit, 1, deleted ? 1 : 0);
}

// Stores the next free row in the first two bytes of a deleted row, low byte first: 0x0102 is kept
// as 02 01. This overwrites cell content, so the row must already be given up. The deleted bit has
// to lie outside these bytes, since TakeFreeRow tests it after the link is written.
void Table::SetDeleteLink(uint16_t row, uint16_t next) {
    uint8_t* p = RowPtr(row);
    p[0] = uint8_t(next);
    p[1] = uint8_t(next >> 8);
}

uint16_t Table::GetDeleteLink(uint16_t row) const {
    const uint8_t* p = RowPtr(row);
    return uint16_t(p[0] | (p[1] << 8));
}

// Looks for the next live row strictly after *row, so row 0 is not found by this method and a scan
// has to test it separately. At the end *row becomes NOROW.
KDbError Table::GetNextRow(uint16_t* row) const {
    KDB_ASSERT(row != nullptr, "_KDbTblGetNextRow: pIdxRow is NULL");
    if (row == nullptr) return KDB_ERROR_BADARG;
    // Counting in 32 bits keeps a start at 65535 from wrapping: it steps to 65536 and ends the
    // search instead of coming back to row 0.
    uint32_t r = *row;
    for (;;) {
        ++r;
        if (r >= mNextRow) {
            *row = NOROW;
            return KDB_ERROR_SEEKEOF;
        }
        if (!GetRowDeleted(uint16_t(r))) {
            *row = uint16_t(r);
            return KDB_ERROR_NONE;
        }
    }
}

KDbError Table::GetPrevRow(uint16_t* row) const {
    KDB_ASSERT(row != nullptr, "_KDbTblGetPrevRow: pIdxRow is NULL");
    if (row == nullptr) return KDB_ERROR_BADARG;
    uint32_t r = *row;
    // A start beyond the used rows is pulled back to the end: with mNextRow 5 and *row 900, row 4
    // is tested first.
    if (r > mNextRow) r = mNextRow;
    while (r > 0) {
        --r;
        if (!GetRowDeleted(uint16_t(r))) {
            *row = uint16_t(r);
            return KDB_ERROR_NONE;
        }
    }
    *row = 0;
    // Here *row is 0 whether or not row 0 is live, so callers must go by the result code.
    return KDB_ERROR_SEEKBOF;
}

// Hands out a row number, preferring the most recently deleted row over a new one at the end. The
// row is not cleared: one from the chain still carries its deleted bit and link, which the caller
// wipes when it zeroes the row.
KDbError Table::TakeFreeRow(uint16_t* row, const char* chainMessage) {
    // A template table without any row space grows here, on the first row asked of it.
    if ((mFlags & KDB_TBLFLAG_TEMPLATE) && mMaxRows == 0 && mTemplateMaxRows > 0) {
        const KDbError error = IncreaseRowNumber(mTemplateMaxRows);
        if (error != KDB_ERROR_NONE) return error;
    }
    if (mDeletedCount > 0) {
        const uint16_t head = mDeleteChain;
        KDB_ASSERT(head != MAXTABLEROWS, "MAXTABLEROWS != rowNum");
        // The range test comes before GetRowDeleted so that no address outside the used rows is
        // read. A bad head ends in an error before the count or the chain is touched.
        const bool sound = head != MAXTABLEROWS && head < mNextRow && GetRowDeleted(head);
        KDB_ASSERT(sound, "%s", chainMessage);
        if (!sound) return KDB_ERROR_INTERNAL;
        --mDeletedCount;
        // Unlinks the head: with the chain 7 -> 3, row 7 is handed out and 3 becomes the head.
        mDeleteChain = GetDeleteLink(head);
        *row = head;
        return KDB_ERROR_NONE;
    }
    if (mNextRow < mMaxRows) {
        *row = mNextRow++;
        return KDB_ERROR_NONE;
    }
    return KDB_ERROR_MAXROWS;
}

// Reverses TakeFreeRow for a row that could not be completed. A row from the chain is wiped and
// becomes the head again. A row from the end is dropped by lowering mNextRow, which is right only
// while it is still the last one taken.
void Table::GiveBackRow(uint16_t row, bool fromChain) {
    if (fromChain) {
        std::memset(RowPtr(row), 0, mRowSize);
        SetRowDeleted(row, true);
        SetDeleteLink(row, mDeleteChain);
        mDeleteChain = row;
        ++mDeletedCount;
    } else {
        --mNextRow;
    }
}

// Enters the row in every index or in none. The indexes receive just the row number, so the cells
// must be written first.
KDbError Table::AddRowToIndexes(uint16_t row) {
    for (TableIndex* index = mIndexes; index != nullptr; index = index->mNext) {
        const KDbError error = index->RowAdd(row);
        if (error != KDB_ERROR_NONE) {
            // Only the indexes before the refusing one have accepted the row, so the undo stops
            // there.
            for (TableIndex* undo = mIndexes; undo != index; undo = undo->mNext) undo->RowDelete(row);
            return error;
        }
    }
    return KDB_ERROR_NONE;
}

// Copies a row into an image whose text literals already point at buffers of the cell's bytes plus
// one. Blob columns are not decoded and show up as 0.
void Table::BuildTriggerImage(uint16_t row, ColLiteral* image) {
    const uint8_t* data = RowPtr(row);
    for (uint8_t i = 0; i < mNumCols; ++i) {
        const ColDef& def = mColDefList[i];
        image[i].mColRef = def.mRef;
        if (KDB_ColTypeIsBlob(def.mType)) {
            image[i].mData.mUintData = 0;
            continue;
        }
        GetColData(&def, data, &image[i].mData);
        // A text that fills its cell may have no terminator of its own: for a 64-bit column the
        // zero goes to byte 8, the last of the 9 bytes reserved.
        if (def.mType == KDB_COLTYPE_STRING) image[i].mData.mStringData[def.mSize / 8] = 0;
    }
    image[mNumCols].mColRef = 0xFFFFFFFFu;
}

// Skips empty slots, since RemoveTrigger leaves gaps. The images belong to the table and are
// refilled for the next change, so a trigger must copy what it wants to keep.
void Table::CallTriggers(TableTriggerType kind, ColLiteral* oldRow, ColLiteral* newRow) {
    for (TableTrigger trigger : mTriggers)
        if (trigger != nullptr) trigger(mDatabase->mRef, mTableRef, kind, oldRow, newRow);
}

// Inserts one row from a literal list, or an all-zero row if the list is null. Any failure after
// the row is taken gives it back, so the table keeps its former row count.
KDbError Table::InsertRow(ColLiteral* literals, KDbReturn* ret) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    if (IsReadOnlyData()) {
        KDB_FAIL("_KDbTblInsertRow: Invalid to insert to a table with static data");
        return KDB_ERROR_UNSUPPORTED;
    }
    ret->mRowsAffected = 0;
    DbManager::ClearAllModFlags();
    if (literals != nullptr) KodbDebug::DumpInsert(this, literals);
    if (mFlags & KDB_TBLFLAG_INUSE) {
        ret->mError = KDB_ERROR_INUSE;
        KDB_FAIL("_KDbTblInsertRow: Table in use");
        return KDB_ERROR_INUSE;
    }
    // Stays set while the table's own triggers run. Every later path must reach the line that
    // clears it, or further inserts and copies into this table are refused.
    mFlags |= KDB_TBLFLAG_INUSE;
    KDbError error = KDB_ERROR_NONE;
    uint16_t row = 0;
    // Must be read before TakeFreeRow lowers the count. With one deleted row the count is 0
    // afterwards, the row would pass for one from the end, and giving it back would cut off a
    // different row.
    const bool fromChain = mDeletedCount > 0;
    error = TakeFreeRow(&row, "_KDbTblInsertRow: Delete chain corrupted");
    if (error == KDB_ERROR_NONE && literals != nullptr) {
        // Checks the whole list before a cell is written and stores each column index for the
        // write loop below.
        for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
            literals[i].mColIdx = FindColumn(literals[i].mColRef);
            if (literals[i].mColIdx == NOCOLUMN) {
                KDB_FAIL("KDbInsertRow: Column doesn't exist in table");
                error = KDB_ERROR_COLNOTFOUND;
                break;
            }
            if (KDB_ColTypeIsBlob(mColDefList[literals[i].mColIdx].mType)) {
                error = KDB_ERROR_UNSUPPORTED;
                break;
            }
        }
        if (error != KDB_ERROR_NONE) GiveBackRow(row, fromChain);
    }
    if (error == KDB_ERROR_NONE) {
        uint8_t* data = RowPtr(row);
        // Clears the old values, the chain link and the deleted bit of a reused row; without this
        // it would still count as deleted.
        std::memset(data, 0, mRowSize);
        if (literals != nullptr)
            for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i)
                SetColData(&mColDefList[literals[i].mColIdx], data, &literals[i].mData);
        error = AddRowToIndexes(row);
        if (error != KDB_ERROR_NONE) GiveBackRow(row, fromChain);
    }
    if (error == KDB_ERROR_NONE) {
        // Query indexes are not in the table's own index list, so those that include this table
        // are rebuilt here. Each receives its query's position node to carry the cursor along.
        for (Query* q = DbManager::sQueryList; q != nullptr; q = q->mNext) {
            if (q->mQueryType != KDB_QRYTYPE_QINDEX) continue;
            QueryIndex* qidx = q->GetQueryIndexObject();
            if (qidx->TablePosition(this) >= 0) qidx->Rebuild(&q->mPositionNode);
        }
        mFlags |= KDB_TBLFLAG_MODIFIED;
        // Both tests are needed: the images outlive the last trigger taken out by RemoveTrigger,
        // so their presence alone does not mean that one is registered.
        if (mTriggerCount > 0 && mNewTriggerData != nullptr) {
            BuildTriggerImage(row, mNewTriggerData);
            CallTriggers(KDB_TRIGGER_INSERT, nullptr, mNewTriggerData);
        }
    }
    mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    if (error == KDB_ERROR_NONE) {
        // Query triggers run after the in-use mark is gone, unlike the table triggers above.
        Query::CallTriggers();
        FreeCache();
    }
    ret->mError = error;
    ret->mReserved32 = 0;
    ret->mRowsAffected = error == KDB_ERROR_NONE ? 1 : 0;
    return error;
}

// Marks the row deleted and puts it at the head of the free chain. It does not touch indexes or
// query cursors: DeleteRowEverywhere clears those first. The caller must have marked the table in
// use.
void Table::DeleteRow(uint16_t row) {
    KDB_ASSERT(row < mNextRow, "_KDbTblDeleteRow: row out of range");
    if (row >= mNextRow || GetRowDeleted(row)) {
        KDB_FAIL("_KDbTblDeleteRow: row already deleted or out of range");
        return;
    }
    KDB_ASSERT(mFlags & KDB_TBLFLAG_INUSE, "_KDbTblDeleteRow: table not in use");
    FreeCache();
    const bool triggers = mTriggerCount > 0 && mOldTriggerData != nullptr;
    // The image has to be taken now, because SetDeleteLink overwrites the first two bytes of the
    // row.
    if (triggers) BuildTriggerImage(row, mOldTriggerData);
    SetRowDeleted(row, true);
    // Links to the old head before the head changes: with head 3, deleting row 7 stores 3 in row 7
    // and makes 7 the head.
    SetDeleteLink(row, mDeleteChain);
    mFlags |= KDB_TBLFLAG_MODIFIED;
    ++mDeletedCount;
    mDeleteChain = row;
    if (triggers) CallTriggers(KDB_TRIGGER_DELETE, mOldTriggerData, nullptr);
    // Equal counts mean that no used row is live. This comes after the triggers, so the table is
    // not cut down while they run.
    if ((mFlags & KDB_TBLFLAG_TEMPLATE) && mNextRow == mDeletedCount) TruncateRowNumberToZero();
}

// Writes literals straight into the row without moving it in any index; UpdateRow is the path that
// does that. It stops at the first unknown or blob column, and the cells written before it keep
// their new values.
KDbError Table::SetRowData(uint16_t row, ColLiteral* literals) {
    KDB_ASSERT(literals != nullptr, "_KDbTblSetRowData: pColList is NULL");
    KDB_ASSERT(row < mNextRow, "_KDbTblSetRowData: idxRow is out of range");
    if (literals == nullptr || row >= mNextRow) return KDB_ERROR_BADARG;
    KDB_ASSERT(!GetRowDeleted(row), "_KDbTblSetRowData: row is deleted");
    // Testing the old image covers the new one too, as AddTrigger allocates both in one block.
    const bool triggers = mTriggerCount > 0 && mOldTriggerData != nullptr;
    if (triggers) BuildTriggerImage(row, mOldTriggerData);
    FreeCache();
    KDbError error = KDB_ERROR_NONE;
    uint8_t* data = RowPtr(row);
    for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        const uint8_t index = FindColumn(literals[i].mColRef);
        literals[i].mColIdx = index;
        if (index == NOCOLUMN) {
            error = KDB_ERROR_COLNOTFOUND;
            break;
        }
        if (KDB_ColTypeIsBlob(mColDefList[index].mType)) {
            KDB_FAIL("_KDbTblSetRowData: Unable to update BLOB columns");
            error = KDB_ERROR_UNSUPPORTED;
            break;
        }
        SetColData(&mColDefList[index], data, &literals[i].mData);
    }
    if (triggers) {
        BuildTriggerImage(row, mNewTriggerData);
        CallTriggers(KDB_TRIGGER_UPDATE, mOldTriggerData, mNewTriggerData);
    }
    return error;
}

// Reads the columns named in the list and fills in their indexes. Text literals must already point
// at enough room for the cell. The deleted bit is not checked, so that is up to the caller.
KDbError Table::GetRowData(uint16_t row, ColLiteral* literals) {
    KDB_ASSERT(literals != nullptr, "_KDbTblGetRowData: pColList is NULL");
    KDB_ASSERT(row < mNextRow, "_KDbTblGetRowData: idxRow is out of range");
    if (literals == nullptr || row >= mNextRow) return KDB_ERROR_BADARG;
    const uint8_t* data = RowPtr(row);
    for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        const uint8_t index = FindColumn(literals[i].mColRef);
        literals[i].mColIdx = index;
        if (index == NOCOLUMN) return KDB_ERROR_COLNOTFOUND;
        GetColData(&mColDefList[index], data, &literals[i].mData);
    }
    return KDB_ERROR_NONE;
}

// The list needs an entry for each column plus the end mark, with text buffers set up as
// LayoutImage does. If the call is refused the list stays as it was.
void Table::GetFullRow(uint16_t row, ColLiteral* literals) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return;
    }
    KDB_ASSERT(literals != nullptr, "GetFullRow: literal list is NULL");
    if (literals == nullptr || row >= mNextRow) return;
    BuildTriggerImage(row, literals);
}

void Table::CallInsertTriggers(uint16_t row) {
    if (mTriggerCount == 0 || mNewTriggerData == nullptr) return;
    BuildTriggerImage(row, mNewTriggerData);
    CallTriggers(KDB_TRIGGER_INSERT, nullptr, mNewTriggerData);
}

// Copies live rows by matching column references, not positions. Destination columns without a
// counterpart stay zero, and source columns without one are dropped. The first row that fails ends
// the copy; earlier rows remain and are counted in mRowsAffected.
static KDbError CopyRowsImpl(Table* source, Table* destination, KDbReturn* ret, bool withTriggers) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    if (destination == nullptr) {
        KDB_FAIL("NULL != destTable");
        return KDB_ERROR_BADARG;
    }
    ret->mRowsAffected = 0;
    if (source->IsBusy() || destination->IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    if (destination->mFlags & KDB_TBLFLAG_INUSE) {
        ret->mError = KDB_ERROR_INUSE;
        KDB_FAIL("KDbTblRowCopy: Dest table is in use");
        return KDB_ERROR_INUSE;
    }
    if (destination->IsReadOnlyData()) {
        ret->mError = KDB_ERROR_UNSUPPORTED;
        KDB_FAIL("KDbTblRowCopy: Unable to copy TO a table with BLOB(s)");
        return KDB_ERROR_UNSUPPORTED;
    }
    KodbDebug::DumpTableCopy(source, destination);
    destination->mFlags |= KDB_TBLFLAG_INUSE;
    destination->FreeCache();
    // Gives the source column for each destination column; 256 entries cover every uint8_t index.
    uint8_t map[256];
    uint32_t bufferSize = 0;
    for (uint8_t i = 0; i < destination->mNumCols; ++i) {
        map[i] = source->FindColumn(destination->mColDefList[i].mRef);
        if (map[i] == NOCOLUMN) continue;
        const ColDef& from = source->mColDefList[map[i]];
        if (KDB_ColTypeIsPointer(from.mType)) {
            // A binary cell is written at its full width: the buffer covers
            // the destination cell too, zeroed past the value.
            const uint32_t width = std::max(from.mSize / 8 + 1, destination->mColDefList[i].mSize / 8);
            // One buffer serves all columns, so the widest need wins. A 64-bit source and a
            // 128-bit destination give max(9, 16) = 16 bytes.
            if (width > bufferSize) bufferSize = width;
        } else if (KDB_ColTypeIsBlob(from.mType)) {
            // A decoded value may be longer than the cell: size by the longest.
            for (uint16_t r = 0; r < source->mNextRow; ++r) {
                const uint32_t length = source->BlobLength(&from, source->RowPtr(r)) + 1;
                if (length > bufferSize) bufferSize = length;
            }
        }
    }
    char* buffer = nullptr;
    if (bufferSize > 0) {
        MemLabel label(KDB_MEMINFO_ROWCOPY, source->mDatabase->mRef, source->mTableRef);
        buffer = static_cast<char*>(KDB_ALLOC(bufferSize));
        if (buffer == nullptr) {
            ret->mError = KDB_ERROR_NOMEMORY;
            // The mark was set before the allocation, so this early return has to clear it itself.
            destination->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
            return KDB_ERROR_NOMEMORY;
        }
    }
    if (withTriggers) DbManager::ClearAllModFlags();
    KDbError error = KDB_ERROR_NONE;
    for (uint16_t r = 0; r < source->mNextRow && error == KDB_ERROR_NONE; ++r) {
        if (source->GetRowDeleted(r)) continue;
        uint16_t row = 0;
        // Read anew for each row, since a copy can use up the free chain and go on at the end of
        // the table.
        const bool fromChain = destination->mDeletedCount > 0;
        error = destination->TakeFreeRow(&row, "_KDbTblRowCopy: Delete chain corrupted");
        if (error != KDB_ERROR_NONE) break;
        uint8_t* data = destination->RowPtr(row);
        std::memset(data, 0, destination->mRowSize);
        for (uint8_t i = 0; i < destination->mNumCols; ++i) {
            if (map[i] == NOCOLUMN) continue;
            const ColDef& from = source->mColDefList[map[i]];
            const ColDef& to = destination->mColDefList[i];
            ColData value;
            if (KDB_ColTypeIsBlob(from.mType)) {
                source->BlobGetData(&from, source->RowPtr(r), buffer, bufferSize);
                value.mStringData = buffer;
            } else if (KDB_ColTypeIsPointer(from.mType)) {
                value.mStringData = buffer;
                // Without this, bytes left from the previous cell would follow a short value into
                // a wider destination cell.
                std::memset(buffer, 0, bufferSize);
                source->GetColData(&from, source->RowPtr(r), &value);
                buffer[from.mSize / 8] = 0;
            } else {
                source->GetColData(&from, source->RowPtr(r), &value);
            }
            // Allowed are text or binary to the same kind, number to number, and a blob to a
            // string. A refused pair leaves the cell at zero.
            if (KDB_ColTypeIsPointer(to.mType) != KDB_ColTypeIsPointer(from.mType) &&
                !(KDB_ColTypeIsBlob(from.mType) && to.mType == KDB_COLTYPE_STRING)) {
                continue;  // a number cannot become a text or the reverse
            }
            destination->SetColData(&to, data, &value);
        }
        error = destination->AddRowToIndexes(row);
        if (error != KDB_ERROR_NONE) {
            destination->GiveBackRow(row, fromChain);
            break;
        }
        destination->SetRowDeleted(row, false);
        destination->mFlags |= KDB_TBLFLAG_MODIFIED;
        ++ret->mRowsAffected;
        if (withTriggers) destination->CallInsertTriggers(row);
    }
    if (buffer != nullptr) KDbFree(buffer, int(bufferSize));
    destination->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    // Query triggers are called once for the whole copy, also when a later row failed, as long as
    // one row arrived.
    if (ret->mRowsAffected > 0) Query::CallTriggers();
    ret->mError = error;
    return error;
}

KDbError Table::CopyRows(Table* destination, KDbReturn* ret) { return CopyRowsImpl(this, destination, ret, false); }

KDbError Table::CopyRowsWithTrigger(Table* destination, KDbReturn* ret) {
    return CopyRowsImpl(this, destination, ret, true);
}

// Registers a trigger in the first empty slot and allocates the row images on first use. A null
// trigger equals an empty slot and is therefore answered as already existing while one is left.
KDbError Table::AddTrigger(TableTrigger trigger) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    if (mNewTriggerData == nullptr) {
        KDB_ASSERT(mOldTriggerData == nullptr, "KDbTblTrigAdd: old trigger data allocated, but not new?");
        const uint32_t bytes = ImageBytes(this);
        MemLabel label(KDB_MEMINFO_TRIGGER, mDatabase->mRef, mTableRef);
        auto* images = static_cast<uint8_t*>(KDB_ALLOC(2 * bytes));
        if (images == nullptr) {
            KDB_FAIL("KDbTblTrigAdd: Unable to allocate memory for trigger data");
            return KDB_ERROR_NOMEMORY;
        }
        std::memset(images, 0, 2 * bytes);
        mNewTriggerData = reinterpret_cast<ColLiteral*>(images);
        // Both images share one block, the new row first, so only mNewTriggerData may be passed to
        // KDbFree.
        mOldTriggerData = reinterpret_cast<ColLiteral*>(images + bytes);
        mTriggerDataSize = 2 * bytes;
        LayoutImage(this, mNewTriggerData);
        LayoutImage(this, mOldTriggerData);
    }
    for (TableTrigger existing : mTriggers)
        if (existing == trigger) return KDB_ERROR_TRIGGEREXISTS;
    for (TableTrigger& slot : mTriggers) {
        if (slot == nullptr) {
            slot = trigger;
            ++mTriggerCount;
            return KDB_ERROR_NONE;
        }
    }
    // A full trigger list gives the same code as a failed allocation.
    return KDB_ERROR_NOMEMORY;
}

KDbError Table::RemoveTrigger(TableTrigger trigger) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    for (TableTrigger& slot : mTriggers) {
        // Empty slots are null, so without the second test a null argument would match one and
        // lower the count wrongly.
        if (slot == trigger && trigger != nullptr) {
            slot = nullptr;
            --mTriggerCount;
            return KDB_ERROR_NONE;
        }
    }
    return KDB_ERROR_TRIGGERNOTFOUND;
}

KDbError Table::RemoveAllTriggers() {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    for (TableTrigger& slot : mTriggers) slot = nullptr;
    mTriggerCount = 0;
    FreeTriggerData();
    return KDB_ERROR_NONE;
}

// Frees both images through the first pointer with their joint size. Clearing the pointers makes a
// second call do nothing and lets AddTrigger allocate again.
void Table::FreeTriggerData() {
    if (mNewTriggerData != nullptr) KDbFree(mNewTriggerData, int(mTriggerDataSize));
    mNewTriggerData = nullptr;
    mOldTriggerData = nullptr;
    mTriggerDataSize = 0;
}

// Moves every query standing on the row to a neighbour. It must run while the row's nodes are
// still in their trees, since the neighbours are found from them.
void Table::MoveQueryCursorsOffRow(uint16_t row) {
    for (Query* q = DbManager::sQueryList; q != nullptr; q = q->mNext) {
        if (q->mQueryType == KDB_QRYTYPE_QINDEX) {
            QueryIndex* qidx = q->GetQueryIndexObject();
            const int pos = qidx->TablePosition(this);
            if (pos < 0) continue;
            // Several tuples in sequence can contain the same row, so one step may not be enough.
            // If all tuples back to the first contain it, the position becomes null.
            while (q->mPositionNode != nullptr && QueryIndex::TupleOf(q->mPositionNode)[pos] == row)
                q->mPositionNode = RBTree::Prev(q->mPositionNode);
        } else if (q->mQueryType == KDB_QRYTYPE_INDEX || q->mQueryType == KDB_QRYTYPE_TINDEX) {
            TableIndex* index = q->GetTableIndexObject();
            if (index->mTable != this || q->mPositionNode == nullptr) continue;
            if (TableIndex::RowOf(q->mPositionNode) != row) continue;
            RbNode* prev = RBTree::Prev(q->mPositionNode);
            // A table index node stands for a single row, so one step is enough; from the first
            // node the cursor goes forward instead.
            q->mPositionNode = prev != nullptr ? prev : RBTree::Next(q->mPositionNode);
        }
    }
}

// Removes every tuple that contains the row from the query indexes using this table. Tuples are
// not ordered by this row number, so the whole tree is walked.
void Table::QryIdxRowDelete(uint16_t row) {
    for (Query* q = DbManager::sQueryList; q != nullptr; q = q->mNext) {
        if (q->mQueryType != KDB_QRYTYPE_QINDEX) continue;
        QueryIndex* qidx = q->GetQueryIndexObject();
        const int pos = qidx->TablePosition(this);
        if (pos < 0) continue;
        qidx->mModified = 1;
        RbNode* node = qidx->mTree.GetFirst();
        while (node != nullptr) {
            // Fetched before the node may be freed.
            RbNode* next = RBTree::Next(node);
            if (QueryIndex::TupleOf(node)[pos] == row) {
                if (q->mPositionNode == node) {
                    RbNode* prev = RBTree::Prev(node);
                    // The previous node cannot hold the row, as earlier matches are already gone.
                    // The next one can; the walk then reaches it and moves the cursor again.
                    q->mPositionNode = prev != nullptr ? prev : next;
                }
                qidx->mTree.RemoveNode(node);
                // The tuple goes first because its address is read from the node.
                qidx->mTuplePool.Free(reinterpret_cast<void*>(node->mData));
                qidx->mTree.FreeNode(node);
                --qidx->mNodeCount;
            }
            node = next;
        }
    }
}

// The order matters: cursors move while the nodes exist, and indexes let go while the row's keys
// are intact. DeleteRow comes last because its chain link overwrites the first two bytes.
void Table::DeleteRowEverywhere(uint16_t row) {
    MoveQueryCursorsOffRow(row);
    // Finding and removing a row's node needs no memory: an index always
    // lets the row go.
    for (TableIndex* index = mIndexes; index != nullptr; index = index->mNext) index->RowDelete(row);
    QryIdxRowDelete(row);
    DeleteRow(row);
}

// Takes a table whose used rows are all deleted back to its empty state, so that numbering starts
// at 0 again. With mNextRow 5 it acts at five deleted rows and does nothing at four.
void Table::ResetWhenAllDeleted() {
    if (mRowData == nullptr || mNextRow == 0 || mNextRow != mDeletedCount) return;
    std::memset(mRowData, 0, size_t(mNextRow) * mRowSize);
    mNextRow = 0;
    mDeletedCount = 0;
    mDeleteChain = MAXTABLEROWS;
}

}  // namespace Vy::Kodb
