// Tables: creation with the packed row layout, destruction, column lookup,
// value access, template storage, flags and counts.
#include "kodb/engine/table.h"

#include <cstring>

#include "kodb/engine/base/bit_data.h"
#include "kodb/engine/base/huffman.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/base/print.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/kodb_debug.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_index.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/row_cache.h"
#include "kodb/engine/table_index.h"

namespace Vy::Kodb {
namespace {

// Builds tables with bit-packed rows of one fixed width and then serves their columns, row
// storage, flags, counts and index list. Create checks the column list, sorts it by reference,
// places the columns in the row and links the table into its database; InternalDestroy undoes this
// once no query uses the table. Lookups go through FindColumn, whose index leads to the ColDef
// that GetColData and SetColData need to reach the bits of a row. Entry points such as Destroy and
// GetNumRows take DbLock and then refuse while the database is busy, whereas the Internal methods
// leave the locking to their caller. Rows below mNextRow are used or deleted, and mDeletedCount
// and mDeleteChain keep track of the deleted ones.
constexpr const char* kBusy = "AsyncLoading is progress - db is locked";

// Table already contains the first ColDef, so only the columns after it add bytes: three columns
// add two ColDefs, while zero and one add none.
size_t ObjectBytes(uint8_t numCols) {
    return sizeof(Table) + sizeof(ColDef) * (numCols > 0 ? numCols - 1u : 0u);
}

}  // namespace

bool Table::IsBusy() const { return mDatabase != nullptr && mDatabase->IsBusy(); }

// The block is zeroed, which leaves the pointers null and the counts at zero; only fields whose
// start value is something else are set by hand.
Table* Table::AllocateObject(uint8_t numCols) {
    void* memory = KDB_ALLOC(ObjectBytes(numCols));
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, ObjectBytes(numCols));
    auto* table = static_cast<Table*>(memory);
    table->mSentinel = SENTINEL;
    // MAXTABLEROWS stands for an empty delete chain. Zero would not do, as it names the first row.
    table->mDeleteChain = MAXTABLEROWS;
    table->mNumCols = numCols;
    return table;
}

// The size to free is worked out again from mNumCols, so that field must keep the value the table
// was allocated with.
void Table::FreeObject(Table* table) { KDbFree(table, int(ObjectBytes(table->mNumCols))); }

