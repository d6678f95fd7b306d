// Loading an arena image in place: the header check, the structural check
// of the whole image, relocation into the reference table, then the fix-up
// pass. Nothing in the image is written before both checks have passed, and
// an image refused after relocation gets back every byte the load wrote.
#include <algorithm>
#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_load_journal.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/core/arena_native.h"
#include "engine/arena/core/arena_passes.h"
#include "engine/arena/format/arena_image_check.h"
#include "engine/arena/format/arena_record.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/atom/static_atom_table.h"
#include "engine/core/debug/assert.h"
#include "engine/core/memory/align.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv::core::arena {
namespace {

// Turns an image into a live arena in the memory it already occupies. The entry points differ only
// in how they obtain the base resources: one is handed them, the others cut them from a single
// block with SplitBlock, and all meet in LoadCheckedImage. There the checks fill an
// ArenaImageLayout, from which Relocate swaps dictionary positions for reference handles and
// builds the ArenaNative. The arena joins its group last, after its objects are fixed up, and a
// failure at any stage returns null.
void RefuseImage(const char* reason) {
    QV_PRINT(nullptr, "Arena image rejected: %s.", reason);
    QV_PRINT(nullptr, "This Arena is not supported by this build.");
}

// What the registered type's callbacks need of its objects; an
// unregistered type is refused later, by the fix-up pass.
ArenaTypeNeeds RegisteredTypeNeeds(uint32_t typeId) {
    const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry();
    const ArenaTypeReg* record = registry != nullptr ? registry->Find(typeId) : nullptr;
    return record != nullptr ? ArenaTypeNeeds{record->alignment, record->minimumSize} : ArenaTypeNeeds{};
}

// Base resources the image needs must be present and aligned as it says.
bool CheckResource(const uint8_t* main, const qv::Resource& resource) {
    ArenaRecordFields record;
    ReadArenaRecord(main, record);
    for (uint32_t i = 0; i < 4; ++i) {
        const ArenaRecordPair& part = record.resourceDescriptor[i];
        // A part of size 0 needs no memory, so a null pointer is accepted for it.
        if (part.size == 0) continue;
        if (resource.GetBaseResource(i) == nullptr) {
            if (i == BASERESOURCE_DISPOSABLE)
                QV_FAIL_MSG("Arena ResourceDescriptor specifies %s memory but none has been provided",
                            qv::Resource::GetBaseResourceTypeName(i));
            QV_FAIL_MSG("Require base resource %u for arena", i);
            return false;
        }
        // An alignment of 0 in the record asks for nothing and skips the test.
        if (part.alignment != 0 && !IsMemAligned(resource.GetBaseResource(i), part.alignment)) {
            RefuseImage("a base resource is not aligned as the image requires");
            return false;
        }
    }
    return true;
}

// Objects of the main block that share bytes: each one's fix-up (and a
// refused load's destruct pass) would read what the other's wrote, so a
// device object made for one could be lost to the other's clean-up. Saves
// lay objects apart, mostly in dictionary order, which the first walk
// confirms without memory; otherwise the objects are sorted by position.
struct ObjectSpan {
    uint64_t begin, end;
};

const char* FindOverlappingObjects(const uint8_t* main, const ArenaImageLayout& layout) {
    const auto* dict = reinterpret_cast<const ArenaDictEntry*>(main + layout.dictOffset);
    // Yields no span for entries that cannot clash in the main block: null entries, empty ones,
    // and base-resource types, whose position Relocate counts from the start of a base resource.
    // Other positions count from layout.base, so position 0x1200 with base 0x1000 begins at byte
    // 0x200.
    const auto spanOf = [&](uint32_t i, ObjectSpan& span) {
        const uint32_t typeId = dict[i].GetTypeId();
        if (typeId == QVOBJECTTYPE_NULL || IsBaseResourceType(typeId) || dict[i].GetSize() == 0) return false;
        span.begin = dict[i].GetPtr() - layout.base;
        span.end = span.begin + dict[i].GetSize();
        return true;
    };
    uint64_t lastEnd = 0;
    uint32_t i = 0;
    for (ObjectSpan span; i < layout.numUsed; ++i) {
        if (!spanOf(i, span)) continue;
        // A break means out of order, not yet overlapping. For spans 0-32, 48-64 and 40-44 the
        // walk stops at the third, since 40 is below 64, yet sorting shows that none of them share
        // bytes.
        if (span.begin < lastEnd) break;
        lastEnd = span.end;
    }
    if (i == layout.numUsed) return nullptr;

    // Room for numUsed spans is the upper bound, as each entry gives at most one. A skipped entry
    // leaves count alone, so the next one reuses its place.
    auto* spans = static_cast<ObjectSpan*>(qv::GetDefaultAllocator()->Alloc(sizeof(ObjectSpan) * layout.numUsed,
                                                                             "ArenaObjectSpans", 0, alignof(ObjectSpan)));
    // Without the memory to sort, the question stays open, so the image is refused rather than
    // accepted unchecked.
    if (spans == nullptr) return "no memory to check it";
    uint32_t count = 0;
    for (uint32_t k = 0; k < layout.numUsed; ++k)
        if (spanOf(k, spans[count])) ++count;
    std::sort(spans, spans + count, [](const ObjectSpan& a, const ObjectSpan& b) { return a.begin < b.begin; });
    bool overlap = false;
    // After sorting by begin, neighbours are enough: if any two spans overlap, some adjacent pair
    // does too. Spans 0-100, 10-20 and 50-60 are caught at the first pair, while 0-32 and 32-64
    // only touch and pass.
    for (uint32_t k = 1; k < count && !overlap; ++k) overlap = spans[k].begin < spans[k - 1].end;
    qv::GetDefaultAllocator()->Free(spans);
    return overlap ? "two objects share bytes" : nullptr;
}

// The atom table is checked before anything is relocated, so that a
// damaged one refuses the image untouched rather than failing the fix-up.
bool AtomTableIsSound(const uint8_t* main, const ArenaImageLayout& layout) {
    const auto* dict = reinterpret_cast<const ArenaDictEntry*>(main + layout.dictOffset);
    // This runs before Relocate, so GetPtr still gives a saved position and not a handle.
    const ArenaDictEntry& entry = dict[ObjectIdEntryIndex(layout.atomTableId)];
    return qv::core::atom::StaticAtomTable::IsValidSavedForm(main + (entry.GetPtr() - layout.base), entry.GetSize());
}

// Rewrites the record and the dictionary for this address and fills the
// arena's native side structure. The image has passed ValidateArenaImage.
ArenaNative* Relocate(Arena* arena, const qv::Resource& resource, const ArenaImageLayout& layout, ArenaGroup* group) {
    auto* main = reinterpret_cast<uint8_t*>(arena);
    ArenaNative* native = ArenaNative::Create(arena, layout.numEntries, layout.sections.numTypes,
                                              layout.sections.numExternalArenas, layout.numSubreferences);
    // Nothing in the image has changed yet at this return; the failure inside the loop below comes
    // after earlier entries were rewritten, and the caller's journal undoes those.
    if (native == nullptr) return nullptr;
    native->resource = resource;
    native->group = group;
    native->sections = main + layout.sectionsOffset;

    ArenaDictEntry* dict = reinterpret_cast<ArenaDictEntry*>(main + layout.dictOffset);
    for (uint32_t i = 0; i < layout.numUsed; ++i) {
        ArenaDictEntry& entry = dict[i];
        // Position and type are read before the entry is overwritten, because kPtr holds the
        // position now and the handle afterwards.
        const uint32_t position = entry.GetPtr();
        const uint32_t typeId = entry.GetTypeId();
        void* address = nullptr;
        if (typeId == QVOBJECTTYPE_NULL)
            address = nullptr;
        else if (IsBaseResourceType(typeId))
            address = static_cast<uint8_t*>(resource.GetBaseResource(BaseResourceIndexOfType(typeId))) + position;
        else
            address = main + (position - layout.base);
        // Null entries get the null reference and no address in the table. For an ordinary entry
        // at position 0x1200 with base 0x1000, the handle from EntryRef is set to main + 0x200,
        // kReloc keeps 0x1200 and kPtr receives the handle.
        const ref::RefHandle handle = address != nullptr ? native->EntryRef(i) : ref::kNullRef;
        if (handle != ref::kNullRef && !ref::RefTable::Set(handle, address)) {
            ArenaNative::Destroy(native);
            return nullptr;
        }
        entry.Set(ArenaDictEntry::kReloc, position);
        entry.Set(ArenaDictEntry::kPtr, handle);
    }

    // Subreferences get their handles now; their addresses are set when the
    // subreferences section is fixed up.
    uint8_t* subrefs = native->sections + layout.sections.subreferences;
    native->subrefDict = reinterpret_cast<ArenaDictEntry*>(main + layout.subrefDictOffset);
    native->subrefRecords = reinterpret_cast<ArenaSectionSubreferencesRecord*>(main + layout.subrefRecordsOffset);
    StoreU32(subrefs + 4 * kSubrefDictPositionWord, layout.subrefDictOffset);
    StoreU32(subrefs + 4 * kSubrefRecordsPositionWord, layout.subrefRecordsOffset);
    for (uint32_t n = 0; n < layout.numSubreferences; ++n)
        native->subrefDict[n].Fill(native->SubreferenceRef(layout.numEntries, n), 0, 0, 0, 0, 0);

    const uint8_t* types = native->sections + layout.sections.types + kSectionHeaderSize;
    // The first kNumFixedTypes - 1 ids come from the constant table and the rest from the image.
    // Both use the same index i, so the image's list is not shifted by the fixed types.
    if (const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry())
        for (uint32_t i = 0; i < layout.sections.numTypes; ++i)
            native->typeRegs[i] = registry->Find(i < kNumFixedTypes - 1 ? kFixedTypeIds[i] : LoadU32(types + 4 * i));

    native->slots[kArenaSlotSelf] = {arena, dict};
    if (Arena* nullArena = ArenaManager().Data().GetNullArena())
        native->slots[kArenaSlotNull] = {nullArena, nullArena->GetDict()};
    // The same arena appears in two slots with different dictionaries: the self slot leads to its
    // objects, this one to its subreferences.
    native->slots[kArenaSlotSubreferences] = {arena, native->subrefDict};
    const uint8_t* external = native->sections + layout.sections.externalArenas + kSectionHeaderSize;
    // The index is not rebased: the slots below kArenaSlotFirstExternal were filled above, and
    // their words in the section are passed over.
    for (uint32_t slot = kArenaSlotFirstExternal; slot < layout.sections.numExternalArenas; ++slot) {
        const uint32_t id = LoadU32(external + 4 * slot);
        // External arenas must already be in the group when this arena is loaded, since this is
        // where their ids are looked up. An id that is not found, or a missing group, leaves the
        // slot as ArenaNative::Create made it.
        Arena* other = group != nullptr ? group->FindArena(id) : nullptr;
        QV_ASSERT_MSG(other, "External arena id 0x%x not found", id);
        if (other != nullptr) native->slots[slot] = {other, other->GetDict()};
    }

    // The dictionary start is now an offset from the arena itself, with base 0. The resource and
    // group fields can be cleared because native holds both.
    arena->SetField(kRecDictStart, layout.dictOffset);
    arena->SetField(kRecBase, 0);
    arena->SetField(kRecUnfixContext, 0);
    arena->SetField(kRecReserved1, native->refFirst);
    for (uint32_t i = 0; i < 4; ++i) arena->SetField(kRecResource + 4 * i, 0);
    arena->SetField(kRecArenaGroup, 0);
    return native;
}

// Loads an image whose header has been checked; `available` bounds every
// base resource.
Arena* LoadCheckedImage(const qv::Resource& resource, const uint32_t (&available)[4], FixupAtomCallback* callback,
                        ArenaGroup* group) {
    auto* main = static_cast<uint8_t*>(resource.GetMainMemory());
    if (!CheckResource(main, resource)) return nullptr;
    ArenaImageLayout layout;
    // Besides judging the image, this fills layout, whose offsets and counts the steps below use
    // without testing them again.
    if (const char* reason = ValidateArenaImage(main, available, layout, RegisteredTypeNeeds)) {
        RefuseImage(reason);
        return nullptr;
    }
    if (layout.atomTableId != 0 && !AtomTableIsSound(main, layout)) {
        RefuseImage("its atom table is damaged");
        return nullptr;
    }
    if (const char* reason = FindOverlappingObjects(main, layout)) {
        RefuseImage(reason);
        return nullptr;
    }
    auto* arena = reinterpret_cast<Arena*>(main);
    // AddArena would refuse a taken id as well, but only after the whole fix-up; asking here turns
    // the image away while it is still unwritten.
    if (group != nullptr && group->FindArena(arena->GetArenaId()) != nullptr) {
        QV_PRINT(nullptr, "ArenaId 0x%x already in use.", arena->GetArenaId());
        RefuseImage("its arena id is already in the group");
        return nullptr;
    }
    ArenaLoadJournal journal;
    // Must come before Relocate, the first step that writes, because Restore can bring back only
    // what was copied in time.
    if (!journal.Keep(main, layout)) {
        RefuseImage("no memory to load it");
        return nullptr;
    }
    ArenaNative* native = Relocate(arena, resource, layout, group);
    // Relocate has already destroyed its native structure when it returns null, so only the bytes
    // are left to restore.
    if (native == nullptr) {
        journal.Restore(main);
        RefuseImage("no memory for its references");
        return nullptr;
    }
    if (!ArenaRunFixupPass(arena, resource, callback, &journal)) {
        ArenaNative::Destroy(native);
        journal.Restore(main);
        return nullptr;
    }
    // Relocate set the group so that external ids could be resolved, but AddArena refuses an arena
    // that already has one. It is cleared here and set again by AddArena on success; with no group
    // given it stays null.
    native->group = nullptr;
    if (group != nullptr && !group->AddArena(arena)) {
        // Undoes the load in reverse: the fixed-up objects are destructed while their references
        // still exist, then the native structure goes, then the saved bytes return.
        ArenaRunDestructPass(arena);
        ArenaNative::Destroy(native);
        journal.Restore(main);
        return nullptr;
    }
    return arena;
}

// Splits one block into the image's base resources, consecutively; false
// when a part would be misaligned or the block is smaller than the parts.
bool SplitBlock(void* block, uint64_t blockSize, qv::Resource& out, uint32_t (&available)[4]) {
    // The caller has made sure that the block holds at least a whole record, so this read stays
    // inside it.
    ArenaRecordFields record;
    ReadArenaRecord(static_cast<const uint8_t*>(block), record);
    qv::ResourceDescriptor descriptor;
    if (!ToResourceDescriptor(record.resourceDescriptor, descriptor)) {
        RefuseImage("a base-resource alignment is invalid");
        return false;
    }
    if (descriptor.GetSize() < kArenaRecordSize) {
        RefuseImage("the main block is smaller than the record");
        return false;
    }
    // Four 32-bit sizes cannot overflow a 64-bit total, so the comparison with blockSize below is
    // exact.
    uint64_t total = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const qv::BaseResourceDescriptor& part = descriptor.GetBaseResourceDescriptor(i);
        available[i] = part.GetSize();
        if (part.GetSize() == 0) continue;
        // Parts follow one another with no padding added. With a first part of 1000 bytes in a
        // block aligned to 16, a second part that needs 16 starts 8 bytes past a boundary and the
        // image is refused.
        if (!IsMemAligned(static_cast<uint8_t*>(block) + total, part.GetAlignment())) {
            QV_ASSERT(IsMemAligned(static_cast<uint8_t*>(block) + total, part.GetAlignment()));
            RefuseImage("a base resource is not aligned as the image requires");
            return false;
        }
        total += part.GetSize();
    }
    if (total > blockSize) {
        RefuseImage("the image is larger than its memory block");
        return false;
    }
    out = qv::Resource::FromMemoryBlock(block, descriptor);
    return true;
}

}  // namespace

