// The unfix pass: every entry gets its position in the image and its type
// replaces the references inside the object by object ids.
#include <cinttypes>
#include <new>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/core/arena_native.h"
#include "engine/arena/core/arena_pass_internal.h"
#include "engine/atom/atom_callback_adaptors.h"
#include "engine/atom/static_atom_table.h"
#include "engine/core/debug/assert.h"
#include "engine/core/memory/align.h"

namespace qv::core::arena {
namespace {

// Plans the layout of a saved arena by moving an iterator's offset over each part: arena record,
// sections, objects, atom table, dictionary and subreference data. Arena::UnfixStart resets the
// iterator and sizes the sections, then Arena::UnfixNext is called until it returns false,
// handling one entry per call. Each object's type callback gets a context and reports through
// extraSize what it needs behind the object. Progress lives in the iterator, while the positions
// go into the dictionary entries for later passes to use.
void* ArenaIdAsPointer(const Arena* arena) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(arena->GetArenaId()));
}

// External arenas of an arena built in memory are named by id in its
// sections; they are looked up in its group (the default one when it has
// none) the first time a save needs them.
void ResolveExternalSlots(Arena* arena, ArenaNative* native, const SectionsView& sections) {
    ArenaGroup* group = native->group != nullptr ? native->group : GetDefaultArenaGroup();
    // The slot indexes both the native slots and the ids in the sections record, so both counts
    // limit the loop.
    for (uint32_t slot = kArenaSlotFirstExternal; slot < native->numSlots && slot < sections.numSlots; ++slot) {
        // A slot that already has its arena is kept, so only unresolved ones cost a lookup in a
        // later save.
        if (native->slots[slot].arena != nullptr) continue;
        const uint32_t id = LoadU32(sections.externalArenas + kSectionHeaderSize + 4 * slot);
        Arena* other = group != nullptr ? group->FindArena(id) : nullptr;
        QV_ASSERT_MSG(other, "External arena id 0x%x not found", id);
        // An arena that is not found leaves its slot empty and the loop goes on;
        // ExternalArenasRefix then writes the id stored in the record.
        if (other != nullptr) native->slots[slot] = {other, other->GetDict()};
    }
}

}  // namespace

bool Arena::UnfixStart(Arena* arena, ArenaIterator* iterator, uint32_t base) {
    QV_ASSERT(iterator);
    QV_ASSERT(arena);
    if (iterator == nullptr || arena == nullptr) return false;
    ArenaNative* native = arena->GetNative();
    if (native == nullptr || native->sections == nullptr) {
        QV_FAIL_MSG("Arena 0x%x has no sections to save", arena->GetArenaId());
        return false;
    }
    [[maybe_unused]] const uint32_t alignment = arena->GetResourceDescriptor().GetAlignment();
    QV_ASSERT_MSG(base % alignment == 0, "base must have alignment of at least m_resourceDescriptor.GetAlignment()");

    ArenaIterator& it = *iterator;
    // The save state is created on the iterator's first save and used again by later ones. The
    // allocator it came from is kept beside it.
    if (it.m_save == nullptr) {
        void* memory = it.m_allocator->Alloc(sizeof(ArenaIterator::SaveState), "ArenaSaveState", 0,
                                             alignof(ArenaIterator::SaveState));
        if (memory == nullptr) {
            QV_FAIL_MSG("No memory to save arena 0x%x", arena->GetArenaId());
            return false;
        }
        it.m_save = new (memory) ArenaIterator::SaveState(it.m_allocator);
        it.m_saveAllocator = it.m_allocator;
    }
    it.m_arena = arena;
    it.base = base;
    it.offset = base;
    // Clears what an earlier pass may have left, so one iterator can be started again for another
    // arena.
    it.m_index = 0;
    it.m_addressIndexBuilt = false;
    it.m_refixStarted = false;
    it.m_finished = false;
    // Size 0 and alignment 1 are the neutral start: entries are appended to the size and can only
    // raise the alignment.
    for (uint32_t i = 0; i < 4; ++i) it.m_alignmentRequirements.GetBaseResourceDescriptor(i) = {0, 1};
    // The record and the sections are 4-aligned words.
    it.m_alignmentRequirements.GetBaseResourceDescriptor(0) = {0, qv_ARENA_ALIGNMENT};
    ArenaDictEntry* dict = arena->GetDict();
    // Positions from an earlier save are cleared, so an entry that gets no place in this one reads
    // as 0.
    for (uint32_t i = 0; i < arena->GetNumEntries(); ++i) dict[i].Set(ArenaDictEntry::kReloc, 0);

    it.Advance(kArenaRecordSize);
    native->saveSubrefs = &it.m_save->subrefs;
    it.m_saveActive = true;
    const SectionsView sections = SectionsView::Of(native->sections);
    // Done before the first unfix callback runs, so that external slots are filled by the time
    // objects are handled.
    ResolveExternalSlots(arena, native, sections);

    UnfixContextImpl context;
    context.arena = arena;
    context.unfixAtomTable = &it.m_unfixAtomTable;
    // A callback set on the iterator takes precedence over the process-wide one.
    context.unfixAtomCallback =
        it.m_unfixAtomCallback != nullptr ? it.m_unfixAtomCallback : qv::core::atom::GetProcessAtomTableUnfixCallback();
    context.object = native->sections;
    context.iterator = iterator;
    context.offset = kArenaRecordSize;
    context.size = ArenaSectionsGetSize(native->sections);
    context.alignment = 4;
    // The context lives on this function's stack, so the pointer is valid only during the callback
    // and is cleared below.
    native->unfixContext = &context;
    const ArenaTypeReg* manifest = SectionTypeReg(native->sections, "typeReg");
    [[maybe_unused]] UnfixContextImpl* returned = manifest != nullptr ? manifest->unfix(native->sections, &context) : &context;
    QV_ASSERT(returned);  // "returnedUnfixContext"
    // The manifest's callback has added up all section records by now, so this one step reserves
    // the whole sections block and the first object comes after it.
    it.Advance(context.extraSize);
    native->unfixContext = nullptr;
    return true;
}