Table* Table::Create(Database* database, uint32_t tableRef, const ColDef* colDefs, uint16_t maxRows,
                     KDbError* error) {
    DbLock lock;
    KDbError local;
    // Callers may pass a null error; the local takes its place so that the stores below need no
    // check.
    if (error == nullptr) error = &local;
    if (database == nullptr) database = DbManager::FindDbWithoutLockCheck(DbManager::GetDefaultDb());
    if (database == nullptr) {
        *error = KDB_ERROR_DBNOTFOUND;
        return nullptr;
    }
    if (database->IsBusy()) {
        *error = KDB_ERROR_LOCKED;
        return nullptr;
    }
    if (database->InternalFindTable(tableRef) != nullptr) {
        *error = KDB_ERROR_TABLEEXISTS;
        return nullptr;
    }
    if (colDefs == nullptr) {
        KDB_FAIL("_KDbTblCreate: column list is NULL");
        *error = KDB_ERROR_BADARG;
        return nullptr;
    }
    uint32_t totalBits = 0;
    int count = 0;
    // The list has no length: it ends at the entry whose reference is 0xFFFFFFFF. The limit inside
    // the loop stops a list without that end and keeps count within the uint8_t handed to
    // AllocateObject.
    for (; colDefs[count].mRef != 0xFFFFFFFFu; ++count) {
        if (count >= MAXCOLUMNS) {
            KDB_FAIL("_KDbTblCreate: No more than 255 columns allowed per table.  Perhaps the list wasn't terminated?");
            *error = KDB_ERROR_MAXCOLUMNS;
            return nullptr;
        }
        const ColDef& def = colDefs[count];
        // FindColumn takes values below MINCOLUMNREF as positions in the column list, so a column
        // with such a reference could not be found by it.
        if (def.mRef < MINCOLUMNREF) {
            KDB_FAIL("_KDbTblCreate: Column references must be greater than 0xFF");
            *error = KDB_ERROR_BADARG;
            return nullptr;
        }
        switch (def.mType) {
            case KDB_COLTYPE_STRING:
            case KDB_COLTYPE_BINARY:
                KDB_ASSERT(def.mSize % 8 == 0, "TblCreate: Pointer column sizes must be a multiple of 8");
                break;
            case KDB_COLTYPE_INT:
                KDB_ASSERT(def.mSize >= 2, "TblCreate: INT columns must contain at least 2 bits");
                // INT goes on into the UINT checks, because the limit of 32 bits holds for both.
                [[fallthrough]];
            case KDB_COLTYPE_UINT:
                KDB_ASSERT(def.mSize >= 1, "TblCreate: UINT columns must contain at least 1 bit");
                KDB_ASSERT(def.mSize <= 32, "TblCreate: Integer column sizes must be no more than 32 bits");
                break;
            case KDB_COLTYPE_FLOAT:
                KDB_ASSERT(def.mSize == 32, "TblCreate: FLOAT columns must be exactly 32 bits");
                break;
            default:
                KDB_FAIL("TblCreate: Unknown Column Type");
                break;
        }
        // Widths that the row access cannot serve would corrupt memory:
        // they are refused, not just reported.
        const bool pointer = def.mType == KDB_COLTYPE_STRING || def.mType == KDB_COLTYPE_BINARY;
        // The upper bound for pointer columns also keeps totalBits from wrapping: 255 columns of
        // 524280 bits make about 134 million, well inside 32 bits.
        const bool sound = pointer ? (def.mSize >= 8 && def.mSize % 8 == 0 && def.mSize <= 0xFFFF * 8)
                                   : (def.mType >= KDB_COLTYPE_INT && def.mType <= KDB_COLTYPE_FLOAT &&
                                      def.mSize >= 1 && def.mSize <= 32);
        if (!sound) {
            *error = KDB_ERROR_BADARG;
            return nullptr;
        }
        totalBits += def.mSize;
    }
    if (totalBits < 16) totalBits = 16;
    // One bit is added for the deleted flag and the sum is rounded up to whole 32-bit words. With
    // 31 column bits the row takes 32 bits, with 32 column bits it takes 64. The flag is then the
    // last bit of the row, 31 or 63, which no column reaches.
    const uint32_t rowBits = (totalBits + 1 + 31) & ~31u;
    if (rowBits / 8 > 0xFFFF) {
        *error = KDB_ERROR_BADARG;
        return nullptr;
    }

    Table* table;
    {
        MemLabel label(KDB_MEMINFO_TABLECREATE, database->mRef, tableRef);
        table = AllocateObject(uint8_t(count));
        if (table == nullptr) {
            *error = KDB_ERROR_NOMEMORY;
            return nullptr;
        }
        table->mRowSize = rowBits / 8;
        table->mMaxRows = maxRows;
        table->mTemplateMaxRows = maxRows;
        table->mDeletedBit = rowBits - 1;
        table->mDatabase = database;
        table->mTableRef = tableRef;
        table->mFlags = KDB_TBLFLAG_PERSISTENT;
        // A table for zero rows starts without storage; mRowData stays null until
        // IncreaseRowNumber allocates it.
        if (maxRows > 0) {
            const uint32_t bytes = StorageBytes(maxRows, table->mRowSize);
            table->mRowData = static_cast<uint8_t*>(KDB_ALLOC(bytes));
            if (table->mRowData == nullptr) {
                // The table is not yet linked into the database and owns nothing else, so freeing
                // the object is the whole cleanup.
                FreeObject(table);
                *error = KDB_ERROR_NOMEMORY;
                return nullptr;
            }
            std::memset(table->mRowData, 0, bytes);
        }
    }
    // Sorted by reference; equal references keep their order.
    for (int i = 0; i < count; ++i) {
        ColDef def = colDefs[i];
        // AssignBitOffsets takes -1 as "not placed yet", so an offset the caller left in the list
        // must be overwritten.
        def.mBitOffset = -1;
        int j = i - 1;
        // An insertion sort: larger references move up one place until the new one fits.
        // References 500, 300, 400 become 300, 500 and then 300, 400, 500. FindColumn halves this
        // list and depends on the ascending order.
        while (j >= 0 && table->mColDefList[j].mRef > def.mRef) {
            table->mColDefList[j + 1] = table->mColDefList[j];
            --j;
        }
        table->mColDefList[j + 1] = def;
    }
    // Offsets come after the sort, so the layout follows the order of the references and not the
    // order in which the caller listed the columns.
    table->AssignBitOffsets();
    table->LinkIntoDatabase();
    *error = KDB_ERROR_NONE;
    return table;
}

// Four passes place the 32-bit columns first, then the 16-bit ones, then other whole-byte widths,
// then the rest. Since the odd widths come last, text and binary columns start on a byte boundary,
// which GetPtrData and SetPtrData rely on. Widths 5, 32, 8, 16 get offsets 56, 0, 48, 32.
void Table::AssignBitOffsets() {
    uint32_t offset = 0;
    auto place = [&](auto accept) {
        for (uint8_t i = 0; i < mNumCols; ++i) {
            ColDef& def = mColDefList[i];
            // The later tests also accept widths that earlier passes took, for example 32 % 8 ==
            // 0, so columns that already have an offset must be skipped.
            if (def.mBitOffset != -1 || !accept(def.mSize)) continue;
            def.mBitOffset = int32_t(offset);
            offset += def.mSize;
        }
    };
    place([](uint32_t size) { return size == 32; });
    place([](uint32_t size) { return size == 16; });
    place([](uint32_t size) { return size % 8 == 0; });
    place([](uint32_t) { return true; });
}

// Adds the table at the end, so the list keeps the order of creation. The walk needs mNext of the
// last table to be null.
void Table::LinkIntoDatabase() {
    mNext = nullptr;
    if (mDatabase->mTableList == nullptr) {
        mDatabase->mTableList = this;
    } else {
        Table* last = mDatabase->mTableList;
        while (last->mNext != nullptr) last = last->mNext;
        last->mNext = this;
    }
}

