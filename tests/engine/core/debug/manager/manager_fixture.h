// A Manager over a counting test allocator, a device that records each raw
// output as one piece, an assert handler that records reports, and access to
// what reaches the debugger output (through the platform's log file).
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/debug/assert.h"
#include "engine/core/debug/manager/assert_handler.h"
#include "engine/core/debug/manager/channel.h"
#include "engine/core/debug/manager/device.h"
#include "engine/core/debug/manager/manager.h"
#include "engine/core/memory/core_allocator.h"
#include "platform/debug/debug_output.h"

namespace manager_test {

// Supplies the surroundings for tests that need a live manager: memory that is counted, devices
// and handlers that remember what they receive, and a private directory for files. The fixture
// creates the manager over the counting allocator, and TearDown destroys it before comparing the
// count with zero, so a block that was not returned fails the test. Recorded data lies in public
// members that tests read directly. The allocator and the capture device lock a mutex while they
// record, so several threads may use them.
class TestAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char* name, unsigned int, unsigned int alignment, unsigned int) override {
        std::lock_guard<std::mutex> lock(mMutex);
        // aligned_alloc may refuse alignments below that of a pointer, so smaller requests are
        // raised to it.
        if (alignment < alignof(void*)) alignment = alignof(void*);
        // Rounds up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at
        // alignment 16 become 32.
        const size_t rounded = (size + alignment - 1) / alignment * alignment;
        // A size of zero gets one alignment unit, because aligned_alloc need not return a block
        // for zero bytes.
        void* block = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
        ++live;
        names.emplace_back(name != nullptr ? name : "");
        return block;
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) override {
        // Takes no lock here: the call locks the mutex itself, and a std::mutex must not be locked
        // twice by one thread.
        return Alloc(size, name, flags, 16, 0);
    }
    void Free(void* block, size_t) override {
        // Freeing null is allowed and must not lower the count.
        if (block == nullptr) return;
        std::lock_guard<std::mutex> lock(mMutex);
        --live;
        std::free(block);
    }

    int live = 0;
    std::vector<std::string> names;

  private:
    std::mutex mMutex;
};

class CaptureDevice final : public qv::core::debug::Device {
  public:
    using Device::Device;
    // Each call becomes one piece, even with length 0, so tests can see how a device splits its
    // output. The text is copied by length and needs no terminator.
    void Output(const char* text, uint32_t length) override {
        std::lock_guard<std::mutex> lock(mMutex);
        pieces.emplace_back(text, length);
    }
    // Joins the pieces without taking the lock, so no other thread may be writing to the device at
    // that time.
    std::string All() const {
        std::string all;
        for (const std::string& p : pieces) all += p;
        return all;
    }
    std::vector<std::string> pieces;

  private:
    std::mutex mMutex;
};

struct AssertReport {
    std::string expression;
    std::string message;
    int breakFlags;
};

class RecordingHandler final : public qv::core::debug::IAssertHandler {
  public:
    // Formats at once, because the arguments are valid only during the call, and cuts the text at
    // 511 characters. Returning false declines the break, so the test runs on.
    bool HandleAssert(const char* expression, const char*, const char*, int, const char* format, va_list args,
                      int breakFlags) override {
        char text[512] = {};
        if (format != nullptr) vsnprintf(text, sizeof text, format, args);
        reports.push_back({expression != nullptr ? expression : "", text, breakFlags});
        return false;
    }
    std::vector<AssertReport> reports;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps line ends as written. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep the directories of tests running side by side apart.
        mDir = std::filesystem::temp_directory_path() /
               ("zq_manager_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mDir);
        // The default format is static and survives a manager, so it is reset before the manager
        // creates its default channel.
        qv::core::debug::Manager::SetDefaultFormat({});
        manager = qv::core::debug::Manager::CreateInstance(&allocator);
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        // The debug log lies in the directory removed below, so copying to it stops first.
        platform::SetDebugLogFile(nullptr);
        // A test may have destroyed the manager itself; a null allocator tells that there is
        // nothing left to destroy.
        if (qv::core::debug::Manager::GetAllocator() != nullptr) qv::core::debug::Manager::DestroyInstance();
        EXPECT_EQ(allocator.live, 0) << "every block goes back to the allocator";
        std::filesystem::remove_all(mDir);
    }

    // Starts copying the debugger output to a file; returns its path.
    std::filesystem::path CaptureDebugOutput() {
        const auto path = mDir / "debug.log";
        EXPECT_TRUE(platform::SetDebugLogFile(path.c_str()));
        return path;
    }

    std::filesystem::path mDir;
    TestAllocator allocator;
    qv::core::debug::Manager* manager = nullptr;
};

}  // namespace manager_test
