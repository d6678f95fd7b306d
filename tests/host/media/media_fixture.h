// A data directory for the media tests: a file system over a fresh temporary
// folder (its search path), the engine's default allocator, and the viewer
// sound started into the null sink. Files are written into the folder by
// the test before the media code looks for them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "host/engineallocator/engine_allocator.h"
#include "host/framework/app_clock.h"
#include "host/viewersound/viewer_sound.h"
#include "tests/support/counting_core_allocator.h"
#include "tools/bigpack/big_writer.h"

namespace mediatest {

// The application's clock, set by the test.
inline uint64_t gNow = 0;
inline uint64_t Now() { return gNow; }

class MediaFixture : public ::testing::Test {
 public:
  void SetUp() override {
    static int serial = 0;
    root = std::filesystem::temp_directory_path() /
           ("zq_media_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(root);
    rootText = root.string();
    provider[0] = &engineMemory;
    SetEngineAllocatorProvider(provider, 1);
    qv::core::filesys::Options options(&fileMemory);
    ASSERT_NE(qv::core::filesys::Manager::CreateInstance(options), nullptr);
    driver = new qv::core::filesys::PCFileDeviceDriver("T:", rootText.c_str());
    qv::core::filesys::Manager::PeekInstance()->RegisterDevice(driver);
    qv::core::filesys::Manager::PeekInstance()->SetSearchPath("T:");
    gNow = 0;
    Voro::SetAppClockSource(Now);
    if (startSound) {
      sound.Initialize(&audioMemory);
      ASSERT_TRUE(sound.IsInitialized());
    }
  }
  void TearDown() override {
    sound.Release();
    Voro::SetAppClockSource(nullptr);
    qv::core::filesys::Manager::DestroyInstance();
    delete driver;
    SetEngineAllocatorProvider(nullptr, 0);
    std::filesystem::remove_all(root);
  }

  void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  void WriteArchive(const std::string& relative, const std::vector<tools::BigEntrySource>& entries) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(tools::WriteBigImage(entries, tools::BigWriteOptions{}, &image, &error)) << error;
    WriteFile(relative, image);
  }

  // Calls `step` every 5 ms until it answers true or two seconds passed.
  template <class Step>
  static bool WaitFor(Step step) {
    for (int i = 0; i < 400; ++i) {
      if (step()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return step();
  }

  bool startSound = true;
  voro::ViewerQV45Sound& sound = voro::ViewerQV45Sound::GetInstance();
  zqtest::CountingCoreAllocator engineMemory, fileMemory, audioMemory;
  Vy::Allocator::ICoreAllocator* provider[1] = {};
  std::filesystem::path root;
  std::string rootText;
  qv::core::filesys::PCFileDeviceDriver* driver = nullptr;
};

}  // namespace mediatest
