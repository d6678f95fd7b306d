// A table of the engine: up to 65,535 fixed-width rows in one block. Each
// row is a bit string with the columns packed at offsets fixed at creation
// (32-bit columns first, then 16-bit, then other whole bytes, then the odd
// widths), and its highest bit marks it deleted. A deleted row keeps the
// next row of the delete chain in its first 16 bits (little-endian).
//
// Tables loaded with variable-length or Huffman-coded strings (flags 0x20 and
// 0x40) keep their string values in a blob area and are read-only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class Database;
class TableIndex;
class ExprNode;
class QuerySearch;
struct Cache;
struct TblColBits;

enum TableTriggerType : int32_t { KDB_TRIGGER_INSERT = 0, KDB_TRIGGER_DELETE = 1, KDB_TRIGGER_UPDATE = 2 };
using TableTrigger = void (*)(unsigned dbRef, unsigned tableRef, TableTriggerType kind, ColLiteral* oldRow,
                              ColLiteral* newRow);

class Table {
  public:
    // Creation and destruction.
    static Table* Create(Database* database, uint32_t tableRef, const ColDef* colDefs, uint16_t maxRows,
                         KDbError* error);
    KDbError Destroy();
    KDbError InternalDestroy();
    uint32_t GetRef();

    // Storage.
    KDbError IncreaseRowNumber(uint16_t rows);
    KDbError TruncateRowNumberToZero();
    KDbError InitTemplate();
    KDbError ChangeTemplate(uint16_t rows);
    KDbError IsTemplate(bool* isTemplate, uint16_t* templateRows);
    KDbError IsPersistent(bool* persistent);
    KDbError SetPersistentFlag(bool persistent);
    void ClearModFlag();
    KDbError IsInUse(bool* inUse) const;
    KDbError IsCompressed(bool* usesVarString, bool* usesHuffman);
    KDbError GetNumRows(ExprNode* filter, uint16_t* count);
    KDbError GetMaxNumberOfRows(uint16_t* maxRows);

    // Columns.
    KDbError ListAllColumns(ColDef* list, uint8_t* maxItems);
    KDbError InternalListAllColumns(ColDef* list, uint8_t* maxItems);
    KDbError ListAllColumnsExtended(ColDef* list, uint8_t* maxItems);
    KDbError GetColumnDefinitionFromRef(uint32_t colRef, ColDef* out);
    KDbError DoesColumnExist(uint32_t colRef);
    uint8_t FindColumn(uint32_t colRef) const;
    uint32_t GetColumnByteWidth(uint32_t colRef) const;
    void FindColumnIndexes(const uint32_t* refs, uint8_t* out) const;
    void FindColumnIndexes(const ColDef* defs, uint8_t* out) const;
    void FindColumnIndexes(ColLiteral* literals) const;

    // Values. A string read by GetColData is not terminated.
    void GetColData(const ColDef* def, const uint8_t* row, ColData* out) const;
    void SetColData(const ColDef* def, uint8_t* row, const ColData* in);
    static void GetPtrData(const uint8_t* row, uint32_t bitOffset, uint32_t width, void* buffer, uint32_t length);
    static void SetPtrData(uint8_t* row, uint32_t bitOffset, uint32_t width, const void* buffer, uint32_t length);
    // Writes the value and a terminating zero; `capacity` bounds the output
    // (the value is cut to capacity - 1 bytes).
    void BlobGetData(const ColDef* def, const uint8_t* row, char* destination, uint32_t capacity) const;
    // The byte length of a blob value (0 for none), for sizing buffers.
    uint32_t BlobLength(const ColDef* def, const uint8_t* row) const;

