// Allocation of the object layer. Every block comes from the one allocator
// set with DBoManager_c::SetAllocator, tagged with a name. Arrays of objects
// keep their element count in a header so that they can be destroyed whole.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "kodb/objects/dbo_types.h"

namespace Vy::Kodb {

void* DBoAlloc(size_t size, const char* name);
void DBoFree(void* block);

template <class T, class... Args>
T* DBoNew(const char* name, Args&&... args) {
    void* block = DBoAlloc(sizeof(T), name);
    DBO_ASSERT(block != nullptr, "p != 0");
    if (block == nullptr) return nullptr;
    return new (block) T(std::forward<Args>(args)...);
}

template <class T>
void DBoDelete(T* object) {
    if (object == nullptr) return;
    object->~T();
    DBoFree(object);
}

namespace detail {
constexpr size_t kArrayHeader = 16;
}

template <class T>
T* DBoNewArray(size_t count, const char* name) {
    void* block = DBoAlloc(detail::kArrayHeader + sizeof(T) * count, name);
    DBO_ASSERT(block != nullptr, "p != 0");
    if (block == nullptr) return nullptr;
    *static_cast<size_t*>(block) = count;
    T* items = reinterpret_cast<T*>(static_cast<char*>(block) + detail::kArrayHeader);
    for (size_t i = 0; i < count; ++i) new (&items[i]) T();
    return items;
}

template <class T>
void DBoDeleteArray(T* items) {
    if (items == nullptr) return;
    char* block = reinterpret_cast<char*>(items) - detail::kArrayHeader;
    const size_t count = *reinterpret_cast<size_t*>(block);
    for (size_t i = count; i > 0; --i) items[i - 1].~T();
    DBoFree(block);
}

}  // namespace Vy::Kodb
