// Test helpers of the audio core: an allocator that counts and can refuse,
// a System fixture whose assert handler records the reports instead of
// breaking, and a frame driver.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/core/system.h"

namespace zqaudio {

class TestAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char* name, unsigned, unsigned alignment, unsigned) override {
        std::lock_guard<std::mutex> lock(mMutex);
        if (failNamed != nullptr && name != nullptr && std::string(name) == failNamed) return nullptr;
        if (failAfter == 0) return nullptr;
        if (failAfter > 0) --failAfter;
        if (alignment < 16) alignment = 16;
        const size_t rounded = (size + alignment - 1) / alignment * alignment;
        void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
        ++live;
        if (size > largest) largest = size;
        names.push_back(name != nullptr ? name : "");
        return p;
    }
    void* Alloc(size_t size, const char* name, unsigned flags) override { return Alloc(size, name, flags, 16, 0); }
    void Free(void* block, size_t) override {
        if (block == nullptr) return;
        std::lock_guard<std::mutex> lock(mMutex);
        --live;
        std::free(block);
    }
    int live = 0;
    size_t largest = 0;  // the largest block asked for
    int failAfter = -1;            // allocations left before refusing; -1 never
    const char* failNamed = nullptr;  // refuse blocks of this name
    std::vector<std::string> names;

  private:
    std::mutex mMutex;
};

// Reports captured by the assert handler (info texts of the banner).
inline std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
}
inline std::mutex& ReportsMutex() {
    static std::mutex m;
    return m;
}
inline bool CaptureReport(const char* text) {
    std::lock_guard<std::mutex> lock(ReportsMutex());
    Reports().push_back(text);
    return false;
}
inline bool Reported(const std::string& fragment) {
    std::lock_guard<std::mutex> lock(ReportsMutex());
    for (const std::string& r : Reports())
        if (r.find(fragment) != std::string::npos) return true;
    return false;
}
inline size_t ReportCount() {
    std::lock_guard<std::mutex> lock(ReportsMutex());
    return Reports().size();
}
inline void ClearReports() {
    std::lock_guard<std::mutex> lock(ReportsMutex());
    Reports().clear();
}

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearReports();
        system = qv::audio::core::System::CreateInstance(&allocator, 131072);
        ASSERT_NE(system, nullptr);
        system->Lock();
        system->SetAssertHandler(&CaptureReport);
        system->Unlock();
    }
    void TearDown() override {
        if (HasFailure()) {
            std::lock_guard<std::mutex> lock(ReportsMutex());
            for (const std::string& r : Reports()) std::fprintf(stderr, "report: %s\n", r.c_str());
        }
        if (system != nullptr) system->Release();
        EXPECT_EQ(allocator.live, 0);
    }
    // Runs the frame cycle n times (posted commands, timers).
    void Frames(int n) {
        for (int i = 0; i < n; ++i) system->ProcessFrame();
    }

    TestAllocator allocator;
    qv::audio::core::System* system = nullptr;
};

}  // namespace zqaudio
