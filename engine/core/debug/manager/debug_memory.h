// Memory of the debug objects: every block comes from the allocator given to
// Manager::CreateInstance and goes back to it.
#pragma once

#include <cstddef>

namespace qv::core::debug::detail {

// The 32-bit design aligned these blocks to 4 bytes; they hold pointers and
// locks, so here they take the platform's fundamental alignment.
constexpr unsigned kDebugAllocAlignment = alignof(std::max_align_t);

// Null, after reporting `missingAllocatorMessage`, when no Manager allocator is set.
void* AllocateDebugMemory(size_t size, const char* name, const char* missingAllocatorMessage);
void FreeDebugMemory(void* block);

}  // namespace qv::core::debug::detail
