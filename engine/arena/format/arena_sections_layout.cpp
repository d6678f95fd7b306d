// Stored sections block: writer, checked reader and size.
#include "engine/arena/format/arena_sections_layout.h"

#include <cstring>

#include "engine/arena/format/arena_format.h"
#include "engine/arena/format/le_field.h"
#include "engine/core/debug/assert.h"

namespace qv::core::arena {
namespace {

// Lays out, checks and measures the sections block, in which a manifest gives the offsets of the
// types, external arenas, subreferences and atoms records. Fields are addressed as 32-bit words,
// and a list starts behind three header words, so its item i is word 3 + i.
// WriteArenaSectionsBlock packs the records one behind the other through the single-record
// writers, which clear a record before setting its header. ReadArenaSectionsShape tests a block
// against the bytes available, and ArenaSectionsGetSize adds up record sizes without such tests.
uint32_t Word(const uint8_t* record, uint32_t word) { return LoadU32(record + 4 * word); }
void PutWord(uint8_t* record, uint32_t word, uint32_t value) { StoreU32(record + 4 * word, value); }

// Indexed by manifest position. The order has to match listed in WriteArenaSectionsBlock and the
// use of offsets[0] to offsets[3] in ReadArenaSectionsShape.
constexpr uint32_t kListedTypes[kManifestEntries] = {QVOBJECTTYPE_SECTIONTYPES, QVOBJECTTYPE_SECTIONEXTERNALARENAS,
                                                     QVOBJECTTYPE_SECTIONSUBREFERENCES, QVOBJECTTYPE_SECTIONATOMS};

}  // namespace

// The entries stay zero, which ArenaSectionsGetSize skips as absent, until the caller stores
// offsets in them.
void WriteManifestRecord(uint8_t* record, uint32_t count) {
    std::memset(record, 0, ManifestRecordSize(count));
    PutWord(record, kSectionTypeIdWord, QVOBJECTTYPE_SECTIONMANIFEST);
    PutWord(record, kSectionCountWord, count);
    PutWord(record, kSectionDictWord, kSectionHeaderSize);
}

void WriteTypesRecord(uint8_t* record, uint32_t numTypes, const uint32_t fixedTypeIds[kNumFixedTypes]) {
    std::memset(record, 0, TypesRecordSize(numTypes));
    PutWord(record, kSectionTypeIdWord, QVOBJECTTYPE_SECTIONTYPES);
    PutWord(record, kSectionCountWord, numTypes);
    PutWord(record, kSectionDictWord, kSectionHeaderSize);
    // With seven types, words 3 to 7 are set here and words 8 and 9 stay zero for the caller; with
    // fewer than five, only that many ids are copied.
    for (uint32_t i = 0; i < kNumFixedTypes && i < numTypes; ++i) PutWord(record, 3 + i, fixedTypeIds[i]);
}

void WriteExternalArenasRecord(uint8_t* record, uint32_t numSlots, uint32_t arenaId) {
    std::memset(record, 0, ExternalArenasRecordSize(numSlots));
    PutWord(record, kSectionTypeIdWord, QVOBJECTTYPE_SECTIONEXTERNALARENAS);
    PutWord(record, kSectionCountWord, numSlots);
    // Counted from the start of the record, this is the position right behind the slot ids: with 5
    // slots, 12 + 20 = 32.
    PutWord(record, kSectionDictWord, 12 + 4 * numSlots);
    if (numSlots > kArenaSlotSelf) PutWord(record, 3 + kArenaSlotSelf, arenaId);
    if (numSlots > kArenaSlotNull) PutWord(record, 3 + kArenaSlotNull, QVARENA_ARENA_ID_NULL);
    if (numSlots > kArenaSlotSubreferences) PutWord(record, 3 + kArenaSlotSubreferences, arenaId);
}

// The count and the table positions stay zero. ValidateArenaImage wants both tables behind the
// 152-byte arena record even when they are empty, so the positions must be set before an image can
// pass it.
void WriteSubreferencesRecord(uint8_t* record) {
    std::memset(record, 0, kSubreferencesRecordSize);
    PutWord(record, kSectionTypeIdWord, QVOBJECTTYPE_SECTIONSUBREFERENCES);
}

void WriteAtomsRecord(uint8_t* record) {
    std::memset(record, 0, kAtomsRecordSize);
    PutWord(record, kSectionTypeIdWord, QVOBJECTTYPE_SECTIONATOMS);
}

uint32_t WriteArenaSectionsBlock(uint8_t* block, uint32_t arenaId, const uint32_t* ownTypeIds, uint32_t numOwnTypes,
                                 const uint32_t* externalArenaIds, uint32_t numExternal) {
    const uint32_t numTypes = kNumFixedTypes + numOwnTypes;
    const uint32_t numSlots = kArenaSlotFirstExternal + numExternal;
    const uint32_t types = ManifestRecordSize(kManifestEntries);
    const uint32_t external = types + TypesRecordSize(numTypes);
    const uint32_t subrefs = external + ExternalArenasRecordSize(numSlots);
    const uint32_t atoms = subrefs + kSubreferencesRecordSize;
    const uint32_t size = atoms + kAtomsRecordSize;

    WriteManifestRecord(block, kManifestEntries);
    const uint32_t listed[kManifestEntries] = {types, external, subrefs, atoms};
    for (uint32_t i = 0; i < kManifestEntries; ++i) PutWord(block, 3 + i, listed[i]);

    uint8_t* t = block + types;
    WriteTypesRecord(t, numTypes, kFixedTypeIds);
    // Own ids must go in after WriteTypesRecord, whose memset would erase them; the first lands at
    // word 3 + 5 = 8.
    for (uint32_t i = 0; i < numOwnTypes; ++i) PutWord(t, 3 + kNumFixedTypes + i, ownTypeIds[i]);

    uint8_t* e = block + external;
    WriteExternalArenasRecord(e, numSlots, arenaId);
    for (uint32_t i = 0; i < numExternal; ++i) PutWord(e, 3 + kArenaSlotFirstExternal + i, externalArenaIds[i]);

    WriteSubreferencesRecord(block + subrefs);
    WriteAtomsRecord(block + atoms);
    return size;
}

bool ReadArenaSectionsShape(const uint8_t* block, uint32_t available, ArenaSectionsShape& out) {
    // The sum is taken in 64 bits: offset 0xFFFFFFFC plus 12 exceeds available instead of wrapping
    // to 8.
    const auto fits = [available](uint64_t offset, uint64_t size) { return offset + size <= available; };
    if (!fits(0, ManifestRecordSize(kManifestEntries))) return false;
    if (Word(block, kSectionTypeIdWord) != QVOBJECTTYPE_SECTIONMANIFEST ||
        Word(block, kSectionCountWord) != kManifestEntries || Word(block, kSectionDictWord) != kSectionHeaderSize)
        return false;
    uint32_t offsets[kManifestEntries];
    uint64_t end = ManifestRecordSize(kManifestEntries);
    for (uint32_t i = 0; i < kManifestEntries; ++i) {
        // Offsets count from the manifest, so one that falls inside it, zero included, is refused:
        // all four sections have to be present.
        offsets[i] = Word(block, 3 + i);
        // Each record needs its header inside the block before it is read.
        if (offsets[i] % 4 != 0 || offsets[i] < ManifestRecordSize(kManifestEntries) || !fits(offsets[i], 12))
            return false;
        if (Word(block + offsets[i], kSectionTypeIdWord) != kListedTypes[i]) return false;
    }
    const uint8_t* types = block + offsets[0];
    const uint8_t* external = block + offsets[1];
    const uint32_t numTypes = Word(types, kSectionCountWord);
    const uint32_t numSlots = Word(external, kSectionCountWord);
    // The division bounds the count before a size is computed from it: with 100 bytes from
    // offsets[0] on, at most 25 types pass, and the exact test follows below. The subtraction
    // cannot wrap because the header was found to fit.
    if (numTypes < kNumFixedTypes || numTypes > (available - offsets[0]) / 4) return false;
    // An object id keeps 32 - 22 = 10 bits for the arena index, which can tell 1024 slots apart.
    if (numSlots < kArenaSlotFirstExternal || numSlots > QVARENA_MAX_ARENA_SLOTS) return false;
    const uint64_t sizes[kManifestEntries] = {TypesRecordSize(numTypes), ExternalArenasRecordSize(numSlots),
                                              kSubreferencesRecordSize, kAtomsRecordSize};
    for (uint32_t i = 0; i < kManifestEntries; ++i) {
        if (!fits(offsets[i], sizes[i])) return false;
        // The furthest record end wins, whatever order the records lie in. ValidateArenaImage
        // takes it as the length of the range that tables and objects must stay out of. It cannot
        // exceed available, so the later cast to 32 bits loses nothing.
        if (offsets[i] + sizes[i] > end) end = offsets[i] + sizes[i];
    }
    if (Word(types, kSectionDictWord) != kSectionHeaderSize ||
        Word(external, kSectionDictWord) != 12 + 4 * numSlots)
        return false;
    out.types = offsets[0];
    out.externalArenas = offsets[1];
    out.subreferences = offsets[2];
    out.atoms = offsets[3];
    out.numTypes = numTypes;
    out.numExternalArenas = numSlots;
    out.end = static_cast<uint32_t>(end);
    return true;
}

// Gaps between records are not counted; for a block from WriteArenaSectionsBlock, which leaves
// none, the sum equals that function's return value. The stored offsets and counts are followed as
// they are, so the block must already be known to be well formed.
uint32_t ArenaSectionsGetSize(const uint8_t* manifest) {
    const uint32_t count = Word(manifest, kSectionCountWord);
    uint32_t size = ManifestRecordSize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = Word(manifest, 3 + i);
        if (offset == 0) continue;
        const uint8_t* record = manifest + offset;
        const uint32_t typeId = Word(record, kSectionTypeIdWord);
        switch (typeId) {
            case QVOBJECTTYPE_SECTIONTYPES:
                size += TypesRecordSize(Word(record, kSectionCountWord));
                break;
            case QVOBJECTTYPE_SECTIONEXTERNALARENAS:
                size += ExternalArenasRecordSize(Word(record, kSectionCountWord));
                break;
            case QVOBJECTTYPE_SECTIONSUBREFERENCES:
                size += kSubreferencesRecordSize;
                break;
            case QVOBJECTTYPE_SECTIONATOMS:
                size += kAtomsRecordSize;
                break;
            default:
                QV_FAIL_MSG("Unrecognized section type '%d'", static_cast<int>(typeId));
                break;
        }
    }
    return size;
}

}  // namespace qv::core::arena
