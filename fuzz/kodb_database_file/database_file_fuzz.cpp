// Feeds arbitrary bytes to the database file reader with every load type,
// then reads every cell of what was loaded (blob and Huffman strings
// included) and walks a sorted query over each table.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/core/debug/assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/io/rtam_io_callback.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/table.h"

namespace {

using namespace Vy::Kodb;

class Heap : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned int, unsigned int, unsigned int) override { return std::malloc(size); }
    void* Alloc(size_t size, const char*, unsigned int) override { return std::malloc(size); }
    void Free(void* block, size_t) override { std::free(block); }
};

bool Quiet(const char*, const char*, int, const char*, const char*, va_list) { return false; }
int NoPrint(const char*, ...) { return 0; }

// Runs its body once per process. The objects are static because the parameters hold their
// addresses and every later input works with them.
void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    Vy::SetAssertFailureHandler(Quiet);
    static Heap heap;
    static MemoryManager manager(8, 2, &heap);
    static MemCallbacks callbacks{NoPrint};
    static InitParms parms;
    parms.mMemCallbacks = &callbacks;
    parms.mMemoryManager = &manager;
    DbManager::Setup(&parms);
}

// Reads each cell of each live row, then runs a sorted query per table. It is called after every
// load, whether or not the load succeeded, so it must cope with whatever tables are there.
void Touch(Database* db) {
    for (Table* table = db->mTableList; table != nullptr; table = table->mNext) {
        char buffer[0x10000];
        // mNextRow bounds the row slots, deleted ones included, so each slot is tested before its
        // cells are read.
        for (uint16_t row = 0; row < table->mNextRow; ++row) {
            if (table->GetRowDeleted(row)) continue;
            for (uint8_t c = 0; c < table->mNumCols; ++c) {
                const ColDef* def = table->GetColDef(c);
                if (KDB_ColTypeIsBlob(def->mType)) {
                    table->BlobGetData(def, table->RowPtr(row), buffer, sizeof buffer);
                } else {
                    ColData value;
                    // The destination address has to be put into the union before GetColData is
                    // called.
                    value.mStringData = buffer;
                    table->GetColData(def, table->RowPtr(row), &value);
                }
            }
        }
        // The query sorts on the first column, so a table with no columns, or with a blob in that
        // place, gets no query.
        if (table->mNumCols == 0 || KDB_ColTypeIsBlob(table->GetColDef(0)->mType)) continue;
        // Both lists are closed by an end mark: the sort list by the reference 0xFFFFFFFF, the
        // join list by INVALIDTABLEREF.
        ColSort sort[2] = {{0, table->GetColDef(0)->mRef, KDB_SORT_DESCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
        JoinExpr joins[2] = {{table->mTableRef, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        Query* query = Query::Select(db, joins, nullptr, sort, false, nullptr, nullptr, 0);
        if (query == nullptr) continue;
        // Moves one row at a time until Seek reports anything but success; moving is the whole
        // purpose, so the body is empty.
        while (query->Seek(KDB_SEEK_CURRENT, 1) == KDB_ERROR_NONE) {
        }
        query->Destroy();
    }
}

// A CRC-32 that takes the highest bit first, starts from all ones and does not invert the result,
// so empty data gives 0xFFFFFFFF. Each byte enters the top eight bits: a first byte of 0x01 makes
// 0xFEFFFFFF before the eight shifts.
uint32_t Crc(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}
// Put and Get go through memcpy because the offsets come from the input and need not be aligned.
// Values are in the byte order of the host.
void Put(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t Get(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Recomputes every checksum where the stream's own offsets say it lies, so
// that mutations reach the parts behind the checksums.
void Reseal(uint8_t* data, size_t size) {
    // The first 20 bytes are summed and the result is stored in bytes 20 to 23, so anything
    // shorter than 24 has no room for it.
    if (size < 24) return;
    Put(data + 20, Crc(data, 20));
    const uint32_t count = Get(data + 16);
    // The table of 8-byte entries and its checksum must fit before anything is written: a count of
    // 2 needs 24 + 16 + 4 = 44 bytes. The checksum then goes to offset 40, and the parts are
    // counted from base 44.
    if (count == 0 || count > 64 || 24 + size_t(count) * 8 + 4 > size) return;
    Put(data + 24 + count * 8, Crc(data + 24, count * 8));
    const size_t base = 28 + size_t(count) * 8;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t start = base + Get(data + 24 + 8 * i + 4);
        // A part ends where the nearest later part starts, whatever the order of the table, or at
        // the end of the data. With base 44, offsets 100 and 0 give starts 144 and 44, so the
        // second entry ends at 144. Entries with equal offsets share one end.
        size_t end = size;
        for (uint32_t j = 0; j < count; ++j) {
            const size_t other = base + Get(data + 24 + 8 * j + 4);
            if (other > start && other < end) end = other;
        }
        // A part needs 32 bytes of header, the header's checksum and a closing checksum, 40 bytes
        // in all. At exactly 40 the body between the two checksums is empty and its sum covers no
        // bytes.
        if (start + 40 > end || end > size) continue;
        Put(data + start + 32, Crc(data + start, 32));
        Put(data + end - 4, Crc(data + start + 36, end - 4 - (start + 36)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    KDbError error;
    Database* db = Database::Create(0x1, &error);
    if (db == nullptr) return 0;
    // Resealing writes into the data, and the input is const, so it works on a copy. The extra
    // byte keeps the allocation above zero for an empty input.
    uint8_t* sealed = static_cast<uint8_t*>(std::malloc(size + 1));
    if (size > 0) std::memcpy(sealed, data, size);
    Reseal(sealed, size);
    const LoadType types[] = {KDB_LOAD_NEWONLY, KDB_LOAD_APPEND, KDB_LOAD_CLEARAPPEND, KDB_LOAD_REPLACE};
    // Eight loads go into the same database, the input as it came with each type and then the
    // resealed copy, so later loads meet whatever earlier ones left behind.
    for (const uint8_t* bytes : {data, static_cast<const uint8_t*>(sealed)}) {
        for (LoadType type : types) {
            // An empty input may come with a null pointer, so the allocated block is passed
            // instead.
            RtamIoCallback in(RtamIoCallback::INPUT, size > 0 ? bytes : sealed, unsigned(size));
            db->Load(type, &in);
            Touch(db);
        }
    }
    std::free(sealed);
    // What was loaded saves and loads back.
    RtamIoCallback out(RtamIoCallback::OUTPUT);
    if (db->Save(&out) == KDB_ERROR_NONE) {
        Database* copy = Database::Create(0x2, &error);
        RtamIoCallback in(RtamIoCallback::INPUT, out.GetBuffer(), out.GetBufferSize());
        // Loads of the input may fail freely, and their result is ignored. A file that Save has
        // just written must load into an empty database, so failure here aborts.
        if (copy->Load(KDB_LOAD_NEWONLY, &in) != KDB_ERROR_NONE) std::abort();
        copy->Destroy();
    }
    if (out.GetBuffer() != nullptr) {
        // The lock object lives to the end of this block, so it spans the call that frees the
        // buffer.
        DbLock lock;
        RtamIoCallback::FreeBuffer(out.GetBuffer(), out.GetBufferSize());
    }
    db->Destroy();
    return 0;
}
