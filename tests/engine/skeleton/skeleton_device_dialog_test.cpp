/*
 * Runs the graphics start with its device selection dialog and checks both what the dialog offers
 * and which device parameters come out. Each start opens the dialog through the installed
 * presenter, which plays the user, and the device is then created from the choices left in the
 * boxes. A selection can also come from the registry and be saved back to it, so the fixture
 * points the registry at a private directory. The selection, the presenter and the environment
 * variables are global to the process and are reset around each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/graphics/device.h"
#include "engine/skeleton/device_selection.h"
#include "engine/skeleton/skeleton.h"
#include "platform/d3d9/recording_backend.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/text/text_dialog_presenter.h"
#include "platform/registry/registry.h"
#include "tests/support/dispatch_capture.h"

namespace {

using qv::graphics::Device;

// Control numbers of the dialog, which the tests use to read its boxes and to click as a user
// would.
constexpr int32_t kAdapterBox = 1000, kDeviceTypeBox = 1001, kDisplayFormatBox = 1002, kBackBufferBox = 1003,
                  kDepthStencilBox = 1004, kDisplayModeBox = 1005, kWindowedCheck = 1006, kVerticalSyncCheck = 1007;

// Plays the user's part: the script runs on the open dialog, then the
// dialog is closed with button 1 unless the script ended it.
class ScriptedPresenter final : public platform::DialogPresenter {
 public:
  // Runs inside SKGraphicsStart while the dialog is open. Checks on the boxes belong in here;
  // checks on the device come after the start returns.
  std::function<void(platform::Dialog&)> script;
  int shown = 0;
  void Present(platform::Dialog& dialog, platform::WindowHandle) override {
    ++shown;
    if (script) script(dialog);
    // A script that has ended the dialog must not be followed by another click, so the closing
    // click depends on the dialog's state.
    if (!dialog.IsEnded()) dialog.UserClick(1);
  }
};

// Sets up a private registry, memory-only windows and a recording graphics backend, so a test
// needs neither a display nor a real device.
class DeviceDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registryRoot_ = std::filesystem::temp_directory_path() / ("zq-devdialog-" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id would otherwise supply a stored
    // selection.
    std::filesystem::remove_all(registryRoot_);
    setenv("ZQ_REGISTRY_ROOT", registryRoot_.c_str(), 1);
    // Memory-only windows: their monitors are known and side by side.
    setenv("ZQ_WINDOW_BACKEND", "headless", 1);
    backend_.InstallAsFactory();
    *sk::SKGetAppInfo() = sk::SKAppInfo{};
    sk::SKGetAppInfo()->errorBoxes = 0;
    // The selection lives outside the fixture and would carry over from the test before.
    sk::detail::GetDeviceSelection() = sk::detail::DeviceSelection{};
    platform::SetDialogPresenter(&presenter_);
  }
  void TearDown() override {
    // The presenter is a member of the fixture, so the global pointer to it is cleared before the
    // fixture goes away.
    platform::SetDialogPresenter(nullptr);
    // A test that failed before the device started has nothing to stop here.
    if (Device::IsStarted()) sk::SKGraphicsStop();
    platform::ShutdownWindowing();
    unsetenv("ZQ_WINDOW_BACKEND");
    unsetenv("ZQ_REGISTRY_ROOT");
    std::filesystem::remove_all(registryRoot_);
  }

  // Reads one stored value, or gives all ones when the key or the value is missing. That differs
  // from a stored 0, which for "Windowed" means full screen.
  static uint32_t Stored(const char* name) {
    platform::RegistryKey key;
    uint32_t value = 0xFFFFFFFFu;
    if (key.Open(sk::detail::kDeviceSelectionKey)) key.ReadDword(name, &value);
    return value;
  }

  std::filesystem::path registryRoot_;
  // Two adapters, so that tests can pick the second one.
  d3d9::RecordingBackend backend_{d3d9::MakeRecordingConfig(d3d9::CapsPreset::Full, 2)};
  ScriptedPresenter presenter_;
};

TEST_F(DeviceDialogTest, WithNothingStoredTheDialogOffersTheFirstAdapterWindowedWithTheFirstSupportedFormats) {
  // A windowed device takes its size from the application data. The display mode box shows the
  // same 800 x 600, and the device parameters must repeat it.
  sk::SKGetAppInfo()->width = 800;
  sk::SKGetAppInfo()->height = 600;
  presenter_.script = [](platform::Dialog& d) {
    EXPECT_EQ(d.ComboGetCount(kAdapterBox), 2);
    EXPECT_EQ(d.ComboGetCurSel(kAdapterBox), 0);
    EXPECT_STREQ(d.ComboGetItemText(kAdapterBox, 1), "Recording Adapter 1");
    EXPECT_STREQ(d.ComboGetItemText(kDeviceTypeBox, d.ComboGetCurSel(kDeviceTypeBox)), "D3DDEVTYPE_HAL");
    EXPECT_TRUE(d.IsButtonChecked(kWindowedCheck));
    // Windowed: the desktop's format and the window's size, both fixed.
    EXPECT_EQ(d.ComboGetCount(kDisplayFormatBox), 1);
    EXPECT_STREQ(d.ComboGetItemText(kDisplayFormatBox, 0), "D3DFMT_X8R8G8B8");
    EXPECT_FALSE(d.IsControlEnabled(kDisplayFormatBox));
    EXPECT_STREQ(d.ComboGetItemText(kDisplayModeBox, 0), "800 x 600 (Windowed)");
    EXPECT_FALSE(d.IsControlEnabled(kDisplayModeBox));
    // A2R10G10B10 is offered in full screen only, so A8R8G8B8 leads.
    EXPECT_STREQ(d.ComboGetItemText(kBackBufferBox, d.ComboGetCurSel(kBackBufferBox)), "D3DFMT_A8R8G8B8");
    EXPECT_STREQ(d.ComboGetItemText(kDepthStencilBox, d.ComboGetCurSel(kDepthStencilBox)), "D3DFMT_D24S8");
    EXPECT_TRUE(d.IsControlEnabled(1014));
    EXPECT_EQ(d.GetFocus(), kAdapterBox);
  };
  ASSERT_EQ(sk::SKGraphicsStart(nullptr), 1);
  EXPECT_EQ(presenter_.shown, 1);
  const Device::Parameters& p = Device::GetCurrentParameters();
  EXPECT_EQ(p.fullScreen, 0u);
  EXPECT_EQ(p.width, 800u);
  EXPECT_EQ(p.height, 600u);
  EXPECT_EQ(p.adapter, 0u);
  EXPECT_EQ(p.deviceType, d3d9::D3DDEVTYPE_HAL);
  EXPECT_EQ(p.backBufferFormat, d3d9::D3DFMT_A8R8G8B8);
  EXPECT_EQ(p.depthStencilFormat, d3d9::D3DFMT_D24S8);
  EXPECT_EQ(Stored("Windowed"), 0xFFFFFFFFu) << "closing does not save";
}

TEST_F(DeviceDialogTest, AStoredFullScreenSelectionIsAppliedAndAChangeIsSavedBackWithoutClosing) {
  {
    // What an earlier run saved: adapter 1, full screen, R5G6B5 at 800 x 600, 75 Hz, vertical sync.
    platform::RegistryKey key;
    ASSERT_TRUE(key.Create(sk::detail::kDeviceSelectionKey));
    // The values are positions in the dialog's boxes: format 3 is R5G6B5 and mode 4 is 800 x 600
    // at 75 Hz. No back buffer format is among them, so the dialog has to choose one that suits
    // the display format.
    const std::pair<const char*, uint32_t> values[] = {{"AdapterIndex", 1}, {"Windowed", 0}, {"AdapterFormat", 3},
                                                       {"DisplayMode", 4},  {"VerticalSync", 1}, {"Multithreaded", 1}};
    for (const auto& [name, value] : values) key.WriteDword(name, value);
    // Closed before the graphics start, which reads the key.
    ASSERT_TRUE(key.Close());
  }
  presenter_.script = [](platform::Dialog& d) {
    EXPECT_EQ(d.ComboGetCurSel(kAdapterBox), 1);
    EXPECT_FALSE(d.IsButtonChecked(kWindowedCheck));
    EXPECT_TRUE(d.IsControlEnabled(kDisplayFormatBox));
    EXPECT_STREQ(d.ComboGetItemText(kDisplayFormatBox, d.ComboGetCurSel(kDisplayFormatBox)), "D3DFMT_R5G6B5");
    EXPECT_STREQ(d.ComboGetItemText(kDisplayModeBox, d.ComboGetCurSel(kDisplayModeBox)), "800 x 600 (75 Hz)");
    // The user picks 1024 x 768 at 60 Hz and saves; the dialog stays.
    d.UserSelect(kDisplayModeBox, 6);
    EXPECT_EQ(d.UserClick(2), 1);
    EXPECT_FALSE(d.IsEnded());
  };
  ASSERT_EQ(sk::SKGraphicsStart(nullptr), 1);
  const Device::Parameters& p = Device::GetCurrentParameters();
  EXPECT_EQ(p.fullScreen, 1u);
  EXPECT_EQ(p.adapter, 1u);
  EXPECT_EQ(p.width, 1024u);
  EXPECT_EQ(p.height, 768u);
  EXPECT_EQ(p.refreshRate, 60u);
  EXPECT_EQ(p.adapterFormat, d3d9::D3DFMT_R5G6B5);
  EXPECT_EQ(p.backBufferFormat, d3d9::D3DFMT_R5G6B5);
  EXPECT_EQ(p.numVSyncToWait, 1u);
  EXPECT_EQ(p.enableMultithreadSafe, 1u);
  // Full screen turns the window into a popup without the overlapped frame bits.
  const uint32_t style = platform::GetWindowStyle(sk::SKGetAppInfo()->window);
  EXPECT_NE(style & platform::kWindowStylePopup, 0u);
  EXPECT_EQ(style & platform::kWindowStyleOverlapped, 0u);
  // The save made inside the dialog stored the new mode and kept the adapter that had been loaded.
  EXPECT_EQ(Stored("DisplayMode"), 6u);
  EXPECT_EQ(Stored("AdapterIndex"), 1u);
}

TEST_F(DeviceDialogTest, ChoicesRefillTheBoxesThatDependOnThem) {
  presenter_.script = [](platform::Dialog& d) {
    // Leaving windowed mode lists the adapter's display formats and modes.
    d.UserClick(kWindowedCheck);
    EXPECT_TRUE(d.IsControlEnabled(kDisplayFormatBox));
    EXPECT_EQ(d.ComboGetCount(kDisplayFormatBox), 4);
    EXPECT_EQ(d.ComboGetCount(kDisplayModeBox), 14 * 3) << "every size at three rates";
    // A2R10G10B10 is a back buffer of its own display format, in full screen only.
    d.UserSelect(kDisplayFormatBox, 0);
    EXPECT_EQ(d.ComboGetCount(kBackBufferBox), 1);
    EXPECT_STREQ(d.ComboGetItemText(kBackBufferBox, 0), "D3DFMT_A2R10G10B10");
    // X1R5G5B5 pairs with X1R5G5B5 and A1R5G5B5 only.
    d.UserSelect(kDisplayFormatBox, 2);
    EXPECT_EQ(d.ComboGetCount(kBackBufferBox), 2);
    EXPECT_STREQ(d.ComboGetItemText(kBackBufferBox, 0), "D3DFMT_A1R5G5B5");
    // Entry 1 is the second of the two formats, X1R5G5B5, and entry 1 of the device type box is
    // the reference device. The parameters after the start must show both.
    d.UserSelect(kBackBufferBox, 1);
    d.UserSelect(kDeviceTypeBox, 1);
    d.UserClick(kVerticalSyncCheck);
    // A disabled control ignores the user.
    d.EnableControl(kAdapterBox, false);
    EXPECT_EQ(d.UserSelect(kAdapterBox, 1), 0);
    EXPECT_EQ(d.ComboGetCurSel(kAdapterBox), 0);
  };
  ASSERT_EQ(sk::SKGraphicsStart(nullptr), 1);
  const Device::Parameters& p = Device::GetCurrentParameters();
  EXPECT_EQ(p.fullScreen, 1u);
  EXPECT_EQ(p.deviceType, d3d9::D3DDEVTYPE_REF);
  EXPECT_EQ(p.adapterFormat, d3d9::D3DFMT_X1R5G5B5);
  EXPECT_EQ(p.backBufferFormat, d3d9::D3DFMT_X1R5G5B5);
  EXPECT_EQ(p.numVSyncToWait, 1u);
}

TEST_F(DeviceDialogTest, AWindowedStartOnTheSecondAdapterMovesTheWindowOntoItsMonitor) {
  platform::MonitorArea second;
  ASSERT_TRUE(platform::GetMonitorWorkArea(platform::kMonitorHandleBase + 1, &second));
  int32_t firstX = 0, firstY = 0;
  presenter_.script = [&](platform::Dialog& d) {
    // Taken while the dialog is open, before the start moves the window to the other monitor.
    platform::GetWindowPosition(sk::SKGetAppInfo()->window, &firstX, &firstY);
    d.UserSelect(kAdapterBox, 1);
    EXPECT_EQ(d.ComboGetCurSel(kDeviceTypeBox), 0) << "the boxes of the new adapter are refilled";
  };
  ASSERT_EQ(sk::SKGraphicsStart(nullptr), 1);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(platform::GetWindowPosition(sk::SKGetAppInfo()->window, &x, &y));
  // The window keeps its offset: its new place is the old one shifted by the corner of the second
  // monitor's work area.
  EXPECT_EQ(x, firstX + second.left);
  EXPECT_EQ(y, firstY + second.top);
  EXPECT_EQ(Device::GetCurrentParameters().adapter, 1u);
  const uint32_t style = platform::GetWindowStyle(sk::SKGetAppInfo()->window);
  EXPECT_EQ(style & platform::kWindowStylePopup, 0u);
  // The style is compared with the whole mask, so every overlapped bit must be set and not just
  // one of them.
  EXPECT_EQ(style & platform::kWindowStyleOverlapped, platform::kWindowStyleOverlapped);
}

TEST_F(DeviceDialogTest, TheTextFormSavesOnEscapeForgetsOnThreeAndClosesAtTheEndOfItsInput) {
  // The first input unchecks the windowed box, saves with escape and closes with 1, which leaves a
  // stored 0. The second saves and then forgets, so no key remains. The third is empty and closes
  // without saving.
  struct Case {
    const char* input;
    uint32_t storedWindowed;  // all ones: no key
  } cases[] = {
      {"1006\nesc\n1\n", 0},
      {"2\n3\n", 0xFFFFFFFFu},
      {"", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    std::string text = c.input;
    // The extra byte is the string's terminating zero. It keeps the buffer from having size zero
    // for the empty input, which fmemopen may refuse.
    FILE* in = fmemopen(text.data(), text.size() + 1, "r");
    char* printed = nullptr;
    size_t printedSize = 0;
    FILE* out = open_memstream(&printed, &printedSize);
    platform::TextDialogPresenter form(in, out);
    platform::SetDialogPresenter(&form);
    ASSERT_EQ(sk::SKGraphicsStart(nullptr), 1) << c.input;
    EXPECT_EQ(Stored("Windowed"), c.storedWindowed) << c.input;
    // The device is stopped in each pass so that the next start opens the dialog again.
    sk::SKGraphicsStop();
    std::fclose(in);
    // The memory stream sets the text pointer and size for good only when it is flushed or closed,
    // so it is closed before the text is read. The buffer then belongs to the caller and is freed
    // below.
    std::fclose(out);
    EXPECT_NE(std::string(printed).find("[1000] Adapter: *0) Recording Adapter 0 1) Recording Adapter 1"),
              std::string::npos)
        << printed;
    free(printed);
    // Clears both the registry and the copy in memory. Otherwise the full screen choice saved by
    // the first case would be where the second case starts.
    sk::detail::ForgetDeviceSelection();
    sk::detail::GetDeviceSelection() = sk::detail::DeviceSelection{};
  }
}

TEST_F(DeviceDialogTest, WithoutAPresenterTheInformationBlockDecides) {
  // Takes out the presenter that SetUp installed, so the start has no one to show a dialog to.
  platform::SetDialogPresenter(nullptr);
  // The environment does not ask for the text form: only a program does.
  setenv("ZQ_DIALOGS", "text", 1);
  sk::SKGetAppInfo()->width = 320;
  sk::SKGetAppInfo()->height = 240;
  ASSERT_EQ(sk::SKGraphicsStart(nullptr), 1);
  // Removed at once, since the environment outlives this test.
  unsetenv("ZQ_DIALOGS");
  EXPECT_EQ(Device::GetCurrentParameters().width, 320u);
  EXPECT_EQ(presenter_.shown, 0);
}

}  // namespace
