// The allocator provider that the host is given at start-up, as seen by the
// engine libraries that are built without an allocator of their own.
#pragma once

#include "engine/core/memory/core_allocator.h"

// The provider's allocators; index 0 is the engine default. Null or a count
// of 0 clears the provider.
void SetEngineAllocatorProvider(Vy::Allocator::ICoreAllocator* const* allocators, int count);
// The allocator with index 0 of the provider, or null when there is none.
Vy::Allocator::ICoreAllocator* GetEngineDefaultAllocator();
