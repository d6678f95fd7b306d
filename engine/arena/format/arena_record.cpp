// The arena record's field readers and writers and the header check.
#include "engine/arena/format/arena_record.h"

#include <bit>
#include <cstring>

#include "engine/arena/format/le_field.h"
#include "engine/core/debug/assert.h"

namespace qv::core::arena {

// Converts the 152 stored bytes of an arena record to and from ArenaRecordFields, starts new
// records from the template, moves the four size and alignment pairs to and from a
// ResourceDescriptor, and decides from the header bytes whether an image is supported. Reader and
// writer use the same offsets and together cover the whole record, so reading and writing back
// keeps its bytes; a new field has to go into both. No length is passed, so the caller must have
// made sure that the record is complete.
void ReadArenaRecord(const uint8_t* record, ArenaRecordFields& out) {
    std::memcpy(out.signature, record + kRecSignature, 12);
    std::memcpy(out.target, record + kRecTarget, 4);
    std::memcpy(out.version, record + kRecVersion, 4);
    std::memcpy(out.revision, record + kRecRevision, 4);
    out.reserved0 = LoadU32(record + kRecReserved0);
    out.arenaId = LoadU32(record + kRecArenaId);
    out.numEntries = LoadU32(record + kRecNumEntries);
    out.numUsed = LoadU32(record + kRecNumUsed);
    out.alignment = LoadU32(record + kRecAlignment);
    out.virt = LoadU32(record + kRecVirt);
    out.dictStart = LoadU32(record + kRecDictStart);
    out.sections = LoadU32(record + kRecSections);
    out.base = LoadU32(record + kRecBase);
    out.unfixContext = LoadU32(record + kRecUnfixContext);
    out.reserved1 = LoadU32(record + kRecReserved1);
    for (uint32_t i = 0; i < 4; ++i) {
        // A pair takes 8 bytes, size first: pair 3 lies at 0x44 + 24 = 0x5C with its alignment at
        // 0x60, and the next array follows at 0x64.
        out.resourceDescriptor[i] = {LoadU32(record + kRecResourceDescriptor + 8 * i),
                                     LoadU32(record + kRecResourceDescriptor + 8 * i + 4)};
        out.resourcesUsed[i] = {LoadU32(record + kRecResourcesUsed + 8 * i),
                                LoadU32(record + kRecResourcesUsed + 8 * i + 4)};
        out.resource[i] = LoadU32(record + kRecResource + 4 * i);
    }
    out.arenaGroup = LoadU32(record + kRecArenaGroup);
}

void WriteArenaRecord(const ArenaRecordFields& fields, uint8_t* record) {
    std::memcpy(record + kRecSignature, fields.signature, 12);
    std::memcpy(record + kRecTarget, fields.target, 4);
    std::memcpy(record + kRecVersion, fields.version, 4);
    std::memcpy(record + kRecRevision, fields.revision, 4);
    StoreU32(record + kRecReserved0, fields.reserved0);
    StoreU32(record + kRecArenaId, fields.arenaId);
    StoreU32(record + kRecNumEntries, fields.numEntries);
    StoreU32(record + kRecNumUsed, fields.numUsed);
    StoreU32(record + kRecAlignment, fields.alignment);
    StoreU32(record + kRecVirt, fields.virt);
    StoreU32(record + kRecDictStart, fields.dictStart);
    StoreU32(record + kRecSections, fields.sections);
    StoreU32(record + kRecBase, fields.base);
    StoreU32(record + kRecUnfixContext, fields.unfixContext);
    StoreU32(record + kRecReserved1, fields.reserved1);
    for (uint32_t i = 0; i < 4; ++i) {
        StoreU32(record + kRecResourceDescriptor + 8 * i, fields.resourceDescriptor[i].size);
        StoreU32(record + kRecResourceDescriptor + 8 * i + 4, fields.resourceDescriptor[i].alignment);
        StoreU32(record + kRecResourcesUsed + 8 * i, fields.resourcesUsed[i].size);
        StoreU32(record + kRecResourcesUsed + 8 * i + 4, fields.resourcesUsed[i].alignment);
        StoreU32(record + kRecResource + 4 * i, fields.resource[i]);
    }
    StoreU32(record + kRecArenaGroup, fields.arenaGroup);
}

// Only the first 28 bytes come from the template; the remainder reads as zero. The caller has to
// fill in the alignments and the arena id, since ToResourceDescriptor refuses the former and
// ValidateArenaImage both while they are zero.
ArenaRecordFields MakeTemplateRecordFields() {
    uint8_t record[kArenaRecordSize] = {};
    std::memcpy(record, kArenaTemplate, kArenaTemplateSize);
    ArenaRecordFields fields;
    ReadArenaRecord(record, fields);
    return fields;
}

bool ToResourceDescriptor(const ArenaRecordPair (&pairs)[4], qv::ResourceDescriptor& out) {
    // All four alignments are tested before the first write, so a refusal leaves out as it was.
    // Zero has no bit set and fails just as 12 does; 1 and 16 pass.
    for (const ArenaRecordPair& pair : pairs)
        if (!std::has_single_bit(pair.alignment)) return false;
    for (uint32_t i = 0; i < 4; ++i)
        out.GetBaseResourceDescriptor(i) = qv::BaseResourceDescriptor(pairs[i].size, pairs[i].alignment);
    return true;
}

void FromResourceDescriptor(const qv::ResourceDescriptor& descriptor, ArenaRecordPair (&pairs)[4]) {
    for (uint32_t i = 0; i < 4; ++i)
        pairs[i] = {descriptor.GetBaseResourceDescriptor(i).GetSize(),
                    descriptor.GetBaseResourceDescriptor(i).GetAlignment()};
}

ArenaHeaderCheck CheckArenaHeader(const uint8_t* record) {
    // The reserved fourth target byte is not compared. This test comes first, so a foreign target
    // is reported as such whatever the version says.
    if (std::memcmp(record + kRecSignature, kArenaTemplate + kRecSignature, 12) != 0 ||
        std::memcmp(record + kRecTarget, kArenaTemplate + kRecTarget, 3) != 0)
        return ArenaHeaderCheck::kTargetMismatch;
    // memcmp orders the revision text byte by byte, so "001" counts as above "000". The revision
    // plays no part when the version differs from the template's.
    if (std::memcmp(record + kRecVersion, kArenaTemplate + kRecVersion, 4) == 0 &&
        std::memcmp(record + kRecRevision, kArenaTemplate + kRecRevision, 4) > 0)
        return ArenaHeaderCheck::kVersionUnsupported;
    return ArenaHeaderCheck::kSupported;
}

bool VerifyArenaHeader(const uint8_t* record) {
    switch (CheckArenaHeader(record)) {
        case ArenaHeaderCheck::kSupported:
            return true;
        case ArenaHeaderCheck::kTargetMismatch:
            QV_PRINT(nullptr, "Arena target information does not match target build.");
            break;
        case ArenaHeaderCheck::kVersionUnsupported:
            QV_PRINT(nullptr, "Arena version is not supported by this build.");
            break;
    }
    // Both refusals break out of the switch to reach this closing message; the supported case has
    // already returned.
    QV_PRINT(nullptr, "This Arena is not supported by this build.");
    return false;
}

}  // namespace qv::core::arena
