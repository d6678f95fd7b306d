// Loading a database stream: every table, or the listed ones reached through
// the offset list. Streams come from outside, so every count, size, column
// placement and delete chain is checked before it is used; a stream that
// does not hold together is refused with KDB_ERROR_IOFORMAT.
#include <cstring>

#include "kodb/engine/base/crc32.h"
#include "kodb/engine/base/error_text.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_file.h"
#include "kodb/engine/index_image.h"
#include "kodb/engine/io/io_callback.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_index.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/table.h"
#include "kodb/engine/table_index.h"

namespace Vy::Kodb {
namespace IO {
namespace {

// Loads tables from a stream whose checksums, counts and offsets are tested step by step.
// Database::IOLoad checks the file header and the offset list, marks the wanted tables in a bit
// set and visits their sections in list order, handing each one to ReadTableNew or
// ReadTableAppend. All payload bytes go through ReadBuffer, which moves the position and both
// running CRCs in the shared FileHandle, so the order of reads decides what a checksum covers. The
// first error stops the work and is returned. A new table joins the database only after its whole
// body has been read, while an append changes a live table and takes refused rows out again.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The bytes are widened before the shift because a promoted int shifted by 24 could run into its
// sign bit. The lowest byte comes first: 10 02 00 00 in hex gives 0x210, which is 528.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Reads a stored checksum through the callback instead of ReadBuffer, so that it does not flow
// into the running CRC it is about to be compared with. The position still moves by 4, since
// section offsets count these bytes.
KDbError ReadCrc(FileHandle* file, uint32_t* crc) {
    uint8_t bytes[4];
    unsigned done = 0;
    const KDbError error = file->mCallbacks->Read(bytes, 4, &done);
    if (error != KDB_ERROR_NONE) return error;
    if (done != 4) return KDB_ERROR_IO;
    file->mBytesWritten += 4;
    *crc = Get32(bytes);
    return KDB_ERROR_NONE;
}

// Passes over bytes that still belong to a checksummed section. They are read through ReadBuffer
// in pieces of at most 512 bytes instead of being sought past, because the section CRC would no
// longer match without them. A size of 1200 takes reads of 512, 512 and 176.
KDbError Skip(FileHandle* file, uint32_t size) {
    uint8_t discard[512];
    while (size > 0) {
        const uint32_t chunk = size < sizeof discard ? size : uint32_t(sizeof discard);
        const KDbError error = ReadBuffer(file, discard, chunk);
        if (error != KDB_ERROR_NONE) return error;
        size -= chunk;
    }
    return KDB_ERROR_NONE;
}

// Lets ReadIndexDefinition pull its bytes through ReadBuffer, so that index data is counted and
// checksummed like the rest of the section.
class FileReader final : public ByteReader {
  public:
    explicit FileReader(FileHandle* file) : mFile(file) {}
    KDbError Read(void* buffer, uint32_t size) override { return ReadBuffer(mFile, buffer, size); }

