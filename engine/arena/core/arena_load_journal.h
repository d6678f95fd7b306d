// The bytes a load writes into an image, kept before the load writes them,
// so that an image refused after relocation (a fix-up that fails, a group
// that is full) is given back exactly as it was read.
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
    // Writes the kept bytes back. Every copy was taken before the first
    // write, so regions that overlap hold the same bytes.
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
};

}  // namespace qv::core::arena
