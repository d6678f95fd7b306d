// The state of one arena pass and the context a type's unfix callback gets.
//
// ArenaIterator carries one sequence of passes over an arena: UnfixStart,
// UnfixNext until false, RefixStart, RefixNext until false (a save); or
// FixupStart, FixupNext (a load); or DestructStart, DestructNext. Object
// callbacks reach through it the arena, the pass's allocator (the process
// default unless the copy list's allocator is changed), the refix copy list
// on that allocator, the atom conversions and, in refix, the write of extra
// data. One pass, one thread.
//
// UnfixContextImpl is made per call into a type's unfix callback: the object,
// its position in the image, its size, the extra bytes the callback announces
// behind it (extraSize) and its alignment.
#pragma once

#include <cstdint>

#include "engine/arena/format/arena_dict_entry.h"
#include "engine/arena/refix/dynamic_subreferences.h"
#include "engine/arena/refix/refix_copy_list.h"
#include "engine/arena/refix/simple_vector.h"
#include "engine/atom/dynamic_atom_table.h"
#include "engine/core/ref/ref_table.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv::core::atom {
class StaticAtomTable;
}

namespace qv::core::arena {

class Arena;
class FixupAtomCallback;
class UnfixAtomCallback;

// Receives the image in order: `padding` zero bytes, then `size` bytes from
// `data` (null when size is 0). The result is not inspected.
using ArenaWriteCallback = bool (*)(const void* data, uint32_t size, uint32_t padding);
using ArenaWriteCallbackWithUserData = bool (*)(const void* data, uint32_t size, uint32_t padding, void* userData);

class ArenaLoadJournal;

class ArenaIterator {
  public:
    ArenaIterator();
    ~ArenaIterator();
    ArenaIterator(const ArenaIterator&) = delete;
    ArenaIterator& operator=(const ArenaIterator&) = delete;

    Arena* GetArena() const { return m_arena; }
    void SetArena(Arena* arena) { m_arena = arena; }
    qv::IResourceAllocator* GetAllocator() const { return m_allocator; }
    RefixCopyList& GetRefixCopyList() { return m_refixCopyList; }
    // Changes the copy list's allocator and with it the pass's; refused
    // (false) while the list holds a copy.
    bool SetAllocator(qv::IResourceAllocator* allocator) {
        if (!m_refixCopyList.SetAllocator(allocator)) return false;
        m_allocator = allocator;
        return true;
    }
    qv::core::atom::DynamicAtomTable& GetUnfixAtomTable() { return m_unfixAtomTable; }

    // Atom callbacks; null selects the process-wide table's.
    void SetUnfixAtomCallback(UnfixAtomCallback* callback) { m_unfixAtomCallback = callback; }
    void SetRefixAtomCallback(UnfixAtomCallback* callback) { m_refixAtomCallback = callback; }
    void SetFixupAtomCallback(FixupAtomCallback* callback) { m_fixupAtomCallback = callback; }
    // Fix-up of a load: objects are copied into the journal before fix-ups
    // that may change them (see arena_load_journal.h).
    void SetLoadJournal(ArenaLoadJournal* journal) { m_loadJournal = journal; }

    // Refix: the arena-local atom id an object stored → the process's atom.
    uint16_t RefixAtom(uint16_t localId);
    // Fix-up: the same for a loaded image, through the arena's atom table.
    uint16_t FixupAtom(uint16_t localId);
    // Turns an object id in `field` back into the reference it names.
    void Serialize(uint32_t& field) const;

    // Refix: writes extra data behind the current object (padding zero bytes,
    // then size bytes) and advances the offset by both.
    void WriteExtra(const void* data, uint32_t size, uint32_t padding);
    // The bare write: hands the bytes on without moving the offset.
    void Write(const void* data, uint32_t size, uint32_t padding);
    void Advance(uint32_t bytes);
    // Checks that the offset matches what was written ("Data written / data
    // offset mismatch").
    bool DebugCheckWritten() const;

    uint32_t GetOffset() const { return offset; }
    void* GetCurrentObject() const { return m_currentObject; }
    // The dictionary size of the object being fixed up or unfixed: a type
    // whose record has a variable length checks it against this.
    uint32_t GetCurrentObjectSize() const { return m_currentObjectSize; }
    const qv::core::atom::StaticAtomTable* GetFixupAtomTable() const { return m_fixupAtomTable; }

