// Databases: creation, destruction, their tables, renaming, checksums and
// copying of tables into another database.
#include "kodb/engine/database.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kodb/engine/base/bit_data.h"
#include "kodb/engine/base/crc32.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/table.h"

namespace Vy::Kodb {
namespace {

// Implements the life cycle of databases and the operations that walk their table lists. Entry
// points take DbLock before touching a list, and those that work on a database's tables give up
// while its busy flag is set. CopyTables calls CreateTable on the destination with the lock
// already held, so DbLock has to nest. The three checksums differ in coverage: whole row areas,
// live rows as stored, or live rows with blob offsets replaced by a checksum of the blob content.
constexpr const char* kBusy = "AsyncLoading is progress - db is locked";

// A null list selects every table, while a non-null list with count 0 selects none. Only
// membership matters, so the order of the refs and repeated refs do not change a checksum.
bool Listed(const unsigned* refs, unsigned count, uint32_t ref) {
    if (refs == nullptr) return true;
    for (unsigned i = 0; i < count; ++i)
        if (refs[i] == ref) return true;
    return false;
}

void SortUnsigned(uint32_t* values, int count) { std::sort(values, values + count); }

}  // namespace

// Fills in the fields before AddDatabase receives the object. It takes no lock itself and relies
// on the caller to hold DbLock, as Create does.
Database::Database(unsigned dbRef)
    : mRef(dbRef),
      mQueryList(nullptr),
      mTableList(nullptr),
      mNext(nullptr),
      mSentinel(SENTINEL),
      mSpare(0),
      mAsyncLoadInProgress(0) {
    DbManager::AddDatabase(this);
}

// A non-zero ref already in use returns the existing database together with KDB_ERROR_DBEXISTS, so
// a non-null result alone does not mean a new database. Ref 0 skips that test and gets a new
// object on each successful call.
Database* Database::Create(unsigned dbRef, KDbError* error) {
    DbLock lock;
    KDbError local;
    if (error == nullptr) error = &local;
    if (Database* existing = DbManager::FindDbWithoutLockCheck(dbRef); existing != nullptr && dbRef != 0) {
        *error = KDB_ERROR_DBEXISTS;
        return existing;
    }
    void* memory;
    {
        MemLabel label(KDB_MEMINFO_DATABASE, dbRef);
        memory = KDB_ALLOC(sizeof(Database));
    }
    if (memory == nullptr) {
        *error = KDB_ERROR_NOMEMORY;
        return nullptr;
    }
    *error = KDB_ERROR_NONE;
    return new (memory) Database(dbRef);
}

KDbError Database::Destroy() {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    // Each pass takes the head again, so the loop relies on InternalDestroy to unlink the table.
    // If one fails, the database stays listed, but the tables destroyed before it are gone.
    while (mTableList != nullptr) {
        const KDbError error = mTableList->InternalDestroy();
        if (error != KDB_ERROR_NONE) return error;
    }
    if (DbManager::sDatabaseList == this) {
        DbManager::sDatabaseList = mNext;
    } else {
        Database* previous = DbManager::sDatabaseList;
        while (previous != nullptr && previous->mNext != this) previous = previous->mNext;
        KDB_ASSERT(previous != nullptr, "Can't destroy a table that is not in the databases list!");
        if (previous != nullptr) previous->mNext = mNext;
    }
    // Create built the object with placement new in KDB_ALLOC memory, hence the explicit
    // destructor call and the free with the same size. No member may be touched after this.
    this->~Database();
    KDbFree(this, sizeof(Database));
    return KDB_ERROR_NONE;
}

KDbError Database::CreateTable(int tableRef, const ColDef* colDefs, uint16_t maxRows, Table** out) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    KDbError error = KDB_ERROR_NONE;
    Table* table = Table::Create(this, uint32_t(tableRef), colDefs, maxRows, &error);
    if (out != nullptr) *out = table;
    return error;
}

KDbError Database::DestroyTable(int tableRef) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    Table* table = InternalFindTable(uint32_t(tableRef));
    if (table == nullptr) return KDB_ERROR_TABLENOTFOUND;
    return table->InternalDestroy();
}

