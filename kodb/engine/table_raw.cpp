// The raw table image (header, column definitions, row storage and stored
// index definitions, all in memory order) and the creation of table
// indexes. Images of tables with a blob area carry the area after the rows,
// so that an imported table never reads string values beyond it.
#include <cstring>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/index_image.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/table.h"
#include "kodb/engine/table_index.h"

namespace Vy::Kodb {
namespace {

constexpr const char* kBusy = "AsyncLoading is progress - db is locked";
// Size of the fixed header. ExportRawFormat and ImportRawFormat use the same offsets within it, so
// a field moved in one must move in the other.
constexpr uint32_t kRawHeader = 32;

// Header and column fields are written byte by byte, lowest first, whatever the machine's byte
// order: 0x1234 becomes 34 12. Row and blob bytes are copied as they lie in memory.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift; a top byte of 0x80 or more shifted by 24 as an int would
// reach the sign bit.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Must skip the same indexes as the export loops do, since the importer reads exactly this many
// definitions.
uint8_t StoredIndexCount(const Table* table) {
    uint8_t count = 0;
    for (const TableIndex* index = table->mIndexes; index != nullptr; index = index->mNext)
        if (!index->mIsTemp) ++count;
    return count;
}

}  // namespace

// Called with a null buffer it only reports the size needed. The value passed in through `size` is
// not read, so the buffer must be at least as large as that reported size, and the table must not
// change between the two calls.
KDbError Table::ExportRawFormat(uint8_t* buffer, int* size) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    KDB_ASSERT(size != nullptr, "ExportRawFormat: size is NULL");
    if (size == nullptr) return KDB_ERROR_BADARG;
    // The whole capacity is stored, not just the used rows. For 100 rows of 12 bytes, 3 columns
    // and no blob area, the image is 32 + 48 + 1,200 = 1,280 bytes before the index definitions.
    const uint32_t rowBytes = uint32_t(mMaxRows) * mRowSize;
    const uint32_t blobBytes = IsReadOnlyData() ? mBlobSize : 0;
    int total = int(kRawHeader + 16u * mNumCols + rowBytes + blobBytes);
    for (TableIndex* index = mIndexes; index != nullptr; index = index->mNext)
        if (!index->mIsTemp) index->RawExport(nullptr, &total);
    *size = total;
    if (buffer == nullptr) return KDB_ERROR_NONE;
    uint8_t* out = buffer;
    // Bytes 0 to 3 and 30 to 31 hold no field: they stay zero, and the importer does not read
    // them.
    std::memset(out, 0, kRawHeader);
    Put32(out + 4, blobBytes);
    // This flag stays out of the image: the importer allocates row storage itself whenever the
    // capacity is above zero.
    Put32(out + 8, mFlags & ~uint32_t(KDB_TBLFLAG_NOROWAREA));
    Put32(out + 12, mRowSize);
    Put32(out + 16, mDeletedBit);
    Put16(out + 20, mMaxRows);
    Put16(out + 22, mNextRow);
    Put16(out + 24, mDeletedCount);
    Put16(out + 26, mDeleteChain);
    out[28] = mNumCols;
    out[29] = StoredIndexCount(this);
    out += kRawHeader;
    for (uint8_t i = 0; i < mNumCols; ++i) {
        Put32(out, uint32_t(mColDefList[i].mType));
        Put32(out + 4, uint32_t(mColDefList[i].mBitOffset));
        Put32(out + 8, mColDefList[i].mRef);
        Put32(out + 12, mColDefList[i].mSize);
        out += 16;
    }
    // A table with no capacity may have no row storage, and memcpy must not be given a null
    // pointer even for zero bytes.
    if (rowBytes > 0) {
        std::memcpy(out, mRowData, rowBytes);
        out += rowBytes;
    }
    if (blobBytes > 0) {
        std::memcpy(out, mBlobData, blobBytes);
        out += blobBytes;
    }
    // RawExport needs a size to add to, but the total was already reported, so this sum is
    // dropped.
    int written = 0;
    for (TableIndex* index = mIndexes; index != nullptr; index = index->mNext)
        if (!index->mIsTemp) index->RawExport(&out, &written);
    return KDB_ERROR_NONE;
}