// The head has no predecessor and is handled apart. A table that is not in the list changes
// nothing but its own mNext.
void Table::UnlinkFromDatabase() {
    if (mDatabase->mTableList == this) {
        mDatabase->mTableList = mNext;
    } else {
        for (Table* t = mDatabase->mTableList; t != nullptr; t = t->mNext) {
            if (t->mNext == this) {
                t->mNext = mNext;
                break;
            }
        }
    }
    mNext = nullptr;
}

// sQueryList is one list for the whole manager, so queries of other databases are asked too.
bool Table::IsUsedByQuery() const {
    for (Query* q = DbManager::sQueryList; q != nullptr; q = q->mNext)
        if (q->UsesTable(this)) return true;
    return false;
}

// The caller holds DbLock and has dealt with a busy database. Queries are checked before indexes,
// rows or links are touched, so a refused call leaves the table usable; only the row cache is gone
// by then, and that holds nothing but a shortcut.
KDbError Table::InternalDestroy() {
    FreeCache();
    if (IsUsedByQuery()) {
        KDB_FAIL("_KDbTblDestroy: Unable to destroy table; queries attached");
        return KDB_ERROR_QUERYEXISTS;
    }
    while (mIndexes != nullptr) {
        TableIndex* index = mIndexes;
        KDB_ASSERT(index->mQryCount == 0, "Query is using this table .. (shouldn't happen - should be caught above)");
        // The list moves on before Release, because mNext may not be read once the index has been
        // released.
        mIndexes = index->mNext;
        index->Release();
    }
    FreeTriggerData();
    UnlinkFromDatabase();
    // KDbFree is told the size, so mMaxRows and mRowSize must still describe the block as it was
    // allocated.
    if (mRowData != nullptr) KDbFree(mRowData, int(StorageBytes(mMaxRows, mRowSize)));
    if (mBlobData != nullptr) KDbFree(mBlobData, int(mBlobSize));
    // This goes last: the steps above still read fields of the table, and FreeObject itself reads
    // mNumCols. After success the caller's pointer is dead.
    FreeObject(this);
    return KDB_ERROR_NONE;
}

KDbError Table::Destroy() {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    return InternalDestroy();
}

uint32_t Table::GetRef() {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return INVALIDTABLEREF;
    }
    return mTableRef;
}

// A value below MINCOLUMNREF is taken as a position and only checked against the count; a larger
// one is searched by halves. With references 300, 400, 500, 600, a search for 500 looks at
// position 1, then at 2, and returns 2. If several columns share a reference, the one the halving
// meets first is returned.
uint8_t Table::FindColumn(uint32_t colRef) const {
    if (colRef < MINCOLUMNREF) return colRef < mNumCols ? uint8_t(colRef) : NOCOLUMN;
    // A first column with reference 0xFFFF is left out of the search, so it can be reached by
    // position 0 but not by its reference.
    int low = (mNumCols > 0 && mColDefList[0].mRef == 0xFFFF) ? 1 : 0;
    int high = int(mNumCols) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const uint32_t ref = mColDefList[mid].mRef;
        if (ref == colRef) return uint8_t(mid);
        if (ref < colRef) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return NOCOLUMN;
}

// Widths are rounded up to whole bytes: 1 bit gives 1, 12 bits give 2. An unknown column gives 0.
uint32_t Table::GetColumnByteWidth(uint32_t colRef) const {
    const uint8_t index = FindColumn(colRef);
    return index == NOCOLUMN ? 0 : (mColDefList[index].mSize + 7) / 8;
}

// Entry i of out answers entry i of refs, with NOCOLUMN for a reference the table lacks. No end
// mark is written to out, so the caller has to know the count from refs.
void Table::FindColumnIndexes(const uint32_t* refs, uint8_t* out) const {
    for (int i = 0; refs[i] != 0xFFFFFFFFu && i < MAXLISTENTRIES; ++i) out[i] = FindColumn(refs[i]);
}

void Table::FindColumnIndexes(const ColDef* defs, uint8_t* out) const {
    for (int i = 0; defs[i].mRef != 0xFFFFFFFFu && i < MAXLISTENTRIES; ++i) out[i] = FindColumn(defs[i].mRef);
}

void Table::FindColumnIndexes(ColLiteral* literals) const {
    for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu && i < MAXLISTENTRIES; ++i)
        literals[i].mColIdx = FindColumn(literals[i].mColRef);
}

// Copies whole bytes, so bitOffset must be a multiple of 8. From a 64-bit column, a 10-byte buffer
// gets 8 bytes and two zeros, while a 5-byte buffer gets 5 bytes and a warning. No terminator is
// added when the column fills the buffer.
void Table::GetPtrData(const uint8_t* row, uint32_t bitOffset, uint32_t width, void* buffer, uint32_t length) {
    KDB_ASSERT(buffer != nullptr,
               "Data::GetPtrData: NULL == bufStart, This may be the result of a colliteral of type string being used "
               "without having stringdata point to a valid buffer.");
    KDB_ASSERT(width % 8 == 0 && width > 1, "Data::GetPtrData: width must be a multiple of 8");
    if (buffer == nullptr) return;
    const uint32_t n = width / 8;
    const uint32_t copy = length < n ? length : n;
    std::memcpy(buffer, row + bitOffset / 8, copy);
    if (length < n) {
        KDbWarning(__FILE__, __LINE__, "length >= n", "Data::GetPtrData: Data possibly truncated");
    } else if (length > n) {
        std::memset(static_cast<uint8_t*>(buffer) + n, 0, length - n);
    }
}

