// Test helper: a gate that a thread under test passes, and that a test can
// close to hold the thread there, so that it knows without timing that the
// thread is inside a step (a device thread inside a driver call, say).
#pragma once

#include <condition_variable>
#include <mutex>

namespace zqtest {

class HeldGate {
  public:
    void Close() {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = false;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    // Until a thread waits at the closed gate.
    void WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mHeld; });
    }
    // Whether a thread waits at the gate now; for a test that must keep
    // working (pumping frames, say) until one gets there.
    bool IsHeld() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHeld;
    }
    // Called by the thread under test: goes on once the gate is open.
    void Pass() {
        std::unique_lock<std::mutex> lock(mMutex);
        mHeld = !mOpen;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mOpen; });
        mHeld = false;
    }

  private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = true;
    bool mHeld = false;
};

}  // namespace zqtest
