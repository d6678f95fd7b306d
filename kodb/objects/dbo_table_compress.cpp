// In-memory compression of a loaded table: the engine's raw images of the
// table and its delta tables are compressed with the manager's callbacks
// and the engine tables destroyed; expansion imports them again. The
// table's "_pki" row is not touched.
#include <algorithm>

#include "kodb/engine/database.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_database.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"
#include "kodb/objects/dbo_trigger.h"

namespace Vy::Kodb {

namespace {

const char* const kCompressTag = "Temporary memory for CompressTable().";

// Passing a null buffer makes the export a pure measurement that only fills in the length. A
// missing table counts as 0 bytes, so CompressTable() can measure all its tables without testing
// which of them exist.
int RawSize(Table* table) {
    int size = 0;
    if (table == nullptr) return 0;
    [[maybe_unused]] const KDbError error = table->ExportRawFormat(nullptr, &size);
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not measure a table image.");
    return size;
}

// Exports, destroys and compresses one engine table into (data, size).
void Squeeze(Table*& table, uint8_t* work, void*& data, unsigned& size, DBoCompressionCallback compress) {
    // The outputs are cleared before any early return, so a table that is absent leaves a null
    // image behind. Expand() reads that null as "there was no table".
    data = nullptr;
    size = 0;
    if (table == nullptr) return;
    int length = 0;
    const KDbError error = table->ExportRawFormat(work, &length);
    DBO_ASSERT(error == KDB_ERROR_NONE, "Could not export a table image.");
    if (error != KDB_ERROR_NONE) return;
    // The export has to be finished before this call: from here on the work buffer holds the only
    // copy of the rows. Since `table` is a reference to the member, clearing it below also clears
    // the pointer in the DBoTable.
    table->Destroy();
    table = nullptr;
    // The next Squeeze() overwrites the work buffer, so the callback has to put its result in a
    // block of its own. Expand() or DBoFreeCompressedData() later releases that block with
    // DBoFree().
    if (compress != nullptr) compress(work, unsigned(length), data, size, DBoManager_c::GetAllocator());
}

// Expands (data, size) and imports it as `tableRef` of `dbRef`.
Table* Expand(void*& data, unsigned& size, uint32_t dbRef, uint32_t tableRef, DBoCompressionCallback expand) {
    if (data == nullptr) return nullptr;
    void* image = nullptr;
    unsigned imageSize = 0;
    if (expand != nullptr) expand(data, size, image, imageSize, DBoManager_c::GetAllocator());
    // The compressed block is not needed once the raw image exists, so it goes before the import
    // to keep peak memory down. Clearing the pair leaves nothing in the record that could be freed
    // twice.
    DBoFree(data);
    data = nullptr;
    size = 0;
    if (image == nullptr) return nullptr;
    KDbError error = KDB_ERROR_NONE;
    Table* table = Table::ImportRawFormat(dbRef, tableRef, static_cast<const uint8_t*>(image), int(imageSize), true, &error);
    DBO_ASSERT(error == KDB_ERROR_NONE && table != nullptr, "Could not import a table image.");
    DBoFree(image);
    return table;
}

}  // namespace

// All images are measured first, then squeezed one after another through a single work buffer.
// Refused and failed calls return the same code as a successful one, so a caller learns the
// outcome from IsCompressed().
int DBoTable::CompressTable() {
    DBO_ASSERT(IsLoaded(), "Table is not loaded.");
    const DBoManager_c* manager = m_pParentDatabase == nullptr ? nullptr : m_pParentDatabase->m_pManager;
    if (!IsLoaded() || manager == nullptr || m_pTable == nullptr) return -DBOERROR_SUCCESS;
    // One buffer serves all four exports, so it needs the largest size and not the sum: images of
    // 4000, 120, 300 and 0 bytes need 4000 bytes.
    const int largest = std::max({RawSize(m_pTable), RawSize(m_pInsertDeltaTable), RawSize(m_pUpdateDeltaTable),
                                  RawSize(m_pDeleteDeltaTable)});
    auto* record = DBoNew<DBoCompressedTableData>(kCompressTag, DBoCompressedTableData{});
    // At least one byte is requested, so a null result means a failed allocation even when every
    // image is empty.
    auto* work = static_cast<uint8_t*>(DBoAlloc(size_t(largest > 0 ? largest : 1), kCompressTag));
    DBO_ASSERT(work != nullptr, "p != 0");
    // No engine table has been destroyed at this point, so giving up leaves the table loaded and
    // usable.
    if (record == nullptr || work == nullptr) {
        DBoDelete(record);
        DBoFree(work);
        return -DBOERROR_SUCCESS;
    }
    const DBoCompressionCallback compress = manager->GetCompressionCallback();
    Squeeze(m_pTable, work, record->m_pMainData, record->m_MainSize, compress);
    Squeeze(m_pInsertDeltaTable, work, record->m_pInsertData, record->m_InsertSize, compress);
    Squeeze(m_pUpdateDeltaTable, work, record->m_pUpdateData, record->m_UpdateSize, compress);
    Squeeze(m_pDeleteDeltaTable, work, record->m_pDeleteData, record->m_DeleteSize, compress);
    DBoFree(work);
    // The table now owns the record. DecompressTable() consumes it.
    m_pCompressedData = record;
    // The state changes before the triggers run, so a trigger already sees the table as
    // compressed.
    m_TableState = TABLESTATE_COMPRESSED;
    CheckAndCallTriggers(DBOTRIGGERTYPE_TABLECOMPRESSED, -1);
    return -DBOERROR_SUCCESS;
}

int DBoTable::DecompressTable() {
    DBO_ASSERT(IsCompressed(), "Table is not compressed.");
    const DBoManager_c* manager = m_pParentDatabase == nullptr ? nullptr : m_pParentDatabase->m_pManager;
    if (!IsCompressed() || m_pCompressedData == nullptr || manager == nullptr) return -DBOERROR_SUCCESS;
    const DBoCompressionCallback expand = manager->GetDecompressionCallback();
    DBoCompressedTableData& record = *m_pCompressedData;
    // The reference 0 for a missing change-list database has no effect on deltas without an image,
    // because Expand() returns before it uses the reference.
    const uint32_t deltas = m_pParentDatabase->m_pCLDatabase != nullptr ? m_pParentDatabase->m_pCLDatabase->GetRef() : 0;
    // The main image returns to the table's own database and the deltas to the change-list
    // database, each under its former shortname, so commands that address them by number work
    // again.
    m_pTable = Expand(record.m_pMainData, record.m_MainSize, m_pParentDatabase->m_Shortname, m_Shortname, expand);
    m_pInsertDeltaTable = Expand(record.m_pInsertData, record.m_InsertSize, deltas, m_InsertDeltaShortname, expand);
    m_pUpdateDeltaTable = Expand(record.m_pUpdateData, record.m_UpdateSize, deltas, m_UpdateDeltaShortname, expand);
    m_pDeleteDeltaTable = Expand(record.m_pDeleteData, record.m_DeleteSize, deltas, m_DeleteDeltaShortname, expand);
    // Expand() has already freed the image blocks and nulled their pointers, so only the record
    // itself is left to delete.
    DBoDelete(m_pCompressedData);
    m_pCompressedData = nullptr;
    m_TableState = TABLESTATE_LOADED;
    // The import produced a new engine table, so the row callback is registered again, after
    // m_pTable is set and before any trigger runs.
    RegisterRowCallback();
    CheckAndCallTriggers(DBOTRIGGERTYPE_TABLEDECOMPRESSED, -1);
    return -DBOERROR_SUCCESS;
}

// Frees the images of a table still compressed when its database goes.
void DBoFreeCompressedData(DBoCompressedTableData* record) {
    // The images are dropped without being expanded. The pointer arrives by value, so the caller's
    // own copy still holds the old address afterwards and must not be used.
    if (record == nullptr) return;
    DBoFree(record->m_pMainData);
    DBoFree(record->m_pInsertData);
    DBoFree(record->m_pUpdateData);
    DBoFree(record->m_pDeleteData);
    DBoDelete(record);
}

}  // namespace Vy::Kodb