void Table::SetPtrData(uint8_t* row, uint32_t bitOffset, uint32_t width, const void* buffer, uint32_t length) {
    KDB_ASSERT(width % 8 == 0 && width > 1, "Data::SetPtrData: width must be a multiple of 8");
    const uint32_t n = width / 8;
    const uint32_t copy = length < n ? length : n;
    if (buffer != nullptr && copy > 0) std::memcpy(row + bitOffset / 8, buffer, copy);
    // The rest of the column is zeroed, so no tail of a longer old value stays behind: storing
    // "abc" in a 64-bit column writes three letters and five zeros.
    if (copy < n) std::memset(row + bitOffset / 8 + copy, 0, n - copy);
}

void Table::GetColData(const ColDef* def, const uint8_t* row, ColData* out) const {
    KDB_ASSERT(KDB_ColTypeIsValid(def->mType), "GetColData: Invalid column type");
    switch (def->mType) {
        case KDB_COLTYPE_STRING:
        case KDB_COLTYPE_BINARY:
            // The length passed is the column's own width, so out must point to at least mSize / 8
            // bytes, and text that fills the column comes back without a terminating zero.
            GetPtrData(row, uint32_t(def->mBitOffset), def->mSize, out->mStringData, def->mSize / 8);
            break;
        case KDB_COLTYPE_BLOB8:
        case KDB_COLTYPE_BLOB16:
        case KDB_COLTYPE_BLOB32:
            // Callers size blob buffers with BlobLength.
            BlobGetData(def, row, out->mStringData, 0xFFFFFFFFu);
            break;
        case KDB_COLTYPE_INT:
            BitData::GetBitData(row, uint32_t(def->mBitOffset), def->mSize, &out->mUintData, true);
            break;
        default:
            BitData::GetBitData(row, uint32_t(def->mBitOffset), def->mSize, &out->mUintData, false);
            break;
    }
}

void Table::SetColData(const ColDef* def, uint8_t* row, const ColData* in) {
    KDB_ASSERT(KDB_ColTypeIsValid(def->mType), "_KDbTblSetColData: Invalid column type");
    switch (def->mType) {
        case KDB_COLTYPE_STRING: {
            const char* text = in->mStringData;
            // strnlen stops at the column width, so longer text is cut there and stored without a
            // terminator. Null text counts as length 0, which makes SetPtrData clear the column.
            const uint32_t length = text != nullptr ? uint32_t(strnlen(text, def->mSize / 8)) : 0;
            SetPtrData(row, uint32_t(def->mBitOffset), def->mSize, text, length);
            break;
        }
        case KDB_COLTYPE_BINARY:
            SetPtrData(row, uint32_t(def->mBitOffset), def->mSize, in->mBinaryData, def->mSize / 8);
            break;
        case KDB_COLTYPE_BLOB8:
        case KDB_COLTYPE_BLOB16:
        case KDB_COLTYPE_BLOB32:
            KDB_FAIL("_KDbTblSetColData: Invalid to set blob types");
            break;
        default:
            BitData::SetBitData(row, uint32_t(def->mBitOffset), def->mSize, in->mUintData);
            break;
    }
}

// The row stores only a 32-bit offset into mBlobData, where a length of 1, 2 or 4 bytes precedes
// the content; offset 0xFFFFFFFF means no blob. The length has its high byte first: for BLOB16 the
// bytes 0x01 0x2C give 300. Zero is returned for a missing blob and for an offset outside the data
// alike.
uint32_t Table::BlobLength(const ColDef* def, const uint8_t* row) const {
    uint32_t offset;
    BitData::GetBitData(row, uint32_t(def->mBitOffset), 32, &offset, false);
    if (offset == 0xFFFFFFFFu || mBlobData == nullptr || offset >= mBlobSize) return 0;
    const uint32_t lengthBytes = def->mType == KDB_COLTYPE_BLOB8 ? 1 : def->mType == KDB_COLTYPE_BLOB16 ? 2 : 4;
    // Added in 64 bits, as an offset close to the top of the 32-bit range would wrap and seem to
    // fit.
    if (uint64_t(offset) + lengthBytes > mBlobSize) return 0;
    uint32_t length = 0;
    for (uint32_t b = 0; b < lengthBytes; ++b) length = (length << 8) | mBlobData[offset + b];
    return length;
}

