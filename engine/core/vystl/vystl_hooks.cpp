// Container-library hooks.
#include "engine/core/vystl/vystl_hooks.h"

#include "engine/core/memory/memory_hooks.h"
#include "platform/debug/debug_output.h"

namespace VySTL {
namespace {

// Container memory goes to the aligned memory hooks under the allocator's name, and failed
// assertions go to one replaceable handler. The current allocator and handler are plain globals
// without locking, so replacing them must not overlap with their use.
allocator gStaticAllocator("VySTL");
allocator* gDefaultAllocator = &gStaticAllocator;
AssertionHandler gAssertionHandler = DefaultAssertionHandler;
void* gAssertionContext = nullptr;

}  // namespace

void* allocator::allocate(size_t n, size_t alignment) { return QvHookAlignedAlloc(n, alignment, mpName, 0); }

// The size is ignored because the hook frees by pointer alone; the name only labels allocations,
// so renaming an allocator does not affect blocks it already gave out.
void allocator::deallocate(void* p, size_t) { QvHookAlignedFree(p); }

allocator* GetDefaultAllocator() { return gDefaultAllocator; }

allocator* SetDefaultAllocator(allocator* pAllocator) {
    allocator* previous = gDefaultAllocator;
    gDefaultAllocator = pAllocator;
    return previous;
}

void SetAssertionHandler(AssertionHandler handler, void* context) {
    gAssertionHandler = handler;
    gAssertionContext = context;
}

void ReportAssertionFailure(const char* text) {
    if (gAssertionHandler != nullptr) gAssertionHandler(text, gAssertionContext);
}

void DefaultAssertionHandler(const char* text, void*) {
    platform::DebugOutput(text);
    platform::DebugBreakIfAttached();
}

}  // namespace VySTL
