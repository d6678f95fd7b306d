// Constants of the stored arena image: the 152-byte arena record, its
// 28-byte template, object ids and the core object type ids.
//
// An object id is (arena index << 22) | entry index: index 0 is the arena
// itself, 1 the null arena, 2 its subreferences, 3 and up its external arenas.
#pragma once

#include <cstdint>

namespace qv::core::arena {

constexpr uint32_t QVARENA_OBJECT_IDX_MASK = 0x3FFFFF;
constexpr uint32_t QVARENA_OBJECT_ARENA_SHIFT = 22;
constexpr uint32_t QVARENA_MAX_DICT_ENTRIES = QVARENA_OBJECT_IDX_MASK + 1;
constexpr uint32_t QVARENA_MAX_ARENA_SLOTS = 1024;
constexpr uint32_t QVARENA_ARENA_ID_NULL = 0xFFB00000;

enum : uint32_t {
    kArenaSlotSelf = 0,
    kArenaSlotNull = 1,
    kArenaSlotSubreferences = 2,
    kArenaSlotFirstExternal = 3,
};

constexpr uint32_t MakeObjectId(uint32_t arenaIndex, uint32_t entryIndex) {
    return (arenaIndex << QVARENA_OBJECT_ARENA_SHIFT) | (entryIndex & QVARENA_OBJECT_IDX_MASK);
}
constexpr uint32_t ObjectIdArenaIndex(uint32_t id) { return id >> QVARENA_OBJECT_ARENA_SHIFT; }
constexpr uint32_t ObjectIdEntryIndex(uint32_t id) { return id & QVARENA_OBJECT_IDX_MASK; }
constexpr uint32_t kNullObjectId = MakeObjectId(kArenaSlotNull, 0);  // 0x400000

// Core object type ids.
enum : uint32_t {
    QVOBJECTTYPE_NULL = 0x0,
    QVOBJECTTYPE_NA = 0x10000,
    QVOBJECTTYPE_ARENA = 0x10001,
    QVOBJECTTYPE_RAW = 0x10002,
    QVOBJECTTYPE_SUBREFERENCE = 0x10003,
    QVOBJECTTYPE_SECTIONMANIFEST = 0x10004,
    QVOBJECTTYPE_SECTIONTYPES = 0x10005,
    QVOBJECTTYPE_SECTIONEXTERNALARENAS = 0x10006,
    QVOBJECTTYPE_SECTIONSUBREFERENCES = 0x10007,
    QVOBJECTTYPE_SECTIONATOMS = 0x10008,
    QVOBJECTTYPE_DEFARENAIMPORTS = 0x10009,
    QVOBJECTTYPE_DEFARENAEXPORTS = 0x1000A,
    QVOBJECTTYPE_DEFARENATYPES = 0x1000B,
    QVOBJECTTYPE_DEFARENADEFINEDARENAID = 0x1000C,
    QVOBJECTTYPE_ATTRIBUTEPACKET = 0x1000D,
    QVOBJECTTYPE_ATTRIBUTEPACKET_DELEGATE = 0x1000E,
    QVOBJECTTYPE_BITTABLE = 0x1000F,
    QVOBJECTTYPE_ARENALOCALATOMTABLE = 0x10010,
    QVOBJECTTYPE_BASERESOURCE_START = 0x10030,
    QVOBJECTTYPE_BASERESOURCE_RESERVEDTO = 0x1003F,
};

// Base resource i (1..3) of an object has the entry type 0x1002F + i.
constexpr bool IsBaseResourceType(uint32_t typeId) {
    return typeId >= QVOBJECTTYPE_BASERESOURCE_START && typeId <= QVOBJECTTYPE_BASERESOURCE_RESERVEDTO;
}
constexpr uint32_t BaseResourceIndexOfType(uint32_t typeId) { return typeId - (QVOBJECTTYPE_BASERESOURCE_START - 1); }
constexpr uint32_t BaseResourceTypeOfIndex(uint32_t index) { return QVOBJECTTYPE_BASERESOURCE_START - 1 + index; }

// The first five entries of every types section.
constexpr uint32_t kNumFixedTypes = 5;
constexpr uint32_t kFixedTypeIds[kNumFixedTypes] = {QVOBJECTTYPE_NULL, 0x10030, 0x10031, 0x10032,
                                                    QVOBJECTTYPE_ARENALOCALATOMTABLE};

// The arena record, the first 152 bytes of an image and of every arena.
constexpr uint32_t kArenaRecordSize = 152;
constexpr uint32_t kArenaTemplateSize = 28;
constexpr uint32_t qv_ARENA_ALIGNMENT = 4;

enum ArenaRecordOffset : uint32_t {
    kRecSignature = 0x00,  // 12 bytes
    kRecTarget = 0x0C,     // 3 target bytes and a reserved byte
    kRecVersion = 0x10,    // 4 bytes, "454" and a NUL
    kRecRevision = 0x14,   // 4 bytes, "000" and a NUL
    kRecReserved0 = 0x18,
    kRecArenaId = 0x1C,
    kRecNumEntries = 0x20,
    kRecNumUsed = 0x24,
    kRecAlignment = 0x28,
    kRecVirt = 0x2C,
    kRecDictStart = 0x30,
    kRecSections = 0x34,
    kRecBase = 0x38,
    kRecUnfixContext = 0x3C,
    kRecReserved1 = 0x40,
    kRecResourceDescriptor = 0x44,  // four {size, alignment} pairs
    kRecResourcesUsed = 0x64,       // four {size, alignment} pairs
    kRecResource = 0x84,            // four base-resource words
    kRecArenaGroup = 0x94,
};

extern const uint8_t kArenaTemplate[kArenaTemplateSize];

// Stored sizes.
constexpr uint32_t kDictEntrySize = 24;
constexpr uint32_t kSubreferenceRecordSize = 8;

}  // namespace qv::core::arena