void Table::BlobGetData(const ColDef* def, const uint8_t* row, char* destination, uint32_t capacity) const {
    if (destination == nullptr || capacity == 0) return;
    // Set before the checks, so that the early returns below leave an empty string and not old
    // buffer content.
    destination[0] = 0;
    uint32_t offset;
    BitData::GetBitData(row, uint32_t(def->mBitOffset), 32, &offset, false);
    if (offset == 0xFFFFFFFFu) return;
    KDB_ASSERT(offset < mBlobSize, "_KDbBlobGetData: blob offset out of range");
    if (mBlobData == nullptr || offset >= mBlobSize) return;
    uint32_t lengthBytes;
    switch (def->mType) {
        case KDB_COLTYPE_BLOB8: lengthBytes = 1; break;
        case KDB_COLTYPE_BLOB16: lengthBytes = 2; break;
        case KDB_COLTYPE_BLOB32: lengthBytes = 4; break;
        default:
            KDB_FAIL("_KDbBlobGetData: Unknown column type!");
            return;
    }
    if (uint64_t(offset) + lengthBytes > mBlobSize) return;
    uint32_t length = 0;
    for (uint32_t b = 0; b < lengthBytes; ++b) length = (length << 8) | mBlobData[offset + b];
    // One byte is kept for the closing zero. Capacity 0 was turned away at the top, so the
    // subtraction cannot wrap.
    if (length > capacity - 1) length = capacity - 1;
    const uint32_t start = offset + lengthBytes;
    const uint32_t available = mBlobSize - start;
    // The blob data of such a table begins with the Huffman nodes, so its start is passed as the
    // tree. Coded and decoded sizes differ; that is why available and length are handed over
    // separately and not reduced to the smaller one, as is done for plain content below.
    if (mFlags & KDB_TBLFLAG_HUFFMAN) {
        const uint32_t written = Huffman::Decode(reinterpret_cast<const HuffNode*>(mBlobData), mBlobSize,
                                                 mBlobData + start, available, length, destination);
        destination[written] = 0;
        return;
    }
    if (length > available) length = available;
    std::memcpy(destination, mBlobData + start, length);
    destination[length] = 0;
}

KDbError Table::IncreaseRowNumber(uint16_t rows) {
    DbLock lock;
    if (IsReadOnlyData()) {
        KDB_FAIL("_KDbTblRowGrow: Invalid to call this function on a table with static/variable length/compressed data");
        return KDB_ERROR_UNSUPPORTED;
    }
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    // Shrinking below the used rows would lose live rows.
    if (rows < mNextRow) return KDB_ERROR_BADARG;
    MemLabel label(KDB_MEMINFO_TABLEGROW, mDatabase->mRef, mTableRef);
    const uint32_t oldBytes = mMaxRows > 0 ? StorageBytes(mMaxRows, mRowSize) : 0;
    const uint32_t newBytes = StorageBytes(rows, mRowSize);
    void* fresh = mRowData != nullptr
                      ? GetEngineMemoryManager()->Realloc(mRowData, int(oldBytes), int(newBytes), __FILE__, __LINE__)
                      : KDB_ALLOC(newBytes);
    // A null result counts as out of memory only if bytes were asked for; a request for none may
    // well return null.
    if (fresh == nullptr && newBytes > 0) return KDB_ERROR_NOMEMORY;
    // This must run before mRowData is overwritten, since the keys are found by the old address.
    // That address serves as a number only, as the old block may already be gone.
    if (mRowData != nullptr && fresh != mRowData) RebaseRowKeys(mRowData, oldBytes, static_cast<uint8_t*>(fresh));
    mRowData = static_cast<uint8_t*>(fresh);
    mMaxRows = rows;
    mTemplateMaxRows = rows;
    return KDB_ERROR_NONE;
}

// Text and binary index keys point into the rows: when the rows move, the
// keys of this table's indexes and of the join results over it move along.
void Table::RebaseRowKeys(const uint8_t* oldRows, uint32_t oldBytes, const uint8_t* newRows) {
    const auto first = reinterpret_cast<uintptr_t>(oldRows);
    const auto fresh = reinterpret_cast<uintptr_t>(newRows);
    // The old rows cover the addresses from first up to first + oldBytes. A key that pointed 40
    // bytes into them has to point 40 bytes into the new block.
    for (TableIndex* index = mIndexes; index != nullptr; index = index->mNext)
        index->mTree.RebaseRowKeys(this, first, first + oldBytes, fresh);
    // Join results hang on queries and not on the table, so the manager's whole query list is
    // searched for them.
    for (Query* q = DbManager::sQueryList; q != nullptr; q = q->mNext)
        if (q->mQueryType == KDB_QRYTYPE_QINDEX)
            q->GetQueryIndexObject()->mTree.RebaseRowKeys(this, first, first + oldBytes, fresh);
}

KDbError Table::TruncateRowNumberToZero() {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    if (IsReadOnlyData()) {
        KDB_FAIL("_KDbTblRowTruncate: Invalid to call this function on a table with static/variable length/compressed data");
        return KDB_ERROR_UNSUPPORTED;
    }
    // Index keys can point into the rows, so the indexes are emptied while the rows still exist.
    for (TableIndex* index = mIndexes; index != nullptr; index = index->mNext) index->Clear();
    // The size depends on mMaxRows, which therefore may be reset only after this call.
    // mTemplateMaxRows is left alone, so a template keeps its intended size.
    if (mRowData != nullptr) KDbFree(mRowData, int(StorageBytes(mMaxRows, mRowSize)));
    mRowData = nullptr;
    mMaxRows = 0;
    mDeletedCount = 0;
    mNextRow = 0;
    mDeleteChain = MAXTABLEROWS;
    return KDB_ERROR_NONE;
}