// Builds the table apart from the database and links it only when complete. With `replace`, a
// table of the same reference is destroyed first and its triggers carry over; without it, such a
// table makes the import fail.
Table* Table::ImportRawFormat(uint32_t dbRef, uint32_t tableRef, const uint8_t* buffer, int size, bool replace,
                              KDbError* error) {
    DbLock lock;
    KDbError local;
    if (error == nullptr) error = &local;
    KDB_ASSERT(buffer != nullptr && tableRef != 0, "KDbTblRawImport: bad arguments");
    if (buffer == nullptr || size < int(kRawHeader)) {
        *error = KDB_ERROR_BADARG;
        return nullptr;
    }
    Database* db = DbManager::FindDbWithoutLockCheck(dbRef);
    if (db == nullptr) {
        KDB_FAIL("KDbTblRawImport: Database not found");
        *error = KDB_ERROR_DBNOTFOUND;
        return nullptr;
    }
    if (db->IsBusy()) {
        *error = KDB_ERROR_LOCKED;
        return nullptr;
    }
    TableTrigger triggers[4] = {};
    if (Table* existing = db->InternalFindTable(tableRef); existing != nullptr) {
        if (!replace) {
            KDB_FAIL("KDbTblRawImport: db not found, or table already exists");
            *error = KDB_ERROR_TABLEEXISTS;
            return nullptr;
        }
        // The triggers live in the old table object, so they are copied out before it is
        // destroyed.
        std::memcpy(triggers, existing->mTriggers, sizeof triggers);
        *error = existing->InternalDestroy();
        if (*error != KDB_ERROR_NONE) {
            KDB_FAIL("KDbTblRawImport: Error nuking the old table!");
            return nullptr;
        }
    }
    const uint8_t* end = buffer + size;
    const uint32_t blobBytes = Get32(buffer + 4);
    // The in-use mark belongs to the exported table; the new one starts without it.
    const uint32_t flags = Get32(buffer + 8) & ~uint32_t(KDB_TBLFLAG_INUSE);
    const uint32_t rowSize = Get32(buffer + 12);
    const uint32_t deletedBit = Get32(buffer + 16);
    const uint16_t maxRows = Get16(buffer + 20);
    const uint8_t numCols = buffer[28];
    const uint8_t indexCount = buffer[29];
    const uint8_t* in = buffer + kRawHeader;
    // Summed in 64 bits, because the product can pass 32: 65,535 rows of 65,540 bytes are
    // 4,295,163,900, which would wrap to 196,604 and seem to fit.
    const uint64_t fixedBytes = uint64_t(16) * numCols + uint64_t(maxRows) * rowSize + blobBytes;
    // The deleted mark must be the row's highest bit, so rows of 12 bytes need bit 95. Index
    // definitions are not part of this sum; they are held to `end` as they are read.
    if (rowSize == 0 || rowSize % 4 != 0 || deletedBit != rowSize * 8 - 1 || fixedBytes > uint64_t(end - in)) {
        *error = KDB_ERROR_IOFORMAT;
        return nullptr;
    }
    Table* table = AllocateObject(numCols);
    if (table == nullptr) {
        KDB_FAIL("_KDbTblRawImport: memory allocation failed");
        *error = KDB_ERROR_NOMEMORY;
        return nullptr;
    }
    table->mTableRef = tableRef;
    table->mRowSize = rowSize;
    table->mMaxRows = table->mTemplateMaxRows = maxRows;
    // These counters come straight from the image and are relied on only after ValidateLayout has
    // passed.
    table->mNextRow = Get16(buffer + 22);
    table->mDeletedCount = Get16(buffer + 24);
    table->mDeleteChain = Get16(buffer + 26);
    table->mDeletedBit = deletedBit;
    table->mDatabase = db;
    table->mFlags = flags;
    for (uint8_t i = 0; i < numCols; ++i) {
        table->mColDefList[i] = {int32_t(Get32(in)), int32_t(Get32(in + 4)), Get32(in + 8), Get32(in + 12)};
        in += 16;
    }
    KDbError result = KDB_ERROR_NONE;
    if (maxRows > 0) {
        // The allocation is rounded up to 8 bytes but only the stored bytes are copied: 3 rows of
        // 12 bytes take 40 and fill 36.
        table->mRowData = static_cast<uint8_t*>(KDB_ALLOC(StorageBytes(maxRows, rowSize)));
        if (table->mRowData == nullptr) {
            result = KDB_ERROR_NOMEMORY;
        } else {
            std::memcpy(table->mRowData, in, size_t(maxRows) * rowSize);
            in += size_t(maxRows) * rowSize;
        }
    }
    if (result == KDB_ERROR_NONE && blobBytes > 0) {
        table->mBlobData = static_cast<uint8_t*>(KDB_ALLOC(blobBytes));
        if (table->mBlobData == nullptr) {
            result = KDB_ERROR_NOMEMORY;
        } else {
            std::memcpy(table->mBlobData, in, blobBytes);
            table->mBlobSize = blobBytes;
            in += blobBytes;
        }
    }
    // Must come before the indexes, since building them reads rows through the imported column
    // offsets and row counts.
    if (result == KDB_ERROR_NONE) result = table->ValidateLayout();
    for (int i = 0; i < indexCount && result == KDB_ERROR_NONE; ++i) result = TableIndex::RawImport(table, &in, end);
    if (result != KDB_ERROR_NONE) {
        // The table is not in the database yet, so its parts are freed here by hand. Each index is
        // unhooked before Release, which frees the object holding mNext.
        while (table->mIndexes != nullptr) {
            TableIndex* index = table->mIndexes;
            table->mIndexes = index->mNext;
            index->Release();
        }
        // The size given back must be the rounded one that was allocated.
        if (table->mRowData != nullptr) KDbFree(table->mRowData, int(StorageBytes(maxRows, rowSize)));
        if (table->mBlobData != nullptr) KDbFree(table->mBlobData, int(blobBytes));
        FreeObject(table);
        *error = result;
        return nullptr;
    }
    // From here on the database can find the table, which by now has its rows and indexes.
    table->LinkIntoDatabase();
    for (TableTrigger trigger : triggers)
        if (trigger != nullptr) table->AddTrigger(trigger);
    table->mCache = nullptr;
    *error = KDB_ERROR_NONE;
    return table;
}

