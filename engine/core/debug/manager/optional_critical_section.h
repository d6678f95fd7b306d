// A recursive lock that is only a lock once initialised: an object created
// without its thread-safe flag never initialises it, and then Enter, Leave
// and Delete do nothing. The flag is set before other threads can see the
// owner and cleared only when they are done with it.
#pragma once

#include <atomic>
#include <mutex>

namespace qv::core {

class OptionalCriticalSection {
  public:
    void Initialize() { mInitialized.store(true, std::memory_order_release); }
    void Delete() { mInitialized.store(false, std::memory_order_release); }
    bool IsInitialized() const { return mInitialized.load(std::memory_order_acquire); }
    void Enter() {
        if (IsInitialized()) mMutex.lock();
    }
    void Leave() {
        if (IsInitialized()) mMutex.unlock();
    }

  private:
    friend class ScopedCriticalSection;

    // The mutex outlives every Delete, so a holder can always release it.
    std::recursive_mutex mMutex;
    std::atomic<bool> mInitialized{false};
};

// Holds a section for one scope. Whether it locks is decided once, on entry:
// a Delete while it is held (the Manager's shut-down) must still release the
// mutex, or the next Initialize finds it locked for ever.
class ScopedCriticalSection {
  public:
    explicit ScopedCriticalSection(OptionalCriticalSection& section)
        : mHeld(section.IsInitialized() ? &section.mMutex : nullptr) {
        if (mHeld != nullptr) mHeld->lock();
    }
    ~ScopedCriticalSection() {
        if (mHeld != nullptr) mHeld->unlock();
    }
    ScopedCriticalSection(const ScopedCriticalSection&) = delete;
    ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

    // False when the section was not initialised at entry: nothing is held.
    bool Entered() const { return mHeld != nullptr; }

  private:
    std::recursive_mutex* mHeld;  // the mutex taken on entry, or null
};

}  // namespace qv::core