KDbError Table::InitTemplate() {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    if (mFlags & KDB_TBLFLAG_TEMPLATE) return KDB_ERROR_NONE;
    if (IsReadOnlyData()) {
        KDB_FAIL("_KDbTblInitTemplate: tables with compressed static data may not be templates");
        return KDB_ERROR_UNSUPPORTED;
    }
    // The truncation below sets mMaxRows to zero, so the size has to be saved first. A table that
    // is a template already returned above and keeps the size it saved then.
    mTemplateMaxRows = mMaxRows;
    mFlags |= KDB_TBLFLAG_TEMPLATE;
    // Equal counts mean that no live row is left, as with five rows handed out and five deleted;
    // the storage is then given back. The call takes DbLock once more while it is held here, so
    // the lock has to allow nesting.
    if (mRowData != nullptr && mNextRow == mDeletedCount) TruncateRowNumberToZero();
    return KDB_ERROR_NONE;
}

// Changes only the remembered size of a template; nothing is allocated here.
KDbError Table::ChangeTemplate(uint16_t rows) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    if (rows == 0) {
        KDB_FAIL("Table::ChangeTemplate(): Invalid newMaxRows");
        return KDB_ERROR_BADARG;
    }
    if ((mFlags & KDB_TBLFLAG_TEMPLATE) == 0) {
        KDB_FAIL("Table::ChangeTemplate(): Non-template table passed as parameter");
        return KDB_ERROR_BADARG;
    }
    // The test is for storage, not for live rows: a template whose rows are all deleted but whose
    // storage still exists is refused.
    if (mRowData != nullptr) {
        KDB_FAIL("Table::ChangeTemplate(): Template table must be empty!");
        return KDB_ERROR_MAXROWS;
    }
    mTemplateMaxRows = rows;
    return KDB_ERROR_NONE;
}

KDbError Table::IsTemplate(bool* isTemplate, uint16_t* templateRows) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    KDB_ASSERT(isTemplate != nullptr, "Table::IsTemplate(): isTemplate is NULL");
    const bool flag = (mFlags & KDB_TBLFLAG_TEMPLATE) != 0;
    if (isTemplate != nullptr) *isTemplate = flag;
    // templateRows may be null. For a table that is no template it receives 0, not the current
    // size.
    if (templateRows != nullptr) *templateRows = flag ? mTemplateMaxRows : 0;
    return KDB_ERROR_NONE;
}

KDbError Table::IsPersistent(bool* persistent) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    KDB_ASSERT(persistent != nullptr, "Table::IsPersistent(): persistent pointer is NULL");
    if (persistent != nullptr) *persistent = (mFlags & KDB_TBLFLAG_PERSISTENT) != 0;
    return KDB_ERROR_NONE;
}

KDbError Table::SetPersistentFlag(bool persistent) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    if (persistent) {
        mFlags |= KDB_TBLFLAG_PERSISTENT;
    } else {
        mFlags &= ~uint32_t(KDB_TBLFLAG_PERSISTENT);
    }
    return KDB_ERROR_NONE;
}

void Table::ClearModFlag() {
    DbLock lock;
    if (IsBusy()) KDB_FAIL("%s", kBusy);
    mFlags &= ~uint32_t(KDB_TBLFLAG_MODIFIED);
}

// Works without DbLock and without the busy check, so it also answers while the database is
// loading. inUse must point to a bool.
KDbError Table::IsInUse(bool* inUse) const {
    *inUse = (mFlags & KDB_TBLFLAG_INUSE) != 0;
    return KDB_ERROR_NONE;
}

// Huffman data counts as variable-length strings as well, so a table with only the Huffman flag
// reports true for both.
KDbError Table::IsCompressed(bool* usesVarString, bool* usesHuffman) {
    DbLock lock;
    KDB_ASSERT(usesVarString != nullptr, "KDbTblInfoGetCompression: pUsesVarString is NULL");
    KDB_ASSERT(usesHuffman != nullptr, "KDbTblInfoGetCompression: pUsesHuffman is NULL");
    if (usesVarString == nullptr || usesHuffman == nullptr) return KDB_ERROR_BADARG;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    *usesHuffman = (mFlags & KDB_TBLFLAG_HUFFMAN) != 0;
    *usesVarString = *usesHuffman || (mFlags & KDB_TBLFLAG_VARSTRING) != 0;
    return KDB_ERROR_NONE;
}

// Reports the rows that storage exists for, not the rows in use. After a truncation this is 0,
// even if a template size is remembered.
KDbError Table::GetMaxNumberOfRows(uint16_t* maxRows) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    KDB_ASSERT(maxRows != nullptr, "Table::GetMaxNumberOfRows(): maxNumRows must be specified");
    if (maxRows == nullptr) return KDB_ERROR_BADARG;
    *maxRows = mMaxRows;
    return KDB_ERROR_NONE;
}

