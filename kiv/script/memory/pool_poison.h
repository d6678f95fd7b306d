// Freed pool blocks under AddressSanitizer: the pools poison every block they
// free and open it again when they hand it out, so that a use after free
// inside a pool is reported as one on the heap is, instead of reading the
// fill or a recycled block. The pools' own reads and writes of a free block
// (its free-list link, its kept size, the tag a second free looks at) go
// through Peek and Poke, which open the granules they touch for the one copy.
// Without the sanitizer these are plain copies and the rest does nothing.
//
// Blocks start on a granule and span whole granules (pool_layout.h), the
// unit the sanitizer poisons in; a granule is never shared by two blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "kiv/script/memory/pool_layout.h"

namespace KivPoolPoison {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kActive = true;
#else
constexpr bool kActive = false;
#endif

inline void Close(void* at, size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_poison_memory_region(at, n);
#else
    (void)at;
    (void)n;
#endif
}

inline void Open(void* at, size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(at, n);
#else
    (void)at;
    (void)n;
#endif
}

// Whether any byte of [at, at + n) is poisoned (never, without the sanitizer).
inline bool IsClosed(const void* at, size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    return __asan_region_is_poisoned(const_cast<void*>(at), n) != nullptr;
#else
    (void)at;
    (void)n;
    return false;
#endif
}

// Runs `copy` with [at, at + n) open, closing the granules that hold it
// again when it was closed.
template <class Copy>
inline void WithOpen(const void* at, size_t n, Copy copy) {
    if (!kActive || !IsClosed(at, n)) {
        copy();
        return;
    }
    constexpr uintptr_t kMask = KivPoolLayout::kGranule - 1;
    const uintptr_t start = reinterpret_cast<uintptr_t>(at) & ~kMask;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(at) + n + kMask) & ~kMask;
    auto* first = reinterpret_cast<unsigned char*>(start);
    Open(first, end - start);
    copy();
    Close(first, end - start);
}

// Copies n bytes from a block that may be free.
inline void Peek(void* out, const void* at, size_t n) {
    WithOpen(at, n, [&] { std::memcpy(out, at, n); });
}

// Copies n bytes into a block that may be free.
inline void Poke(void* at, const void* in, size_t n) {
    WithOpen(at, n, [&] { std::memcpy(at, in, n); });
}

}  // namespace KivPoolPoison
