// The section records one by one. Each class is the record's stored layout
// (32-bit words, 4-aligned); in memory as in an image the first word holds
// the record's type id and the dict words are offsets from the record, so a
// record built here goes into an arena's sections block unchanged. The
// whole-block builder (ArenaSectionsInitialize) writes the same records
// through the same writers.
#pragma once

#include <cstdint>

#include "engine/arena/format/arena_dict_entry.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv::core::arena {

class ArenaIterator;

// Lists the other records as offsets from its own start.
struct ArenaSectionManifest {
    uint32_t typeReg;
    uint32_t numEntries;
    uint32_t dict;
    // Zero-filled manifest of `count` entries in the resource's main memory;
    // null (reported) without memory or with the type unregistered.
    static ArenaSectionManifest* Initialize(const qv::Resource& resource, uint32_t count);
    uint32_t* Entries() { return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(this) + dict); }
};

// The type ids an arena uses; the first five entries are fixed.
struct ArenaSectionTypes {
    uint32_t typeReg;
    uint32_t numEntries;
    uint32_t dict;
    // `numTypes` must leave room for the null type.
    static ArenaSectionTypes* Initialize(const qv::Resource& resource, uint32_t numTypes);
    uint32_t* Entries() { return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(this) + dict); }
};

// The arena ids of the object-id slots: 0 and 2 this arena, 1 the null
// arena, externals from 3. Arena::Initialize fills slots 0 and 2.
struct ArenaSectionExternalArenas {
    uint32_t typeReg;
    uint32_t numEntries;
    uint32_t dict;
    static ArenaSectionExternalArenas* Initialize(const qv::Resource& resource, uint32_t count);
    uint32_t* ArenaIds() { return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(this) + 12); }
};

// Where a saved image keeps its subreferences; the passes fill it.
struct ArenaSectionSubreferences {
    uint32_t typeReg;
    uint32_t numEntries;
    uint32_t dictPosition;
    uint32_t recordsPosition;
    uint32_t dict;
    uint32_t records;  // offset of the record array from the arena
    uint32_t numUsed;

    static ArenaSectionSubreferences* Initialize(const qv::Resource& resource);
    // Deprecated: clears this record in place.
    void Initialize();
    static qv::ResourceDescriptor GetResourceDescriptor() { return qv::ResourceDescriptor(kSubreferencesRecordSize, 4); }
    // Deprecated: the count is not used.
    static qv::ResourceDescriptor GetResourceDescriptor(uint32_t numEntries);
    // The i-th record of the array at `recordArray` (the arena's records);
    // an index above numUsed is reported and gives null.
    const ArenaSectionSubreferencesRecord* Record(const ArenaSectionSubreferencesRecord* recordArray,
                                                 uint32_t i) const;
    // Place and write the subreference data at the end of a save's unfix
    // and refix passes.
    static void UnfixData(ArenaSectionSubreferences* record, ArenaIterator* iterator);
    static void RefixData(ArenaSectionSubreferences* record, ArenaIterator* iterator);
};

// Names the image's atom table by object id (0 when there is none).
struct ArenaSectionAtoms {
    uint32_t typeReg;
    uint32_t reserved;
    uint32_t table;
    static ArenaSectionAtoms* Initialize(const qv::Resource& resource);
};

static_assert(sizeof(ArenaSectionManifest) == kSectionHeaderSize);
static_assert(sizeof(ArenaSectionTypes) == kSectionHeaderSize);
static_assert(sizeof(ArenaSectionExternalArenas) == kSectionHeaderSize);
static_assert(sizeof(ArenaSectionSubreferences) == kSubreferencesRecordSize);
static_assert(sizeof(ArenaSectionAtoms) == kAtomsRecordSize);

}  // namespace qv::core::arena
