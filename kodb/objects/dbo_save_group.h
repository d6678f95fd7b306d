// A save group: a named set of tables of one database whose changes are
// saved, measured, checksummed and reset together. The group owns its two
// parallel arrays (table pointers and their identities), never the tables.
#pragma once

#include <cstdint>

#include "kodb/objects/dbo_types.h"

namespace Vy::Kodb {

class DBoSaveGroup {
  public:
    static constexpr uint32_t kInitialCapacity = 20;
    static constexpr uint32_t kGrowBy = 5;

    DBoSaveGroup();
    DBoSaveGroup(const DBoSaveGroup& other);
    DBoSaveGroup& operator=(const DBoSaveGroup& other);
    virtual ~DBoSaveGroup();

    unsigned GetHashID() const { return m_uHashID; }
    void SetHashID(unsigned hash) { m_uHashID = hash; }
    void SetDatabase(DBoDatabase* database) { m_pDatabase = database; }
    unsigned GetNbTables() const { return m_uNbTables; }
    // Null (after the report) for an index out of range.
    DBoTable* GetTable(unsigned index) const;
    void AddTable(DBoTable* table);
    void RemoveTable(DBoTable* table);
    int FindTableIndex(const DBoTable* table) const;
    // Forgets the table pointers (kept by identity) until RelinkTables.
    void ClearTablePointers();
    void RelinkTables();

    unsigned CalculateCRC() const;
    unsigned GetMaxSaveSize();
    int Save(const char* fileName);
    int Save(char* buffer, unsigned& size);
    int InternalSave(IOCallback* callback);
    int Reset();
    int Reset(const char* fileName);
    int Reset(const char* buffer, unsigned size);
    int InternalReset(IOCallback* callback);

  private:
    void Allocate(uint32_t capacity);
    void FreeArrays();
    void CopyFrom(const DBoSaveGroup& other);

    DBoDatabase* m_pDatabase = nullptr;
    uint32_t m_uHashID = 0;
    uint32_t m_uNbTables = 0;
    uint32_t m_uCapacity = 0;
    DBoTable** m_ppTables = nullptr;
    uint32_t* m_pTableHashes = nullptr;
};

}  // namespace Vy::Kodb
