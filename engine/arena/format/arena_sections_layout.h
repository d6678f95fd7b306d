// The sections block in its stored form: manifest, types, external arenas,
// subreferences and atoms, all 4-aligned 32-bit words. The block keeps this
// form in memory as well: section records hold type ids and arena ids, the
// manifest holds offsets from its own start, and the native pointers that
// the passes need (registry records, external arenas) live in the arena's
// native side structure.
#pragma once

#include <cstdint>

#include "engine/arena/format/arena_format.h"

namespace qv::core::arena {

// Word positions inside the records.
enum : uint32_t {
    kSectionTypeIdWord = 0,
    kSectionCountWord = 1,
    kSectionDictWord = 2,
    kSectionHeaderSize = 12,
    kManifestEntries = 4,
    kSubrefDictPositionWord = 4,
    kSubrefRecordsPositionWord = 5,
    kSubrefNumUsedWord = 6,
    kSubreferencesRecordSize = 28,
    kAtomsTableIdWord = 2,
    kAtomsRecordSize = 12,
    kSectionsFixedSize = 136,  // all records with no own types and no external arenas
};

constexpr uint32_t TypesRecordSize(uint32_t numEntries) { return 12 + 4 * numEntries; }
constexpr uint32_t ExternalArenasRecordSize(uint32_t numEntries) { return 12 + 8 * numEntries; }
constexpr uint32_t ManifestRecordSize(uint32_t numEntries) { return 12 + 4 * numEntries; }

// Size of a block for `numOwnTypes` types after the five fixed ones and
// `numExternal` arenas after the three fixed slots.
constexpr uint32_t ArenaSectionsBlockSize(uint32_t numOwnTypes, uint32_t numExternal) {
    return kSectionsFixedSize + 4 * numOwnTypes + 8 * numExternal;
}

// Single records in their stored form, zero-filled first. The manifest's
// entries are left 0; the types record gets the given ids in its first five
// entries (0 where a type is not registered); the external-arenas record
// names `arenaId` in slots 0 and 2 and the null arena in slot 1.
void WriteManifestRecord(uint8_t* record, uint32_t count);
void WriteTypesRecord(uint8_t* record, uint32_t numTypes, const uint32_t fixedTypeIds[kNumFixedTypes]);
void WriteExternalArenasRecord(uint8_t* record, uint32_t numSlots, uint32_t arenaId);
void WriteSubreferencesRecord(uint8_t* record);
void WriteAtomsRecord(uint8_t* record);

// Writes a block with the fixed types and slots, the given own types and
// external arena ids, an empty subreferences record and no atom table.
// Returns its size. `block` must be 4-aligned.
uint32_t WriteArenaSectionsBlock(uint8_t* block, uint32_t arenaId, const uint32_t* ownTypeIds, uint32_t numOwnTypes,
                                 const uint32_t* externalArenaIds, uint32_t numExternal);

// Where the records of a block are, as offsets from the block's start.
struct ArenaSectionsShape {
    uint32_t types = 0, externalArenas = 0, subreferences = 0, atoms = 0;
    uint32_t numTypes = 0, numExternalArenas = 0;
    uint32_t end = 0;  // one past the last byte of any record
};

// Reads and checks a block of at most `available` bytes: a manifest of four
// entries naming the four records by type, each record 4-aligned and wholly
// inside, the counts within their limits and the dict words as written.
bool ReadArenaSectionsShape(const uint8_t* block, uint32_t available, ArenaSectionsShape& out);

// The size of the manifest and of every record it lists, by record type;
// an unknown type is reported and adds nothing.
uint32_t ArenaSectionsGetSize(const uint8_t* manifest);

}  // namespace qv::core::arena
