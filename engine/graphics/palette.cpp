// Palettes: plain entry tables; locking hands out the table itself.
#include "engine/graphics/palette.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"

namespace qv::graphics {

// The palette is the caller's memory itself: no constructor runs and no entry is written, so the
// contents stay undefined until Fill or a write through Lock. The format is checked by the assert
// but not stored.
Palette* Palette::Initialize(const Resource& resource, uint32_t numEntries, [[maybe_unused]] int32_t fmt) {
    QV_ASSERT(resource.GetMainMemory());
    QV_ASSERT(FORMAT_NA != fmt);
    QV_ASSERT_MSG(numEntries == DX9_ENTRIES,
                  "Number of palette entries invalid - must be exactly 256 entries under Direct3D9");
    return static_cast<Palette*>(resource.GetMainMemory());
}

Palette* Palette::Initialize(void* memory, uint32_t numEntries, int32_t fmt) {
    QV_REPORT_DEPRECATED("");
    return Initialize(Resource(memory), numEntries, fmt);
}

// No copy is made and the palette keeps no lock state, so writes through entries take effect at
// once. The record alone remembers the owner, which Unlock compares before clearing it.
Palette* Palette::Lock(uint32_t lockFlags, LockedPalette& locked) {
    QV_ASSERT_MSG((lockFlags & LOCKFLAGS_READWRITE) != 0, "Lock flags are invalid");
    locked.palette = this;
    locked.entries = m_entries;
    locked.lockFlags = lockFlags;
    return this;
}

Palette* Palette::Unlock(LockedPalette& locked) {
    QV_ASSERT_MSG(locked.palette != nullptr, "Palette is not currently locked.");
    QV_ASSERT_MSG(locked.palette == this, "Palettes in the unlock/lock scope do not match");
    locked = LockedPalette();
    return this;
}

bool Palette::Fill(const void* data) {
    QV_ASSERT(data);
    if (data == nullptr) return false;
    LockedPalette locked;
    if (Lock(LOCKFLAGS_WRITE, locked) == nullptr) {
        QV_PRINT(nullptr, "Could not lock palette\n");
        return false;
    }
    // Copies the whole table, 256 entries of 4 bytes or 1024 bytes, so the source must hold at
    // least that much.
    std::memcpy(locked.entries, data, sizeof m_entries);
    Unlock(locked);
    return true;
}

}  // namespace qv::graphics
