// The fix-up pass over a loaded image and the destruct pass.
#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_load_journal.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/core/arena_native.h"
#include "engine/arena/core/arena_pass_internal.h"
#include "engine/arena/core/arena_passes.h"
#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"

namespace qv::core::arena {

bool Arena::FixupStart(Arena* arena, ArenaIterator* iterator, bool* success) {
    QV_REPORT_DEPRECATED("Use FixupStart(Arena*, ArenaIterator*, const Resource&, QvBool*)");
    qv::Resource resource;
    // Only the main memory is filled in, so an arena whose descriptor gives a size to another base
    // resource fails the memory check of the other overload.
    resource.GetMainMemoryRef() = arena;
    return FixupStart(arena, iterator, resource, success);
}

// True means that the iterator is set up, not that the load worked. Failures are reported through
// `*success`, which the caller must read after the pass.
bool Arena::FixupStart(Arena* arena, ArenaIterator* iterator, const qv::Resource& resource, bool* success) {
    QV_ASSERT(iterator);
    QV_ASSERT(arena);
    if (iterator == nullptr || arena == nullptr) return false;
    ArenaNative* native = arena->GetNative();
    if (native == nullptr) {
        QV_FAIL_MSG("Arena 0x%x has not been loaded", arena->GetArenaId());
        return false;
    }
    native->resource = resource;
    bool haveMemory = true;
    const qv::ResourceDescriptor descriptor = arena->GetResourceDescriptor();
    // Only parts with a size need a pointer: sizes 4096, 128, 0, 0 require base resources 0 and 1.
    // The loop runs on after a miss, so each missing part is reported.
    for (uint32_t i = 0; i < 4; ++i) {
        if (descriptor.GetBaseResourceDescriptor(i).GetSize() != 0 && resource.GetBaseResource(i) == nullptr) {
            QV_FAIL_MSG("Require base resource %u for arena", i);
            haveMemory = false;
        }
    }
    ArenaIterator& it = *iterator;
    it.m_arena = arena;
    it.base = arena->Field(kRecBase);
    it.offset = it.base;
    it.m_index = 0;
    it.m_success = success;
    if (success != nullptr) *success = haveMemory;
    // The sections are left alone here. With a flag given, it is already false, and the first
    // FixupNext stops on it.
    if (!haveMemory) return true;

    // Relocation was done by the loader. The sections come first: the atom
    // table, the subreferences and the checks of the types.
    it.offset = kArenaRecordSize;
    // The manifest's own type record fixes up the whole sections block. A missing record or
    // callback fails the load just as a false result does.
    const ArenaTypeReg* manifest = SectionTypeReg(native->sections, "typeReg_");
    if (manifest == nullptr || manifest->fixup == nullptr || !manifest->fixup(native->sections, iterator))
        ArenaPasses::FailLoad(it);
    return true;
}

// Handles one entry that is not null per call, in dictionary order, and must follow FixupStart on
// the same iterator.
bool Arena::FixupNext(ArenaIterator* iterator) {
    QV_ASSERT(iterator && iterator->m_arena);
    if (iterator == nullptr || iterator->m_arena == nullptr) return false;
    ArenaIterator& it = *iterator;
    if (it.m_success != nullptr && !*it.m_success) return false;
    Arena* arena = it.m_arena;
    ArenaNative* native = arena->GetNative();
    // Null-typed entries are stepped over without a callback, so one call can advance several
    // places: with types null, null, raw from index 0, it handles entry 2 and leaves `m_index` at
    // 3.
    const ArenaDictEntry* dict = arena->GetDict();
    while (it.m_index < arena->GetNumEntries() && dict[it.m_index].GetTypeId() == QVOBJECTTYPE_NULL) ++it.m_index;
    if (it.m_index >= arena->GetNumEntries()) return false;
    // Advanced before the callback runs, so when an object fails `m_index` is already past it and
    // the clean-up in ArenaRunFixupPass covers that object too.
    const uint32_t index = it.m_index++;
    const ArenaDictEntry& entry = dict[index];
    it.offset = entry.GetReloc();
    const uint32_t typeIndex = entry.GetTypeIndex();
    // A type index outside the table, or a type without a callback, leaves the object as it is and
    // does not fail the load.
    const ArenaTypeReg* typeReg = typeIndex < native->numTypes ? native->typeRegs[typeIndex] : nullptr;
    void* object = arena->GetEntryObject(index);
    // Set before the callback, which receives the iterator and can read from it which object is
    // being worked on.
    it.m_currentObject = object;
    it.m_currentObjectSize = entry.GetSize();
    if (typeReg != nullptr && typeReg->fixup != nullptr) {
        // A load keeps what this fix-up may change, to give a refused image back.
        if (it.m_loadJournal != nullptr && !(typeReg->fixup == qv_PassThroughFixupCB) &&
            !it.m_loadJournal->KeepObject(object, entry.GetSize())) {
            // The copy has to be taken while the bytes are still unchanged. When it can't be, the
            // fix-up is not run at all and the load fails.
            QV_PRINT(nullptr, "No memory to load arena 0x%x.", arena->GetArenaId());
            ArenaPasses::FailLoad(it);
        } else if (!typeReg->fixup(object, iterator)) {
            ArenaPasses::FailLoad(it);
        }
    }
    // Still true after the last entry; the next call finds no entry left and returns false.
    return it.m_success == nullptr || *it.m_success;
}

void Arena::DestructStart(Arena* arena, ArenaIterator* iterator) {
    QV_ASSERT(iterator);
    if (iterator == nullptr) return;
    iterator->m_arena = arena;
    // One past the last entry, since DestructNext decrements before use. A null arena gives 0,
    // which ends the pass at once.
    iterator->m_index = arena != nullptr ? arena->GetNumEntries() : 0;
}

bool Arena::DestructNext(ArenaIterator* iterator) {
    QV_ASSERT(iterator);
    if (iterator == nullptr || iterator->m_arena == nullptr || iterator->m_index == 0) return false;
    Arena* arena = iterator->m_arena;
    const uint32_t index = --iterator->m_index;
    const ArenaDictEntry& entry = arena->GetDict()[index];
    if (entry.GetTypeId() != QVOBJECTTYPE_NULL) {
        const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry();
        // Looked up by type id in the global registry, unlike fix-up, which uses the arena's own
        // table of type records.
        const ArenaTypeReg* typeReg = registry != nullptr ? registry->Find(entry.GetTypeId()) : nullptr;
        QV_ASSERT(typeReg);
        if (typeReg != nullptr && typeReg->destruct != nullptr) typeReg->destruct(arena->GetEntryObject(index));
    }
    // False comes together with the last piece of work, not after it. With 3 entries the calls
    // handle 2, 1 and 0, and the third returns false, so a loop body run on true would miss entry
    // 0.
    return iterator->m_index > 0;
}

bool ArenaRunFixupPass(Arena* arena, const qv::Resource& resource, FixupAtomCallback* fixupAtomCallback,
                       ArenaLoadJournal* journal) {
    if (arena == nullptr) return false;
    ArenaIterator iterator;
    iterator.SetFixupAtomCallback(fixupAtomCallback);
    iterator.SetLoadJournal(journal);
    // Starts as false, so a FixupStart that returns before it sets the flag counts as a failed
    // load.
    bool success = false;
    Arena::FixupStart(arena, &iterator, resource, &success);
    while (Arena::FixupNext(&iterator)) {
    }
    if (success) return true;
    // The objects fixed up so far, and the one that failed, are destructed
    // last first.
    ArenaPasses::DestructFrom(iterator, arena);
    return false;
}

void ArenaRunDestructPass(Arena* arena) {
    ArenaIterator iterator;
    Arena::DestructStart(arena, &iterator);
    while (Arena::DestructNext(&iterator)) {
    }
}

}  // namespace qv::core::arena
