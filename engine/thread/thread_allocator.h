// Where the thread library takes memory it needs beyond its static stores:
// thread records once the 128 static ones are taken, the thread pool's
// workers and jobs, and objects made by the plain factory functions.
// Until the host sets an allocator the library uses its own over the
// process heap.
#pragma once

#include <cstddef>

#include "engine/core/memory/core_allocator.h"

namespace Vy::Thread {

// Null restores the library's own. Set it before any thread uses the
// library: blocks go back to the allocator that gave them only if it stays.
void SetAllocator(Vy::Allocator::ICoreAllocator* allocator);
Vy::Allocator::ICoreAllocator* GetAllocator();

void* Allocate(size_t size, const char* name);
void Free(void* block, size_t size);

}  // namespace Vy::Thread
