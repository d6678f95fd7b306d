// The host's allocator provider: a short list set once at start-up.
#include "host/engineallocator/engine_allocator.h"

#include <atomic>

namespace {
std::atomic<Vy::Allocator::ICoreAllocator*> sDefault{nullptr};
}

void SetEngineAllocatorProvider(Vy::Allocator::ICoreAllocator* const* allocators, int count) {
    sDefault.store(allocators != nullptr && count > 0 ? allocators[0] : nullptr);
}

Vy::Allocator::ICoreAllocator* GetEngineDefaultAllocator() { return sDefault.load(); }
