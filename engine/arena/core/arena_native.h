// ArenaNative: the native side structure of an arena. One allocation from
// the default allocator per live arena, reached through the handle in the
// arena record's reserved word; its arrays follow it in the same block.
//
// The arena's reference block: handle first is this structure, first + 1 + i
// is dictionary entry i, first + 1 + numEntries + n is subreference n.
#pragma once

#include <cstdint>

#include "engine/arena/format/arena_dict_entry.h"
#include "engine/core/ref/ref_table.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv::core::arena {

class Arena;
class ArenaGroup;
class UnfixContextImpl;
class DynamicArenaSubreferencesData;
struct ArenaTypeReg;

// One slot of the object-id arena index: the arena and its dictionary (for
// slot 2, the subreference dictionary) with the entries it may address.
struct ArenaExternalSlot {
    Arena* arena;
    ArenaDictEntry* dict;
};

struct ArenaNative {
    Arena* arena;
    ref::RefHandle refFirst;
    uint32_t refCount;
    qv::Resource resource;
    ArenaGroup* group;
    UnfixContextImpl* unfixContext;
    uint8_t* sections;  // the manifest
    uint32_t numTypes;
    const ArenaTypeReg** typeRegs;  // per types-section entry; null when unregistered
    uint32_t numSlots;
    ArenaExternalSlot* slots;
    uint32_t numSubreferences;
    ArenaDictEntry* subrefDict;
    ArenaSectionSubreferencesRecord* subrefRecords;
    // While a save runs: its subreferences, which object id slot 2 names.
    DynamicArenaSubreferencesData* saveSubrefs;

    // The dictionary index of a reference of this arena's block, or
    // kNotAnEntry when the handle is none of its entries.
    static constexpr uint32_t kNotAnEntry = 0xFFFFFFFF;
    uint32_t EntryOfRef(ref::RefHandle handle, uint32_t numUsed, const ArenaDictEntry* dict) const {
        if (handle <= refFirst || handle - refFirst - 1 >= numUsed) return kNotAnEntry;
        const uint32_t index = handle - refFirst - 1;
        return dict[index].GetPtr() == handle ? index : kNotAnEntry;
    }

    ref::RefHandle EntryRef(uint32_t index) const { return refFirst + 1 + index; }
    ref::RefHandle SubreferenceRef(uint32_t numEntries, uint32_t index) const {
        return refFirst + 1 + numEntries + index;
    }

    // Allocates the structure with room for its arrays and its reference
    // block of 1 + numEntries + numSubreferences handles; null on failure.
    static ArenaNative* Create(Arena* arena, uint32_t numEntries, uint32_t numTypes, uint32_t numSlots,
                               uint32_t numSubreferences);
    static void Destroy(ArenaNative* native);
};

}  // namespace qv::core::arena
