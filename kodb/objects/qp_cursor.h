// A cursor over a select: walks the rows without copying them and reads or
// writes single cells of the current row. On a table with difference lists
// the first write to a default row saves the row as it was into the
// table's update delta table. Destroy closes the query and frees the
// cursor object itself.
#pragma once

#include <cstdint>

#include "kodb/objects/qp_select.h"

namespace Vy::Kodb {

class Query;

namespace QueryProcessor {

enum DBOSEEKTYPES_e : int32_t { DBOSEEKTYPE_CURRENT = 1, DBOSEEKTYPE_FIRST = 2, DBOSEEKTYPE_LAST = 3 };

class DBoCursor {
  public:
    static constexpr int kMaxSearchTables = SelectQueryData::kMaxJoins + 1;

    DBoCursor() = default;
    DBoCursor(const DBoCursor& other);
    DBoCursor& operator=(const DBoCursor& other);
    ~DBoCursor();

    int Initialize(Query* query, SelectQueryData* data);
    // 1 on a row, 2 past the last row, 3 before the first.
    int Seek(DBOSEEKTYPES_e type, int count) { return InternalSeek(type, count, true); }
    int UnsafeSeek(DBOSEEKTYPES_e type, int count);
    uint16_t GetRowCount() const;
    TableResult CloneQuery() const;
    int Destroy();

    int InternalGetFromHash(unsigned tableHash, unsigned columnHash, DBOFIELDTYPES_e type, void* value, bool lock);
    int InternalSetFromHash(unsigned tableHash, unsigned columnHash, DBOFIELDTYPES_e type, const void* value, bool lock);
    int InternalGetFromIndex(unsigned tableIdx, unsigned columnIdx, DBOFIELDTYPES_e type, void* value, bool lock);
    int InternalSetFromIndex(unsigned tableIdx, unsigned columnIdx, DBOFIELDTYPES_e type, const void* value, bool lock);
    int InternalGetFromTableField(DBoTable* table, DBoField* field, DBOFIELDTYPES_e type, void* value, bool lock);
    int InternalSetFromTableField(DBoTable* table, DBoField* field, DBOFIELDTYPES_e type, const void* value, bool lock);

    int GetFromHash(unsigned t, unsigned c, DBOFIELDTYPES_e type, void* v) { return InternalGetFromHash(t, c, type, v, true); }
    int SetFromHash(unsigned t, unsigned c, DBOFIELDTYPES_e type, const void* v) {
        return InternalSetFromHash(t, c, type, v, true);
    }
    int GetFromIndex(unsigned t, unsigned c, DBOFIELDTYPES_e type, void* v) { return InternalGetFromIndex(t, c, type, v, true); }
    int SetFromIndex(unsigned t, unsigned c, DBOFIELDTYPES_e type, const void* v) {
        return InternalSetFromIndex(t, c, type, v, true);
    }
    int UnsafeGetFromHash(unsigned t, unsigned c, DBOFIELDTYPES_e type, void* v) {
        return InternalGetFromHash(t, c, type, v, false);
    }
    int UnsafeSetFromHash(unsigned t, unsigned c, DBOFIELDTYPES_e type, const void* v) {
        return InternalSetFromHash(t, c, type, v, false);
    }
    int UnsafeGetFromIndex(unsigned t, unsigned c, DBOFIELDTYPES_e type, void* v) {
        return InternalGetFromIndex(t, c, type, v, false);
    }
    int UnsafeSetFromIndex(unsigned t, unsigned c, DBOFIELDTYPES_e type, const void* v) {
        return InternalSetFromIndex(t, c, type, v, false);
    }

    // The typed accessors: Get/Set, Integer/Real/String/Date/Time, by column
    // name, table and column name, Attrib, column hash, table and column
    // hash, table and field index; the Unsafe forms expect the caller to
    // hold the engine lock.
#define DBO_CURSOR_ACCESSORS(Prefix, Word, Type)                                                 \
    Type Prefix##Get##Word(const char* column);                                                  \
    Type Prefix##Get##Word(const char* table, const char* column);                               \
    Type Prefix##Get##Word(Attrib attrib);                                                       \
    Type Prefix##Get##Word##FromHash(unsigned columnHash);                                       \
    Type Prefix##Get##Word##FromHash(unsigned tableHash, unsigned columnHash);                   \
    Type Prefix##Get##Word##FromIndex(unsigned tableIdx, unsigned fieldIdx);                     \
    void Prefix##Set##Word(const char* column, Type value);                                      \
    void Prefix##Set##Word(const char* table, const char* column, Type value);                   \
    void Prefix##Set##Word(Attrib attrib, Type value);                                           \
    void Prefix##Set##Word##FromHash(unsigned columnHash, Type value);                           \
    void Prefix##Set##Word##FromHash(unsigned tableHash, unsigned columnHash, Type value);       \
    void Prefix##Set##Word##FromIndex(unsigned tableIdx, unsigned fieldIdx, Type value);
#define DBO_CURSOR_ACCESSOR_SET(Prefix)                  \
    DBO_CURSOR_ACCESSORS(Prefix, Integer, int32_t)       \
    DBO_CURSOR_ACCESSORS(Prefix, Real, float)            \
    DBO_CURSOR_ACCESSORS(Prefix, String, qv::core::String) \
    DBO_CURSOR_ACCESSORS(Prefix, Date, DBoDate_s)        \
    DBO_CURSOR_ACCESSORS(Prefix, Time, DBoTime_s)
    DBO_CURSOR_ACCESSOR_SET()
    DBO_CURSOR_ACCESSOR_SET(Unsafe)
#undef DBO_CURSOR_ACCESSOR_SET
#undef DBO_CURSOR_ACCESSORS

    Query* m_pQuery = nullptr;
    SelectQueryData* m_pSelectQueryData = nullptr;
    int32_t m_iNbSearchTables = 0;
    DBoTable* m_apSearchTables[kMaxSearchTables] = {};
    uint8_t m_abRowCopiedToUpdateDelta[kMaxSearchTables] = {};
    ColLiteral* m_apColumnsToCopyForUpdateDeltaPerTable[kMaxSearchTables] = {};

  private:
    int InternalSeek(DBOSEEKTYPES_e type, int count, bool lock);
    bool FindByHash(unsigned tableHash, unsigned columnHash, DBOFIELDTYPES_e type, DBoTable** table, DBoField** field);
    bool FindByIndex(unsigned tableIdx, unsigned columnIdx, DBOFIELDTYPES_e type, DBoTable** table, DBoField** field);
    void SaveRowBeforeChange(DBoTable* table, const DBoField* field, bool lock);
    void TakeOver(const DBoCursor& other);
};

}  // namespace QueryProcessor
}  // namespace Vy::Kodb
