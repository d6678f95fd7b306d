#include "kodb/objects/qp_rowset.h"

#include <cstring>
#include <new>

#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_table.h"
#include "kodb/objects/qp_select.h"

namespace Vy::Kodb::QueryProcessor {

namespace {

constexpr int kSuccess = -DBOQUERYPROCESSOR_ERROR_SUCCESS;
constexpr int kNotFound = 3;
constexpr size_t Pad8(size_t n) { return (n + 7u) & ~size_t(7); }

}  // namespace

// Building and sharing.

ResultRowSet::ResultRowSet() {
    m_pRefCount = static_cast<int32_t*>(DBoAlloc(sizeof(int32_t), "ResultRowSet::Reference counter"));
    DBO_ASSERT(m_pRefCount != nullptr, "p != 0");
    if (m_pRefCount != nullptr) *m_pRefCount = 1;
    m_pAllocatedMemory = m_pRefCount;
}

ResultRowSet::ResultRowSet(int iNbRows, int iNbFields, DBoTable** ppTables, DBoField** ppFields,
                           const unsigned* aliasHashes, int iNbDerivedFields, DBoTable** ppDerivedTables,
                           DBoDerivedField** ppDerivedFields, const unsigned* derivedAliasHashes,
                           SelectQueryData* query) {
    DBO_ASSERT(iNbRows >= 0, "iNbRows >= 0");
    DBO_ASSERT(iNbFields >= 1, "iNbFields >= 1");
    DBO_ASSERT(ppTables != nullptr && ppFields != nullptr && aliasHashes != nullptr, "column arrays");
    if (iNbRows < 0) iNbRows = 0;
    if (iNbFields < 0 || ppTables == nullptr || ppFields == nullptr || aliasHashes == nullptr) iNbFields = 0;
    if (iNbDerivedFields < 0 || ppDerivedTables == nullptr || ppDerivedFields == nullptr ||
        derivedAliasHashes == nullptr)
        iNbDerivedFields = 0;
    m_pQuery = query;
    int strings = 0;
    for (int c = 0; c < iNbFields; ++c)
        if (ppFields[c] != nullptr && ppFields[c]->GetDataType() == DBOFIELDTYPE_STRING) strings += iNbRows;
    for (int c = 0; c < iNbDerivedFields; ++c)
        if (ppDerivedFields[c] != nullptr && ppDerivedFields[c]->GetDataType() == DBOFIELDTYPE_STRING) strings += iNbRows;
    const size_t columns = size_t(iNbFields) + size_t(iNbDerivedFields);
    const size_t size = 8 + 3 * Pad8(sizeof(void*) * size_t(iNbFields)) + 3 * Pad8(sizeof(void*) * size_t(iNbDerivedFields)) +
                        Pad8(sizeof(DBoTypeUnion_u) * size_t(iNbRows) * columns) +
                        Pad8(sizeof(qv::core::String) * size_t(strings));
    char* block = static_cast<char*>(DBoAlloc(size, "ResultRowSet::Memory Allocated for various members."));
    DBO_ASSERT(block != nullptr, "p != 0");
    if (block == nullptr) return;
    std::memset(block, 0, size);
    m_pAllocatedMemory = block;
    char* p = block;
    m_pRefCount = reinterpret_cast<int32_t*>(p);
    p += 8;
    auto carve = [&p](size_t bytes) {
        char* at = p;
        p += Pad8(bytes);
        return at;
    };
    m_ppTables = reinterpret_cast<DBoTable**>(carve(sizeof(void*) * size_t(iNbFields)));
    m_ppFields = reinterpret_cast<DBoField**>(carve(sizeof(void*) * size_t(iNbFields)));
    m_pAliasHashes = reinterpret_cast<uint32_t*>(carve(sizeof(void*) * size_t(iNbFields)));
    m_ppDerivedTables = reinterpret_cast<DBoTable**>(carve(sizeof(void*) * size_t(iNbDerivedFields)));
    m_ppDerivedFields = reinterpret_cast<DBoDerivedField**>(carve(sizeof(void*) * size_t(iNbDerivedFields)));
    m_pDerivedAliasHashes = reinterpret_cast<uint32_t*>(carve(sizeof(void*) * size_t(iNbDerivedFields)));
    m_pCells = reinterpret_cast<DBoTypeUnion_u*>(carve(sizeof(DBoTypeUnion_u) * size_t(iNbRows) * columns));
    m_pStrings = reinterpret_cast<qv::core::String*>(carve(sizeof(qv::core::String) * size_t(strings)));
    DBO_ASSERT(size_t(p - block) == size, "The row set's block was not carved as computed.");
    for (int i = 0; i < strings; ++i) new (&m_pStrings[i]) qv::core::String();
    m_iNbStrings = strings;
    *m_pRefCount = 1;
    m_iNbRows = iNbRows;
    m_iNbFields = iNbFields;
    m_iNbDerivedFields = iNbDerivedFields;
    for (int c = 0; c < iNbFields; ++c) {
        m_ppTables[c] = ppTables[c];
        m_ppFields[c] = ppFields[c];
        m_pAliasHashes[c] = aliasHashes[c];
    }
    for (int c = 0; c < iNbDerivedFields; ++c) {
        m_ppDerivedTables[c] = ppDerivedTables[c];
        m_ppDerivedFields[c] = ppDerivedFields[c];
        m_pDerivedAliasHashes[c] = derivedAliasHashes[c];
    }
    int next = 0;
    for (int c = 0; c < iNbFields; ++c) {
        if (m_ppFields[c] == nullptr || m_ppFields[c]->GetDataType() != DBOFIELDTYPE_STRING) continue;
        for (int r = 0; r < iNbRows; ++r) Cell(r, c)->mString = &m_pStrings[next++];
    }
    for (int d = 0; d < iNbDerivedFields; ++d) {
        const bool text = m_ppDerivedFields[d] != nullptr && m_ppDerivedFields[d]->GetDataType() == DBOFIELDTYPE_STRING;
        for (int r = 0; r < iNbRows; ++r) {
            if (text)
                Cell(r, iNbFields + d)->mString = &m_pStrings[next++];
            else
                Cell(r, iNbFields + d)->mInt = int32_t(DBO_DERIVED_NOT_COMPUTED);
        }
    }
}

ResultRowSet::ResultRowSet(const ResultRowSet& other) { Share(other); }

ResultRowSet& ResultRowSet::operator=(const ResultRowSet& other) {
    if (this == &other || m_pAllocatedMemory == other.m_pAllocatedMemory) return *this;
    Release();
    Share(other);
    return *this;
}

ResultRowSet::~ResultRowSet() { Release(); }

void ResultRowSet::Share(const ResultRowSet& other) {
    std::memcpy(static_cast<void*>(this), &other, sizeof *this);
    if (m_pRefCount != nullptr) ++*m_pRefCount;
}

void ResultRowSet::Release() {
    if (m_pRefCount == nullptr) return;
    if (--*m_pRefCount > 0) {
        m_pRefCount = nullptr;
        return;
    }
    for (int i = m_iNbStrings; i > 0; --i) m_pStrings[i - 1].~BasicString();
    SelectQueryData* query = m_pQuery;
    DBoFree(m_pAllocatedMemory);
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    DBoDelete(query);
}

DBoTypeUnion_u* ResultRowSet::Cell(int row, int column) const {
    return &m_pCells[size_t(row) * size_t(GetColumnCount()) + size_t(column)];
}

// Columns.

bool ResultRowSet::IsField(int iColIndex) const {
    DBO_ASSERT(iColIndex >= 0 && iColIndex < GetColumnCount(), "Column at index %d is out of range.", iColIndex);
    return iColIndex >= 0 && iColIndex < m_iNbFields;
}

bool ResultRowSet::IsDerivedField(int iColIndex) const {
    DBO_ASSERT(iColIndex >= 0 && iColIndex < GetColumnCount(), "Column at index %d is out of range.", iColIndex);
    return iColIndex >= m_iNbFields && iColIndex < GetColumnCount();
}

DBoTable* ResultRowSet::GetTableDefinition(int iColIndex) const {
    if (iColIndex < 0 || iColIndex >= GetColumnCount()) {
        DBO_FAIL("Column at index %d is out of range.", iColIndex);
        return nullptr;
    }
    return iColIndex < m_iNbFields ? m_ppTables[iColIndex] : m_ppDerivedTables[iColIndex - m_iNbFields];
}

DBoField* ResultRowSet::GetFieldDefinition(int iColIndex) const {
    if (iColIndex < 0 || iColIndex >= GetColumnCount()) {
        DBO_FAIL("Column at index %d is out of range.", iColIndex);
        return nullptr;
    }
    if (iColIndex >= m_iNbFields) {
        DBO_FAIL("Column at index %d is a derived field.", iColIndex);
        return nullptr;
    }
    return m_ppFields[iColIndex];
}

DBoTable* ResultRowSet::GetDerivedTableDefinition(int iColIndex) const {
    if (iColIndex < 0 || iColIndex >= GetColumnCount()) {
        DBO_FAIL("Column at index %d is out of range.", iColIndex);
        return nullptr;
    }
    if (iColIndex < m_iNbFields) {
        DBO_FAIL("Column at index %d is a non-derived field.", iColIndex);
        return nullptr;
    }
    return m_ppDerivedTables[iColIndex - m_iNbFields];
}

DBoDerivedField* ResultRowSet::GetDerivedFieldDefinition(int iColIndex) const {
    if (iColIndex < 0 || iColIndex >= GetColumnCount()) {
        DBO_FAIL("Column at index %d is out of range.", iColIndex);
        return nullptr;
    }
    if (iColIndex < m_iNbFields) {
        DBO_FAIL("Column at index %d is a non-derived field.", iColIndex);
        return nullptr;
    }
    return m_ppDerivedFields[iColIndex - m_iNbFields];
}

DBOFIELDTYPES_e ResultRowSet::TypeAt(int column) const {
    if (column < 0 || column >= GetColumnCount()) return DBOFIELDTYPES_e(0);
    if (column < m_iNbFields) return m_ppFields[column] == nullptr ? DBOFIELDTYPES_e(0) : m_ppFields[column]->GetDataType();
    const DBoDerivedField* derived = m_ppDerivedFields[column - m_iNbFields];
    return derived == nullptr ? DBOFIELDTYPES_e(0) : derived->GetDataType();
}

int ResultRowSet::FindByHash(unsigned hash, bool report) const {
    for (int c = 0; c < m_iNbFields; ++c)
        if ((m_ppFields[c] != nullptr && m_ppFields[c]->m_HashID == hash) || m_pAliasHashes[c] == hash) return c;
    for (int d = 0; d < m_iNbDerivedFields; ++d)
        if ((m_ppDerivedFields[d] != nullptr && m_ppDerivedFields[d]->m_HashID == hash) ||
            m_pDerivedAliasHashes[d] == hash)
            return m_iNbFields + d;
    DBO_ASSERT(!report, "ResultRowSet::GetColumnIndex::Unable to find column.");
    return -1;
}

int ResultRowSet::FindByPair(unsigned tableHash, unsigned columnHash, bool report) const {
    for (int c = 0; c < m_iNbFields; ++c)
        if (m_ppTables[c] != nullptr && m_ppTables[c]->m_HashID == tableHash && m_ppFields[c] != nullptr &&
            m_ppFields[c]->m_HashID == columnHash)
            return c;
    for (int d = 0; d < m_iNbDerivedFields; ++d)
        if (m_ppDerivedTables[d] != nullptr && m_ppDerivedTables[d]->m_HashID == tableHash &&
            m_ppDerivedFields[d] != nullptr && m_ppDerivedFields[d]->m_HashID == columnHash)
            return m_iNbFields + d;
    DBO_ASSERT(!report, "ResultRowSet::GetColumnIndex::Unable to find column.");
    return -1;
}

int ResultRowSet::GetColumnIndex(const char* pColname) const {
    DBO_ASSERT(pColname != nullptr, "pColname is NULL");
    return pColname == nullptr ? -1 : FindByHash(DBoHashString(pColname), true);
}

int ResultRowSet::GetColumnIndex(const char* pTablename, const char* pColname) const {
    DBO_ASSERT(pTablename != nullptr, "pTablename is NULL");
    DBO_ASSERT(pColname != nullptr, "pColname is NULL");
    if (pTablename == nullptr || pColname == nullptr) return -1;
    return FindByPair(DBoHashString(pTablename), DBoHashString(pColname), true);
}

int ResultRowSet::GetColumnIndex(const Attrib& attrib) const {
    if (attrib.GetTableHash() == 0) return FindByHash(attrib.GetFieldHash(), true);
    return FindByPair(attrib.GetTableHash(), attrib.GetFieldHash(), true);
}

int ResultRowSet::GetColumnIndexFromHash(unsigned uColumnHashCode) const { return FindByHash(uColumnHashCode, true); }

int ResultRowSet::GetColumnIndexFromHash(unsigned uTableHashCode, unsigned uColumnHashCode) const {
    return FindByPair(uTableHashCode, uColumnHashCode, true);
}

int ResultRowSet::GetColumnIndexFromIndex(unsigned uTableIdx, unsigned uColumnIdx) const {
    const DBoDatabase* db = m_pQuery == nullptr ? nullptr : m_pQuery->m_pDatabase;
    const bool inRange = db != nullptr && uTableIdx < db->m_NbTables && uColumnIdx < db->m_pTables[uTableIdx].m_NbFields;
    DBO_ASSERT(inRange, "Table or field index out of range.");
    if (!inRange) return -1;
    const DBoTable& table = db->m_pTables[uTableIdx];
    return FindByPair(table.m_HashID, table.m_pFields[uColumnIdx].m_HashID, true);
}

namespace {

DBOFIELDTYPES_e TypeOrNone(const ResultRowSet& set, int column) {
    if (column < 0) {
        DBO_FAIL("invalid iColIndex");
        return DBOFIELDTYPES_e(0);
    }
    return set.GetColumnType(column);
}

}  // namespace

DBOFIELDTYPES_e ResultRowSet::GetColumnType(const char* pColname) const {
    return TypeOrNone(*this, GetColumnIndex(pColname));
}
DBOFIELDTYPES_e ResultRowSet::GetColumnType(const char* pTablename, const char* pColname) const {
    return TypeOrNone(*this, GetColumnIndex(pTablename, pColname));
}
DBOFIELDTYPES_e ResultRowSet::GetColumnType(const Attrib& attrib) const {
    return TypeOrNone(*this, GetColumnIndex(attrib));
}
DBOFIELDTYPES_e ResultRowSet::GetColumnType(int iColIndex) const {
    DBO_ASSERT(iColIndex >= 0 && iColIndex < GetColumnCount(), "Column at index %d is out of range.", iColIndex);
    return TypeAt(iColIndex);
}
DBOFIELDTYPES_e ResultRowSet::GetColumnTypeFromHash(unsigned uColumnHashCode) const {
    return TypeOrNone(*this, GetColumnIndexFromHash(uColumnHashCode));
}
DBOFIELDTYPES_e ResultRowSet::GetColumnTypeFromHash(unsigned uTableHashCode, unsigned uColumnHashCode) const {
    return TypeOrNone(*this, GetColumnIndexFromHash(uTableHashCode, uColumnHashCode));
}
DBOFIELDTYPES_e ResultRowSet::GetColumnTypeFromIndex(unsigned uTableIdx, unsigned uColumnIdx) const {
    return TypeOrNone(*this, GetColumnIndexFromIndex(uTableIdx, uColumnIdx));
}

// Derived columns.

void ResultRowSet::ComputeDerived(int row, int derived) {
    const int column = m_iNbFields + derived;
    DBoTypeUnion_u* cell = Cell(row, column);
    const DBoDerivedField* field = m_ppDerivedFields[derived];
    if (field == nullptr || field->m_Callback == nullptr) return;
    const bool text = field->GetDataType() == DBOFIELDTYPE_STRING;
    qv::core::String* pooled = text ? cell->mString : nullptr;
    if (!text) cell->mInt = int32_t(DBO_DERIVED_COMPUTING);
    ResultRow handle(this, row);
    const DBoTable* table = m_ppDerivedTables[derived];
    field->m_Callback(table != nullptr ? table->m_HashID : 0, field->m_HashID, &handle, cell);
    DBO_ASSERT(!text || cell->mString == pooled,
               "This derived field changes the pointer.  The pointer already points to a valid object.");
    if (text) cell->mString = pooled;  // the pool entry stays the cell's string
}

void ResultRowSet::CacheDerivedFields() {
    for (int d = 0; d < m_iNbDerivedFields; ++d) {
        const DBoDerivedField* field = m_ppDerivedFields[d];
        if (field == nullptr) continue;
        if (field->m_CacheMode == DBODERIVEDFIELDS_CACHEMODE_ONDEMAND) continue;
        if (field->m_CacheMode != DBODERIVEDFIELDS_CACHEMODE_PRECACHED) {
            DBO_FAIL("Unknown cache mode.");
            continue;
        }
        for (int r = 0; r < m_iNbRows; ++r) {
            DBoTypeUnion_u* cell = Cell(r, m_iNbFields + d);
            if (field->GetDataType() != DBOFIELDTYPE_STRING && uint32_t(cell->mInt) == DBO_DERIVED_COMPUTING) {
                DBO_FAIL("Uh oh.  Cyclic dependency detected.");
                continue;
            }
            ComputeDerived(r, d);
        }
    }
}

TableResult ResultRowSet::CloneQuery() const {
    DBO_ASSERT(m_pQuery != nullptr, "This row set has no query.");
    if (m_pQuery == nullptr) return TableResult();
    return TableResult(DBoNew<SelectQueryData>("SelectQueryData", *m_pQuery));
}

// Rows.

ResultRow::ResultRow(ResultRowSet* pParent, int iRowIndex) : m_pParent(pParent), m_iRowIndex(iRowIndex) {
    DBO_ASSERT(pParent != nullptr, "GQP::ResultRow::Constructor pParent == NULL");
    DBO_ASSERT(pParent == nullptr || (iRowIndex >= 0 && iRowIndex < pParent->GetRowCount()),
               "GQP::ResultRowSet::Constructor iRowIndex out of range");
}

ResultRow::~ResultRow() {
    m_pParent = nullptr;
    m_iRowIndex = -1;
}

void* ResultRow::operator[](int iColIndex) {
    if (m_pParent == nullptr || m_iRowIndex < 0 || m_iRowIndex >= m_pParent->m_iNbRows) return nullptr;
    if (iColIndex < 0) {
        DBO_FAIL("GQP::ResultRow::operator[] received Invalid Index");
        return nullptr;
    }
    if (iColIndex >= m_pParent->GetColumnCount()) {
        DBO_FAIL("Column at index %d is out of range.", iColIndex);
        return nullptr;
    }
    DBoTypeUnion_u* cell = m_pParent->Cell(m_iRowIndex, iColIndex);
    const DBOFIELDTYPES_e type = m_pParent->TypeAt(iColIndex);
    if (iColIndex >= m_pParent->m_iNbFields) {
        const int derived = iColIndex - m_pParent->m_iNbFields;
        if (type != DBOFIELDTYPE_STRING && uint32_t(cell->mInt) == DBO_DERIVED_COMPUTING) {
            DBO_FAIL("Uh oh.  Cyclic dependency detected.");
        } else if (type == DBOFIELDTYPE_STRING || uint32_t(cell->mInt) == DBO_DERIVED_NOT_COMPUTED) {
            m_pParent->ComputeDerived(m_iRowIndex, derived);
        }
    }
    switch (type) {
        case DBOFIELDTYPE_INTEGER:
        case DBOFIELDTYPE_REAL:
        case DBOFIELDTYPE_DATE:
        case DBOFIELDTYPE_TIME:
            return cell;
        case DBOFIELDTYPE_STRING:
            return cell->mString;
        default:
            DBO_FAIL("GQP::ResultRowSet::Constructor unknown type");
            return nullptr;
    }
}

namespace {

int Store(ResultRow& row, int column, void** out) {
    if (column < 0) {
        DBO_FAIL("GQP::ResultRow::Get received Invalid Index");
        return kNotFound;
    }
    if (out != nullptr) *out = row[column];
    return kSuccess;
}

}  // namespace

int ResultRow::Get(const char* pColname, void** out) {
    return m_pParent == nullptr ? kNotFound : Store(*this, m_pParent->GetColumnIndex(pColname), out);
}
int ResultRow::Get(const char* pTablename, const char* pColname, void** out) {
    return m_pParent == nullptr ? kNotFound : Store(*this, m_pParent->GetColumnIndex(pTablename, pColname), out);
}
int ResultRow::Get(const Attrib& attrib, void** out) {
    return m_pParent == nullptr ? kNotFound : Store(*this, m_pParent->GetColumnIndex(attrib), out);
}
int ResultRow::Get(int iColIndex, void** out) {
    if (m_pParent == nullptr || iColIndex >= m_pParent->GetColumnCount()) {
        DBO_FAIL("GQP::ResultRow::Get received Invalid Index");
        return kNotFound;
    }
    return Store(*this, iColIndex, out);
}
int ResultRow::GetFromHash(unsigned uColumnHashCode, void** out) {
    return m_pParent == nullptr ? kNotFound : Store(*this, m_pParent->GetColumnIndexFromHash(uColumnHashCode), out);
}
int ResultRow::GetFromHash(unsigned uTableHashCode, unsigned uColumnHashCode, void** out) {
    return m_pParent == nullptr ? kNotFound
                                : Store(*this, m_pParent->GetColumnIndexFromHash(uTableHashCode, uColumnHashCode), out);
}
int ResultRow::GetFromIndex(unsigned uTableIdx, unsigned uColumnIdx, void** out) {
    return m_pParent == nullptr ? kNotFound
                                : Store(*this, m_pParent->GetColumnIndexFromIndex(uTableIdx, uColumnIdx), out);
}

void* ResultRow::Typed(int column, DBOFIELDTYPES_e type, bool hashForm) {
    static const char* const kWords[] = {"", "Integer", "Real", "String", "Date", "Time"};
    [[maybe_unused]] const char* word = kWords[type];
    if (m_pParent == nullptr || column < 0) {
        DBO_FAIL(hashForm ? "GQP::ResultRow::Get%sFromHash() could not find column." : "GQP::ResultRow::Get%s() could not find column.",
                 word);
        return nullptr;
    }
    if (m_pParent->GetColumnType(column) != type) {
        DBO_FAIL(hashForm ? "GQP::ResultRow::Get%sFromHash() attempting to retrieve wrong type."
                          : "GQP::ResultRow::Get%s() attempting to retrieve wrong type.",
                 word);
        return nullptr;
    }
    return (*this)[column];
}

#define DBO_ROW_GETTER_BODIES(Word, Type, Code)                                                                   \
    Type* ResultRow::Get##Word(const char* pColname) {                                                            \
        return static_cast<Type*>(                                                                                \
            Typed(m_pParent == nullptr ? -1 : m_pParent->GetColumnIndex(pColname), Code, false));                 \
    }                                                                                                             \
    Type* ResultRow::Get##Word(const char* pTablename, const char* pColname) {                                    \
        return static_cast<Type*>(                                                                                \
            Typed(m_pParent == nullptr ? -1 : m_pParent->GetColumnIndex(pTablename, pColname), Code, false));     \
    }                                                                                                             \
    Type* ResultRow::Get##Word(Attrib attrib) {                                                                   \
        return static_cast<Type*>(Typed(m_pParent == nullptr ? -1 : m_pParent->GetColumnIndex(attrib), Code, false)); \
    }                                                                                                             \
    Type* ResultRow::Get##Word(int iColIndex) { return static_cast<Type*>(Typed(iColIndex, Code, false)); }       \
    Type* ResultRow::Get##Word##FromHash(unsigned uColumnHashCode) {                                              \
        return static_cast<Type*>(                                                                                \
            Typed(m_pParent == nullptr ? -1 : m_pParent->GetColumnIndexFromHash(uColumnHashCode), Code, true));   \
    }                                                                                                             \
    Type* ResultRow::Get##Word##FromHash(unsigned uTableHashCode, unsigned uColumnHashCode) {                     \
        return static_cast<Type*>(Typed(                                                                          \
            m_pParent == nullptr ? -1 : m_pParent->GetColumnIndexFromHash(uTableHashCode, uColumnHashCode), Code, \
            true));                                                                                               \
    }                                                                                                             \
    Type* ResultRow::Get##Word##FromIndex(unsigned uTableIdx, unsigned uColumnIdx) {                              \
        return static_cast<Type*>(                                                                                \
            Typed(m_pParent == nullptr ? -1 : m_pParent->GetColumnIndexFromIndex(uTableIdx, uColumnIdx), Code, true)); \
    }
DBO_ROW_GETTER_BODIES(Integer, int32_t, DBOFIELDTYPE_INTEGER)
DBO_ROW_GETTER_BODIES(Real, float, DBOFIELDTYPE_REAL)
DBO_ROW_GETTER_BODIES(String, qv::core::String, DBOFIELDTYPE_STRING)
DBO_ROW_GETTER_BODIES(Date, DBoDate_s, DBOFIELDTYPE_DATE)
DBO_ROW_GETTER_BODIES(Time, DBoTime_s, DBOFIELDTYPE_TIME)
#undef DBO_ROW_GETTER_BODIES

}  // namespace Vy::Kodb::QueryProcessor
