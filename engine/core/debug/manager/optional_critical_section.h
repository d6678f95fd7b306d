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
    std::recursive_mutex mMutex;
    std::atomic<bool> mInitialized{false};
};

// Holds a section for one scope; remembers whether it entered so that an
// Initialize or Delete in between cannot unbalance it.
class ScopedCriticalSection {
  public:
    explicit ScopedCriticalSection(OptionalCriticalSection& section)
        : mSection(section), mEntered(section.IsInitialized()) {
        if (mEntered) mSection.Enter();
    }
    ~ScopedCriticalSection() {
        if (mEntered) mSection.Leave();
    }
    ScopedCriticalSection(const ScopedCriticalSection&) = delete;
    ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

  private:
    OptionalCriticalSection& mSection;
    bool mEntered;
};

}  // namespace qv::core