Table* Database::InternalFindTable(unsigned tableRef) const {
    for (Table* table = mTableList; table != nullptr; table = table->mNext) {
        KDB_ASSERT(table->mSentinel == SENTINEL, "table->mSentinel == SENTINEL");
        if (table->mTableRef == tableRef) return table;
    }
    return nullptr;
}

Table* Database::FindTable(unsigned tableRef) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return nullptr;
    }
    return InternalFindTable(tableRef);
}

// Takes no lock, so the caller must hold DbLock. On entry *maxItems is the room in the list, on
// return the total number of tables, which can be larger: with 5 tables and room for 3, three
// pointers are written and *maxItems becomes 5.
KDbError Database::InternalListAllTables(Table** list, int* maxItems) {
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    if (maxItems == nullptr) {
        KDB_FAIL("KDbEnum: maxItems is NULL");
        return KDB_ERROR_BADARG;
    }
    // A null list turns the call into a pure count, because zero room keeps the loop from writing.
    if (list == nullptr) *maxItems = 0;
    int room = *maxItems;
    int count = 0;
    for (Table* table = mTableList; table != nullptr; table = table->mNext) {
        if (room > 0) {
            list[count] = table;
            --room;
        }
        ++count;
    }
    *maxItems = count;
    return KDB_ERROR_NONE;
}

KDbError Database::ListAllTables(Table** list, int* maxItems) {
    DbLock lock;
    return InternalListAllTables(list, maxItems);
}

// Finds the lowest free ref from 0x100 upwards. Nothing is reserved: the ref stays free only until
// some table is created with it.
KDbError Database::GetUnusedTableRef(unsigned* out) {
    DbLock lock;
    if (out == nullptr) {
        KDB_FAIL("KDbTblTempRefGet: pTblRef is NULL");
        return KDB_ERROR_BADARG;
    }
    *out = 0x100;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    for (Table* table = mTableList; table != nullptr;) {
        if (table->mTableRef == *out) {
            if (*out == 0xFFFFFFFEu) {
                *out = 0xFFFFFFFFu;
                return KDB_ERROR_TABLENOTFOUND;
            }
            ++*out;
            // The raised number may belong to a table already passed, so the scan starts over.
            // With tables 0x101 and 0x100 in that order, the second table raises the candidate to
            // 0x101, the restart meets the first one and raises it to 0x102, and a full pass then
            // confirms it.
            table = mTableList;
            continue;
        }
        table = table->mNext;
    }
    return KDB_ERROR_NONE;
}

// The new ref must be unused both by databases and by entries of the default stack; otherwise such
// an entry would silently come to mean this database. Renaming to the current ref also reports
// KDB_ERROR_DBEXISTS.
KDbError Database::Rename(unsigned newRef) {
    DbLock lock;
    if (DbManager::FindDbWithoutLockCheck(newRef) != nullptr) return KDB_ERROR_DBEXISTS;
    for (int i = 0; i < DbManager::stackCount; ++i)
        if (DbManager::sDefaultDbStack[i].dbRef == newRef) return KDB_ERROR_DBEXISTS;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    // Default entries that name this database follow it to the new ref. This has to run while mRef
    // still holds the old one.
    for (int i = 0; i < DbManager::stackCount; ++i)
        if (DbManager::sDefaultDbStack[i].dbRef == mRef) DbManager::sDefaultDbStack[i].dbRef = newRef;
    mRef = newRef;
    return KDB_ERROR_NONE;
}

bool Database::IsAsyncLoadInProgress() const {
    DbLock lock;
    return mAsyncLoadInProgress == 1;
}

