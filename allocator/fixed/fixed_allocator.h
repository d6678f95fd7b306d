// FixedAllocator: elements of one size carved from larger cores, with freed
// elements kept on a free list. An element's memory goes back to its source
// only when the whole allocator shuts down. Not locked: one owner at a time.
//
// A core is a header {next core, core size} followed by elements from the
// header's end rounded up to the alignment. A free element's first word links
// to the next free element.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vy::Allocator {

class FixedAllocator {
public:
    using AllocationFunction = void* (*)(size_t size, void* context);
    using FreeFunction = void (*)(void* core, void* context);

    static constexpr size_t kDefaultElementAlignment = 8;
    static constexpr size_t kDefaultElementsPerCore = 128;
    // Initial core size that stands for "no initial core": the first core comes with the first Malloc.
    static constexpr size_t kNoCore = 0xFFFFFFFF;

    // Cores from the process default general allocator (which must be set when they are needed).
    static void* DefaultAllocationFunction(size_t size, void* context);
    static void DefaultFreeFunction(void* core, void* context);
    static void* NullAllocationFunction(size_t size, void* context);
    static void NullFreeFunction(void* core, void* context);

    FixedAllocator(size_t elementSize = 0, size_t alignment = 0, size_t elementsPerCore = 0,
                   void* initialCore = nullptr, size_t initialCoreSize = kNoCore,
                   AllocationFunction allocationFunction = nullptr, FreeFunction freeFunction = nullptr,
                   void* functionContext = nullptr);
    ~FixedAllocator() { Shutdown(); }
    FixedAllocator(const FixedAllocator&) = delete;
    FixedAllocator& operator=(const FixedAllocator&) = delete;

    // Takes the non-zero settings and the context; false (settings kept) when
    // cores already exist, else the result of adding the initial core.
    bool Init(size_t elementSize, size_t alignment, size_t elementsPerCore, void* initialCore, size_t initialCoreSize,
              AllocationFunction allocationFunction, FreeFunction freeFunction, void* functionContext);
    // Adds `core` of `size` bytes, or with a null core obtains one (size 0: the
    // planned size; kNoCore: none, false).
    bool AddCore(void* core, size_t size);
    void* Malloc();
    void Free(void* element);
    // Every element of every core becomes free again.
    void Reset();
    // Gives every core to the free function and forgets them.
    bool Shutdown();

    size_t GetElementSize() const { return mnElementSize; }
    size_t GetElementAlignment() const { return mnElementAlignment; }
    size_t GetElementsPerCore() const { return mnElementsPerCore; }
    // Bytes of a core obtained without a given size.
    size_t GetDefaultCoreSize() const;

    // Visits every core, newest first, with the address of its first element
    // and its end (one past its last byte).
    template <typename Visitor>
    void ForEachCore(Visitor&& visit) const {
        for (const Core* core = mpCoreList; core; core = core->mpNextCore)
            visit(FirstElement(core), reinterpret_cast<const char*>(core) + core->mnCoreSize);
    }

private:
    struct Core {
        Core* mpNextCore;
        size_t mnCoreSize;
    };
    const char* FirstElement(const Core* core) const {
        const uintptr_t start = reinterpret_cast<uintptr_t>(core) + sizeof(Core);
        return reinterpret_cast<const char*>((start + mnElementAlignment - 1) & ~(mnElementAlignment - 1));
    }
    // Puts the core's elements in front of the free list; false when none fits.
    bool CarveCore(Core* core);

    size_t mnElementSize = 0;
    size_t mnElementAlignment = kDefaultElementAlignment;
    size_t mnElementsPerCore = kDefaultElementsPerCore;
    Core* mpCoreList = nullptr;  // newest first
    void* mpFreeList = nullptr;
    AllocationFunction mpAllocationFunction = &DefaultAllocationFunction;
    FreeFunction mpFreeFunction = &DefaultFreeFunction;
    void* mpFunctionContext = nullptr;
};

}  // namespace Vy::Allocator
