/*
 * Runs the skeleton's graphics start and stop, its display mode choice, its resize handling and
 * its stored device selection against a recording Direct3D 9 back end, then reads the results back
 * from Device, the window and the registry. The tests steer the code through process-wide state,
 * the application info block and the device selection, which SetUp resets for each test. Tests
 * that start graphics with a given size or mode fill in the block first, because the start reads
 * it. Tests of the mode choice and the stored selection work on an adapter list and never start
 * graphics.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/adapter_info.h"
#include "engine/graphics/device.h"
#include "engine/skeleton/device_selection.h"
#include "engine/skeleton/skeleton.h"
#include "platform/d3d9/d3d9_factory.h"
#include "platform/d3d9/recording_backend.h"
#include "platform/registry/registry.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::graphics::Device;

class SkeletonGraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registryRoot_ = std::filesystem::temp_directory_path() / ("zq-skeleton-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an earlier run is removed before a stored
    // selection in it could be loaded.
    std::filesystem::remove_all(registryRoot_);
    setenv("ZQ_REGISTRY_ROOT", registryRoot_.c_str(), 1);
    backend_.InstallAsFactory();
    *sk::SKGetAppInfo() = sk::SKAppInfo{};
    // Must follow the reset of the whole block, which would overwrite it.
    sk::SKGetAppInfo()->errorBoxes = 0;
    sk::detail::GetDeviceSelection() = sk::detail::DeviceSelection{};
  }
  void TearDown() override {
    platform::ShutdownWindowing();
    unsetenv("ZQ_REGISTRY_ROOT");
    std::filesystem::remove_all(registryRoot_);
  }

  // The adapter list of the installed back end, in memory of the test.
  struct AdapterList {
    qv::Resource memory;
    qv::graphics::D3D9AdapterInfo* info = nullptr;
    // Device is initialized before it is asked for the adapter count. The same count sizes the
    // allocation and lays out the list in it, so both calls must get the same n.
    AdapterList() {
      Device::Initialize();
      uint32_t n = Device::D3D9GetNumAdapters();
      memory = qv::GetDefaultAllocator()->Allocate(qv::graphics::D3D9AdapterInfo::GetResourceDescriptor(n), "test");
      info = qv::graphics::D3D9AdapterInfo::Initialize(memory, n);
    }
    ~AdapterList() {
      qv::GetDefaultAllocator()->Free(memory);
      Device::Release();
    }
  };

  std::filesystem::path registryRoot_;
  // The selection tests rely on this setup having an adapter 1 but no adapter 5.
  d3d9::RecordingBackend backend_{d3d9::MakeRecordingConfig(d3d9::CapsPreset::Full, 2)};
};

TEST_F(SkeletonGraphicsTest, WindowedStartUsesTheBlockSizeAndStopUndoesEverything) {
  sk::SKGetAppInfo()->width = 800;
  sk::SKGetAppInfo()->height = 600;
  ASSERT_EQ(sk::SKGraphicsStart(nullptr), 1);
  EXPECT_TRUE(Device::IsStarted());
  EXPECT_EQ(Device::GetRaster()->GetWidth(), 800);
  EXPECT_EQ(Device::GetRaster()->GetHeight(), 600);
  EXPECT_EQ(Device::GetZRaster()->GetType() & 0xF, qv::graphics::Raster::TYPE_ZBUFFER);
  EXPECT_EQ(Device::GetCurrentParameters().fullScreen, 0u);
  EXPECT_EQ(Device::D3D9GetWindowHandle(), sk::SKGetAppInfo()->window);
  ASSERT_EQ(sk::SKGraphicsStop(), 1);
  EXPECT_FALSE(Device::IsStarted());
  // Counted after the stop, so an object the stop left behind would show here.
  EXPECT_EQ(backend_.LiveObjects(), 0) << "every Direct3D object was released";
}

TEST_F(SkeletonGraphicsTest, FullScreenWithoutTheDialogTakesTheSixtyHertzModeAndAPopupWindow) {
  sk::SKGetAppInfo()->fullScreen = 1;
  sk::SKGetAppInfo()->width = 1024;
  sk::SKGetAppInfo()->height = 768;
  ASSERT_EQ(sk::SKGraphicsStart(nullptr), 1);
  const Device::Parameters& p = Device::GetCurrentParameters();
  EXPECT_EQ(p.width, 1024u);
  EXPECT_EQ(p.height, 768u);
  // The test sets no refresh rate, so 60 is the skeleton's own choice for 1024 by 768.
  EXPECT_EQ(p.refreshRate, 60u);
  EXPECT_EQ(p.fullScreen, 1u);
  EXPECT_EQ(p.backBufferFormat, d3d9::D3DFMT_X8R8G8B8);
  EXPECT_EQ(p.depthStencilFormat, d3d9::D3DFMT_D24S8);
  uint32_t style = platform::GetWindowStyle(sk::SKGetAppInfo()->window);
  EXPECT_NE(style & platform::kWindowStylePopup, 0u);
  EXPECT_EQ(style & platform::kWindowStyleOverlapped, 0u);
  sk::SKGraphicsStop();
}

TEST_F(SkeletonGraphicsTest, WithoutAMatchingModeTheStoredModeIsUsedAfterAReport) {
  ZQ_NEEDS_ASSERTIONS();
  AdapterList adapters;
  sk::SKGetAppInfo()->width = 1000;
  sk::SKGetAppInfo()->height = 700;
  sk::detail::GetDeviceSelection().displayModeIndex = 1;
  // Capturing starts after the adapter list is built, so the single expected assertion belongs to
  // the mode search. No mode is 1000 by 700, and stored index 1 then gives the 640 wide, 75 Hz
  // mode.
  zqtest::DispatchCapture capture;
  d3d9::D3DDISPLAYMODE mode = sk::detail::BestMatchDisplayMode(*adapters.info);
  ASSERT_EQ(capture.asserts.size(), 1u);
  EXPECT_EQ(capture.asserts[0].message, "A display mode should have been matched.");
  EXPECT_EQ(mode.Width, 640u);
  EXPECT_EQ(mode.RefreshRate, 75u);

  sk::detail::GetDeviceSelection().displayModeIndex = 9999;
  mode = sk::detail::BestMatchDisplayMode(*adapters.info);
  EXPECT_EQ(mode.Width, 0u) << "an index past the list reads no mode";
}

TEST_F(SkeletonGraphicsTest, ResizesReachTheDeviceOnlyWhileRunning) {
  ASSERT_EQ(sk::SKGraphicsStart(nullptr), 1);
  platform::WindowMessage size;
  size.type = platform::WindowMessageType::kSize;
  size.window = sk::SKGetAppInfo()->window;
  size.width = 320;
  size.height = 200;
  sk::SKWindowProc(size);
  // The block kept its default size, so 640 is the width from the start; a reset would have made
  // it 320.
  EXPECT_EQ(Device::GetRaster()->GetWidth(), 640) << "not running: no reset";
  sk::SKGetAppInfo()->running = 1;
  sk::SKWindowProc(size);
  EXPECT_EQ(Device::GetRaster()->GetWidth(), 320);
  EXPECT_EQ(Device::GetRaster()->GetHeight(), 200);
  sk::SKGetAppInfo()->running = 0;
  sk::SKGraphicsStop();
}

TEST_F(SkeletonGraphicsTest, TheSelectionIsSavedLoadedAndForgotten) {
  AdapterList adapters;
  auto& selection = sk::detail::GetDeviceSelection();
  selection.adapterIndex = 1;
  selection.windowed = 0;
  selection.verticalSync = 1;
  selection.displayModeIndex = 4;
  ASSERT_TRUE(sk::detail::SaveDeviceSelection(*adapters.info));

  // The variable is a reference, so this clears the shared selection itself. The values checked
  // below must then come from the registry: adapter 1 and windowed 0 differ from the defaults 0
  // and 1.
  selection = sk::detail::DeviceSelection{};
  sk::detail::LoadDeviceSelection(*adapters.info);
  EXPECT_EQ(selection.adapterIndex, 1u);
  EXPECT_EQ(selection.windowed, 0u);
  EXPECT_EQ(selection.verticalSync, 1u);
  EXPECT_EQ(selection.displayModeIndex, 4u);

  sk::detail::ForgetDeviceSelection();
  platform::RegistryKey key;
  EXPECT_FALSE(key.Open(sk::detail::kDeviceSelectionKey));
}

TEST_F(SkeletonGraphicsTest, AStoredAdapterThisMachineLacksIsForgotten) {
  AdapterList adapters;
  struct Case {
    const char* what;
    uint32_t index;
    bool writeGuid;
    uint8_t guidByte;
    bool kept;
  } cases[] = {
      {"index beyond the adapters", 5, false, 0, false},
      {"another adapter's identifier", 1, true, 0xEE, false},
      {"no identifier is accepted", 1, false, 0, true},
  };
  // The cases share one registry key, so their order matters. The second writes an identifier and
  // must lose the whole key, or the third would find that identifier still stored and no longer
  // test a key without one.
  for (const Case& c : cases) {
    platform::RegistryKey key;
    ASSERT_TRUE(key.Create(sk::detail::kDeviceSelectionKey));
    key.WriteDword("AdapterIndex", c.index);
    // Differs from the default of 1, so a refused load can be told from an accepted one.
    key.WriteDword("Windowed", 0);
    if (c.writeGuid) {
      uint8_t guid[16];
      std::memset(guid, c.guidByte, sizeof guid);
      key.WriteBinary("AdapterGUID", guid, sizeof guid);
    }
    ASSERT_TRUE(key.Close());
    sk::detail::GetDeviceSelection() = sk::detail::DeviceSelection{};
    sk::detail::LoadDeviceSelection(*adapters.info);
    // A refused selection falls back as a whole: stored index 5 with windowed 0 loads as adapter 0
    // with windowed 1.
    EXPECT_EQ(sk::detail::GetDeviceSelection().adapterIndex, c.kept ? c.index : 0u) << c.what;
    EXPECT_EQ(sk::detail::GetDeviceSelection().windowed, c.kept ? 0u : 1u) << c.what;
    EXPECT_EQ(key.Open(sk::detail::kDeviceSelectionKey), c.kept) << c.what;
    key.Close();
  }
}

TEST_F(SkeletonGraphicsTest, AMissingBackEndFailsTheGraphicsStart) {
  // SetUp installs the recording factory again for each test, so the empty one does not outlast
  // this test.
  d3d9::SetDirect3DFactory(nullptr, nullptr);
  EXPECT_EQ(sk::SKGraphicsStart(nullptr), 0);
  sk::SKCoreStop();
}

}  // namespace
