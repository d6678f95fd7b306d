// Shared by the pass files: the sections block of an arena seen record by
// record, type lookups in its types record, and the iterator's internals.
#pragma once

#include <cstdint>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/core/arena_native.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/arena/format/le_field.h"
#include "engine/arena/registry/arena_type_registry.h"

namespace qv::core::arena {

// The records of a sections block in memory (stored form), found through
// the manifest by their type ids. A record the manifest does not list is null.
struct SectionsView {
    uint8_t* manifest = nullptr;
    uint8_t* types = nullptr;
    uint8_t* externalArenas = nullptr;
    uint8_t* subreferences = nullptr;
    uint8_t* atoms = nullptr;
    uint32_t numTypes = 0;
    uint32_t numSlots = 0;

    static SectionsView Of(uint8_t* manifest);
    // The type id of types entry `index`; the four fixed ones whatever is stored.
    uint32_t TypeAt(uint32_t index) const;
    // The index of `typeId` in the types record, or numTypes when absent.
    uint32_t FindType(uint32_t typeId) const;
};

// The size a section record takes in an image, by its type id (0 unknown).
uint32_t SectionRecordSize(const uint8_t* record);

// The pass internals the section callbacks and the passes share.
struct ArenaPasses {
    static ArenaIterator* IteratorOf(UnfixContextImpl* context) { return context->iterator; }
    static uint32_t SubrefCount(const ArenaIterator& it) { return it.m_save != nullptr ? it.m_save->subrefs.Size() : 0; }
    static uint32_t SubrefRecordsPosition(const ArenaIterator& it) { return it.m_subrefRecordsPosition; }
    static uint32_t SubrefDictPosition(const ArenaIterator& it) { return it.m_subrefDictPosition; }
    static uint32_t AtomTableId(const ArenaIterator& it);
    static void UnfixSubreferenceData(ArenaIterator& it);
    static void RefixSubreferenceData(ArenaIterator& it);
    static void SetFixupAtomTable(ArenaIterator& it, const qv::core::atom::StaticAtomTable* table) {
        it.m_fixupAtomTable = table;
    }
    static void FailLoad(ArenaIterator& it) {
        if (it.m_success != nullptr) *it.m_success = false;
    }
    static void AlignTo(ArenaIterator& it, uint32_t alignment);
    static ref::RefHandle TakeSubrefHandle(ArenaIterator& it, void* address);
    static bool BeginRefix(ArenaIterator& it, bool callerWrites);
    static void WriteDictionary(ArenaIterator& it);
    static void WriteAdditionalBaseResources(ArenaIterator& it);
    static void EndSave(ArenaIterator& it);
    // Destructs entries below the iterator's index, last first.
    static void DestructFrom(ArenaIterator& it, Arena* arena) {
        const uint32_t reached = it.m_index;
        Arena::DestructStart(arena, &it);
        it.m_index = reached;
        while (Arena::DestructNext(&it)) {
        }
    }
    static bool RefixStarted(const ArenaIterator& it) { return it.m_refixStarted; }
};

qv::ResourceDescriptor ArenaCalculateFinalResourceDescriptor(const qv::ResourceDescriptor& requirements);

// A section's registry record by the type id stored in the record; null
// (reported as `expression`) when unregistered.
const ArenaTypeReg* SectionTypeReg(const uint8_t* record, const char* expression);

}  // namespace qv::core::arena
