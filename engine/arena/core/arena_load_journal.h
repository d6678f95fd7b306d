// The bytes a load writes into an image, kept before the load writes them,
// so that an image refused after relocation (a fix-up that fails, a group
// that is full) is given back exactly as it was read: the loader's own
// tables, and each object whose type's fix-up may change it, copied just
// before that fix-up runs. Objects of pass-through types (raw data, most of
// an image's bytes) are never copied.
#pragma once

#include <cstdint>

#include "engine/arena/format/arena_image_check.h"

namespace qv::core::arena {

class ArenaLoadJournal {
  public:
    ArenaLoadJournal() = default;
    ArenaLoadJournal(const ArenaLoadJournal&) = delete;
    ArenaLoadJournal& operator=(const ArenaLoadJournal&) = delete;
    ~ArenaLoadJournal();

    // Copies every region of `main` the loader and the section fix-ups
    // write: the record, the used dictionary entries, the subreferences
    // record and dictionary, the atom table. False when memory fails.
    bool Keep(const uint8_t* main, const ArenaImageLayout& layout);
    // Copies an object about to be fixed up; false when memory fails.
    bool KeepObject(void* object, uint32_t size);
    // Writes the kept bytes back: the objects, then the loader's regions.
    // Every copy was taken before its bytes were first written, so regions
    // that overlap end as they started.
    void Restore(uint8_t* main) const;

  private:
    struct Region {
        uint32_t offset;
        uint32_t size;
    };
    static constexpr uint32_t kMaxRegions = 5;
    Region m_regions[kMaxRegions] = {};
    uint32_t m_numRegions = 0;
    uint8_t* m_bytes = nullptr;

    // Object copies: a chain of blocks, each a header then the copy.
    struct ObjectCopy {
        ObjectCopy* previous;
        void* object;
        uint32_t size;
    };
    ObjectCopy* m_lastObject = nullptr;
};

}  // namespace qv::core::arena
