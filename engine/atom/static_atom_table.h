// qv::core::atom::StaticAtomTable: string atoms with 16-bit ids in one
// fixed buffer that the caller supplies. It never allocates.
//
// The object is 4 bytes: the offset of the table's header from the object
// itself (0 until Initialize). The buffer holds, in order: a 24-byte header,
// the strings packed with their NULs, free space, the hash-id array (one u16
// id per slot, 0xFFFF empty) and the string-offset array (one u32 per id,
// 0xFFFFFFFF free), which ends at the end of the buffer. The header keeps its
// four references as 32-bit offsets from the header in memory too, so the
// object and buffer have one layout on every target and the saved form
// (every reference an offset from the object) is the buffer itself after
// adding the header's offset. Fields are read through memcpy: a table inside
// an image may sit at any byte address.
//
// The object and its buffer must lie within 2 GiB of each other: true for
// every table here (a buffer right behind its object, or static storage).
// Lookups hash with FNV-1 and probe linearly; strings compare exactly.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"

namespace qv {
class IResourceAllocator;
}

namespace qv::core::arena {
class qv_ArenaTypeRegistry;
class UnfixContextImpl;
}  // namespace qv::core::arena

namespace qv::core::atom {

class DynamicAtomTable;

// The id no atom has: an empty hash slot, a failed lookup.
constexpr uint16_t qvINVALID_ATOM_ID = 0xFFFF;
constexpr uint32_t qvINVALID_ATOM_STRING_INDEX = 0xFFFFFFFF;

class StaticAtomTable {
  public:
    static constexpr uint32_t kHeaderSize = 24;
    // Largest capacity: ids run below qvINVALID_ATOM_ID.
    static constexpr uint32_t kMaxAtomIDs = 0xFFFF;

    StaticAtomTable() = default;

    static uint32_t MinTableSizeForTotalAtomLength(uint16_t numAtomIDs, uint32_t totalAtomLength);
    static uint32_t MinTableSizeForAverageAtomLength(uint16_t numAtomIDs, uint32_t averageAtomLength);

    // Lays the table out in the buffer; false (reported) when the buffer is
    // missing, too small for 2 bytes per id, too large or out of reach.
    bool Initialize(void* buffer, uint32_t bufferSizeInBytes, uint16_t numAtomIDs);
    bool IsInitialized() const;

    // The string's id, registering it under the next free id when it is new;
    // qvINVALID_ATOM_ID (reported) when it cannot be registered.
    uint16_t Register(const char* string);
    // Registers the string under `atomID`. False (reported) when the id is
    // out of range or taken, the string is known under another id, or there
    // is no room; true when it is registered under that id now.
    bool Register(const char* string, uint16_t atomID);

    // The string's id, or qvINVALID_ATOM_ID (reported) when it is unknown.
    uint16_t At(const char* string) const;
    // The id's string, or null (reported) when the id has none.
    const char* At(uint16_t atomID) const;
    bool Exists(uint16_t atomID) const;
    bool Exists(const char* string) const;
    // False when unknown; the output then holds the last id probed.
    bool FindID(const char* string, uint16_t& atomID) const;
    // FindID with the string's FNV-1 hash already known (a dynamic table
    // hashes once for all its blocks).
    bool FindIDWithHash(const char* string, uint32_t hash, uint16_t& atomID) const;
    static uint32_t HashString(const char* string);

    bool CanRegisterNewAtom(const char* string) const;
    uint32_t BytesAvailable() const;
    uint16_t NumAtoms() const;
    uint16_t NumAtomIDs() const;
    uint32_t BytesUsedByAtomStrings() const;
    uint16_t HashIDArrayIndex(const char* string) const;
    // The id that Register (string) would give a new atom, or
    // qvINVALID_ATOM_ID when none is free.
    uint16_t NextFreeAtomID() const;

    // Registers every string of this table, in id order, into `table`.
    void RegisterAtomsWith(StaticAtomTable& table) const;

    // Flattens the dynamic table into a new resource: the table object
    // followed by its buffer, exactly full, atoms numbered 0, 1, 2 ... in the
    // dynamic table's order. False (reported) when the dynamic table is
    // empty or memory fails; the resource is then empty.
    static bool Create(qv::Resource& resource, DynamicAtomTable& dynamicAtomTable,
                       qv::IResourceAllocator* resourceAllocator, qv::ResourceDescriptor& resourceDescriptor);

    // The string that an id written by an arena's save names in this table.
    // A save numbers atoms as its dynamic table did (50 ids per block, a new
    // block when one's string bytes run out), while the flattened table
    // numbers them consecutively; this replays the blocks to match the two.
    // Null when the id names no atom of this table.
    const char* AtSavedID(uint16_t savedAtomID) const;

    // In-place conversion to the saved form (every reference an offset from
    // this object, stored byte order) and back.
    void Unfix(qv::core::arena::UnfixContextImpl* unfixContext);
    void Fixup();
    // Checks a saved table of `sizeInBytes` bytes (object and buffer, as
    // read from an image) before Fixup: every offset, count, id and string
    // must lie inside it. False (reported) leaves the bytes as they were.
    bool FixupChecked(uint32_t sizeInBytes);
    static bool IsValidSavedForm(const void* object, uint32_t sizeInBytes);

    // Enter the table's arena callbacks for QVOBJECTTYPE_ARENALOCALATOMTABLE.
    static bool RegisterFixupCallbacks(qv::core::arena::qv_ArenaTypeRegistry* registry);
    static bool RegisterUnfixCallbacks(qv::core::arena::qv_ArenaTypeRegistry* registry);

  private:
    // Initialize without its minimum of 2 string bytes per id (Create sizes
    // a table exactly, and empty strings take 1).
    bool Layout(void* buffer, uint32_t bufferSizeInBytes, uint16_t numAtomIDs);
    uint8_t* Header() const;
    uint32_t Field32(uint32_t offset) const;
    void SetField32(uint32_t offset, uint32_t value);
    uint16_t Field16(uint32_t offset) const;
    void SetField16(uint32_t offset, uint16_t value);
    uint32_t StringIndexOf(uint16_t atomID) const;
    uint16_t SlotID(uint32_t slot) const;
    const char* StringAt(uint32_t stringIndex) const;
    bool CheckInitialized() const;

    // Offset of the header from this object; 0 means not initialised.
    uint8_t m_table[4] = {};
};
static_assert(sizeof(StaticAtomTable) == 4 && alignof(StaticAtomTable) == 1);

}  // namespace qv::core::atom
