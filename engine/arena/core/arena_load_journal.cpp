/*
 * Records bytes before a load overwrites them and copies them back if the load is refused. Keep
 * packs up to five regions of the main image end to end into one buffer, while KeepObject adds one
 * heap block per object to a chain that starts at the newest. Restore replays both kinds of copy
 * without freeing them; the destructor frees them. Keep appends to the region table and overwrites
 * the buffer pointer, so it is to be called once per journal.
 */
#include "engine/arena/core/arena_load_journal.h"

#include <cstring>

#include "engine/arena/format/arena_dict_entry.h"
#include "engine/arena/format/arena_format.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv::core::arena {

ArenaLoadJournal::~ArenaLoadJournal() {
    if (m_bytes != nullptr) qv::GetDefaultAllocator()->Free(m_bytes);
    while (m_lastObject != nullptr) {
        ObjectCopy* previous = m_lastObject->previous;
        qv::GetDefaultAllocator()->Free(m_lastObject);
        m_lastObject = previous;
    }
}

bool ArenaLoadJournal::KeepObject(void* object, uint32_t size) {
    if (object == nullptr || size == 0) return true;
    auto* copy = static_cast<ObjectCopy*>(
        qv::GetDefaultAllocator()->Alloc(sizeof(ObjectCopy) + size, "ArenaLoadJournal object", 0, alignof(ObjectCopy)));
    // The chain is untouched on failure, so the copies taken earlier can still be restored.
    if (copy == nullptr) return false;
    *copy = ObjectCopy{m_lastObject, object, size};
    // The copy sits directly behind its header in the same block, where Restore reads it as copy +
    // 1.
    std::memcpy(copy + 1, object, size);
    m_lastObject = copy;
    return true;
}

bool ArenaLoadJournal::Keep(const uint8_t* main, const ArenaImageLayout& layout) {
    const auto add = [&](uint64_t offset, uint64_t size) {
        if (size != 0) m_regions[m_numRegions++] = {static_cast<uint32_t>(offset), static_cast<uint32_t>(size)};
    };
    add(0, kArenaRecordSize);
    add(layout.dictOffset, uint64_t(layout.numUsed) * kDictEntrySize);
    add(uint64_t(layout.sectionsOffset) + layout.sections.subreferences, kSubreferencesRecordSize);
    add(layout.subrefDictOffset, uint64_t(layout.numSubreferences) * kDictEntrySize);
    if (layout.atomTableId != 0) {
        const auto* dict = reinterpret_cast<const ArenaDictEntry*>(main + layout.dictOffset);
        const ArenaDictEntry& entry = dict[ObjectIdEntryIndex(layout.atomTableId)];
        // The entry must still hold its stored address, so Keep has to run before the dictionary
        // is relocated. With base 0x1000 and a stored address of 0x1480, the region starts at
        // offset 0x480.
        add(entry.GetPtr() - layout.base, entry.GetSize());
    }
    uint64_t total = 0;
    for (uint32_t i = 0; i < m_numRegions; ++i) total += m_regions[i].size;
    m_bytes = static_cast<uint8_t*>(qv::GetDefaultAllocator()->Alloc(total, "ArenaLoadJournal", 0, 4));
    if (m_bytes == nullptr) return false;
    uint8_t* at = m_bytes;
    for (uint32_t i = 0; i < m_numRegions; ++i) {
        std::memcpy(at, main + m_regions[i].offset, m_regions[i].size);
        at += m_regions[i].size;
    }
    return true;
}

void ArenaLoadJournal::Restore(uint8_t* main) const {
    // Going from newest to oldest means that an object kept twice ends with its earliest bytes.
    for (const ObjectCopy* copy = m_lastObject; copy != nullptr; copy = copy->previous)
        std::memcpy(copy->object, copy + 1, copy->size);
    // Without a buffer the region table may still be filled, from a Keep whose allocation failed,
    // so it must not be replayed.
    if (m_bytes == nullptr) return;
    const uint8_t* at = m_bytes;
    for (uint32_t i = 0; i < m_numRegions; ++i) {
        std::memcpy(main + m_regions[i].offset, at, m_regions[i].size);
        at += m_regions[i].size;
    }
}

}  // namespace qv::core::arena
