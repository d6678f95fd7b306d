// Test fixture of the file system: a manager over a counting allocator, a
// temporary directory standing in as drive "T:", and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/memory/core_allocator.h"
#include "engine/filesys/device.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "tests/support/counting_core_allocator.h"

namespace zqtest {

using CountingAllocator = CountingCoreAllocator;

// Gives each derived test a fresh singleton manager that allocates through mAllocator and a "T:"
// device backed by its own host directory. SetUp builds directory, manager and device in that
// order; TearDown takes the manager down and then checks that nothing is still allocated. Tests
// name a file as "T:/..." to the manager and use the helpers to reach the same file from the host
// side.
class FileSysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        // The process id separates test processes running at once, the counter separates tests
        // within one process.
        mRoot = std::filesystem::temp_directory_path() /
                ("zq_filesys_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot / "drive");
        mDriveRoot = (mRoot / "drive").string();
        qv::core::filesys::Options options(&mAllocator);
        options.mMaxSearchLocations = 4;
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(options), nullptr);
        mDriver = new qv::core::filesys::PCFileDeviceDriver("T:", mDriveRoot.c_str());
        mDevice = Manager()->RegisterDevice(mDriver);
        ASSERT_NE(mDevice, nullptr);
    }
    void TearDown() override {
        // The manager goes before the driver its device was registered with, and before the count,
        // which still includes the manager's own memory until then.
        qv::core::filesys::Manager::DestroyInstance();
        delete mDriver;
        EXPECT_EQ(mAllocator.Live(), 0) << "file-system memory left behind";
        std::filesystem::remove_all(mRoot);
    }

    static qv::core::filesys::Manager* Manager() { return qv::core::filesys::Manager::PeekInstance(); }

    // A file under the drive's directory ("a/b.txt" is "T:/a/b.txt").
    void WriteHostFile(const std::string& relative, const std::string& content) const {
        const std::filesystem::path path = std::filesystem::path(mDriveRoot) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the caller goes on.
        std::ofstream(path, std::ios::binary) << content;
    }
    // A missing file reads as an empty string; HostExists tells the two cases apart.
    std::string ReadHostFile(const std::string& relative) const {
        std::ifstream in(std::filesystem::path(mDriveRoot) / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool HostExists(const std::string& relative) const {
        return std::filesystem::exists(std::filesystem::path(mDriveRoot) / relative);
    }

    CountingAllocator mAllocator;
    std::filesystem::path mRoot;
    std::string mDriveRoot;
    qv::core::filesys::PCFileDeviceDriver* mDriver = nullptr;
    qv::core::filesys::Device* mDevice = nullptr;
};

}  // namespace zqtest
