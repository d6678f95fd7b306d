// The process default general allocator.
#include "allocator/general/default_allocator.h"

#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

// Holds the default allocator and a debug view of the same object; the setter writes both without
// a lock and asks AsInterface only for a non-null allocator.
GeneralAllocator* gpDefaultGeneralAllocator = nullptr;
GeneralAllocatorDebug* gpDefaultGeneralAllocatorDebug = nullptr;

void SetDefaultGeneralAllocator(GeneralAllocator* allocator) {
    gpDefaultGeneralAllocator = allocator;
    gpDefaultGeneralAllocatorDebug =
        allocator ? static_cast<GeneralAllocatorDebug*>(allocator->AsInterface(kTypeIdGeneralAllocatorDebug)) : nullptr;
}

}  // namespace Vy::Allocator
