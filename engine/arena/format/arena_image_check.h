// Structural validation of a loaded arena image before anything in it is
// used: every position, type index and object id of the record, the
// sections and the dictionary is checked against the image's own tables and
// sizes. The image carries no checksum, so this is what keeps a corrupted or
// hostile image from sending the loader outside its memory.
#pragma once

#include <cstdint>

#include "engine/arena/format/arena_sections_layout.h"

namespace qv::core::arena {

// What the loader needs once an image has passed: offsets from the start of
// main memory (positions minus the stored base).
struct ArenaImageLayout {
    uint32_t base = 0;
    uint32_t numEntries = 0;
    uint32_t numUsed = 0;
    uint32_t dictOffset = 0;
    uint32_t sectionsOffset = 0;
    ArenaSectionsShape sections;  // offsets relative to the sections block
    uint32_t numSubreferences = 0;
    uint32_t subrefDictOffset = 0;
    uint32_t subrefRecordsOffset = 0;
    uint32_t atomTableId = 0;
};

// What a type's callbacks need of its objects, from the loader's type
// registry: the alignment of their address (1 for none) and the bytes of
// their fixed record (0 for none).
struct ArenaTypeNeeds {
    uint32_t alignment = 1;
    uint32_t minimumSize = 0;
};
using ArenaTypeNeedsLookup = ArenaTypeNeeds (*)(uint32_t typeId);

// The four base-resource sizes actually present: `available[i]` is the byte
// count that may be read at base resource i (0 when it was not supplied).
// `main` is the record at the start of main memory. With `typeNeeds`, every
// object must also be placed and sized as its type needs. Returns null when
// valid, else the reason.
const char* ValidateArenaImage(const uint8_t* main, const uint32_t (&available)[4], ArenaImageLayout& out,
                               ArenaTypeNeedsLookup typeNeeds = nullptr);

}  // namespace qv::core::arena
