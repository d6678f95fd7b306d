// Test helpers of the movie library: an allocator that counts live blocks,
// remembers their names and can be told to refuse one name, and a capture
// of the library's failed checks (thread-safe: the decode thread reports too).
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/core/memory/core_allocator.h"

namespace movietest {

// Gives tests two ways to watch the library from outside: an allocator that keeps a map of live
// blocks and their names, and a capture that replaces the process-wide assert handler while it
// lives. Each guards its data with a mutex, as calls may come from several threads. A test
// normally creates them before the code under test and reads the counts or reports afterwards.
class TestAllocator : public Vy::Allocator::ICoreAllocator {
  public:
    ~TestAllocator() override = default;
    void* Alloc(size_t size, const char* name, unsigned int, unsigned int alignment, unsigned int) override {
        std::lock_guard<std::mutex> lock(mMutex);
        if (name != nullptr && mRefuse == name) return nullptr;
        const size_t align = alignment < 16 ? 16 : alignment;
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up and one more unit is added: 20 bytes at alignment 16 become 48, and 0 bytes still get
        // 16.
        void* block = std::aligned_alloc(align, (size + align - 1) / align * align + align);
        mLive[block] = name != nullptr ? name : "";
        ++mTotal;
        return block;
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void Free(void* block, size_t) override {
        if (block == nullptr) return;
        std::lock_guard<std::mutex> lock(mMutex);
        // Erased and freed under one lock, so another thread cannot be given the same address and
        // have its new entry removed here.
        mLive.erase(block);
        std::free(block);
    }
    size_t Live() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLive.size();
    }
    size_t LiveNamed(const std::string& name) const {
        std::lock_guard<std::mutex> lock(mMutex);
        size_t n = 0;
        for (const auto& entry : mLive) n += entry.second == name;
        return n;
    }
    // Counts successful allocations and does not go down on Free; being atomic, it needs no lock.
    size_t Total() const { return mTotal.load(); }
    // Allocations under this name fail from now on ("" refuses nothing).
    void Refuse(const std::string& name) {
        std::lock_guard<std::mutex> lock(mMutex);
        mRefuse = name;
    }

  private:
    mutable std::mutex mMutex;
    std::map<void*, std::string> mLive;
    std::string mRefuse;
    std::atomic<size_t> mTotal{0};
};

// Collects every Vy::AssertFailureInfo report while alive; answers "no break".
class AssertCapture {
  public:
    struct Report {
        std::string expression;
        std::string message;
    };
    AssertCapture() : mPrevious(Vy::GetAssertFailureHandler()) {
        std::lock_guard<std::mutex> lock(Mutex());
        // There is one slot for the active capture and the destructor empties it, so captures must
        // not overlap.
        Current() = this;
        Vy::SetAssertFailureHandler(&Handler);
    }
    ~AssertCapture() {
        Vy::SetAssertFailureHandler(mPrevious);
        // Waits for a handler that is still adding a report on another thread; one that comes
        // later finds null and drops its report.
        std::lock_guard<std::mutex> lock(Mutex());
        Current() = nullptr;
    }
    AssertCapture(const AssertCapture&) = delete;
    AssertCapture& operator=(const AssertCapture&) = delete;

    std::vector<Report> Reports() const {
        std::lock_guard<std::mutex> lock(Mutex());
        return mReports;
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const Report& r : Reports()) out.push_back(r.message);
        return out;
    }
    // Compares the whole formatted text, so a trailing newline in the message has to be given too.
    bool Has(const std::string& message) const {
        for (const Report& r : Reports())
            if (r.message == message) return true;
        return false;
    }
    size_t Count() const { return Reports().size(); }
    void Clear() {
        std::lock_guard<std::mutex> lock(Mutex());
        mReports.clear();
    }

  private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    // Read or change the slot with Mutex() held.
    static AssertCapture*& Current() {
        static AssertCapture* current = nullptr;
        return current;
    }
    static bool Handler(const char* expression, const char*, int, const char*, const char* format, va_list args) {
        char text[1024] = {};
        // Formatted before the lock is taken; text beyond 1023 characters is cut off, and a null
        // format gives an empty message.
        if (format != nullptr) vsnprintf(text, sizeof text, format, args);
        std::lock_guard<std::mutex> lock(Mutex());
        if (Current() != nullptr) Current()->mReports.push_back({expression != nullptr ? expression : "", text});
        return false;
    }

    Vy::AssertFailureHandler mPrevious;
    std::vector<Report> mReports;
};

}  // namespace movietest
