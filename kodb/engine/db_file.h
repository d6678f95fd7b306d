// The database file: a 16-byte header ("DB", version 0.8, byte order 0, total
// size, padding size), the table count and CRC A, the table offset list and
// CRC B, then one section per persistent table: a 32-byte header and CRC C,
// the column definitions, the row area, the blob area (padded to 8 bytes)
// and the index definitions, closed by CRC D. All integers are
// little-endian; every CRC is CRC-32/MPEG-2 over the bytes since its reset.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class Database;
class Table;
class IOCallback;

struct FileHandle {
    uint32_t mCrcA;  // CRC A and CRC B
    uint32_t mCrcC;  // CRC C and CRC D
    IOCallback* mCallbacks;
    uint8_t mLoading;
    uint32_t mDataSize;
    uint32_t mTotalSize;
    uint32_t mBytesWritten;
};

struct TableHeader {
    uint32_t mFlags;
    uint32_t mRowSize;
    uint32_t mDeletedBit;
    uint32_t mBlobSize;
    uint16_t mMaxRows;
    uint16_t mNextRow;
    uint16_t mDeletedCount;
    uint16_t mDeleteChain;
    uint8_t mNumCols;
    uint8_t mNumIndexes;
    uint8_t mPad[6];
};
static_assert(sizeof(TableHeader) == 32);

struct TblOffsetList {
    uint32_t mTableRef;
    uint32_t mOffset;
};

namespace IO {

constexpr uint8_t kVersionHigh = 0;
constexpr uint8_t kVersionLow = 8;
// Limits on what a stream may ask the reader to allocate.
constexpr uint32_t kMaxTables = 0x10000;
constexpr uint32_t kMaxBlobSize = 0x4000000;
// The widest row a table can be created with (row bits / 8 fit 16 bits).
constexpr uint32_t kMaxRowSize = 0xFFFF;

KDbError SaveDatabase(Database* database, IOCallback* callbacks);
KDbError ReadBuffer(FileHandle* file, void* buffer, uint32_t size);
KDbError WriteBuffer(FileHandle* file, const void* buffer, uint32_t size);
uint32_t SaveDatabaseSize(Database* database, TblOffsetList* list);
uint32_t TableSectionSize(const Table* table);
KDbError WriteTable(Table* table, FileHandle* file);
KDbError ReadTableNew(Database* database, const TableHeader* header, uint32_t tableRef, FileHandle* file);
KDbError ReadTableAppend(Table* table, const TableHeader* header, uint32_t tableRef, FileHandle* file);
KDbError ReadTableRow(Table* table, FileHandle* file, bool skip);

}  // namespace IO
}  // namespace Vy::Kodb
