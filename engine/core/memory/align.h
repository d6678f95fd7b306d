// Alignment arithmetic and small value helpers shared by every allocator.
// Alignments are powers of two; 0 and 1 both mean "no alignment".
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Rounds `size` up to a multiple of `alignment` (a power of two); alignment 0
// or 1 leaves it unchanged.
template <std::unsigned_integral T>
constexpr T SizeAlign(T size, std::type_identity_t<T> alignment) {
    return alignment > 1 ? static_cast<T>((size + alignment - 1) & ~(alignment - 1)) : size;
}

// The same rule on an address.
inline void* MemAlign(const void* address, size_t alignment) {
    return reinterpret_cast<void*>(SizeAlign(reinterpret_cast<uintptr_t>(address), alignment));
}

inline bool IsMemAligned(const void* address, size_t alignment) {
    return alignment <= 1 || (reinterpret_cast<uintptr_t>(address) & (alignment - 1)) == 0;
}

namespace qv {

constexpr uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }
constexpr uint32_t Max(uint32_t a, uint32_t b) { return a > b ? a : b; }

}  // namespace qv
