// The colour table of a palettised raster: 256 32-bit entries in the
// caller's memory and nothing else (no device object under Direct3D 9).
// Lock and Unlock go through a small record that unlocking checks and clears.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"

namespace qv::graphics {

class Palette;

struct LockedPalette {
    Palette* palette = nullptr;
    uint32_t* entries = nullptr;
    uint32_t lockFlags = 0;
};

class Palette {
  public:
    static constexpr uint32_t DX9_ENTRIES = 256;
    enum : uint32_t { LOCKFLAGS_READ = 1, LOCKFLAGS_WRITE = 2, LOCKFLAGS_READWRITE = 3 };
    static constexpr int32_t FORMAT_NA = -1;

    static ResourceDescriptor GetResourceDescriptor(uint32_t = DX9_ENTRIES, int32_t = 0) {
        return ResourceDescriptor(sizeof(Palette), 4);
    }
    // The entry table at the resource's memory; the count must be 256.
    static Palette* Initialize(const Resource& resource, uint32_t numEntries, int32_t fmt);
    static Palette* Initialize(void* memory, uint32_t numEntries, int32_t fmt);

    Palette* Lock(uint32_t lockFlags, LockedPalette& locked);
    Palette* Unlock(LockedPalette& locked);
    // Copies 1024 bytes of entries in.
    bool Fill(const void* data);

    const uint32_t* GetEntries() const { return m_entries; }

  private:
    uint32_t m_entries[DX9_ENTRIES];
};
static_assert(sizeof(Palette) == 1024);

}  // namespace qv::graphics
