// The state of one arena pass and the context a type's unfix callback gets.
//
// ArenaIterator carries what object callbacks reach during a pass: the
// arena, the pass's allocator (the process default unless the copy list's
// allocator is changed), the refix copy list on that allocator, and the
// arena-local dynamic atom table that collects the atoms met while saving.
// The pass bookkeeping (offsets, dictionary index, write callbacks, atom
// callbacks) joins it with the passes. One pass, one thread.
//
// UnfixContextImpl is made per call into a type's unfix callback: the object,
// its position in the image, its size, the extra bytes the callback announces
// behind it (extraSize) and its alignment.
#pragma once

#include <cstdint>

#include "engine/arena/refix/refix_copy_list.h"
#include "engine/atom/dynamic_atom_table.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv::core::arena {

class Arena;
class UnfixAtomCallback;

class ArenaIterator {
  public:
    ArenaIterator()
        : m_allocator(qv::GetDefaultAllocator()), m_refixCopyList(m_allocator), m_unfixAtomTable(m_allocator) {}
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

  private:
    Arena* m_arena = nullptr;
    qv::IResourceAllocator* m_allocator;
    RefixCopyList m_refixCopyList;
    qv::core::atom::DynamicAtomTable m_unfixAtomTable;
};

class UnfixContextImpl {
  public:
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
