// Counts of holds kept in a small field (16 bits or fewer, where a struct's
// layout or its size matters). Such a count never stops counting nor wraps
// past its maximum, so every release matches a counted hold:
// - TryHold refuses a hold that would reach the maximum (the caller refuses
//   whatever wanted the hold and reports it);
// - where a holder cannot be refused (a copy that must share what it copies)
//   StickyHold may reach the maximum, which then stays for good: Drop no
//   longer lowers it, and the object outlives every holder instead of being
//   let go under one. StickyHold says false when the count sticks.
// Drop reports, through its result, whether the last hold went; a drop of a
// count already at zero changes nothing (the caller reports it).
#pragma once

#include <atomic>
#include <limits>
#include <type_traits>

namespace qv::core::ref {

template <class T>
inline constexpr T kSmallCountMax = std::numeric_limits<T>::max();

enum class DropResult { kHeld, kLast, kNotHeld };

// Plain counts, kept under their owner's lock; `max` is the field's
// maximum when the field is narrower than its type (bits of a word).
template <class T>
bool TryHold(T& count, T max = kSmallCountMax<T>) {
    static_assert(std::is_integral_v<T>);
    if (count >= max - 1) return false;
    ++count;
    return true;
}
template <class T>
bool StickyHold(T& count, T max = kSmallCountMax<T>) {
    if (count < max) ++count;
    return count < max;
}
template <class T>
DropResult Drop(T& count, T max = kSmallCountMax<T>) {
    if (count <= 0) return DropResult::kNotHeld;
    if (count == max) return DropResult::kHeld;
    return --count == 0 ? DropResult::kLast : DropResult::kHeld;
}

// Atomic counts.
template <class T>
bool StickyHold(std::atomic<T>& count) {
    T now = count.load(std::memory_order_relaxed);
    do {
        if (now == kSmallCountMax<T>) return false;
    } while (!count.compare_exchange_weak(now, static_cast<T>(now + 1), std::memory_order_relaxed));
    return now + 1 < kSmallCountMax<T>;
}
template <class T>
DropResult Drop(std::atomic<T>& count) {
    T now = count.load(std::memory_order_relaxed);
    do {
        if (now <= 0) return DropResult::kNotHeld;
        if (now == kSmallCountMax<T>) return DropResult::kHeld;
    } while (!count.compare_exchange_weak(now, static_cast<T>(now - 1), std::memory_order_acq_rel));
    return now == 1 ? DropResult::kLast : DropResult::kHeld;
}

}  // namespace qv::core::ref