  private:
    friend class Arena;
    friend struct ArenaPasses;
    friend struct ObjectIdSearch;

    // Fix-up part.
    bool* m_success = nullptr;
    ArenaLoadJournal* m_loadJournal = nullptr;  // a load's copies of the objects its fix-ups change
    const qv::core::atom::StaticAtomTable* m_fixupAtomTable = nullptr;
    FixupAtomCallback* m_fixupAtomCallback = nullptr;

    // Refix part.
    qv::ResourceDescriptor m_finalDescriptor;
    ArenaWriteCallback m_writeCB = nullptr;
    ArenaWriteCallbackWithUserData m_writeCBWithUserData = nullptr;
    void* m_userData = nullptr;
    uint64_t m_sizeWritten = 0;
    qv::Resource m_scratch;  // extra base resources 1..3, placed before they are written
    uint32_t m_scratchUsed[4] = {};
    UnfixAtomCallback* m_refixAtomCallback = nullptr;
    void* m_currentObject = nullptr;
    uint32_t m_currentObjectSize = 0;

    Arena* m_arena = nullptr;
    uint32_t offset = 0;
    uint32_t base = 0;
    uint32_t m_dictStart = 0;
    uint32_t m_index = 0;
    bool m_atomTableAdded = false;
    bool m_refixStarted = false;
    bool m_finished = false;
    bool m_saveActive = false;  // the arena's slot 2 names this save's subreferences

    qv::IResourceAllocator* m_allocator;
    RefixCopyList m_refixCopyList;
    qv::core::atom::DynamicAtomTable m_unfixAtomTable;
    UnfixAtomCallback* m_unfixAtomCallback = nullptr;
    qv::ResourceDescriptor m_alignmentRequirements;

    // What only a save needs, made by UnfixStart on the pass's allocator so
    // that an iterator costs no allocation until then: the save's
    // subreferences and the handles of those made from addresses; this
    // arena's objects sorted by address (built on the first lookup by
    // address) and the subreferences hashed by the address they name.
    struct AddressIndexEntry {
        uintptr_t start;
        uint32_t size;
        uint32_t index;
    };
    struct SubrefSlot {
        uintptr_t address;
        uint32_t subref;  // kNoSubref when the slot is empty
        uint32_t unused;
    };
    struct SaveState {
        explicit SaveState(qv::IResourceAllocator* allocator)
            : subrefs(allocator), handleBlocks(allocator, 0), addressIndex(allocator, 0), subrefHash(allocator, 0) {}
        DynamicArenaSubreferencesData subrefs;
        qv::SimpleVector<ref::RefHandle> handleBlocks;
        qv::SimpleVector<AddressIndexEntry> addressIndex;
        qv::SimpleVector<SubrefSlot> subrefHash;
    };
    SaveState* m_save = nullptr;
    qv::IResourceAllocator* m_saveAllocator = nullptr;
    ref::RefHandle m_nextSubrefHandle = ref::kNullRef;
    uint32_t m_subrefHandlesLeft = 0;
    uint32_t m_subrefRecordsPosition = 0;
    uint32_t m_subrefDictPosition = 0;
    bool m_addressIndexBuilt = false;
    uint32_t m_addressIndexMaxSize = 0;

    // The arena's atom table, built for the save and held here rather than
    // in the arena's dictionary (a loaded arena's dictionary has no free
    // entry): entry numUsed of the image. Freed when the save ends.
    qv::Resource m_atomTableResource;
    ArenaDictEntry m_atomTableEntry{};
    uint32_t m_atomTableIndex = 0;
};

class UnfixContextImpl {
  public:
    // The arena-local id of a process atom; qvINVALID_ATOM_ID (reported)
    // when the atom has no string or cannot be registered.
    uint16_t UnfixAtom(uint16_t atom);

    Arena* arena = nullptr;
    qv::core::atom::DynamicAtomTable* unfixAtomTable = nullptr;
    UnfixAtomCallback* unfixAtomCallback = nullptr;
    void* object = nullptr;
    ArenaIterator* iterator = nullptr;
    uint32_t offset = 0;     // the object's position in the image
    uint32_t size = 0;       // the object's size
    uint32_t extraSize = 0;  // bytes the callback stores behind the object
    uint32_t alignment = 0;
};

}  // namespace qv::core::arena
