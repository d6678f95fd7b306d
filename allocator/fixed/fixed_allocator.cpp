// FixedAllocator: carving cores into elements and keeping the free list.
// Links are copied in and out with memcpy, so elements aligned to less than a
// pointer still hold one.
#include "allocator/fixed/fixed_allocator.h"

#include <cstring>

#include "allocator/general/default_allocator.h"
#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

namespace {
// Room beyond the elements of a planned core: the header and a little slack.
constexpr size_t kCoreSlack = 2 * sizeof(void*) + 4;

void* NextOf(const void* element) {
    void* next;
    memcpy(&next, element, sizeof next);
    return next;
}
void SetNext(void* element, void* next) { memcpy(element, &next, sizeof next); }
bool IsPowerOfTwo(size_t n) { return n != 0 && (n & (n - 1)) == 0; }
}  // namespace

void* FixedAllocator::DefaultAllocationFunction(size_t size, void*) {
    return gpDefaultGeneralAllocator ? gpDefaultGeneralAllocator->Malloc(size, 0) : nullptr;
}

void FixedAllocator::DefaultFreeFunction(void* core, void*) {
    if (gpDefaultGeneralAllocator) gpDefaultGeneralAllocator->Free(core);
}

void* FixedAllocator::NullAllocationFunction(size_t, void*) { return nullptr; }
void FixedAllocator::NullFreeFunction(void*, void*) {}

FixedAllocator::FixedAllocator(size_t elementSize, size_t alignment, size_t elementsPerCore, void* initialCore,
                               size_t initialCoreSize, AllocationFunction allocationFunction,
                               FreeFunction freeFunction, void* functionContext) {
    Init(elementSize, alignment, elementsPerCore, initialCore, initialCoreSize, allocationFunction, freeFunction,
         functionContext);
}

bool FixedAllocator::Init(size_t elementSize, size_t alignment, size_t elementsPerCore, void* initialCore,
                          size_t initialCoreSize, AllocationFunction allocationFunction, FreeFunction freeFunction,
                          void* functionContext) {
    if (IsPowerOfTwo(alignment)) mnElementAlignment = alignment;
    if (elementSize) {
        // A free element holds a link.
        if (elementSize < sizeof(void*)) elementSize = sizeof(void*);
        mnElementSize = (elementSize + mnElementAlignment - 1) & ~(mnElementAlignment - 1);
    }
    if (elementsPerCore) mnElementsPerCore = elementsPerCore;
    if (allocationFunction) mpAllocationFunction = allocationFunction;
    if (freeFunction) mpFreeFunction = freeFunction;
    mpFunctionContext = functionContext;
    if (mpCoreList) return false;
    return AddCore(initialCore, initialCoreSize);
}

size_t FixedAllocator::GetDefaultCoreSize() const { return (mnElementsPerCore + 2) * mnElementSize + kCoreSlack; }

bool FixedAllocator::AddCore(void* memory, size_t size) {
    if (!mnElementSize) return false;
    if (!memory) {
        if (size == kNoCore) return false;
        if (size == 0) size = GetDefaultCoreSize();
        memory = mpAllocationFunction(size, mpFunctionContext);
        if (!memory) return false;
    }
    Core* core = static_cast<Core*>(memory);
    core->mpNextCore = mpCoreList;
    core->mnCoreSize = size;
    mpCoreList = core;
    return CarveCore(core);
}

bool FixedAllocator::CarveCore(Core* core) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(core);
    const uintptr_t first = reinterpret_cast<uintptr_t>(FirstElement(core));
    if (core->mnCoreSize < 2 * mnElementSize || first > start + core->mnCoreSize - 2 * mnElementSize) return false;
    const uintptr_t limit = start + core->mnCoreSize - 2 * mnElementSize;
    // Elements up to the limit and the first one past it: that one still ends inside the core.
    uintptr_t element = first;
    for (; element <= limit; element += mnElementSize)
        SetNext(reinterpret_cast<void*>(element), reinterpret_cast<void*>(element + mnElementSize));
    // Free elements already listed stay listed behind the new ones.
    SetNext(reinterpret_cast<void*>(element), mpFreeList);
    mpFreeList = reinterpret_cast<void*>(first);
    return true;
}

void* FixedAllocator::Malloc() {
    if (!mpFreeList && (!AddCore(nullptr, 0) || !mpFreeList)) return nullptr;
    void* element = mpFreeList;
    mpFreeList = NextOf(element);
    return element;
}

void FixedAllocator::Free(void* element) {
    if (!element) return;  // a null link would cut the list
    SetNext(element, mpFreeList);
    mpFreeList = element;
}

void FixedAllocator::Reset() {
    mpFreeList = nullptr;
    for (Core* core = mpCoreList; core; core = core->mpNextCore) CarveCore(core);
}

bool FixedAllocator::Shutdown() {
    for (Core* core = mpCoreList; core;) {
        Core* next = core->mpNextCore;
        mpFreeFunction(core, mpFunctionContext);
        core = next;
    }
    mpCoreList = nullptr;
    mpFreeList = nullptr;
    return true;
}

}  // namespace Vy::Allocator
