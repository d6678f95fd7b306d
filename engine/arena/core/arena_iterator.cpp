// The iterator's own operations: atoms, ids, writes and its end of life.
#include "engine/arena/core/arena_iterator.h"

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_native.h"
#include "engine/arena/core/arena_pass_internal.h"
#include "engine/atom/atom_callback_adaptors.h"
#include "engine/atom/saved_atom_fixup.h"
#include "engine/core/debug/assert.h"
#include "engine/core/memory/align.h"

#include <new>

namespace qv::core::arena {

// Carries the running state of a pass: the offset in the image, the bytes written and the atom
// conversions. In a save, UnfixAtom must come first, as it registers the strings from which
// RefixAtom later finds the atoms; a load goes through FixupAtom and the image's static table
// instead. WriteExtra pairs Write, which counts bytes, with Advance, which moves the offset, and
// DebugCheckWritten compares the two tallies. Until refix starts, Advance and AlignTo also gather
// the size and alignment of the main block.
ArenaIterator::ArenaIterator()
    : m_allocator(qv::GetDefaultAllocator()),
      m_refixCopyList(m_allocator),
      m_unfixAtomTable(m_allocator) {
    m_refixAtomCallback = qv::core::atom::GetProcessAtomTableUnfixCallback();
    // Size 0 with alignment 1 is the neutral start: Advance adds to the size and AlignTo only
    // raises the alignment.
    for (uint32_t i = 0; i < 4; ++i) m_alignmentRequirements.GetBaseResourceDescriptor(i) = {0, 1};
}

// The arena's pointer is cleared only while it still names this save's subreferences, and before
// m_save is destroyed, since it would dangle afterwards.
ArenaIterator::~ArenaIterator() {
    // A save that stopped early leaves the arena as it found it, apart from
    // objects whose refix callbacks did not run.
    if (m_saveActive && m_arena != nullptr)
        if (ArenaNative* native = m_arena->GetNative())
            if (m_save != nullptr && native->saveSubrefs == &m_save->subrefs) native->saveSubrefs = nullptr;
    for (uint32_t i = 1; i < 4; ++i) {
        if (m_scratch.GetBaseResource(i) != nullptr) m_allocator->Free(m_scratch.GetBaseResource(i));
        m_scratch.GetBaseResource(i) = nullptr;
    }
    if (m_atomTableResource.GetMainMemory() != nullptr) qv::GetDefaultAllocator()->Free(m_atomTableResource);
    // m_save goes back to m_saveAllocator because SetAllocator may have changed m_allocator since.
    // The handle blocks are released first, while the list that names them still exists.
    if (m_save != nullptr) {
        for (uint32_t i = 0; i < m_save->handleBlocks.size(); ++i) ref::RefTable::ReleaseBlock(m_save->handleBlocks[i]);
        m_save->~SaveState();
        m_saveAllocator->Free(m_save);
    }
}

// The string links the two numberings: the process atom is looked up as text, and the text's index
// in the save's own table is the result.
uint16_t UnfixContextImpl::UnfixAtom(uint16_t atom) {
    UnfixAtomCallback* callback = unfixAtomCallback;
    QV_ASSERT_MSG(callback, "The unfix atom callback has not been set on the UnfixContext.");
    QV_ASSERT(NULL != unfixAtomTable);
    if (callback == nullptr || unfixAtomTable == nullptr) return qv::core::atom::qvINVALID_ATOM_ID;
    const char* string = callback->GetAtomString(object, atom);
    if (string == nullptr) return qv::core::atom::qvINVALID_ATOM_ID;
    return unfixAtomTable->Register(string);
}

uint16_t ArenaIterator::RefixAtom(uint16_t localId) {
    QV_ASSERT_MSG(m_refixAtomCallback, "The refix atom callback has not been set on the RefixContext.");
    QV_ASSERT_MSG(!m_unfixAtomTable.Empty(),
                  "There wasn't an atom table in the arena being fixed up. This means that UnfixAtom was not called "
                  "during Unfix.");
    if (m_refixAtomCallback == nullptr || m_unfixAtomTable.Empty()) return qv::core::atom::qvINVALID_ATOM_ID;
    const char* string = m_unfixAtomTable.At(localId);
    if (string == nullptr) return qv::core::atom::qvINVALID_ATOM_ID;
    return m_refixAtomCallback->GetAtomID(m_currentObject, string);
}

uint16_t ArenaIterator::FixupAtom(uint16_t localId) {
    QV_ASSERT_MSG(m_fixupAtomTable,
                  "There wasn't an atom table in the arena being fixed up. This means that UnfixAtom was not called "
                  "during Unfix.");
    if (m_fixupAtomTable == nullptr) return qv::core::atom::qvINVALID_ATOM_ID;
    return qv::core::atom::FixupSavedAtom(m_fixupAtomTable, localId, m_fixupAtomCallback);
}

// Without an arena the field becomes the null reference, so no object id is left behind to be
// mistaken for a reference.
void ArenaIterator::Serialize(uint32_t& field) const {
    QV_ASSERT(m_arena);
    field = m_arena != nullptr ? m_arena->IdToRef(field) : ref::kNullRef;
}

void ArenaIterator::Write(const void* data, uint32_t size, uint32_t padding) {
    // Widened before the addition so that size plus padding cannot wrap at 32 bits. The count runs
    // even when no callback is set.
    m_sizeWritten += uint64_t(size) + padding;
    if (m_writeCB != nullptr)
        m_writeCB(data, size, padding);
    else if (m_writeCBWithUserData != nullptr)
        m_writeCBWithUserData(data, size, padding, m_userData);
}

void ArenaIterator::Advance(uint32_t bytes) {
    offset += bytes;
    if (!m_refixStarted) {
        qv::BaseResourceDescriptor& main = m_alignmentRequirements.GetBaseResourceDescriptor(0);
        main = qv::BaseResourceDescriptor(main.GetSize() + bytes, main.GetAlignment());
    }
}

void ArenaIterator::WriteExtra(const void* data, uint32_t size, uint32_t padding) {
    Write(data, size, padding);
    Advance(size + padding);
}

bool ArenaIterator::DebugCheckWritten() const {
    // With base 256 and 64 bytes written, the offset must be 320; an Advance without its Write, or
    // the reverse, shows up here.
    const bool matches = uint64_t(offset) == uint64_t(base) + m_sizeWritten;
    QV_ASSERT_MSG(matches, "Data written / data offset mismatch");
    return matches;
}

void ArenaPasses::AlignTo(ArenaIterator& it, uint32_t alignment) {
    if (alignment <= 1) return;
    // From offset 20 with alignment 16, the aligned offset is 32 and Advance moves by 12. Nothing
    // is written here, so in refix the same 12 bytes must also reach Write as padding, or
    // DebugCheckWritten fails.
    const uint32_t aligned = SizeAlign(it.offset, alignment);
    it.Advance(aligned - it.offset);
    if (!it.m_refixStarted) {
        qv::BaseResourceDescriptor& main = it.m_alignmentRequirements.GetBaseResourceDescriptor(0);
        if (main.GetAlignment() < alignment) main = qv::BaseResourceDescriptor(main.GetSize(), alignment);
    }
}

// An id of 0 stands for no atom table; the loader skips its atom table check for that value.
uint32_t ArenaPasses::AtomTableId(const ArenaIterator& it) {
    return it.m_atomTableAdded ? MakeObjectId(kArenaSlotSelf, it.m_atomTableIndex) : 0;
}

}  // namespace qv::core::arena
