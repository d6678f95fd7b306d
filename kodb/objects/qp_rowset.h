// The answer of a select: a snapshot of the selected rows, converted to the
// layer's value types. Copies share one block (reference count, column
// arrays, cells and a pool of strings); the last copy frees it and the
// select's description. Derived columns come from callbacks, computed when
// the select runs (precached) or on first read (on demand), with a marker
// that detects cycles between them.
#pragma once

#include <cstdint>

#include "kodb/objects/qp_attrib.h"

namespace Vy::Kodb::QueryProcessor {

class SelectQueryData;
class TableResult;
class ResultRowSet;

constexpr uint32_t DBO_DERIVED_NOT_COMPUTED = 57005;  // 0xDEAD
constexpr uint32_t DBO_DERIVED_COMPUTING = 48879;     // 0xBEEF

class ResultRow {
  public:
    ResultRow(ResultRowSet* pParent, int iRowIndex);
    ~ResultRow();
    ResultRowSet* GetParent() const { return m_pParent; }
    int GetRowIndex() const { return m_iRowIndex; }

    // The value's address (the pooled string for a string column); null for
    // a column out of range.
    void* operator[](int iColIndex);

    int Get(const char* pColname, void** ppRetParam);
    int Get(const char* pTablename, const char* pColname, void** ppRetParam);
    int Get(const Attrib& attrib, void** ppRetParam);
    int Get(int iColIndex, void** ppRetParam);
    int GetFromHash(unsigned uColumnHashCode, void** ppRetParam);
    int GetFromHash(unsigned uTableHashCode, unsigned uColumnHashCode, void** ppRetParam);
    int GetFromIndex(unsigned uTableIdx, unsigned uColumnIdx, void** ppRetParam);

#define DBO_ROW_GETTERS(Word, Type)                                              \
    Type* Get##Word(const char* pColname);                                       \
    Type* Get##Word(const char* pTablename, const char* pColname);               \
    Type* Get##Word(Attrib attrib);                                              \
    Type* Get##Word(int iColIndex);                                              \
    Type* Get##Word##FromHash(unsigned uColumnHashCode);                         \
    Type* Get##Word##FromHash(unsigned uTableHashCode, unsigned uColumnHashCode); \
    Type* Get##Word##FromIndex(unsigned uTableIdx, unsigned uColumnIdx);
    DBO_ROW_GETTERS(Integer, int32_t)
    DBO_ROW_GETTERS(Real, float)
    DBO_ROW_GETTERS(String, qv::core::String)
    DBO_ROW_GETTERS(Date, DBoDate_s)
    DBO_ROW_GETTERS(Time, DBoTime_s)
#undef DBO_ROW_GETTERS

  private:
    // The shared body of the typed getters: the cell of `column` when its
    // type is `type`, else null after the report.
    void* Typed(int column, DBOFIELDTYPES_e type, bool hashForm);

    ResultRowSet* m_pParent;
    int m_iRowIndex;
};

class ResultRowSet {
  public:
    ResultRowSet();
    ResultRowSet(int iNbRows, int iNbFields, DBoTable** ppTables, DBoField** ppFields, const unsigned* aliasHashes,
                 int iNbDerivedFields, DBoTable** ppDerivedTables, DBoDerivedField** ppDerivedFields,
                 const unsigned* derivedAliasHashes, SelectQueryData* query);
    ResultRowSet(const ResultRowSet& other);
    ResultRowSet& operator=(const ResultRowSet& other);
    ~ResultRowSet();

    uint16_t GetRowCount() const { return uint16_t(m_iNbRows); }
    int GetColumnCount() const { return m_iNbFields + m_iNbDerivedFields; }
    ResultRow operator[](int iRowIndex) { return ResultRow(this, iRowIndex); }
    bool IsField(int iColIndex) const;
    bool IsDerivedField(int iColIndex) const;
    DBoTable* GetTableDefinition(int iColIndex) const;
    DBoField* GetFieldDefinition(int iColIndex) const;
    DBoTable* GetDerivedTableDefinition(int iColIndex) const;
    DBoDerivedField* GetDerivedFieldDefinition(int iColIndex) const;
    void CacheDerivedFields();
    TableResult CloneQuery() const;

    int GetColumnIndex(const char* pColname) const;
    int GetColumnIndex(const char* pTablename, const char* pColname) const;
    int GetColumnIndex(const Attrib& attrib) const;
    int GetColumnIndexFromHash(unsigned uColumnHashCode) const;
    int GetColumnIndexFromHash(unsigned uTableHashCode, unsigned uColumnHashCode) const;
    int GetColumnIndexFromIndex(unsigned uTableIdx, unsigned uColumnIdx) const;
    DBOFIELDTYPES_e GetColumnType(const char* pColname) const;
    DBOFIELDTYPES_e GetColumnType(const char* pTablename, const char* pColname) const;
    DBOFIELDTYPES_e GetColumnType(const Attrib& attrib) const;
    DBOFIELDTYPES_e GetColumnType(int iColIndex) const;
    DBOFIELDTYPES_e GetColumnTypeFromHash(unsigned uColumnHashCode) const;
    DBOFIELDTYPES_e GetColumnTypeFromHash(unsigned uTableHashCode, unsigned uColumnHashCode) const;
    DBOFIELDTYPES_e GetColumnTypeFromIndex(unsigned uTableIdx, unsigned uColumnIdx) const;

    // The cell of a row and column (for the filler). Cells are as wide as
    // DBoTypeUnion_u, so that a string cell can hold its pooled string's
    // address.
    DBoTypeUnion_u* Cell(int row, int column) const;

  private:
    friend class ResultRow;
    void Release();
    void Share(const ResultRowSet& other);
    int FindByHash(unsigned hash, bool report) const;
    int FindByPair(unsigned tableHash, unsigned columnHash, bool report) const;
    // Runs a derived column's callback into its cell for one row.
    void ComputeDerived(int row, int derived);
    DBOFIELDTYPES_e TypeAt(int column) const;

    int32_t* m_pRefCount = nullptr;
    int32_t m_iNbRows = 0;
    int32_t m_iNbFields = 0;
    DBoField** m_ppFields = nullptr;
    DBoTable** m_ppTables = nullptr;
    uint32_t* m_pAliasHashes = nullptr;
    int32_t m_iNbDerivedFields = 0;
    DBoDerivedField** m_ppDerivedFields = nullptr;
    DBoTable** m_ppDerivedTables = nullptr;
    uint32_t* m_pDerivedAliasHashes = nullptr;
    DBoTypeUnion_u* m_pCells = nullptr;
    int32_t m_iNbStrings = 0;
    qv::core::String* m_pStrings = nullptr;
    SelectQueryData* m_pQuery = nullptr;
    void* m_pAllocatedMemory = nullptr;
};

}  // namespace Vy::Kodb::QueryProcessor