  private:
    // Borrowed: the handle lives in IOLoad and must outlast the reader.
    FileHandle* mFile;
};

// Picks the fields out of the 32 raw bytes at the same places where WriteTable puts them; the two
// must change together. Bytes 26 to 31 are not looked at. No value is judged here, which is why
// ReadTableNew and ReadTableAppend call HeaderSound.
void ParseHeader(const uint8_t* in, TableHeader* header) {
    header->mFlags = Get32(in);
    header->mRowSize = Get32(in + 4);
    header->mDeletedBit = Get32(in + 8);
    header->mBlobSize = Get32(in + 12);
    header->mMaxRows = Get16(in + 16);
    header->mNextRow = Get16(in + 18);
    header->mDeletedCount = Get16(in + 20);
    header->mDeleteChain = Get16(in + 22);
    header->mNumCols = in[24];
    header->mNumIndexes = in[25];
}

// Both flags are needed: the no-row-area flag on a table that is not a template is ignored, and
// its rows are expected in the stream.
bool NoRowArea(const TableHeader* header) {
    return (header->mFlags & KDB_TBLFLAG_TEMPLATE) && (header->mFlags & KDB_TBLFLAG_NOROWAREA);
}

// Tests the header's numbers against each other before any of them sizes an allocation or a read.
// A section without a row area must not claim used or deleted rows.
bool HeaderSound(const TableHeader* h) {
    if (h->mRowSize == 0 || h->mRowSize % 4 != 0 || h->mRowSize > kMaxRowSize) return false;
    // The deleted mark has to be the last bit of the row. A row of 12 bytes has 96 bits, so only
    // 95 is accepted.
    if (h->mDeletedBit != h->mRowSize * 8 - 1) return false;
    if (h->mNumCols > MAXCOLUMNS) return false;
    if (NoRowArea(h)) return h->mNextRow == 0 && h->mDeletedCount == 0;
    return h->mNextRow <= h->mMaxRows && h->mDeletedCount <= h->mNextRow;
}

// Undoes a partly built table, so each member is tested before it is freed. It is meant for tables
// that LinkIntoDatabase has not seen, as nothing here takes the table off a database list. The
// sizes handed to KDbFree must be the ones used for the allocations.
void ReleaseTable(Table* table) {
    while (table->mIndexes != nullptr) {
        TableIndex* index = table->mIndexes;
        // The next pointer is taken before Release, after which the index must not be touched.
        table->mIndexes = index->mNext;
        index->Release();
    }
    if (table->mRowData != nullptr) KDbFree(table->mRowData, int(Table::StorageBytes(table->mMaxRows, table->mRowSize)));
    if (table->mBlobData != nullptr) KDbFree(table->mBlobData, int(table->mBlobSize));
    Table::FreeObject(table);
}

// Deletes every row of a table before an append replaces its content.
void EmptyTable(Table* table) {
    table->FreeCache();
    // The in-use flag is up only while rows are being deleted, and it comes down again before the
    // table is reset.
    table->mFlags |= KDB_TBLFLAG_INUSE;
    for (uint16_t row = 0; row < table->mNextRow; ++row)
        if (!table->GetRowDeleted(row)) table->DeleteRowEverywhere(row);
    table->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    table->ResetWhenAllDeleted();
}

// Takes the rows [first, end) of a one-piece append out of the table again
// once an index has refused the first of them; none of them is in an index.
void DropAppendedRows(Table* table, uint32_t first, uint32_t end) {
    // Walks from the last row down. The comparison uses the value before the decrement, so the
    // unsigned counter also stops correctly when first is 0: with first 0 and end 3 the rows are
    // 2, 1, 0.
    for (uint32_t r = end; r-- > first;) {
        const uint16_t row = uint16_t(r);
        // Rows that came in as deleted are already on the chain read with them and are left alone.
        // The second argument has the meaning it has in ReadTableRow: false for the row just below
        // mNextRow, true for a row further down. mNextRow is read afresh on every turn.
        if (!table->GetRowDeleted(row)) table->GiveBackRow(row, r + 1 != table->mNextRow);
    }
    table->ResetWhenAllDeleted();
}

}  // namespace

// Reads exactly size bytes or fails; a short read counts as KDB_ERROR_IO. Both CRCs are fed on
// every success, and callers reset the one they need at the start of the stretch it covers.
KDbError ReadBuffer(FileHandle* file, void* buffer, uint32_t size) {
    KDB_ASSERT(file != nullptr, "fRead: pFile is NULL");
    KDB_ASSERT(buffer != nullptr, "fRead: pBuffer is NULL");
    if (file == nullptr || buffer == nullptr) return KDB_ERROR_BADARG;
    unsigned done = 0;
    const KDbError error = file->mCallbacks->Read(buffer, size, &done);
    // Despite its name the counter is the stream position while loading. It moves by the requested
    // size even when the read fails, which does no harm because callers stop on the error.
    file->mBytesWritten += size;
    if (error != KDB_ERROR_NONE) return error;
    if (done != size) return KDB_ERROR_IO;
    file->mCrcA = KDbCrc32(file->mCrcA, buffer, size);
    file->mCrcC = KDbCrc32(file->mCrcC, buffer, size);
    return KDB_ERROR_NONE;
}

// Builds a table from its section in the stored order: column definitions, row area, blob, index
// definitions. The caller has already read the header and reads the closing CRC itself. On any
// failure the unlinked table is released, so the database never shows half of it.
KDbError ReadTableNew(Database* database, const TableHeader* header, uint32_t tableRef, FileHandle* file) {
    if (!HeaderSound(header)) return KDB_ERROR_IOFORMAT;
    MemLabel label(KDB_MEMINFO_TABLEREAD, database->mRef, tableRef);
    Table* table = Table::AllocateObject(header->mNumCols);
    if (table == nullptr) {
        KDB_FAIL("ReadTableNew: memory allocation failed");
        return KDB_ERROR_NOMEMORY;
    }
    table->mDatabase = database;
    table->mTableRef = tableRef;
    table->mRowSize = header->mRowSize;
    table->mDeletedBit = header->mDeletedBit;
    table->mMaxRows = table->mTemplateMaxRows = header->mMaxRows;
    table->mNextRow = header->mNextRow;
    table->mDeletedCount = header->mDeletedCount;
    table->mDeleteChain = header->mDeleteChain;
    // In-use is a state of the running engine, so a value carried by the stream is dropped.
    table->mFlags = header->mFlags & ~uint32_t(KDB_TBLFLAG_INUSE);
    // The size stays in mTemplateMaxRows while mMaxRows becomes 0, so no row storage is allocated
    // here. ReadTableAppend uses the kept number to create the storage when the first rows arrive.
    if (NoRowArea(header)) table->mMaxRows = 0;
    KDbError error = KDB_ERROR_NONE;
    for (uint8_t i = 0; i < header->mNumCols && error == KDB_ERROR_NONE; ++i) {
        uint8_t def[16];
        error = ReadBuffer(file, def, 16);
        table->mColDefList[i] = {int32_t(Get32(def)), int32_t(Get32(def + 4)), Get32(def + 8), Get32(def + 12)};
    }
    if (error == KDB_ERROR_NONE && table->mMaxRows > 0) {
        const uint32_t bytes = Table::StorageBytes(table->mMaxRows, table->mRowSize);
        table->mRowData = static_cast<uint8_t*>(KDB_ALLOC(bytes));
        if (table->mRowData == nullptr) {
            KDB_FAIL("ReadTableNew: memory allocation failed");
            error = KDB_ERROR_NOMEMORY;
        } else {
            // The stream supplies only mMaxRows * mRowSize bytes; whatever StorageBytes adds to
            // that stays zero.
            std::memset(table->mRowData, 0, bytes);
            error = ReadBuffer(file, table->mRowData, uint32_t(table->mMaxRows) * table->mRowSize);
        }
    }
    if (error == KDB_ERROR_NONE && table->IsReadOnlyData() && header->mBlobSize != 0) {
        // The limit is tested before the allocation, because the size comes straight from the
        // stream and HeaderSound does not look at it.
        if (header->mBlobSize > kMaxBlobSize) {
            error = KDB_ERROR_IOFORMAT;
        } else {
            table->mBlobData = static_cast<uint8_t*>(KDB_ALLOC(header->mBlobSize));
            if (table->mBlobData == nullptr) {
                error = KDB_ERROR_NOMEMORY;
            } else {
                // Set only once the memory exists, so that ReleaseTable frees the blob with its
                // true size.
                table->mBlobSize = header->mBlobSize;
                error = ReadBuffer(file, table->mBlobData, header->mBlobSize);
                // Rounds the blob up to a multiple of 8. For 13 bytes, 13 + 7 = 20 is cut to 16,
                // which leaves 3 bytes of padding; 16 bytes need none.
                const uint32_t padding = ((header->mBlobSize + 7u) & ~7u) - header->mBlobSize;
                if (error == KDB_ERROR_NONE && padding > 0) {
                    // The padding is sought past, so the position and both CRCs have to be moved
                    // by hand. WriteTable wrote zeros here and included them in its checksum,
                    // hence the zeros fed in.
                    error = file->mCallbacks->Seek(int(padding));
                    file->mBytesWritten += padding;
                    const uint8_t zeros[8] = {};
                    file->mCrcA = KDbCrc32(file->mCrcA, zeros, padding);
                    file->mCrcC = KDbCrc32(file->mCrcC, zeros, padding);
                }
                if (error != KDB_ERROR_NONE) Util::DebugDeath(error);
            }
        }
    }
    // Needs the column definitions and the rows in place, and has to come before the index
    // definitions, which are read against this table.
    if (error == KDB_ERROR_NONE) error = table->ValidateLayout();
    if (error != KDB_ERROR_NONE) {
        ReleaseTable(table);
        return error;
    }
    FileReader reader(file);
    for (int i = 0; i < header->mNumIndexes && error == KDB_ERROR_NONE; ++i)
        error = ReadIndexDefinition(table, reader, false);
    if (error != KDB_ERROR_NONE) {
        ReleaseTable(table);
        return error;
    }
    // Linking comes last because ReleaseTable, used on the error paths above, does not unlink.
    table->LinkIntoDatabase();
    table->mTriggerCount = 0;
    for (TableTrigger& slot : table->mTriggers) slot = nullptr;
    return KDB_ERROR_NONE;
}

// Reads one stored row into a free slot and adds it to the indexes. With skip set, the row is only
// consumed for the checksum. Fresh slots below mMaxRows are used first, then the delete chain.
// KDB_ERROR_ROWDELETED means that the source row was a deleted one: its bytes are consumed and its
// slot is given back, so a caller can carry on.
KDbError ReadTableRow(Table* table, FileHandle* file, bool skip) {
    if (table->mRowSize > kMaxRowSize) return KDB_ERROR_IOFORMAT;
    if (skip) return Skip(file, table->mRowSize);
    uint16_t row;
    bool fromChain = false;
    if (table->mNextRow < table->mMaxRows) {
        row = table->mNextRow++;
    } else if (table->mDeletedCount > 0) {
        row = table->mDeleteChain;
        // The chain head must name a used row that is marked deleted; otherwise following it would
        // overwrite a live row or leave the used range.
        const bool sound = row < table->mNextRow && table->GetRowDeleted(row);
        KDB_ASSERT(sound, "_KDbTblInsertRow: Delete chain corrupted");
        if (!sound) return KDB_ERROR_INTERNAL;
        // The link has to be fetched before ReadBuffer overwrites the slot.
        table->mDeleteChain = table->GetDeleteLink(row);
        --table->mDeletedCount;
        fromChain = true;
    } else {
        return KDB_ERROR_MAXROWS;
    }
    KDbError error = ReadBuffer(file, table->RowPtr(row), table->mRowSize);
    if (error == KDB_ERROR_NONE && table->GetRowDeleted(row)) error = KDB_ERROR_ROWDELETED;
    if (error == KDB_ERROR_NONE) error = table->AddRowToIndexes(row);
    // fromChain tells GiveBackRow how the slot was obtained: by raising mNextRow or by taking the
    // head of the delete chain.
    if (error != KDB_ERROR_NONE) table->GiveBackRow(row, fromChain);
    return error;
}

// Adds the rows of a section to an existing table with the same columns. There are three ways in:
// the source layout as a whole into an empty table, a block behind the last used row, or row by
// row into whatever slots are free. Afterwards the unused part of the source row area and the
// index definitions are still consumed, so that the caller finds the section CRC next.
KDbError ReadTableAppend(Table* table, const TableHeader* header, uint32_t, FileHandle* file) {
    if (table->IsReadOnlyData()) {
        KDB_FAIL("ReadTableAppend: Cannot append to a table that uses BLOBs");
        return KDB_ERROR_UNSUPPORTED;
    }
    if (header->mFlags & (KDB_TBLFLAG_VARSTRING | KDB_TBLFLAG_HUFFMAN)) {
        KDB_FAIL("ReadTableAppend: Cannot append from a table that uses BLOBs");
        return KDB_ERROR_UNSUPPORTED;
    }
    if (!HeaderSound(header)) return KDB_ERROR_IOFORMAT;
    table->FreeCache();
    // Live rows only: 10 used rows with 3 deleted among them need 7 places. HeaderSound has made
    // sure that this cannot go below zero.
    const uint32_t newRows = uint32_t(header->mNextRow - header->mDeletedCount);
    // A template that has had no rows so far has no storage yet. It gets its full size now, and
    // only if there is a row to store.
    if (newRows > 0 && (table->mFlags & KDB_TBLFLAG_TEMPLATE) && table->mMaxRows == 0 && table->mTemplateMaxRows > 0) {
        const KDbError error = table->IncreaseRowNumber(table->mTemplateMaxRows);
        if (error != KDB_ERROR_NONE) return error;
    }
    // Slots never used plus slots that can be reused. With 100 rows at most, 90 used and 5 of them
    // deleted, the room is 10 + 5 = 15.
    const uint32_t room = uint32_t(table->mMaxRows) - table->mNextRow + table->mDeletedCount;
    if (newRows > room) {
        KDB_FAIL("ReadTableAppend: Not enough room to append rows");
        return KDB_ERROR_MAXROWS;
    }
    if (header->mNumCols != table->mNumCols) {
        KDB_FAIL("ReadTableAppend: Column count mismatch");
        return KDB_ERROR_DEFMISMATCH;
    }
    KDbError error = KDB_ERROR_NONE;
    bool mismatch = false;
    for (uint8_t i = 0; i < header->mNumCols && error == KDB_ERROR_NONE; ++i) {
        uint8_t def[16];
        error = ReadBuffer(file, def, 16);
        const ColDef& own = table->mColDefList[i];
        if (int32_t(Get32(def)) != own.mType || int32_t(Get32(def + 4)) != own.mBitOffset || Get32(def + 8) != own.mRef ||
            Get32(def + 12) != own.mSize)
            mismatch = true;
    }
    if (error != KDB_ERROR_NONE) return error;
    // Equal definitions with another row width would misplace every row.
    if (mismatch || header->mRowSize != table->mRowSize) {
        KDB_FAIL("ReadTableAppend: Column definition mismatch");
        return KDB_ERROR_DEFMISMATCH;
    }
    // The number of row slots present in the stream, including unused ones. The row area is
    // written at full mMaxRows length, so this many rows must be consumed, however few are live.
    const uint32_t stored = NoRowArea(header) ? 0 : header->mMaxRows;
    uint32_t consumed = 0;
    uint32_t onePieceStart = 0;
    uint32_t onePieceCount = 0;
    const uint32_t rowSize = table->mRowSize;
    if (header->mNextRow != 0) {
        // With no used rows in the table, the source rows keep their numbers, so its delete chain
        // and deleted count can be taken over unchanged.
        if (table->mNextRow == 0 && header->mNextRow <= table->mMaxRows) {
            error = ReadBuffer(file, table->mRowData, uint32_t(header->mNextRow) * rowSize);
            consumed = header->mNextRow;
            table->mNextRow = header->mNextRow;
            table->mDeletedCount = header->mDeletedCount;
            table->mDeleteChain = header->mDeleteChain;
            onePieceStart = 0;
            onePieceCount = header->mNextRow;
            if (error == KDB_ERROR_NONE && table->ValidateLayout() != KDB_ERROR_NONE) error = KDB_ERROR_IOFORMAT;
            if (error != KDB_ERROR_NONE) {
                // The chain and counts must be in the table for ValidateLayout to test them, so a
                // refusal has to put back the empty state: zeroed rows, no used rows and
                // MAXTABLEROWS as the chain end.
                std::memset(table->mRowData, 0, size_t(header->mNextRow) * rowSize);
                table->mNextRow = 0;
                table->mDeletedCount = 0;
                table->mDeleteChain = MAXTABLEROWS;
                return error;
            }
        } else if (header->mDeletedCount == 0 && uint32_t(table->mNextRow) + header->mNextRow <= table->mMaxRows) {
            // Example: 4 used rows, room for 10, and 5 source rows without deletions. 4 + 5 fits,
            // so the block lands in rows 4 to 8 and mNextRow becomes 9.
            onePieceStart = table->mNextRow;
            onePieceCount = header->mNextRow;
            error = ReadBuffer(file, table->RowPtr(table->mNextRow), uint32_t(header->mNextRow) * rowSize);
            consumed = header->mNextRow;
            bool deletedAmongThem = false;
            // The header promised no deleted rows. One found here would be on no delete chain and
            // missing from mDeletedCount, so the block is refused.
            for (uint32_t r = 0; r < onePieceCount && error == KDB_ERROR_NONE; ++r)
                deletedAmongThem |= table->GetRowDeleted(uint16_t(onePieceStart + r));
            if (error == KDB_ERROR_NONE && deletedAmongThem) error = KDB_ERROR_IOFORMAT;
            if (error != KDB_ERROR_NONE) {
                std::memset(table->RowPtr(table->mNextRow), 0, size_t(header->mNextRow) * rowSize);
                return error;
            }
            // Raised only after the block has passed, so a refused block never counts as used
            // rows.
            table->mNextRow = uint16_t(table->mNextRow + header->mNextRow);
        } else {
            uint32_t added = 0;
            // Ends when all live rows are in or the stored rows run out. Deleted source rows raise
            // consumed but not added, because ReadTableRow hands their slots back.
            while (added < newRows && consumed < stored && error == KDB_ERROR_NONE) {
                error = ReadTableRow(table, file, false);
                ++consumed;
                if (error == KDB_ERROR_ROWDELETED) {
                    error = KDB_ERROR_NONE;
                } else if (error == KDB_ERROR_NONE) {
                    ++added;
                }
            }
        }
    }
    // The rows read in one piece join every index before anything else is
    // read, so that a later failure leaves them live and indexed alike.
    if (error == KDB_ERROR_NONE) {
        for (uint32_t r = 0; r < onePieceCount && error == KDB_ERROR_NONE; ++r) {
            const uint16_t row = uint16_t(onePieceStart + r);
            if (!table->GetRowDeleted(row)) error = table->AddRowToIndexes(row);
            // As a row-by-row append would, the append stops at the refused
            // row: it and the rows after it leave the table.
            if (error != KDB_ERROR_NONE) DropAppendedRows(table, row, onePieceStart + onePieceCount);
        }
    }
    if (error == KDB_ERROR_NONE && consumed < stored) {
        // The rest lands in the unused slots as stored (the next unused row
        // stays), so that the row storage and its checksum are the source's.
        const uint32_t rest = stored - consumed;
        // Continuing the example at row 9 of 10: a source with 6 stored rows leaves 1, which fits
        // into the last slot, while one with 8 leaves 3, which are skipped. mNextRow does not
        // move, so these rows stay unused.
        if (table->mDeletedCount == 0 && uint32_t(table->mNextRow) + rest <= table->mMaxRows) {
            error = ReadBuffer(file, table->RowPtr(table->mNextRow), rest * rowSize);
        } else {
            error = Skip(file, rest * rowSize);
        }
        consumed = stored;
    }
    FileReader reader(file);
    // Even for a table that has its own indexes the definitions must be read, as the section CRC
    // lies behind them and covers their bytes.
    for (int i = 0; i < header->mNumIndexes && error == KDB_ERROR_NONE; ++i)
        error = ReadIndexDefinition(table, reader, true);
    // onePieceCount also covers a source whose rows are all deleted: newRows is then 0, yet the
    // row area has changed.
    if (error == KDB_ERROR_NONE && (onePieceCount > 0 || newRows > 0)) table->mFlags |= KDB_TBLFLAG_MODIFIED;
    return error;
}

}  // namespace IO

// Loads the tables named in tableRefs, a list ended by INVALIDTABLEREF, or every table when it is
// null. The type decides what happens to a table that already exists. Close is called on every
// path after a successful Open.
KDbError Database::IOLoad(const uint32_t* tableRefs, LoadType type, IOCallback* callbacks) {
    MemLabel label(KDB_MEMINFO_LOAD, mRef);
    if (type < KDB_LOAD_REPLACE || type > KDB_LOAD_CLEARAPPEND) {
        KDB_FAIL("IOLoad: unknown eLoadType");
        return KDB_ERROR_BADARG;
    }
    FileHandle file{kCrcSeed, kCrcSeed, callbacks, 1, 0, 0, 0};
    KDbError error = callbacks->Open(0, true);
    if (error != KDB_ERROR_NONE) return error;
    uint8_t header[20];
    error = IO::ReadBuffer(&file, header, 20);
    if (error == KDB_ERROR_NONE) {
        if (header[0] != 'D' || header[1] != 'B') {
            KDB_FAIL("IOLoad: 'DB' missing");
            error = KDB_ERROR_IOFORMAT;
        } else if (header[2] != IO::kVersionHigh || header[3] != IO::kVersionLow) {
            KDB_FAIL("IOLoad: Version number mismatch");
            error = KDB_ERROR_VERSION;
        } else if (header[4] != 0) {
            KDB_FAIL("IOLoad: Endian mismatch");
            error = KDB_ERROR_VERSION;
        }
    }
    const uint32_t total = IO::Get32(header + 8);
    file.mTotalSize = total;
    file.mDataSize = total - IO::Get32(header + 12);
    const uint32_t count = IO::Get32(header + 16);
    uint32_t crc = 0;
    if (error == KDB_ERROR_NONE) error = IO::ReadCrc(&file, &crc);
    if (error == KDB_ERROR_NONE && crc != file.mCrcA) {
        KDB_FAIL("IOLoad: Table Header CRC check failed");
        error = KDB_ERROR_IOCRC;
    }
    // Starts the second stretch of mCrcA, which covers the offset list alone.
    file.mCrcA = kCrcSeed;
    // Bounds the count before it sizes the list, the bit set and the loops.
    if (error == KDB_ERROR_NONE && count > IO::kMaxTables) error = KDB_ERROR_IOFORMAT;
    TblOffsetList* list = nullptr;
    uint8_t* selected = nullptr;
    const uint32_t listBytes = count * 8;
    if (error == KDB_ERROR_NONE && count > 0) {
        list = static_cast<TblOffsetList*>(KDB_ALLOC(listBytes));
        selected = static_cast<uint8_t*>(KDB_ALLOC((count + 7) / 8));
        if (list == nullptr || selected == nullptr) error = KDB_ERROR_NOMEMORY;
    }
    if (error == KDB_ERROR_NONE && count > 0) {
        std::memset(selected, 0, (count + 7) / 8);
        uint8_t* raw = reinterpret_cast<uint8_t*>(list);
        error = IO::ReadBuffer(&file, raw, listBytes);
        // raw and list are the same memory. Each entry is decoded in place, after ReadBuffer has
        // already taken the checksum over the bytes as stored.
        for (uint32_t i = 0; i < count && error == KDB_ERROR_NONE; ++i)
            list[i] = {IO::Get32(raw + 8 * i), IO::Get32(raw + 8 * i + 4)};
        if (error == KDB_ERROR_NONE) error = IO::ReadCrc(&file, &crc);
        if (error == KDB_ERROR_NONE && crc != file.mCrcA) {
            KDB_FAIL("IOLoad: Table OffsetLst CRC check failed");
            error = KDB_ERROR_IOCRC;
        }
    }
    if (error == KDB_ERROR_NONE) {
        KDB_ASSERT(count > 0 || tableRefs != nullptr, "0 < numTbls");
        if (tableRefs == nullptr) {
            for (uint32_t i = 0; i < count; ++i) selected[i / 8] |= uint8_t(1u << (i % 8));
        } else {
            // All references are resolved before a table is touched, so one missing name stops the
            // load with the database unchanged. A name given twice sets the same bit again and
            // loads once.
            for (int r = 0; tableRefs[r] != INVALIDTABLEREF && error == KDB_ERROR_NONE; ++r) {
                uint32_t i = 0;
                while (i < count && list[i].mTableRef != tableRefs[r]) ++i;
                if (i == count) {
                    error = KDB_ERROR_TABLENOTFOUND;
                } else {
                    // One bit per list entry: entry 10 is bit 2 of byte 1.
                    selected[i / 8] |= uint8_t(1u << (i % 8));
                }
            }
        }
    }
    // Offsets in the list count from here, the first byte behind the offset list and its CRC.
    const uint32_t base = file.mBytesWritten;
    for (uint32_t i = 0; i < count && error == KDB_ERROR_NONE; ++i) {
        if ((selected[i / 8] & (1u << (i % 8))) == 0) continue;
        // The distance to the wanted section, in 64 bits so that it can be negative. With base 44
        // and offset 100, the target is 144: right after a loaded first section of 100 bytes the
        // distance is 0, and after a skipped one it is 100.
        const int64_t delta = int64_t(list[i].mOffset) + base - file.mBytesWritten;
        if (delta > 0) {
            if (delta > 0x7FFFFFFF) {
                error = KDB_ERROR_IOFORMAT;
                break;
            }
            error = callbacks->Seek(int(delta));
            if (error != KDB_ERROR_NONE) break;
            // Seek does not go through ReadBuffer, so the position is set by hand for the next
            // distance.
            file.mBytesWritten = uint32_t(list[i].mOffset + base);
        } else if (delta < 0) {
            // Sections cannot overlap: a stream that says so is not sound.
            error = KDB_ERROR_IOFORMAT;
            break;
        }
        file.mCrcC = kCrcSeed;
        uint8_t rawHeader[32];
        error = IO::ReadBuffer(&file, rawHeader, 32);
        if (error == KDB_ERROR_NONE) error = IO::ReadCrc(&file, &crc);
        if (error == KDB_ERROR_NONE && crc != file.mCrcC) {
            KDB_FAIL("IOLoad: Table Header CRC check failed");
            error = KDB_ERROR_IOCRC;
        }
        // The table header has its own CRC. From here mCrcC covers the rest of the section, up to
        // the check behind the switch.
        file.mCrcC = kCrcSeed;
        if (error != KDB_ERROR_NONE) break;
        TableHeader tableHeader;
        IO::ParseHeader(rawHeader, &tableHeader);
        const uint32_t tableRef = list[i].mTableRef;
        Table* existing = InternalFindTable(tableRef);
        switch (type) {
            case KDB_LOAD_REPLACE:
                // The old table has to be gone before ReadTableNew links another one with the same
                // reference. If it cannot be destroyed, nothing is read and that error ends the
                // load.
                if (existing != nullptr) error = existing->InternalDestroy();
                if (error == KDB_ERROR_NONE) error = IO::ReadTableNew(this, &tableHeader, tableRef, &file);
                break;
            case KDB_LOAD_CLEARAPPEND:
                if (existing != nullptr) {
                    // Keeps the table object and only removes its rows, so the append below starts
                    // from an emptied table.
                    IO::EmptyTable(existing);
                    error = IO::ReadTableAppend(existing, &tableHeader, tableRef, &file);
                } else {
                    error = IO::ReadTableNew(this, &tableHeader, tableRef, &file);
                }
                break;
            case KDB_LOAD_NEWONLY:
                error = existing != nullptr ? KDB_ERROR_TABLEEXISTS
                                            : IO::ReadTableNew(this, &tableHeader, tableRef, &file);
                break;
            case KDB_LOAD_APPEND:
                error = existing != nullptr ? IO::ReadTableAppend(existing, &tableHeader, tableRef, &file)
                                            : IO::ReadTableNew(this, &tableHeader, tableRef, &file);
                break;
        }
        if (error == KDB_ERROR_NONE) error = IO::ReadCrc(&file, &crc);
        if (error == KDB_ERROR_NONE && crc != file.mCrcC) {
            KDB_FAIL("IOLoad: Table CRC check failed");
            error = KDB_ERROR_IOCRC;
        }
    }
    KDbFree(list, int(listBytes));
    KDbFree(selected, int((count + 7) / 8));
    const KDbError closed = callbacks->Close();
    // An error from loading takes precedence; the result of Close counts only when everything
    // before it went well.
    if (error == KDB_ERROR_NONE) error = closed;
    return error;
}

}  // namespace Vy::Kodb