// Creates a lasting index and fills it from the live rows. `sort` must end with an entry whose
// mColRef is 0xFFFFFFFF, and the column positions found are written into the caller's array. On
// failure the table's index list is unchanged.
TableIndex* Table::CreateIndex(uint32_t indexRef, ColSort* sort, ExprNode* filter, bool unique, KDbError* error) {
    DbLock lock;
    KDbError local;
    if (error == nullptr) error = &local;
    if (indexRef == 0 || sort == nullptr) {
        KDB_FAIL("CreateIndex: Invalid Index Reference or colsort is null");
        *error = KDB_ERROR_BADARG;
        return nullptr;
    }
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        *error = KDB_ERROR_LOCKED;
        return nullptr;
    }
    if (InternalFindIndex(indexRef) != nullptr) {
        KDB_FAIL("CreateIndex: Duplicate index reference");
        *error = KDB_ERROR_INDEXEXISTS;
        return nullptr;
    }
    if (filter != nullptr) {
        KDB_ASSERT(!KDB_ColTypeIsExpr(filter->mLeftVal.mType),
                   "CreateIndex: Left side of expression must not be another expression");
        KDB_ASSERT(!KDB_ColTypeIsExpr(filter->mRightVal.mType),
                   "CreateIndex: Right side of expression must not be another expression");
    }
    int keyCount = 0;
    for (; sort[keyCount].mColRef != 0xFFFFFFFFu; ++keyCount) {
        // Checked before the entry is used: one column more than the tree can hold is refused, not
        // cut off.
        if (keyCount >= RBTree::kMaxKeys) {
            *error = KDB_ERROR_BADARG;
            return nullptr;
        }
        sort[keyCount].mColIdx = FindColumn(sort[keyCount].mColRef);
        if (sort[keyCount].mColIdx == NOCOLUMN) {
            KDB_FAIL("CreateIndex: Column reference not found");
            *error = KDB_ERROR_COLNOTFOUND;
            return nullptr;
        }
        if (KDB_ColTypeIsBlob(mColDefList[sort[keyCount].mColIdx].mType)) {
            // Blob cells are offsets: refused rather than sorted wrongly.
            KDB_FAIL("CreateIndex: Unable to sort on BLOB columns");
            *error = KDB_ERROR_UNSUPPORTED;
            return nullptr;
        }
    }
    if (keyCount == 0) {
        *error = KDB_ERROR_BADARG;
        return nullptr;
    }
    TableIndex* index;
    {
        MemLabel label(KDB_MEMINFO_INDEXCREATE, mDatabase->mRef, mTableRef);
        // A starting size for the node storage, with a filter guessed to pass a quarter of the
        // rows: a capacity of 100 gives 30 with a filter and 105 without.
        const int hint = filter != nullptr ? mMaxRows / 4 + 5 : mMaxRows + 5;
        index = TableIndex::Create(hint, uint8_t(keyCount), this, false, indexRef, !unique, error);
    }
    if (index == nullptr) return nullptr;
    if (filter != nullptr) {
        Table* tables[1] = {this};
        *error = filter->Prepare(&index->mExprNode, tables, 1, true);
        // The index is saved with its table: a filter it could not store
        // would make the saved copy refuse to load.
        if (*error == KDB_ERROR_NONE && !IndexFilterStorable(index)) *error = KDB_ERROR_BADARG;
        if (*error != KDB_ERROR_NONE) {
            // Release and not Destroy, because the index is not in the table's list yet and
            // Destroy would fail to find it there.
            index->Release();
            return nullptr;
        }
    }
    // The keys must be in place before the first RowAdd, since Create left them all on column 0.
    for (int i = 0; i < keyCount; ++i)
        index->SetKeyColumn(i, uint8_t(sort[i].mColIdx), sort[i].mOrder == KDB_SORT_ASCENDING);
    for (uint16_t row = 0; row < mNextRow; ++row) {
        if (GetRowDeleted(row)) continue;
        *error = index->RowAdd(row);
        // With `unique`, two live rows that already share a key end the creation here, and the
        // half-filled index is dropped.
        if (*error != KDB_ERROR_NONE) {
            index->Release();
            return nullptr;
        }
    }
    AppendIndex(index);
    *error = KDB_ERROR_NONE;
    return index;
}