KDbError Table::GetNumRows(ExprNode* filter, uint16_t* count) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    KDB_ASSERT(count != nullptr, "KDbTblGetCount: pRowCount must be specified");
    if (count == nullptr) return KDB_ERROR_BADARG;
    // Without a filter no row is visited: ten rows handed out and three deleted give 7.
    if (filter == nullptr) {
        *count = uint16_t(mNextRow - mDeletedCount);
        return KDB_ERROR_NONE;
    }
    // A one-table search counts, so that an index the filter can seek
    // bounds the walk.
    JoinExpr joins[2] = {{mTableRef, KDB_JOIN_INNER, nullptr}, {INVALIDTABLEREF, KDB_JOIN_INNER, nullptr}};
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(mDatabase, joins, filter, &error);
    if (search == nullptr) {
        KDB_FAIL("KDbTblGetCount: unable to prepare the filter");
        return error;
    }
    KodbDebug::DumpCount(this);
    search->PrepComplex();
    uint16_t found = 0;
    error = search->SyncStart(0);
    while (error == KDB_ERROR_NONE) {
        // The walk may offer rows the filter rejects, because an index only narrows the range;
        // each row is tested before it counts.
        if (search->PassesFilter()) ++found;
        error = search->SyncSkip(0);
    }
    // The search is released on the error path too, as the loop has no other way out.
    search->Release();
    *count = found;
    // KDB_ERROR_NOROWRESOLVE is how the walk reports that no row is left, so it becomes success.
    // After any other error, count holds the rows found up to then.
    return error == KDB_ERROR_NOROWRESOLVE ? KDB_ERROR_NONE : error;
}

// The caller holds DbLock. On entry maxItems is the room in list, on return the number of columns
// in the table: with five columns and room for two, two are written and 5 comes back. A null list
// thus asks for the number alone.
KDbError Table::InternalListAllColumns(ColDef* list, uint8_t* maxItems) {
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    if (maxItems == nullptr) {
        KDB_FAIL("Table::ListAllColumns(): maxItems is NULL");
        return KDB_ERROR_BADARG;
    }
    if (list == nullptr) *maxItems = 0;
    uint8_t room = *maxItems;
    for (uint8_t i = 0; i < mNumCols; ++i) {
        if (room > 0) {
            // The offset is given as -1, so the internal row layout is not passed on. The entries
            // come in the sorted order of the table.
            list[i] = {mColDefList[i].mType, -1, mColDefList[i].mRef, mColDefList[i].mSize};
            --room;
        }
    }
    *maxItems = mNumCols;
    return KDB_ERROR_NONE;
}

KDbError Table::ListAllColumns(ColDef* list, uint8_t* maxItems) {
    DbLock lock;
    return InternalListAllColumns(list, maxItems);
}

KDbError Table::ListAllColumnsExtended(ColDef* list, uint8_t* maxItems) {
    DbLock lock;
    if (maxItems == nullptr) {
        KDB_FAIL("KDbTblColEnum: maxItems is NULL");
        return KDB_ERROR_BADARG;
    }
    // This happens ahead of the busy check, so with a null list maxItems is 0 even when the call
    // returns KDB_ERROR_LOCKED.
    if (list == nullptr) *maxItems = 0;
    return InternalListAllColumns(list, maxItems);
}

KDbError Table::GetColumnDefinitionFromRef(uint32_t colRef, ColDef* out) {
    DbLock lock;
    if (out == nullptr) {
        KDB_FAIL("Table::GetColumnDefinitionFromRef(): colDef is NULL");
        return KDB_ERROR_BADARG;
    }
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    // A small number is accepted as a position here as well: 0 describes the first column in
    // sorted order. An unknown reference leaves out untouched.
    const uint8_t index = FindColumn(colRef);
    if (index == NOCOLUMN) return KDB_ERROR_COLNOTFOUND;
    *out = {mColDefList[index].mType, -1, mColDefList[index].mRef, mColDefList[index].mSize};
    return KDB_ERROR_NONE;
}

// The answer is the error code itself. Because FindColumn accepts positions, 2 exists in a table
// of three columns and 3 does not.
KDbError Table::DoesColumnExist(uint32_t colRef) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    return FindColumn(colRef) != NOCOLUMN ? KDB_ERROR_NONE : KDB_ERROR_COLNOTFOUND;
}