// With 10 objects and some atoms, calls 1 to 10 place entries 0 to 9, call 11 builds and places
// the atom table as entry 10, and call 12 reserves the dictionary and returns false. If the table
// cannot be built, call 11 already finishes the pass.
bool Arena::UnfixNext(ArenaIterator* iterator) {
    QV_ASSERT(iterator && iterator->m_arena);
    if (iterator == nullptr || iterator->m_arena == nullptr) return false;
    ArenaIterator& it = *iterator;
    Arena* arena = it.m_arena;
    ArenaNative* native = arena->GetNative();
    if (native == nullptr) return false;
    const uint32_t numUsed = arena->GetNumEntries();

    // The atom table joins the image as its last entry once every object
    // has registered its atoms. It is held by the iterator, not added to
    // the arena's dictionary, so a full dictionary (every loaded arena's)
    // does not keep it out; the refix pass frees it.
    bool addedNow = false;
    if (!it.m_atomTableAdded && it.m_index == numUsed && !it.m_unfixAtomTable.Empty()) {
        qv::ResourceDescriptor descriptor;
        if (qv::core::atom::StaticAtomTable::Create(it.m_atomTableResource, it.m_unfixAtomTable,
                                                    qv::GetDefaultAllocator(), descriptor)) {
            it.m_atomTableEntry.Fill(ref::kNullRef, 0, descriptor.GetSize(), descriptor.GetAlignment(), 0,
                                     QVOBJECTTYPE_ARENALOCALATOMTABLE);
            it.m_atomTableIndex = numUsed;
            it.m_atomTableAdded = true;
            addedNow = true;
        } else {
            QV_FAIL_MSG("The arena's atom table could not be built; its atoms are lost");
        }
    }

    const uint32_t total = numUsed + (it.m_atomTableAdded ? 1 : 0);
    if (it.m_index < total) {
        // The index moves on before any work, so the early returns below skip an entry and do not
        // repeat it.
        const uint32_t index = it.m_index++;
        const bool isAtomTable = index == numUsed;
        ArenaDictEntry& entry = isAtomTable ? it.m_atomTableEntry : arena->GetDict()[index];
        void* object = isAtomTable ? it.m_atomTableResource.GetMainMemory() : arena->GetEntryObject(index);
        const uint32_t typeId = entry.GetTypeId();
        // An alignment of 0 counts as 1, which keeps the rounding below well defined.
        const uint32_t alignment = entry.GetAlignment() == 0 ? 1 : entry.GetAlignment();
        qv::BaseResourceDescriptor& mainReq = it.m_alignmentRequirements.GetBaseResourceDescriptor(0);
        // An ordinary object takes the next aligned place in the image, and its position includes
        // the base. An entry of a base resource type is placed within that resource instead and
        // does not move the image offset.
        if (!IsBaseResourceType(typeId)) {
            if (alignment > mainReq.GetAlignment())
                QV_TRACE(nullptr, "Obj 0x%p, widened arena 0x%p alignment to %u", object, ArenaIdAsPointer(arena),
                         alignment);
            ArenaPasses::AlignTo(it, alignment);
            entry.Set(ArenaDictEntry::kReloc, it.offset);
            it.Advance(entry.GetSize());
        } else {
            const uint32_t resource = BaseResourceIndexOfType(typeId);
            if (resource >= 4) {
                QV_FAIL_MSG("Entry %u names base resource %u, which does not exist", index, resource);
                return true;
            }
            qv::BaseResourceDescriptor& req = it.m_alignmentRequirements.GetBaseResourceDescriptor(resource);
            if (alignment > req.GetAlignment())
                QV_TRACE(nullptr, "Obj 0x%p, widened %s base resource of arena 0x%p alignment to %u", object,
                         qv::Resource::GetBaseResourceTypeName(resource), ArenaIdAsPointer(arena), alignment);
            // The arena's main alignment is raised too, so it covers the strictest entry in any
            // resource.
            if (alignment > mainReq.GetAlignment()) {
                QV_TRACE(nullptr, "Obj 0x%p, widened arena 0x%p alignment to %u", object, ArenaIdAsPointer(arena),
                         alignment);
                mainReq = qv::BaseResourceDescriptor(mainReq.GetSize(), alignment);
            }
            // Appends the entry to its resource. With 20 bytes in use, an alignment of 16 and a
            // size of 40, the entry goes to 32 and the resource grows to 72. This position counts
            // from the start of the resource, without the base.
            const uint32_t at = SizeAlign(req.GetSize(), alignment);
            req = qv::BaseResourceDescriptor(at + entry.GetSize(), req.GetAlignment() > alignment ? req.GetAlignment()
                                                                                                 : alignment);
            entry.Set(ArenaDictEntry::kReloc, at);
        }
        // Entries with type ids 0 to 4 only get a position; no type index is set and no unfix
        // callback is run for them.
        if (typeId < 5) return true;

        const SectionsView sections = SectionsView::Of(native->sections);
        const uint32_t typeIndex = sections.FindType(typeId);
        QV_ASSERT_MSG(typeIndex < sections.numTypes, "typeIndex<m_arena->sections->Types().numEntries");
        // Takes the registration the arena already holds for this index, and asks the registry
        // only when there is none.
        const ArenaTypeReg* typeReg = typeIndex < native->numTypes ? native->typeRegs[typeIndex] : nullptr;
        if (typeReg == nullptr && typeIndex < sections.numTypes)
            if (const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry()) typeReg = registry->Find(typeId);
        if (typeIndex >= sections.numTypes || typeReg == nullptr) {
            if (typeIndex < sections.numTypes) qv_AssertObjectTypeIdNotFound(typeId, " in type registry");
            // The entry keeps its place in the image but its references are not replaced. True
            // means the pass continues with the next entry.
            return true;
        }
        // This index refers to the order of the types section, which is why TypesRefix must keep
        // that order.
        entry.Set(ArenaDictEntry::kTypeIndex, typeIndex);

        UnfixContextImpl context;
        context.arena = arena;
        context.unfixAtomTable = &it.m_unfixAtomTable;
        context.unfixAtomCallback = it.m_unfixAtomCallback != nullptr
                                        ? it.m_unfixAtomCallback
                                        : qv::core::atom::GetProcessAtomTableUnfixCallback();
        context.object = object;
        context.iterator = iterator;
        context.offset = entry.GetReloc();
        context.size = entry.GetSize();
        context.alignment = alignment;
        native->unfixContext = &context;
        it.m_currentObject = object;
        it.m_currentObjectSize = entry.GetSize();
        [[maybe_unused]] UnfixContextImpl* returned = typeReg->unfix != nullptr ? typeReg->unfix(object, &context) : &context;
        QV_ASSERT(returned);  // "returnedUnfixContext"
        native->unfixContext = nullptr;
        (void)addedNow;  // the atoms section reads the table's id from the iterator
        // Whatever the callback asked for is reserved directly behind the object, before the next
        // entry is aligned.
        it.Advance(context.extraSize);
        // Offset and main size must move together through the iterator; a callback that changes
        // the offset directly trips this check.
        QV_ASSERT_MSG(it.offset - it.base == mainReq.GetSize(),
                      "Do not change iterator->offset or context.offset in Fixup");
        return true;
    }

    // Reached once all entries have a place. The count includes the atom table, which is not in
    // the arena's own dictionary. A further call would reserve the dictionary again, so callers
    // must stop at the first false.
    ArenaPasses::AlignTo(it, 4);
    it.m_dictStart = it.offset;
    it.Advance(total * kDictEntrySize);
    ArenaPasses::UnfixSubreferenceData(it);
    return false;
}

// Runs after the last object, when the list of subreferences is complete. The records come first
// and their dictionary follows; with none, both positions are still set but no space is taken.
void ArenaPasses::UnfixSubreferenceData(ArenaIterator& it) {
    if (it.m_save == nullptr) return;  // not a save
    const uint32_t count = it.m_save->subrefs.Size();
    AlignTo(it, 4);
    it.m_subrefRecordsPosition = it.offset;
    it.Advance(count * kSubreferenceRecordSize);
    AlignTo(it, 4);
    it.m_subrefDictPosition = it.offset;
    it.Advance(count * kDictEntrySize);
}

}  // namespace qv::core::arena
