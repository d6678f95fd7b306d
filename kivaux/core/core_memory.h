// Allocation of the auxiliary core and the engine adapter: every object comes
// from the game's allocator 0 (Core::GetAllocator) with a name tag and goes
// back through the same allocator.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/memory/core_allocator.h"
#include "kivaux/core/core.h"

namespace Vy::kivaux::runtime {

inline void* CoreAlloc(size_t size, const char* name, unsigned alignment = 16) {
    Vy::Allocator::ICoreAllocator* allocator = Core::GetAllocator(0);
    if (allocator == nullptr) return nullptr;
    return allocator->Alloc(size, name, 0, alignment < 16 ? 16 : alignment, 0);
}

inline void CoreFree(void* block, size_t size = 0) {
    if (block == nullptr) return;
    Vy::Allocator::ICoreAllocator* allocator = Core::GetAllocator(0);
    if (allocator != nullptr) allocator->Free(block, size);
}

template <class T, class... Args>
T* CoreNew(const char* name, Args&&... args) {
    void* block = CoreAlloc(sizeof(T), name, alignof(T));
    if (block == nullptr) return nullptr;
    return new (block) T(std::forward<Args>(args)...);
}

// Runs the (virtual) destructor and frees the most derived object's block.
template <class T>
void CoreDelete(T* object) {
    if (object == nullptr) return;
    void* block;
    if constexpr (std::is_polymorphic_v<T>) {
        block = dynamic_cast<void*>(object);
    } else {
        block = object;
    }
    object->~T();
    CoreFree(block);
}

}  // namespace Vy::kivaux::runtime