// Gives back an index without rows; the caller adds them. Unlike CreateIndex it takes no lock,
// needs a non-null `error`, and uses the mColIdx values in `sort` as they are, so they must be
// resolved beforehand.
TableIndex* Table::CreateTempIndex(ColSort* sort, const ExprNode* filter, KDbError* error) {
    ColSort rowOrder[2] = {{mTableRef, ROWNUMBERCOLUMN, KDB_SORT_ASCENDING, ROWNUMBERCOLUMN},
                           {0, 0xFFFFFFFFu, 0, 0}};
    // Without a sort order the rows are kept by row number, so the tree still has a key.
    if (sort == nullptr || sort[0].mColRef == 0xFFFFFFFFu) sort = rowOrder;
    int keyCount = 0;
    while (sort[keyCount].mColRef != 0xFFFFFFFFu && keyCount < RBTree::kMaxKeys) ++keyCount;
    // The count stops at the tree's limit, so anything but the end mark here means too many
    // columns.
    if (sort[keyCount].mColRef != 0xFFFFFFFFu) {
        *error = KDB_ERROR_BADARG;
        return nullptr;
    }
    TableIndex* index;
    {
        MemLabel label(KDB_MEMINFO_INDEXCREATE, mDatabase->mRef, mTableRef);
        const int hint = filter != nullptr ? mMaxRows / 4 + 5 : mMaxRows + 5;
        // Reference 0 cannot clash with a lasting index, as CreateIndex refuses it. Equal keys are
        // allowed, so rows with the same sort values all fit.
        index = TableIndex::Create(hint, uint8_t(keyCount), this, true, 0, true, error);
    }
    if (index == nullptr) return nullptr;
    if (filter != nullptr) {
        // The index keeps the filter so that later inserts and updates join
        // the result only when they pass it.
        *error = filter->Copy(&index->mExprNode);
        if (*error != KDB_ERROR_NONE) {
            index->Release();
            return nullptr;
        }
    }
    for (int i = 0; i < keyCount; ++i) {
        const uint8_t column = uint8_t(sort[i].mColIdx);
        // The row-number column is tested first, because it has no entry in mColDefList to read a
        // type from.
        if (column != ROWNUMBERCOLUMN && KDB_ColTypeIsBlob(mColDefList[column].mType)) {
            KDB_FAIL("_KDbQryCreateTIdx: Invalid to sort blob columns");
            index->Release();
            *error = KDB_ERROR_UNSUPPORTED;
            return nullptr;
        }
        index->SetKeyColumn(i, column, sort[i].mOrder == KDB_SORT_ASCENDING);
    }
    AppendIndex(index);
    *error = KDB_ERROR_NONE;
    return index;
}

}  // namespace Vy::Kodb
