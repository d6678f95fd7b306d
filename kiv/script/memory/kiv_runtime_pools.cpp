// The process's two runtime pools and the sized general-pool helpers.
#include "kiv/script/memory/kiv_runtime_pools.h"

#include <new>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/pool_layout.h"

namespace {

// Holds the two process-wide pools and the host table they were created from. Creation places both
// objects in host memory and tears everything down again if a step fails; the sized helpers then
// work through the general pool and return null or do nothing while it is absent.
FERUL_PoolManager* sGeneralPool = nullptr;
KivValueGCAllocator* sValuePool = nullptr;
KivUserFunctions sHost = {};

// KivAllocateSized keeps the length in one pointer-sized word in front.
constexpr size_t kSizedPrefix = sizeof(void*);

// Runs the destructor before freeing the object, since the destructor gives the pools back through
// the object's own host copy. Taking the pointer by reference clears the global too.
template <class T>
void DestroyFromHost(T*& object) {
    if (object == nullptr) return;
    object->~T();
    KivHostFreeSize(sHost, object, sizeof(T));
    object = nullptr;
}

}  // namespace

bool KivCreateRuntimePools(const KivUserFunctions& host, uint32_t gcPoolSize, uint32_t gcOverflowSize,
                           uint32_t poolSize, uint32_t overflowSize, const uint32_t (&valueSizes)[KivVFT_NumVFTs],
                           KivValueSizeFn sizeOf) {
    KIV_ASSERT(sGeneralPool == nullptr && sValuePool == nullptr);
    if (sGeneralPool != nullptr || sValuePool != nullptr || host.pfnMemAlloc == nullptr) return false;
    // Stored before anything is allocated, because the cleanup of a failed start frees through it.
    sHost = host;
    void* generalMemory = host.pfnMemAlloc(sizeof(FERUL_PoolManager));
    void* valueMemory = host.pfnMemAlloc(sizeof(KivValueGCAllocator));
    if (generalMemory != nullptr) sGeneralPool = new (generalMemory) FERUL_PoolManager(host);
    if (valueMemory != nullptr) sValuePool = new (valueMemory) KivValueGCAllocator(host, sizeOf);
    const bool created =
        sGeneralPool != nullptr && sValuePool != nullptr &&
        sGeneralPool->Create(poolSize, overflowSize, 4, kKivGeneralPoolLargestBlock, 0, false, 0, true) &&
        sValuePool->Create(gcPoolSize, gcOverflowSize, KivComputeValueSizeRange(valueSizes));
    // Copes with a half-finished start: a null pool is skipped, and one whose Create failed has
    // nothing to release.
    if (!created) KivDestroyRuntimePools();
    return created;
}

void KivDestroyRuntimePools() {
    DestroyFromHost(sValuePool);
    DestroyFromHost(sGeneralPool);
}

FERUL_PoolManager* KivGetGeneralPool() { return sGeneralPool; }
KivValueGCAllocator* KivGetValuePool() { return sValuePool; }

// Two prefixes lie in front of the result: MemAlloc's own and this length word.
void* KivAllocateSized(size_t size) {
    if (sGeneralPool == nullptr) return nullptr;
    auto* block = static_cast<unsigned char*>(sGeneralPool->MemAlloc(size + kSizedPrefix));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    return block + kSizedPrefix;
}

void KivFreeSized(void* block) {
    if (block == nullptr || sGeneralPool == nullptr) return;
    auto* start = static_cast<unsigned char*>(block) - kSizedPrefix;
    // The length word is added back so that the size matches the one MemAlloc was given.
    sGeneralPool->MemFree(start, *reinterpret_cast<size_t*>(start) + kSizedPrefix);
}
