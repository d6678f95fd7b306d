// Saving a database: the persistent tables in table-list order, each as one
// checksummed section. The writer opens the stream with the exact data size
// and writes no padding bytes itself.
#include <cstring>

#include "kodb/engine/base/crc32.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_file.h"
#include "kodb/engine/index_image.h"
#include "kodb/engine/io/io_callback.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/table.h"
#include "kodb/engine/table_index.h"

namespace Vy::Kodb::IO {
namespace {

// Writes a database as a file header, an offset list and one section per persistent table.
// SaveDatabase first sizes all sections, because the offset list stands before them and Open wants
// the total, and then walks the table list again to write them. The sizing code and WriteTable
// must therefore agree to the byte, and the table list must not change between the two walks.
// WriteBuffer feeds both running CRCs in the FileHandle, while WriteCrc stores one without feeding
// it back.
void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// False only for a template that has been given no storage. WriteTable and TableSectionSize both
// ask here, so that size and content cannot drift apart.
bool StoresRowArea(const Table* table) {
    return !((table->mFlags & KDB_TBLFLAG_TEMPLATE) && table->mMaxRows == 0);
}
// A blob of size 0 leaves no trace in the section, neither bytes nor padding.
bool StoresBlob(const Table* table) { return table->IsReadOnlyData() && table->mBlobSize != 0; }

// Goes to the callback directly, because a checksum must not become part of the running CRCs; it
// still counts in the position from which section offsets are checked.
KDbError WriteCrc(FileHandle* file, uint32_t crc) {
    uint8_t bytes[4];
    Put32(bytes, crc);
    unsigned done = 0;
    const KDbError error = file->mCallbacks->Write(bytes, 4, &done);
    if (error != KDB_ERROR_NONE) return error;
    if (done != 4) return KDB_ERROR_IO;
    file->mBytesWritten += 4;
    return KDB_ERROR_NONE;
}

}  // namespace

// Writes all bytes or reports an error; a short write is KDB_ERROR_IO. Position and CRCs move on
// even after a failure, so they mean something only while no error has occurred.
KDbError WriteBuffer(FileHandle* file, const void* buffer, uint32_t size) {
    KDB_ASSERT(file != nullptr, "fWrite: pFile is NULL");
    KDB_ASSERT(buffer != nullptr, "fWrite: pBuffer is NULL");
    if (file == nullptr || buffer == nullptr) return KDB_ERROR_BADARG;
    unsigned done = 0;
    const KDbError error = file->mCallbacks->Write(const_cast<void*>(buffer), size, &done);
    file->mBytesWritten += size;
    file->mCrcA = KDbCrc32(file->mCrcA, buffer, size);
    file->mCrcC = KDbCrc32(file->mCrcC, buffer, size);
    if (error != KDB_ERROR_NONE) return error;
    return done == size ? KDB_ERROR_NONE : KDB_ERROR_IO;
}

// Header with its CRC, 16 bytes per column and the closing CRC, then the optional parts. A table
// with 3 columns and 10 rows of 12 bytes, without blob or indexes, takes 32 + 4 + 48 + 4 + 120 =
// 208 bytes.
uint32_t TableSectionSize(const Table* table) {
    uint32_t size = 32 + 4 + 16u * table->mNumCols + 4;
    if (StoresRowArea(table)) size += uint32_t(table->mMaxRows) * table->mRowSize;
    if (StoresBlob(table)) size += (table->mBlobSize + 7u) & ~7u;
    for (const TableIndex* index = table->mIndexes; index != nullptr; index = index->mNext)
        if (!index->mIsTemp) size += IndexDefinitionSize(index);
    return size;
}

// Fills one entry per persistent table, so the caller must have allocated that many. Offsets count
// from the first section: if that one takes 208 bytes, the entries are 0 and 208.
uint32_t SaveDatabaseSize(Database* database, TblOffsetList* list) {
    uint32_t total = 0;
    int i = 0;
    for (Table* table = database->mTableList; table != nullptr; table = table->mNext) {
        if ((table->mFlags & KDB_TBLFLAG_PERSISTENT) == 0) continue;
        list[i].mTableRef = table->mTableRef;
        list[i].mOffset = total;
        total += TableSectionSize(table);
        ++i;
    }
    return total;
}

// The order of the parts is the one ReadTableNew and ReadTableAppend expect. Temporary indexes are
// left out of the count, the size and the data alike.
KDbError WriteTable(Table* table, FileHandle* file) {
    // Zeroed, so that bytes 26 to 31, which no field uses, are the same in every save.
    uint8_t header[32] = {};
    const bool rowArea = StoresRowArea(table);
    // The flag is worked out anew on each save. A template loaded without rows keeps it in mFlags,
    // and would carry it wrongly once it has storage.
    uint32_t flags = table->mFlags & ~uint32_t(KDB_TBLFLAG_NOROWAREA);
    if (!rowArea) {
        KDB_ASSERT(table->mNextRow == 0, "WriteTable: template without storage has rows");
        flags |= KDB_TBLFLAG_NOROWAREA;
    }
    uint8_t indexCount = 0;
    for (const TableIndex* index = table->mIndexes; index != nullptr; index = index->mNext)
        if (!index->mIsTemp) ++indexCount;
    Put32(header, flags);
    Put32(header + 4, table->mRowSize);
    Put32(header + 8, table->mDeletedBit);
    Put32(header + 12, table->mBlobSize);
    // Without a row area the planned size is stored instead of 0, so that the loaded template
    // still knows how large to grow.
    const uint16_t rows = rowArea ? table->mMaxRows : table->mTemplateMaxRows;
    header[16] = uint8_t(rows);
    header[17] = uint8_t(rows >> 8);
    header[18] = uint8_t(table->mNextRow);
    header[19] = uint8_t(table->mNextRow >> 8);
    header[20] = uint8_t(table->mDeletedCount);
    header[21] = uint8_t(table->mDeletedCount >> 8);
    header[22] = uint8_t(table->mDeleteChain);
    header[23] = uint8_t(table->mDeleteChain >> 8);
    header[24] = table->mNumCols;
    header[25] = indexCount;
    file->mCrcC = kCrcSeed;
    KDbError error = WriteBuffer(file, header, 32);
    if (error == KDB_ERROR_NONE) error = WriteCrc(file, file->mCrcC);
    // The header's CRC is done; the one at the end of the section covers everything after it.
    file->mCrcC = kCrcSeed;
    for (uint8_t i = 0; i < table->mNumCols && error == KDB_ERROR_NONE; ++i) {
        uint8_t def[16];
        Put32(def, uint32_t(table->mColDefList[i].mType));
        Put32(def + 4, uint32_t(table->mColDefList[i].mBitOffset));
        Put32(def + 8, table->mColDefList[i].mRef);
        Put32(def + 12, table->mColDefList[i].mSize);
        error = WriteBuffer(file, def, 16);
    }
    // The whole area is written, unused and deleted rows included, since the delete chain works by
    // row number.
    if (error == KDB_ERROR_NONE && rowArea && table->mMaxRows > 0)
        error = WriteBuffer(file, table->mRowData, uint32_t(table->mMaxRows) * table->mRowSize);
    if (error == KDB_ERROR_NONE && StoresBlob(table)) {
        error = WriteBuffer(file, table->mBlobData, table->mBlobSize);
        const uint32_t padding = ((table->mBlobSize + 7u) & ~7u) - table->mBlobSize;
        const uint8_t zeros[8] = {};
        // Unlike the padding at the end of the stream, these zeros are written and checksummed; 13
        // blob bytes are followed by 3.
        if (error == KDB_ERROR_NONE && padding > 0) error = WriteBuffer(file, zeros, padding);
    }
    for (TableIndex* index = table->mIndexes; index != nullptr && error == KDB_ERROR_NONE; index = index->mNext) {
        if (index->mIsTemp) continue;
        // The same function sized the section, so the buffer has exactly the length that the
        // offset list allowed for.
        const uint32_t size = IndexDefinitionSize(index);
        auto* bytes = static_cast<uint8_t*>(KDB_ALLOC(size));
        if (bytes == nullptr) return KDB_ERROR_NOMEMORY;
        WriteIndexDefinition(index, bytes);
        error = WriteBuffer(file, bytes, size);
        KDbFree(bytes, int(size));
    }
    if (error == KDB_ERROR_NONE) error = WriteCrc(file, file->mCrcC);
    return error;
}

// Takes two walks over the table list, one to count and size, one to write. Nothing has been
// opened before the sizes are known, and after a successful Open every path reaches Close and
// frees the list.
KDbError SaveDatabase(Database* database, IOCallback* callbacks) {
    MemLabel label(KDB_MEMINFO_SAVE, database->mRef);
    uint32_t count = 0;
    for (Table* table = database->mTableList; table != nullptr; table = table->mNext)
        if (table->mFlags & KDB_TBLFLAG_PERSISTENT) ++count;
    TblOffsetList* list = nullptr;
    if (count > 0) {
        list = static_cast<TblOffsetList*>(KDB_ALLOC(sizeof(TblOffsetList) * count));
        if (list == nullptr) {
            KDB_FAIL("Error in saving database");
            return KDB_ERROR_NOMEMORY;
        }
    }
    const uint32_t sections = count > 0 ? SaveDatabaseSize(database, list) : 0;
    // 28 is the 20-byte header, its CRC and the CRC of the offset list. Two tables with 400 bytes
    // of sections give 400 + 28 + 16 = 444.
    const uint32_t dataSize = sections + 28 + 8 * count;
    const uint32_t padding = callbacks->GetPaddingSize(dataSize);
    FileHandle file{kCrcSeed, kCrcSeed, callbacks, 0, dataSize, dataSize + padding, 0};
    KDbError error = callbacks->Open(dataSize, false);
    if (error != KDB_ERROR_NONE) {
        KDbFree(list, int(sizeof(TblOffsetList) * count));
        return error;
    }
    uint8_t header[20] = {'D', 'B', kVersionHigh, kVersionLow, 0, 0, 0, 0};
    // The total includes the padding and the next field holds the padding alone; IOLoad subtracts
    // the two to get the data size back.
    Put32(header + 8, dataSize + padding);
    Put32(header + 12, padding);
    Put32(header + 16, count);
    error = WriteBuffer(&file, header, 20);
    if (error == KDB_ERROR_NONE) error = WriteCrc(&file, file.mCrcA);
    // The offset list gets a checksum of its own.
    file.mCrcA = kCrcSeed;
    for (uint32_t i = 0; i < count && error == KDB_ERROR_NONE; ++i) {
        uint8_t entry[8];
        Put32(entry, list[i].mTableRef);
        Put32(entry + 4, list[i].mOffset);
        error = WriteBuffer(&file, entry, 8);
    }
    if (error == KDB_ERROR_NONE) error = WriteCrc(&file, file.mCrcA);
    // Read only by the assertion below, hence the attribute for builds in which that expands to
    // nothing.
    [[maybe_unused]] const uint32_t base = file.mBytesWritten;
    uint32_t i = 0;
    for (Table* table = database->mTableList; table != nullptr && error == KDB_ERROR_NONE; table = table->mNext) {
        if ((table->mFlags & KDB_TBLFLAG_PERSISTENT) == 0) continue;
        // Catches a section whose written length differs from its computed one at the start of the
        // next table. i counts persistent tables only, as it does in SaveDatabaseSize.
        KDB_ASSERT(list[i].mTableRef == table->mTableRef && list[i].mOffset == file.mBytesWritten - base,
                   "SaveDatabase: offset list out of step");
        error = WriteTable(table, &file);
        ++i;
    }
    const KDbError closed = callbacks->Close();
    if (error == KDB_ERROR_NONE) error = closed;
    KDbFree(list, int(sizeof(TblOffsetList) * count));
    return error;
}

}  // namespace Vy::Kodb::IO
