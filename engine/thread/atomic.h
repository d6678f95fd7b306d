// The thread library's atomic integer: one signed 32-bit value whose
// read-modify-write operations are full barriers; GetValue is a plain read
// (relaxed), for counts that are polled without a lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace Vy::Thread {

class AtomicInteger {
  public:
    AtomicInteger() : mValue(0) {}
    explicit AtomicInteger(int32_t value) : mValue(value) {}
    AtomicInteger(const AtomicInteger&) = delete;

    int32_t GetValue() const { return mValue.load(std::memory_order_relaxed); }
    // Returns the previous value.
    int32_t SetValue(int32_t value) { return mValue.exchange(value); }
    AtomicInteger& operator=(int32_t value) {
        SetValue(value);
        return *this;
    }
    operator int32_t() const { return GetValue(); }

    // Values wrap around as the processor's do.
    int32_t Increment() { return Add(1); }
    int32_t Decrement() { return Add(-1); }
    int32_t operator--(int) { return mValue.fetch_sub(1); }
    int32_t Add(int32_t amount) {
        return static_cast<int32_t>(static_cast<uint32_t>(mValue.fetch_add(amount)) + static_cast<uint32_t>(amount));
    }
    int32_t Subtract(int32_t amount) { return Add(static_cast<int32_t>(0u - static_cast<uint32_t>(amount))); }
    // True when the value was `expected` and is now `newValue`.
    bool CompareAndSwap(int32_t newValue, int32_t expected) {
        return mValue.compare_exchange_strong(expected, newValue);
    }

  private:
    std::atomic<int32_t> mValue;
};

static_assert(sizeof(AtomicInteger) == 4, "an atomic integer is one 32-bit value");

}  // namespace Vy::Thread

namespace Vy::Jobs::Detail {

// The job queue's 64-bit word: changed only by compare-and-swap.
class AtomicUint64 {
  public:
    AtomicUint64() : mValue(0) {}
    AtomicUint64(const AtomicUint64&) = delete;

    bool CompareAndSwap(uint64_t newValue, uint64_t expected) {
        return mValue.compare_exchange_strong(expected, newValue);
    }
    // Returns the previous value.
    uint64_t Exchange(uint64_t newValue) { return mValue.exchange(newValue); }
    // Returns the new value; the carry of the low half goes into the high half.
    uint64_t Increment() { return mValue.fetch_add(1) + 1; }
    uint64_t GetValue() const { return mValue.load(std::memory_order_relaxed); }

  private:
    std::atomic<uint64_t> mValue;
};

}  // namespace Vy::Jobs::Detail
