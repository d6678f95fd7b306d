// The process default general allocator and its debug interface. Both are
// plain globals, set up before other threads use the allocator library.
#pragma once

#include <cstdint>

namespace Vy::Allocator {

class GeneralAllocator;
class GeneralAllocatorDebug;

// Type id the debug allocator answers in AsInterface.
inline constexpr uint32_t kTypeIdGeneralAllocatorDebug = 0x8843221A;

extern GeneralAllocator* gpDefaultGeneralAllocator;
extern GeneralAllocatorDebug* gpDefaultGeneralAllocatorDebug;

// Sets the default allocator (null clears it) and its debug interface, if it has one.
void SetDefaultGeneralAllocator(GeneralAllocator* allocator);

}  // namespace Vy::Allocator
