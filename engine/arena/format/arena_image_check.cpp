// The image checks. Each one guards a later read or write of the loader or
// of the fix-up pass; arithmetic on stored values is done in 64 bits.
#include "engine/arena/format/arena_image_check.h"

#include <algorithm>
#include <bit>
#include <initializer_list>

#include "engine/arena/format/arena_dict_entry.h"
#include "engine/arena/format/arena_format.h"
#include "engine/arena/format/arena_record.h"
#include "engine/arena/format/le_field.h"

namespace qv::core::arena {
namespace {

bool IsAlignment(uint32_t a) { return a == 0 || std::has_single_bit(a); }

// An offset (position minus base) of a 4-aligned table of count × itemSize
// bytes that lies behind the record and inside the main block.
bool TableFits(uint32_t position, uint32_t base, uint64_t count, uint32_t itemSize, uint32_t mainSize,
               uint32_t& offset) {
    if (position < base) return false;
    offset = position - base;
    return offset % 4 == 0 && offset >= kArenaRecordSize && uint64_t(offset) + count * itemSize <= mainSize;
}

// Half-open byte ranges of main memory; empty ones overlap nothing.
struct ImageByteRange {
    uint64_t begin, size;
    bool Overlaps(const ImageByteRange& other) const {
        return size != 0 && other.size != 0 && begin < other.begin + other.size && other.begin < begin + size;
    }
};

}  // namespace

const char* ValidateArenaImage(const uint8_t* main, const uint32_t (&available)[4], ArenaImageLayout& out,
                               ArenaTypeNeedsLookup typeNeeds) {
    if (main == nullptr || available[0] < kArenaRecordSize) return "the record is truncated";
    ArenaRecordFields record;
    ReadArenaRecord(main, record);
    uint32_t sizes[4];
    for (uint32_t i = 0; i < 4; ++i) {
        sizes[i] = record.resourceDescriptor[i].size;
        if (!std::has_single_bit(record.resourceDescriptor[i].alignment)) return "a base-resource alignment is invalid";
        if (sizes[i] > available[i]) return "a base resource is larger than the memory supplied";
    }
    const uint32_t mainSize = sizes[0];
    const uint32_t mainAlignment = record.resourceDescriptor[0].alignment;
    if (mainSize < kArenaRecordSize) return "the main block is smaller than the record";
    if (record.virt != 0) return "a stored arena is virtual";
    if (record.arenaId == 0 || record.arenaId == 0xFFFFFFFF || record.arenaId == QVARENA_ARENA_ID_NULL)
        return "the arena id is reserved";
    if (record.numEntries > QVARENA_MAX_DICT_ENTRIES || record.numUsed > record.numEntries)
        return "the dictionary counts are out of range";

    const uint32_t base = record.base;
    uint32_t dictOffset;
    if (!TableFits(record.dictStart, base, record.numEntries, kDictEntrySize, mainSize, dictOffset))
        return "the dictionary lies outside the main block";

    const uint32_t sectionsOffset = record.sections;
    if (sectionsOffset % 4 != 0 || sectionsOffset < kArenaRecordSize || sectionsOffset >= mainSize)
        return "the sections block lies outside the main block";
    const uint8_t* sections = main + sectionsOffset;
    ArenaSectionsShape shape;
    if (!ReadArenaSectionsShape(sections, mainSize - sectionsOffset, shape)) return "the sections block is malformed";

    // Subreferences: a count, the records and room for their dictionary.
    const uint8_t* subrefs = sections + shape.subreferences;
    const uint32_t numSubrefs = LoadU32(subrefs + 4 * kSectionCountWord);
    if (LoadU32(subrefs + 4 * kSubrefNumUsedWord) != numSubrefs || numSubrefs > QVARENA_MAX_DICT_ENTRIES)
        return "the subreference counts disagree";
    uint32_t subrefRecordsOffset = 0, subrefDictOffset = 0;
    if (!TableFits(LoadU32(subrefs + 4 * kSubrefRecordsPositionWord), base, numSubrefs, kSubreferenceRecordSize,
                   mainSize, subrefRecordsOffset) ||
        !TableFits(LoadU32(subrefs + 4 * kSubrefDictPositionWord), base, numSubrefs, kDictEntrySize, mainSize,
                   subrefDictOffset))
        return "the subreference tables lie outside the main block";

    // Relocation rewrites the dictionary and fills the subreference
    // dictionary; either one lying over the sections or over another table
    // would change what the check has just passed (a manifest offset, say)
    // before the fix-up reads it.
    const ImageByteRange sectionsRange{sectionsOffset, shape.end};
    const ImageByteRange dictRange{dictOffset, uint64_t(record.numEntries) * kDictEntrySize};
    const ImageByteRange subrefDictRange{subrefDictOffset, uint64_t(numSubrefs) * kDictEntrySize};
    const ImageByteRange subrefRecordsRange{subrefRecordsOffset, uint64_t(numSubrefs) * kSubreferenceRecordSize};
    for (const ImageByteRange* rewritten : {&dictRange, &subrefDictRange})
        for (const ImageByteRange* other : {&sectionsRange, &dictRange, &subrefDictRange, &subrefRecordsRange})
            if (other != rewritten && rewritten->Overlaps(*other))
                return "a table the load rewrites overlaps the sections or another table";

    const uint8_t* types = sections + shape.types + kSectionHeaderSize;
    const auto typeAt = [&](uint32_t index) {
        return index < kNumFixedTypes - 1 ? kFixedTypeIds[index] : LoadU32(types + 4 * index);
    };
    const auto* dict = reinterpret_cast<const ArenaDictEntry*>(main + dictOffset);
    uint32_t needType = QVOBJECTTYPE_NULL, need = 1, needSize = 0;
    for (uint32_t i = 0; i < record.numUsed; ++i) {
        const ArenaDictEntry& entry = dict[i];
        const uint32_t typeIndex = entry.GetTypeIndex();
        const uint32_t typeId = entry.GetTypeId();
        if (typeIndex >= shape.numTypes) return "a type index is beyond the types section";
        if (typeAt(typeIndex) != typeId) return "an entry's type id disagrees with the types section";
        if (typeId == QVOBJECTTYPE_NULL) continue;
        // The section types' callbacks read their object as a section record.
        if (typeId >= QVOBJECTTYPE_SECTIONMANIFEST && typeId <= QVOBJECTTYPE_SECTIONATOMS)
            return "an entry has the type of an arena section";
        const uint32_t alignment = entry.GetAlignment();
        if (!IsAlignment(alignment)) return "an entry's alignment is invalid";
        const uint32_t align = alignment == 0 ? 1 : alignment;
        // The type's callbacks read the object through its fields: an entry
        // may not be placed below what they need, nor be smaller than the
        // record they read and write (a refused load's destruct writes it
        // too). Entries of a type mostly come together, so the last answer
        // is kept.
        if (typeNeeds != nullptr && typeId != needType) {
            needType = typeId;
            const ArenaTypeNeeds needs = typeNeeds(typeId);
            need = std::max<uint32_t>(needs.alignment, 1);
            needSize = needs.minimumSize;
        }
        if (entry.GetSize() < needSize) return "an object is smaller than its type's record";
        const uint64_t position = entry.GetPtr();
        if (IsBaseResourceType(typeId)) {
            const uint32_t resource = BaseResourceIndexOfType(typeId);
            if (resource >= 4) return "an entry names an unknown base resource";
            if (position + entry.GetSize() > sizes[resource] || position % align != 0 ||
                align > record.resourceDescriptor[resource].alignment)
                return "a base-resource entry lies outside its base resource";
            if (position % need != 0 || need > record.resourceDescriptor[resource].alignment)
                return "an object is placed below the alignment its type needs";
        } else {
            if (position < base) return "an object lies outside the main block";
            const uint64_t offset = position - base;
            if (offset < kArenaRecordSize || offset + entry.GetSize() > mainSize || offset % align != 0 ||
                align > mainAlignment)
                return "an object lies outside the main block";
            if (offset % need != 0 || need > mainAlignment)
                return "an object is placed below the alignment its type needs";
            // Fix-ups write into their objects: one lying over the sections
            // or a table would change them after this check.
            const ImageByteRange object{offset, entry.GetSize()};
            for (const ImageByteRange* table : {&sectionsRange, &dictRange, &subrefDictRange, &subrefRecordsRange})
                if (object.Overlaps(*table)) return "an object lies over the sections or a table";
        }
    }

    const auto* subrefRecords = reinterpret_cast<const ArenaSectionSubreferencesRecord*>(main + subrefRecordsOffset);
    for (uint32_t i = 0; i < numSubrefs; ++i) {
        const uint32_t id = subrefRecords[i].GetObjectId();
        const uint32_t slot = ObjectIdArenaIndex(id);
        if (slot == kArenaSlotSelf) {
            const uint32_t entry = ObjectIdEntryIndex(id);
            if (entry >= record.numUsed || dict[entry].GetTypeId() == QVOBJECTTYPE_NULL ||
                subrefRecords[i].GetOffset() >= dict[entry].GetSize())
                return "a subreference lies outside its object";
        } else if (slot < kArenaSlotFirstExternal || slot >= shape.numExternalArenas) {
            // Entries of external arenas are checked once those arenas are found.
            return "a subreference names an arena slot that does not exist";
        }
    }

    const uint32_t atomTableId = LoadU32(sections + shape.atoms + 4 * kAtomsTableIdWord);
    if (atomTableId != 0) {
        const uint32_t entry = ObjectIdEntryIndex(atomTableId);
        if (ObjectIdArenaIndex(atomTableId) != kArenaSlotSelf || entry >= record.numUsed ||
            dict[entry].GetTypeId() != QVOBJECTTYPE_ARENALOCALATOMTABLE)
            return "the atom table id names no atom table of the arena";
        // The table is checked once, before the objects' fix-ups that read
        // atoms from it: an object lying over it could change it after its
        // check (the tables and sections are kept off every object above).
        const ImageByteRange table{dict[entry].GetPtr() - base, dict[entry].GetSize()};
        for (uint32_t i = 0; i < record.numUsed; ++i) {
            const uint32_t typeId = dict[i].GetTypeId();
            if (i == entry || typeId == QVOBJECTTYPE_NULL || IsBaseResourceType(typeId)) continue;
            if (table.Overlaps({dict[i].GetPtr() - base, dict[i].GetSize()}))
                return "an object lies over the atom table";
        }
    }

    out.base = base;
    out.numEntries = record.numEntries;
    out.numUsed = record.numUsed;
    out.dictOffset = dictOffset;
    out.sectionsOffset = sectionsOffset;
    out.sections = shape;
    out.numSubreferences = numSubrefs;
    out.subrefDictOffset = subrefDictOffset;
    out.subrefRecordsOffset = subrefRecordsOffset;
    out.atomTableId = atomTableId;
    return nullptr;
}

}  // namespace qv::core::arena
