// The ad manager's allocator: one buffer handed out front to back (never given
// back), or the host's allocation functions. The pool, the zone map and the
// kit all allocate through it.
//
// Blocks are aligned to kAdAllocationAlignment: the pool builds objects with
// virtual tables in them, which a byte-exact bump would misalign here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "admanager/admanager_types.h"

namespace AdManager {

inline constexpr size_t kAdAllocationAlignment = alignof(std::max_align_t);
inline constexpr uint32_t kAdMinimumBufferSize = 131072;

class AdManagerMemoryManager {
  public:
    AdManagerMemoryManager();
    virtual ~AdManagerMemoryManager();

    void Initialize(const AdMemoryStrategy* strategy);
    void* AdMalloc(size_t size, const char* file, int line);
    void AdFree(void* block);
    bool IsInitialized() const { return m_bInitialized; }
    size_t GetRemainingBufferSize() const { return m_MemoryStrategy.Buffer.uSize; }

    // Hands the kit what is left of the buffer, or allocation hooks over this
    // manager.
    virtual void ApplyToKit() {}
    virtual void Shutdown() {}

  protected:
    AdMemoryStrategy m_MemoryStrategy;
    bool m_bInitialized = false;
};

class AdManagerMemoryManagerConcrete : public AdManagerMemoryManager {
  public:
    // The process-wide instance, built on first use.
    static AdManagerMemoryManagerConcrete& GetInstance();

    void ApplyToKit() override;
    void Shutdown() override;
};

}  // namespace AdManager