// Covers the full row area of persistent tables, including deleted and never used rows: 100 rows
// of 12 bytes contribute 1200 bytes whatever they hold. Blob contents are not included.
KDbError Database::GetCRC(unsigned* out) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    KDB_ASSERT(out != nullptr, "GetCRC: out is NULL");
    if (out == nullptr) return KDB_ERROR_BADARG;
    uint32_t crc = kCrcSeed;
    for (Table* table = mTableList; table != nullptr; table = table->mNext) {
        if ((table->mFlags & KDB_TBLFLAG_PERSISTENT) == 0 || table->mRowData == nullptr) continue;
        crc = KDbCrc32(crc, table->mRowData, uint32_t(table->mMaxRows) * table->mRowSize);
    }
    *out = crc;
    return KDB_ERROR_NONE;
}

// Unlike GetCRC, leaves out deleted rows and rows from mNextRow on, so spare capacity has no
// effect. Blob columns still count as stored offsets, so equal blobs at different offsets give
// different results.
KDbError Database::GetFilledRowsCRC(const unsigned* tableRefs, unsigned count, unsigned* out) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    KDB_ASSERT(out != nullptr, "GetFilledRowsCRC: out is NULL");
    if (out == nullptr) return KDB_ERROR_BADARG;
    uint32_t crc = kCrcSeed;
    for (Table* table = mTableList; table != nullptr; table = table->mNext) {
        if ((table->mFlags & KDB_TBLFLAG_PERSISTENT) == 0 || !Listed(tableRefs, count, table->mTableRef)) continue;
        for (uint16_t row = 0; row < table->mNextRow; ++row)
            if (!table->GetRowDeleted(row)) crc = KDbCrc32(crc, table->RowPtr(row), table->mRowSize);
    }
    *out = crc;
    return KDB_ERROR_NONE;
}

// Compares data by meaning rather than layout: each live row is copied, its blob offsets are
// replaced by content checksums, and the copy is hashed. The row hashes are then chained table by
// table, in table list order.
KDbError Database::GetDataEquivalenceCRC(const unsigned* tableRefs, unsigned count, unsigned char flags,
                                         unsigned* out) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    KDB_ASSERT(out != nullptr, "GetDataEquivalenceCRC: out is NULL");
    if (out == nullptr) return KDB_ERROR_BADARG;
    uint32_t crc = kCrcSeed;
    for (Table* table = mTableList; table != nullptr; table = table->mNext) {
        if ((table->mFlags & KDB_TBLFLAG_PERSISTENT) == 0 || !Listed(tableRefs, count, table->mTableRef)) continue;
        if (table->mNextRow == 0) continue;
        // Rounds up to a multiple of 8, so a 13-byte row gets 16 bytes. The hash below covers only
        // mRowSize, which keeps the uninitialised padding out of it.
        const uint32_t bufferSize = (table->mRowSize + 7u) & ~7u;
        auto* buffer = static_cast<uint8_t*>(KDB_ALLOC(bufferSize));
        auto* values = static_cast<uint32_t*>(KDB_ALLOC(sizeof(uint32_t) * table->mNextRow));
        if (buffer == nullptr || values == nullptr) {
            KDB_FAIL("KDbInfoGetDataEquivalenceCRC: memory allocation failed");
            KDbFree(buffer, int(bufferSize));
            KDbFree(values, int(sizeof(uint32_t) * table->mNextRow));
            continue;
        }
        int used = 0;
        for (uint16_t row = 0; row < table->mNextRow; ++row) {
            if (table->GetRowDeleted(row)) continue;
            std::memcpy(buffer, table->RowPtr(row), table->mRowSize);
            for (uint8_t c = 0; c < table->mNumCols; ++c) {
                const ColDef& def = table->mColDefList[c];
                if (!KDB_ColTypeIsBlob(def.mType)) continue;
                uint32_t offset;
                BitData::GetBitData(buffer, uint32_t(def.mBitOffset), 32, &offset, false);
                // This offset marks a column without a blob; the marker itself stays in the copy
                // and is hashed.
                if (offset == 0xFFFFFFFFu) continue;
                uint32_t valueCrc = kCrcSeed;
                const int lengthBytes = def.mType == KDB_COLTYPE_BLOB8 ? 1 : def.mType == KDB_COLTYPE_BLOB16 ? 2 : 4;
                KDB_ASSERT(offset < table->mBlobSize, "blob offset out of range");
                if (uint64_t(offset) + lengthBytes <= table->mBlobSize) {
                    uint32_t length = 0;
                    // The length prefix is stored high byte first: bytes 0x01 0x02 of a BLOB16
                    // give 258.
                    for (int b = 0; b < lengthBytes; ++b) length = (length << 8) | table->mBlobData[offset + b];
                    const uint64_t start = uint64_t(offset) + lengthBytes;
                    // Cuts the length to the blob area. With an area of 100 bytes and a BLOB16 at
                    // offset 90, data starts at 92 and at most 8 bytes are hashed.
                    if (start + length > table->mBlobSize) length = uint32_t(table->mBlobSize - start);
                    valueCrc = KDbCrc32(kCrcSeed, table->mBlobData + start, length);
                }
                BitData::SetBitData(buffer, uint32_t(def.mBitOffset), 32, valueCrc);
            }
            values[used++] = KDbCrc32(kCrcSeed, buffer, table->mRowSize);
        }
        // Sorting makes the result independent of row order; flag bit 0 keeps the order
        // significant.
        if ((flags & 1) == 0) SortUnsigned(values, used);
        for (int i = 0; i < used; ++i) {
            // Feeding the bytes low first gives the same checksum on hosts of either byte order.
            const uint8_t bytes[4] = {uint8_t(values[i]), uint8_t(values[i] >> 8), uint8_t(values[i] >> 16),
                                      uint8_t(values[i] >> 24)};
            crc = KDbCrc32(crc, bytes, 4);
        }
        KDbFree(buffer, int(bufferSize));
        KDbFree(values, int(sizeof(uint32_t) * table->mNextRow));
    }
    *out = crc;
    return KDB_ERROR_NONE;
}

