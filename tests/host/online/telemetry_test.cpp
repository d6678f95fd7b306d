// The telemetry keeper: its frame rhythm, the wait for the SDK and a login,
// and the saves of the cached logger data.
#include <gtest/gtest.h>

#include <cstring>

#include "host/framework/quib_access.h"
#include "host/framework/voro_memory.h"
#include "host/online/telemetry.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/logger/logger.h"
#include "tests/support/dispatch_capture.h"

namespace {

using Voro::Util::Telemetry;

// Drives the telemetry keeper one frame at a time through a ProcessManager, over fakes that stand
// for the SDK, its logger and its login slot. The fixture installs the fake access before it
// creates the keeper, and a test then changes the fakes' public fields between runs of frames.
// Results are read from the keeper's state and from the traces a DispatchCapture collects. A wait
// of N frames ends on frame N + 1, which is why the tests count 301 and 7,201.
class FakeLogger : public Quib::Logger {
 public:
  uint32_t maxSize = 64;
  uint32_t dataSize = 10;
  int setDataCalls = 0;
  uint32_t GetMaxDataSize() override { return maxSize; }
  uint32_t GetData(void* buffer, uint32_t size) override {
    const uint32_t n = dataSize < size ? dataSize : size;
    memset(buffer, 'T', n);
    return n;
  }
  // Accepts just the clearing call, null with size 0, so every test that reaches the saving state
  // checks these arguments too.
  bool SetData(const void* buffer, uint32_t size) override {
    ++setDataCalls;
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
    return true;
  }
  bool GetUserToggleEnabled() override { return true; }
};

class FakeSlot : public Quib::LoginSlot {
 public:
  int32_t state = 0;
  int32_t GetLoginState() override { return state; }
  const char* GetLoginName() override { return ""; }
  const char* GetLocale() override { return "enUS"; }
  void SetLocale(const char*) override {}
  const char* GetInviteSessionId() override { return nullptr; }
  bool IsInvited() override { return false; }
};

class FakeQuib : public Voro::QuibAccess {
 public:
  bool available = false;
  int32_t state = 0;
  FakeLogger logger;
  FakeSlot slot;
  bool IsAvailable() override { return available; }
  int32_t GetState() override { return state; }
  Quib::Logger* GetLogger() override { return &logger; }
  Quib::LoginSlot* GetLoginSlot(uint32_t index) override { return index == 0 ? &slot : nullptr; }
};

// Counts traces that contain the text; a trace holding it twice still counts once.
int CountTraces(const zqtest::DispatchCapture& capture, const char* text) {
  int n = 0;
  for (const std::string& t : capture.traces)
    if (t.find(text) != std::string::npos) ++n;
  return n;
}

class TelemetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Voro::Memory::GetInstance().Initialize();
    Voro::SetQuibAccess(&mQuib);
    mTelemetry = Telemetry::Create(mHandlers);
  }
  // The keeper goes while the fake access is still installed, and mQuib, a member, outlives both
  // steps.
  void TearDown() override {
    Telemetry::Destroy();
    Voro::SetQuibAccess(nullptr);
  }
  void Frames(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) mHandlers.Process();
  }
  // Up to the saving state: SDK up at the first step, login at the next.
  void ReachSaving() {
    mQuib.available = true;
    mQuib.state = 1;
    mQuib.slot.state = 2;
    // Frame 1 finds the SDK, and frame 302 sees slot state 2 as a login.
    Frames(1 + 301);
    ASSERT_EQ(mTelemetry->GetState(), Telemetry::kSaving);
  }

  Voro::ProcessManager mHandlers;
  FakeQuib mQuib;
  Telemetry* mTelemetry = nullptr;
};

TEST_F(TelemetryTest, JoinsTheHandlersAndWaitsForTheSdkEvery301Frames) {
  EXPECT_EQ(mHandlers.GetHandler(0), mTelemetry);
  Frames(1);  // the first step comes at once
  EXPECT_EQ(mTelemetry->GetState(), Telemetry::kWaitingForQuib);
  EXPECT_EQ(mTelemetry->GetCountdown(), Telemetry::kWaitInterval);
  mQuib.available = true;
  mQuib.state = 1;
  // The SDK is already up, but the keeper doesn't look again until the countdown has run out, on
  // the 301st frame.
  Frames(300);
  EXPECT_EQ(mTelemetry->GetState(), Telemetry::kWaitingForQuib);
  Frames(1);
  EXPECT_EQ(mTelemetry->GetState(), Telemetry::kWaitingForLogin);
  EXPECT_EQ(mTelemetry->GetBufferSize(), 64u);
}

TEST_F(TelemetryTest, ALoginOtherThanLoggedOutStartsSavingAndClearsTheLoggerData) {
  mQuib.available = true;
  mQuib.state = 1;
  Frames(1);
  // State 5 leaves the keeper waiting for another full interval, while state 3 below counts as a
  // login.
  mQuib.slot.state = 5;
  Frames(301);
  EXPECT_EQ(mTelemetry->GetState(), Telemetry::kWaitingForLogin);
  mQuib.slot.state = 3;
  Frames(301);
  EXPECT_EQ(mTelemetry->GetState(), Telemetry::kSaving);
  EXPECT_EQ(mQuib.logger.setDataCalls, 1);
}

TEST_F(TelemetryTest, SavesTheWholeCacheOnlyWhenTheDataSizeChanged) {
  ReachSaving();
  zqtest::DispatchCapture capture;
  EXPECT_EQ(mTelemetry->DataReadyForSave(), 10u);
  Frames(301);  // the login step left 300 frames to wait
  // The save covers the whole 64-byte cache, although just 10 bytes of it are logger data.
  EXPECT_EQ(CountTraces(capture, "Saving File of size [64] bytes."), 1);
  EXPECT_EQ(CountTraces(capture, "File SAVE [NULL] completed successfully."), 1);
  // Same size again: no save at the next step, 7,201 frames later.
  EXPECT_EQ(mTelemetry->DataReadyForSave(), 10u);
  Frames(7200);
  EXPECT_EQ(CountTraces(capture, "did not change"), 0);
  Frames(1);
  EXPECT_EQ(CountTraces(capture, "Telemetry Data size [10] did not change. Skipping file save."), 1);
  EXPECT_EQ(CountTraces(capture, "Saving File"), 1);
  // A size of 20 differs from the 10 saved last, so the next step saves again, still 64 bytes.
  mQuib.logger.dataSize = 20;
  mTelemetry->DataReadyForSave();
  Frames(7201);
  EXPECT_EQ(CountTraces(capture, "Saving File of size [64] bytes."), 2);
}

TEST_F(TelemetryTest, WithoutACacheNothingIsCopiedOrSaved) {
  // Must come before ReachSaving, because the cache takes its size from the logger when the SDK is
  // found.
  mQuib.logger.maxSize = 0;
  ReachSaving();
  zqtest::DispatchCapture capture;
  EXPECT_EQ(mTelemetry->DataReadyForSave(), 0u);
  // Long enough for both the first save step and the one after it.
  Frames(301 + 7201);
  EXPECT_EQ(CountTraces(capture, "Saving File"), 0);
}

}  // namespace
