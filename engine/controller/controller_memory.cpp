/*
 * Routes the controller library's allocations and frees through one stored allocator. A block goes
 * back to whichever allocator is set at that moment, so it must not change while blocks are live.
 */
#include "engine/controller/controller_memory.h"

#include "engine/core/debug/assert.h"

namespace qv::core::controller {
namespace {
Vy::Allocator::ICoreAllocator* gAllocator = nullptr;
}

Vy::Allocator::ICoreAllocator* GetControllerAllocator() { return gAllocator; }
void SetControllerAllocator(Vy::Allocator::ICoreAllocator* allocator) { gAllocator = allocator; }

void* ControllerAlloc(size_t size, const char* name) {
  QV_ASSERT_MSG(gAllocator != nullptr, "controller library used without an allocator");
  return gAllocator ? gAllocator->Alloc(size, name, 0, alignof(std::max_align_t)) : nullptr;
}

void ControllerFree(void* block) {
  if (block && gAllocator) gAllocator->Free(block);
}

}  // namespace qv::core::controller
