// Test fixture: a started core over a file system whose drive "T:" is a
// temporary directory, a package factory searching "T:", and a target whose
// policy uses it. Archives are written with the archive writer.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/filesys/device.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "kivaux/core/animation_policy.h"
#include "kivaux/core/animation_target.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_package_factory.h"
#include "tests/kivaux/support/kivaux_fixture.h"
#include "tools/bigpack/big_writer.h"

namespace zqtest {

// Puts real files in a temporary directory within reach of the core as drive "T:". SetUp builds
// from the bottom up: directory, file system manager, device, core, then the package factory that
// the policy points to. TearDown undoes this in reverse, so derived fixtures must call the base
// SetUp before their own work and the base TearDown after it.
class PackageFilesTest : public KivAuxTest {
  protected:
    void SetUp() override {
        static int counter = 0;
        // The process id separates test programs running at once, and the counter separates tests
        // within one.
        mRoot = std::filesystem::temp_directory_path() /
                ("zq_kivaux_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        // A directory left by an earlier process with the same id would otherwise bring in stale
        // files.
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        qv::core::filesys::Options options(&mFileAllocator);
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(options), nullptr);
        mRootText = mRoot.string();  // the driver keeps the pointer
        mDriver = new qv::core::filesys::PCFileDeviceDriver("T:", mRootText.c_str());
        ASSERT_NE(qv::core::filesys::Manager::PeekInstance()->RegisterDevice(mDriver), nullptr);
        KivAuxTest::SetUp();
        factory = Vy::kivaux::runtime::CoreNew<Vy::kivaux::runtime::QvPackageFactoryCommon>("Package Factory");
        factory->AddSearchPath("T:");
        policy.mpPackageFactory = factory;
    }
    void TearDown() override {
        // The factory lives in core memory, so it must go before the base checks that none is
        // left.
        Vy::kivaux::runtime::CoreDelete(factory);
        KivAuxTest::TearDown();
        qv::core::filesys::Manager::DestroyInstance();
        // The manager has the driver registered, so the driver is deleted only once the manager is
        // gone.
        delete mDriver;
        std::filesystem::remove_all(mRoot);
    }

    void WriteArchive(const std::string& name, const std::vector<tools::BigEntrySource>& entries) {
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(tools::WriteBigImage(entries, tools::BigWriteOptions{}, &image, &error)) << error;
        // Binary mode keeps the image's bytes unchanged on platforms that translate line endings.
        std::ofstream(mRoot / name, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                            static_cast<std::streamsize>(image.size()));
    }

    // Polls until `done` holds or two seconds pass.
    template <class F>
    static bool WaitFor(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // The condition is tested before the clock, so one that already holds returns without
        // sleeping.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    CountingCoreAllocator mFileAllocator;
    std::filesystem::path mRoot;
    std::string mRootText;
    qv::core::filesys::PCFileDeviceDriver* mDriver = nullptr;
    Vy::kivaux::runtime::QvPackageFactoryCommon* factory = nullptr;
    Vy::kivaux::runtime::AnimationPolicy policy;
};

}  // namespace zqtest