// A null destination means the current default database. Copying stops at the first error, and
// tables already created in the destination remain there.
KDbError Database::CopyTables(Database* destination, bool withoutTriggers) {
    DbLock lock;
    if (destination == nullptr) {
        destination = DbManager::FindDbWithoutLockCheck(DbManager::GetDefaultDb());
        if (destination == nullptr) return KDB_ERROR_DBNOTFOUND;
    }
    int count = 0;
    KDbError error = InternalListAllTables(nullptr, &count);
    if (error != KDB_ERROR_NONE) return error;
    if (count == 0) return KDB_ERROR_NONE;
    auto** tables = static_cast<Table**>(KDB_ALLOC(sizeof(Table*) * size_t(count)));
    if (tables == nullptr) return KDB_ERROR_NOMEMORY;
    // The pointers are gathered before anything is created, so tables added during the loop are
    // not visited.
    InternalListAllTables(tables, &count);
    for (int i = 0; i < count && error == KDB_ERROR_NONE; ++i) {
        Table* source = tables[i];
        uint8_t columns = 0;
        source->ListAllColumns(nullptr, &columns);
        auto* defs = static_cast<ColDef*>(KDB_ALLOC(sizeof(ColDef) * (size_t(columns) + 1)));
        if (defs == nullptr) {
            error = KDB_ERROR_NOMEMORY;
            break;
        }
        source->ListAllColumns(defs, &columns);
        // The extra element ends the column list for CreateTable, which receives no count.
        defs[columns].mRef = 0xFFFFFFFFu;
        uint16_t rows = 0;
        source->GetNumRows(nullptr, &rows);
        Table* copy = nullptr;
        error = destination->CreateTable(int(source->mTableRef), defs, rows, &copy);
        // A source that reports zero rows still gets its table created; only the row copy is
        // skipped.
        if (error == KDB_ERROR_NONE && rows != 0)
            error = withoutTriggers ? source->CopyRows(copy, nullptr) : source->CopyRowsWithTrigger(copy, nullptr);
        KDbFree(defs, int(sizeof(ColDef) * (size_t(columns) + 1)));
    }
    KDbFree(tables, int(sizeof(Table*) * size_t(count)));
    return error;
}

}  // namespace Vy::Kodb
