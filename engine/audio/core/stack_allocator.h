// The scratch stack of the mixing thread. Plug-ins take temporary buffers
// from it during one process call and give them back in reverse order. The
// stack grows downwards from its upper limit in 128-byte steps.
#pragma once

#include <cstdint>

namespace qv::audio::core {

class System;

class StackAllocator {
  public:
    struct Handle {
        void* pMem = nullptr;
        uintptr_t pLastTop = 0;
    };

    void Init(void* start, void* end, System* system);
    // Hands out at least `size` bytes in pHandle->pMem; null when full.
    void* Alloc(Handle* pHandle, int size);
    void Free(Handle* pHandle);
    uintptr_t GetFreeBytes() const { return mpTop - mpLowerLimit; }

  private:
    System* mpSystem = nullptr;
    uintptr_t mpUpperLimit = 0;
    uintptr_t mpLowerLimit = 0;
    uintptr_t mpTop = 0;
};

}  // namespace qv::audio::core