Arena* Arena::InitializeFromMemoryDump(const qv::Resource& resource, FixupAtomCallback* fixupAtomCallback,
                                       ArenaGroup* arenaGroup) {
    auto* main = static_cast<uint8_t*>(resource.GetMainMemory());
    if (main == nullptr) {
        QV_FAIL_MSG("arena");
        return nullptr;
    }
    if (!VerifyArenaHeader(main)) return nullptr;
    ArenaRecordFields record;
    ReadArenaRecord(main, record);
    uint32_t available[4];
    // A Resource is used here for its pointers alone, so the limits are the sizes the record
    // states; the caller must provide base resources at least that large.
    for (uint32_t i = 0; i < 4; ++i) available[i] = record.resourceDescriptor[i].size;
    return LoadCheckedImage(resource, available, fixupAtomCallback, arenaGroup);
}

Arena* Arena::InitializeFromMemoryDump(void* memoryBlock, FixupAtomCallback* fixupAtomCallback,
                                       ArenaGroup* arenaGroup) {
    // With UINT64_MAX neither the truncation test nor the total size test can fail, so the caller
    // must pass a block that holds the entire image.
    return InitializeFromMemoryDump(memoryBlock, UINT64_MAX, fixupAtomCallback, arenaGroup);
}

Arena* Arena::InitializeFromMemoryDump(void* memoryBlock, uint64_t blockSize, FixupAtomCallback* fixupAtomCallback,
                                       ArenaGroup* arenaGroup) {
    if (memoryBlock == nullptr) {
        QV_FAIL_MSG("arena");
        return nullptr;
    }
    // Has to precede VerifyArenaHeader, which is given only the pointer and no length.
    if (blockSize < kArenaRecordSize) {
        RefuseImage("the record is truncated");
        return nullptr;
    }
    if (!VerifyArenaHeader(static_cast<const uint8_t*>(memoryBlock))) return nullptr;
    qv::Resource resource;
    uint32_t available[4];
    if (!SplitBlock(memoryBlock, blockSize, resource, available)) return nullptr;
    return LoadCheckedImage(resource, available, fixupAtomCallback, arenaGroup);
}

}  // namespace qv::core::arena