// Checks the rules that Create establishes and changes nothing in the table; the first broken rule
// ends it with KDB_ERROR_IOFORMAT. Sizes and counts come first because the row checks further down
// depend on them.
KDbError Table::ValidateLayout() const {
    // Rows are whole 32-bit words with the deleted flag in the very last bit: a row of 8 bytes
    // must have mDeletedBit 63.
    if (mRowSize == 0 || mRowSize % 4 != 0 || mRowSize > 0xFFFF || mDeletedBit != mRowSize * 8 - 1)
        return KDB_ERROR_IOFORMAT;
    if (mNextRow > mMaxRows || mDeletedCount > mNextRow) return KDB_ERROR_IOFORMAT;
    if (mNumCols > MAXCOLUMNS) return KDB_ERROR_IOFORMAT;
    for (uint8_t i = 0; i < mNumCols; ++i) {
        const ColDef& def = mColDefList[i];
        // A column has to end at or before the deleted flag. With the flag at bit 63, a 5-bit
        // column fits at offset 58 but not at 59. The sum is made in 64 bits so that a huge width
        // cannot wrap.
        if (def.mBitOffset < 0 || uint64_t(uint32_t(def.mBitOffset)) + def.mSize > mDeletedBit) return KDB_ERROR_IOFORMAT;
        if (KDB_ColTypeIsPointer(def.mType)) {
            if (def.mSize < 8 || def.mSize % 8 != 0 || def.mBitOffset % 8 != 0) return KDB_ERROR_IOFORMAT;
        } else if (KDB_ColTypeIsBlob(def.mType)) {
            // A blob column is the 32-bit offset that BlobLength reads, and it is accepted only in
            // tables with read-only data.
            if (def.mSize != 32 || !IsReadOnlyData()) return KDB_ERROR_IOFORMAT;
        } else if (def.mType >= KDB_COLTYPE_INT && def.mType <= KDB_COLTYPE_FLOAT) {
            if (def.mSize < 1 || def.mSize > 32) return KDB_ERROR_IOFORMAT;
        } else {
            return KDB_ERROR_IOFORMAT;
        }
        // A column that lookups by reference cannot find would make saved
        // index filters name a column the next load does not resolve.
        if (def.mRef < MINCOLUMNREF) return KDB_ERROR_IOFORMAT;
        // FindColumn needs ascending references. Equal neighbours pass, as Create allows them too.
        if (i > 0 && def.mRef < mColDefList[i - 1].mRef) return KDB_ERROR_IOFORMAT;
    }
    // The delete chain: exactly mDeletedCount distinct deleted rows.
    static thread_local uint8_t seen[65536 / 8];
    std::memset(seen, 0, sizeof seen);
    uint16_t row = mDeleteChain;
    for (uint32_t i = 0; i < mDeletedCount; ++i) {
        // The row number is checked before GetDeleteLink uses it, so a bad link is caught at the
        // next step and not followed.
        if (row >= mNextRow || mRowData == nullptr || !GetRowDeleted(row)) return KDB_ERROR_IOFORMAT;
        // A row met twice means that the chain runs in a circle.
        if (seen[row / 8] & (1u << (row % 8))) return KDB_ERROR_IOFORMAT;
        seen[row / 8] |= uint8_t(1u << (row % 8));
        row = GetDeleteLink(row);
    }
    // The chain has shown that mDeletedCount different rows are marked deleted. If the marks add
    // up to the same number, no deleted row lies outside the chain.
    uint32_t deleted = 0;
    for (uint16_t r = 0; r < mNextRow; ++r) deleted += GetRowDeleted(r) ? 1 : 0;
    if (deleted != mDeletedCount) return KDB_ERROR_IOFORMAT;
    return KDB_ERROR_NONE;
}

// Destroy accepts null and the pointer is cleared afterwards, so this may be called with no cache
// present, and repeatedly.
void Table::FreeCache() {
    Cache::Destroy(mCache);
    mCache = nullptr;
}

// The index goes to the end of the list, which keeps the order of adding for InternalFindIndex and
// ListAllIndexes.
void Table::AppendIndex(TableIndex* index) {
    index->mNext = nullptr;
    if (mIndexes == nullptr) {
        mIndexes = index;
        return;
    }
    TableIndex* last = mIndexes;
    while (last->mNext != nullptr) last = last->mNext;
    last->mNext = index;
}

TableIndex* Table::InternalFindIndex(uint32_t indexRef) const {
    for (TableIndex* index = mIndexes; index != nullptr; index = index->mNext)
        if (index->mIndexRef == indexRef) return index;
    return nullptr;
}

// Null can mean that the index does not exist or that the database is busy; only the reported
// failure tells the two apart.
TableIndex* Table::FindIndex(uint32_t indexRef) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return nullptr;
    }
    return InternalFindIndex(indexRef);
}

// maxItems works as in InternalListAllColumns: with three indexes and room for two, two pointers
// are written and 3 comes back. The pointers lead to the table's own indexes, which
// InternalDestroy releases, so they must not be used after that.
KDbError Table::ListAllIndexes(TableIndex** list, int* maxItems) {
    DbLock lock;
    if (maxItems == nullptr) {
        KDB_FAIL("ListAllIndexes: maxItems is NULL");
        return KDB_ERROR_BADARG;
    }
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    if (list == nullptr) *maxItems = 0;
    int room = *maxItems;
    int count = 0;
    for (TableIndex* index = mIndexes; index != nullptr; index = index->mNext) {
        if (room > 0) {
            list[count] = index;
            --room;
        }
        ++count;
    }
    *maxItems = count;
    return KDB_ERROR_NONE;
}

}  // namespace Vy::Kodb
