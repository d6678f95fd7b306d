// qv::core::atom::DynamicAtomTable: a growable atom table made of static
// tables of 50 ids and 2,000 string bytes each, allocated through a
// qv::IResourceAllocator. An atom's id is tableIndex * 50 + its id in that
// table. Only the last table takes automatic registrations, so a table whose
// string bytes run out before its 50 ids leaves the rest of its ids unused.
//
// Ids stay below qvINVALID_ATOM_ID: an atom whose id would be 0xFFFF or more
// is refused (reported) rather than given a truncated id that names another
// atom. The table owns its pointer array, every block and a hash index of its
// strings (look-ups go through the index; Release frees all of them).
#pragma once

#include <cstdint>

#include "engine/atom/atom_hash_index.h"
#include "engine/atom/static_atom_table.h"

namespace qv::core::atom {

class DynamicAtomTable {
  public:
    static constexpr uint16_t kAtomIDsPerTable = 50;
    static constexpr uint32_t kAverageAtomLength = 40;
    // One block: the table object, then its buffer (2,324 bytes).
    static constexpr uint32_t kTableBufferSize = StaticAtomTable::kHeaderSize + 6u * kAtomIDsPerTable +
                                                 kAtomIDsPerTable * kAverageAtomLength;
    static constexpr uint32_t kTableBlockSize = sizeof(StaticAtomTable) + kTableBufferSize;
    static constexpr uint32_t kTableStringBytes = kAtomIDsPerTable * kAverageAtomLength;
    // Tables whose first id is below the invalid id.
    static constexpr uint32_t kMaxTables = (qvINVALID_ATOM_ID + kAtomIDsPerTable - 1) / kAtomIDsPerTable;

    explicit DynamicAtomTable(qv::IResourceAllocator* allocator);
    ~DynamicAtomTable() { Release(); }
    DynamicAtomTable(const DynamicAtomTable&) = delete;
    DynamicAtomTable& operator=(const DynamicAtomTable&) = delete;

    static uint16_t MakeAtomID(uint16_t localID, uint32_t tableIndex) {
        return static_cast<uint16_t>(tableIndex * kAtomIDsPerTable + localID);
    }
    static void SplitAtomID(uint16_t atomID, uint32_t& tableIndex, uint16_t& localID) {
        tableIndex = atomID / kAtomIDsPerTable;
        localID = static_cast<uint16_t>(atomID % kAtomIDsPerTable);
    }

    // The string's id, registered in the last table when new;
    // qvINVALID_ATOM_ID (reported) when it cannot be registered.
    uint16_t Register(const char* string);
    // Registers the string under `atomID`, adding tables up to its table.
    bool Register(const char* string, uint16_t atomID);

    // The string's id, or qvINVALID_ATOM_ID (reported) when unknown.
    uint16_t At(const char* string) const;
    // The id's string, or null (reported) when the id has none.
    const char* At(uint16_t atomID) const;
    bool Exists(const char* string) const;
    bool Exists(uint16_t atomID) const;
    bool FindID(const char* string, uint16_t& atomID) const;

    uint16_t NumAtoms() const;
    uint32_t BytesUsedByAtomStrings() const;
    bool Empty() const { return numTables == 0; }
    uint32_t NumTables() const { return numTables; }
    void RegisterAtomsWith(StaticAtomTable& staticTable) const;

    // Appends one empty table; false (reported) when memory fails or the
    // table's ids would reach the invalid id.
    bool AddTable();
    void Release();

  private:
    bool FindInTables(const char* string, uint16_t& atomID) const;
    void AddToIndex(const char* string, uint16_t atomID);

    StaticAtomTable** staticAtomTableArray = nullptr;
    uint32_t numTables = 0;
    qv::IResourceAllocator* allocator;
    AtomHashIndex index;
};

}  // namespace qv::core::atom