    // Rows (row operations and triggers).
    KDbError InsertRow(ColLiteral* literals, KDbReturn* ret);
    void DeleteRow(uint16_t row);
    KDbError SetRowData(uint16_t row, ColLiteral* literals);
    KDbError GetRowData(uint16_t row, ColLiteral* literals);
    // Writes literals into a live row, keeping the indexes and raising the
    // update triggers. With a search, only the literals whose table is the
    // search's table at `position` are written. Only values that differ are
    // written (texts always); `changed` gets the bit of each literal that
    // wrote, `written` whether any did. A write drops the row cache unless
    // the caller keeps it (a cached write that leaves its condition true).
    // A change an index refuses (KDB_ERROR_UNIQUEVIOLATION: a unique key in
    // use) is undone whole and its code returned: the row keeps its values.
    KDbError UpdateRow(uint16_t row, ColLiteral* literals, const QuerySearch* search, int position,
                       TblColBits* changed = nullptr, bool keepCache = false, bool* written = nullptr);
    void GetFullRow(uint16_t row, ColLiteral* literals);
    void CallInsertTriggers(uint16_t row);
    KDbError CopyRows(Table* destination, KDbReturn* ret);
    KDbError CopyRowsWithTrigger(Table* destination, KDbReturn* ret);
    KDbError AddTrigger(TableTrigger trigger);
    KDbError RemoveTrigger(TableTrigger trigger);
    KDbError RemoveAllTriggers();
    void QryIdxRowDelete(uint16_t row);
    void MoveQueryCursorsOffRow(uint16_t row);
    // Deletes a live row with every index and query kept: queries standing
    // on it move off, each index lets it go, query indexes drop the
    // combinations that hold it, and the slot is marked deleted (DeleteRow).
    void DeleteRowEverywhere(uint16_t row);
    // With every used slot deleted the table starts empty again.
    void ResetWhenAllDeleted();
    bool GetRowDeleted(uint16_t row) const;
    KDbError GetNextRow(uint16_t* row) const;
    KDbError GetPrevRow(uint16_t* row) const;

    // Raw image and indexes.
    KDbError ExportRawFormat(uint8_t* buffer, int* size);
    static Table* ImportRawFormat(uint32_t dbRef, uint32_t tableRef, const uint8_t* buffer, int size, bool replace,
                                  KDbError* error);
    TableIndex* CreateIndex(uint32_t indexRef, ColSort* sort, ExprNode* filter, bool unique, KDbError* error);
    TableIndex* CreateTempIndex(ColSort* sort, const ExprNode* filter, KDbError* error);
    TableIndex* FindIndex(uint32_t indexRef);
    TableIndex* InternalFindIndex(uint32_t indexRef) const;
    KDbError ListAllIndexes(TableIndex** list, int* maxItems);

    // Helpers for the engine's own parts.
    uint8_t* RowPtr(uint16_t row) const { return mRowData + size_t(row) * mRowSize; }
    const ColDef* GetColDef(uint8_t index) const { return &mColDefList[index]; }
    bool IsBusy() const;
    bool IsReadOnlyData() const { return (mFlags & (KDB_TBLFLAG_VARSTRING | KDB_TBLFLAG_HUFFMAN)) != 0; }
    void SetRowDeleted(uint16_t row, bool deleted);
    void SetDeleteLink(uint16_t row, uint16_t next);
    uint16_t GetDeleteLink(uint16_t row) const;
    // Takes a free row (template storage first, delete chain, then the end).
    KDbError TakeFreeRow(uint16_t* row, const char* chainMessage);
    // Gives back a row that TakeFreeRow handed out; `fromChain` says which way.
    void GiveBackRow(uint16_t row, bool fromChain);
    void AppendIndex(TableIndex* index);
    void FreeTriggerData();
    void FreeCache();
    // Allocates a table object with room for `numCols` definitions.
    static Table* AllocateObject(uint8_t numCols);
    static void FreeObject(Table* table);
    void AssignBitOffsets();
    void LinkIntoDatabase();
    void UnlinkFromDatabase();
    bool IsUsedByQuery() const;
    void BuildTriggerImage(uint16_t row, ColLiteral* image);
    void CallTriggers(TableTriggerType kind, ColLiteral* oldRow, ColLiteral* newRow);
    KDbError AddRowToIndexes(uint16_t row);
    void RebaseRowKeys(const uint8_t* oldRows, uint32_t oldBytes, const uint8_t* newRows);
    // Checks a table read from outside data: counts, column placement and
    // the delete chain must all lie within the row storage.
    KDbError ValidateLayout() const;
    static uint32_t StorageBytes(uint32_t rows, uint32_t rowSize) { return (rows * rowSize + 7u) & ~7u; }

    Database* mDatabase;
    Table* mNext;
    Cache* mCache;
    TableIndex* mIndexes;
    ColLiteral* mNewTriggerData;
    ColLiteral* mOldTriggerData;
    uint8_t* mRowData;
    uint8_t* mBlobData;
    uint32_t mTableRef;
    uint32_t mRowSize;
    uint32_t mDeletedBit;
    uint32_t mFlags;
    uint32_t mBlobSize;
    uint8_t mTriggerCount;
    TableTrigger mTriggers[4];
    uint16_t mTemplateMaxRows;
    uint16_t mMaxRows;
    uint16_t mNextRow;
    uint16_t mDeletedCount;
    uint16_t mDeleteChain;
    uint16_t mSentinel;
    uint8_t mNumCols;
    uint32_t mTriggerDataSize;  // bytes of both trigger images together
    ColDef mColDefList[1];      // mNumCols entries, allocated with the table
};

}  // namespace Vy::Kodb
