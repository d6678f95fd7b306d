// Reading and writing the 152-byte arena record of an image field by field,
// and the header check that every load runs first.
#pragma once

#include <cstdint>

#include "engine/arena/format/arena_format.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv::core::arena {

struct ArenaRecordPair {
    uint32_t size = 0;
    uint32_t alignment = 0;
    bool operator==(const ArenaRecordPair&) const = default;
};

// Every field of the record as stored, in record order.
struct ArenaRecordFields {
    uint8_t signature[12] = {};
    uint8_t target[4] = {};
    uint8_t version[4] = {};
    uint8_t revision[4] = {};
    uint32_t reserved0 = 0;
    uint32_t arenaId = 0;
    uint32_t numEntries = 0;
    uint32_t numUsed = 0;
    uint32_t alignment = 0;
    uint32_t virt = 0;
    uint32_t dictStart = 0;
    uint32_t sections = 0;
    uint32_t base = 0;
    uint32_t unfixContext = 0;
    uint32_t reserved1 = 0;
    ArenaRecordPair resourceDescriptor[4];
    ArenaRecordPair resourcesUsed[4];
    uint32_t resource[4] = {};
    uint32_t arenaGroup = 0;

    bool operator==(const ArenaRecordFields&) const = default;
};

void ReadArenaRecord(const uint8_t* record, ArenaRecordFields& out);
void WriteArenaRecord(const ArenaRecordFields& fields, uint8_t* record);

// A record with the template's signature, target, version and revision.
ArenaRecordFields MakeTemplateRecordFields();

// True when every alignment is a power of two; then `out` holds the pairs.
bool ToResourceDescriptor(const ArenaRecordPair (&pairs)[4], qv::ResourceDescriptor& out);
void FromResourceDescriptor(const qv::ResourceDescriptor& descriptor, ArenaRecordPair (&pairs)[4]);

enum class ArenaHeaderCheck { kSupported, kTargetMismatch, kVersionUnsupported };

// Signature and target first, then the version: "454" with a revision above
// "000" is refused; other version texts pass this check.
ArenaHeaderCheck CheckArenaHeader(const uint8_t* record);
// Runs the check and prints its messages; true when supported.
bool VerifyArenaHeader(const uint8_t* record);

}  // namespace qv::core::arena
