// The textures made for web images: 48 entries, each a raster and the
// memory it was built in. An image's death only marks its entry; the
// rasters are destroyed on the render side, in the frame's Process or when
// the cache shuts down.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/thread/sync/mutex.h"

namespace qv {
class IResourceAllocator;
}
namespace qv::graphics {
class Raster;
}

class ImageAssetCache {
  public:
    static constexpr uint32_t kNumEntries = 48;
    enum EntryState : int32_t { kFree = 0, kInUse = 1, kReleasePending = 2 };

    explicit ImageAssetCache(qv::IResourceAllocator* allocator) : m_pAllocator(allocator) {}
    ~ImageAssetCache() { Shutdown(); }

    // The entry now holding the raster, or -1 (reported) when none is free
    // or the cache is shutting down.
    int32_t Take(qv::graphics::Raster* raster, const qv::Resource& memory);
    qv::graphics::Raster* GetRaster(int32_t entry);
    // Marks the entry for release by the next Process.
    void QueueRelease(int32_t entry);
    void Process();
    // Releases every entry; no entry is taken afterwards.
    void Shutdown();
    int32_t GetEntryState(int32_t entry);

    ImageAssetCache(const ImageAssetCache&) = delete;
    ImageAssetCache& operator=(const ImageAssetCache&) = delete;

  private:
    struct Entry {
        int32_t m_eState = kFree;
        qv::graphics::Raster* m_pRaster = nullptr;
        qv::Resource m_Memory;
    };
    void Release(Entry& entry);

    qv::IResourceAllocator* m_pAllocator;
    Entry m_aEntries[kNumEntries];
    bool m_bReleasePending = false;
    bool m_bShuttingDown = false;
    Vy::Thread::Mutex m_Mutex;
};
