/*
 * Keeps textures in a fixed table whose index is the handle given to callers. An entry goes from
 * free to in use in Take, to pending in QueueRelease, and back to free in Process or Shutdown. The
 * public methods lock m_Mutex, so an image may die on another thread than the one that draws.
 */
#include "quibinterface/common/renderer/qv45/image_asset_cache.h"

#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/raster.h"
#include "quib/core/base/debug_report.h"

using Vy::Thread::ScopedLock;

int32_t ImageAssetCache::Take(qv::graphics::Raster* raster, const qv::Resource& memory) {
    ScopedLock lock(m_Mutex);
    // Shutdown leaves the entries free, so without this test a late Take would succeed.
    if (m_bShuttingDown) return -1;
    for (uint32_t i = 0; i < kNumEntries; ++i) {
        Entry& entry = m_aEntries[i];
        if (entry.m_eState != kFree) continue;
        entry.m_pRaster = raster;
        entry.m_Memory = memory;
        entry.m_eState = kInUse;
        return int32_t(i);
    }
    QUIB_FAIL("pImageAsset != NULL", "No ImageAssets available");
    return -1;
}

// The pointer stays good after the lock is gone until Process or Shutdown runs, as QueueRelease
// changes just the state.
qv::graphics::Raster* ImageAssetCache::GetRaster(int32_t entry) {
    ScopedLock lock(m_Mutex);
    if (entry < 0 || entry >= int32_t(kNumEntries) || m_aEntries[entry].m_eState != kInUse) return nullptr;
    return m_aEntries[entry].m_pRaster;
}

int32_t ImageAssetCache::GetEntryState(int32_t entry) {
    ScopedLock lock(m_Mutex);
    return entry >= 0 && entry < int32_t(kNumEntries) ? m_aEntries[entry].m_eState : kFree;
}

void ImageAssetCache::QueueRelease(int32_t entry) {
    ScopedLock lock(m_Mutex);
    // Queueing an entry twice, or after Shutdown, does nothing.
    if (entry < 0 || entry >= int32_t(kNumEntries) || m_aEntries[entry].m_eState != kInUse) return;
    m_aEntries[entry].m_eState = kReleasePending;
    m_bReleasePending = true;
}

void ImageAssetCache::Process() {
    ScopedLock lock(m_Mutex);
    if (!m_bReleasePending) return;
    for (Entry& entry : m_aEntries) {
        if (entry.m_eState == kReleasePending) Release(entry);
    }
    m_bReleasePending = false;
}

void ImageAssetCache::Shutdown() {
    ScopedLock lock(m_Mutex);
    m_bShuttingDown = true;
    for (Entry& entry : m_aEntries) Release(entry);
    m_bReleasePending = false;
}

// The caller holds m_Mutex. The raster goes before the memory it was built in. Both are then
// reset, so releasing a free entry is harmless and Shutdown can run twice.
void ImageAssetCache::Release(Entry& entry) {
    if (entry.m_pRaster != nullptr) {
        entry.m_pRaster->Destroy();
        entry.m_pRaster->~Raster();
        entry.m_pRaster = nullptr;
    }
    if (entry.m_Memory.GetMainMemory() != nullptr && m_pAllocator != nullptr) m_pAllocator->Free(entry.m_Memory);
    entry.m_Memory = qv::Resource();
    entry.m_eState = kFree;
}
