/*
 * Checks the skeleton's event dispatch, its window procedure and a few small helpers. Window
 * messages are posted to the platform queue, pumped to the skeleton's procedure and turned there
 * into skeleton events or callbacks. The handlers are plain functions, so they record what they
 * saw in globals that the fixture clears before each test. The adoption tests manage a window
 * without the fixture, because they choose the handle before the hardware start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/skeleton/skeleton.h"
#include "tests/support/game_window.h"

namespace {

std::vector<std::string> gCalls;
std::vector<std::string> gDropped;
int gResizes = 0;

// Records the call and returns 1, which lets the event go on to older handlers.
int32_t Pass(const char* name) {
  gCalls.push_back(name);
  return 1;
}
int32_t HandlerA(int32_t, void*) { return Pass("A"); }
int32_t HandlerB(int32_t, void*) { return Pass("B"); }
// Returns 0, which ends the dispatch: handlers registered earlier do not see the event.
int32_t Consumer(int32_t, void*) {
  gCalls.push_back("C");
  return 0;
}
int32_t DropRecorder(int32_t event, void* data) {
  // The event carries the path as a C string, and it is copied here so that the test can compare
  // it after the pump.
  if (event == sk::SKEVENT_FILEDROPPED) gDropped.push_back(static_cast<const char*>(data));
  return 1;
}
int32_t OnResize(platform::WindowHandle, int32_t, int32_t) {
  ++gResizes;
  return 0;
}

class SkeletonEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gDropped.clear();
    gResizes = 0;
    *sk::SKGetAppInfo() = sk::SKAppInfo{};
    sk::SKGetAppInfo()->errorBoxes = 0;
    // With no window given in the application data, the start makes one of its own, and the tests
    // post their messages to it.
    ASSERT_EQ(sk::SKHWInit(), 1);
    window_ = sk::SKGetAppInfo()->window;
    ASSERT_NE(window_, 0u);
  }
  void TearDown() override {
    sk::SKHWTerm();
    // The callback is global, so it is cleared here to keep it from counting in another test.
    sk::SKSetResizeCallback(nullptr);
    platform::ShutdownWindowing();
  }
  // Empties the queue, including messages that are posted while others are being dispatched.
  void Pump() {
    platform::WindowMessage m;
    while (platform::PeekWindowMessage(&m)) platform::DispatchWindowMessage(m);
  }
  // Posts and pumps in one step, so the resize callback has run, or been held back, by the time it
  // returns.
  void PostSize(int32_t w, int32_t h) {
    platform::WindowMessage m;
    m.type = platform::WindowMessageType::kSize;
    m.window = window_;
    m.width = w;
    m.height = h;
    platform::PostWindowMessage(m);
    Pump();
  }
  platform::WindowHandle window_ = 0;
};

TEST_F(SkeletonEventsTest, HandlersRunNewestFirstAndAConsumerHidesTheEventFromOlderOnes) {
  sk::SKRegisterEventHandler(HandlerA);
  sk::SKRegisterEventHandler(Consumer);
  sk::SKRegisterEventHandler(HandlerB);
  EXPECT_EQ(sk::SKDispatchEvent(sk::SKEVENT_KEYDOWN, nullptr), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"B", "C"}));

  gCalls.clear();
  sk::SKUnregisterEventHandler(Consumer);
  EXPECT_EQ(sk::SKDispatchEvent(sk::SKEVENT_KEYDOWN, nullptr), 1);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"B", "A"})) << "removal closes the gap and keeps the order";
}

TEST_F(SkeletonEventsTest, TheSeventeenthHandlerIsRefused) {
  // The same function may be registered many times, and each registration takes one of the 16
  // places.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(sk::SKRegisterEventHandler(HandlerA), 1);
  EXPECT_EQ(sk::SKRegisterEventHandler(HandlerB), 0);
}

TEST_F(SkeletonEventsTest, SizeMessagesPassOnlyWhileRunningAndWithAPositiveSize) {
  sk::SKSetResizeCallback(OnResize);
  PostSize(800, 600);
  EXPECT_EQ(gResizes, 0) << "not running yet";
  sk::SKGetAppInfo()->running = 1;
  PostSize(0, 600);
  EXPECT_EQ(gResizes, 0) << "zero width";
  PostSize(800, 600);
  EXPECT_EQ(gResizes, 1);
}

TEST_F(SkeletonEventsTest, DroppedPathsRaiseTheirEventOnlyWhenAbsolute) {
  sk::SKRegisterEventHandler(DropRecorder);
  const char* paths[] = {"D:\\music\\a.mp3", "rel\\b.mp3", "\\\\server\\share\\c.mp3", "/home/user/d.mp3"};
  // Four paths give three events: the relative one is left out, and the one with a leading slash
  // arrives with "C:" put before it.
  platform::PostDropFiles(window_, paths, 4);
  Pump();
  // Offered from the last dropped to the first.
  EXPECT_EQ(gDropped, (std::vector<std::string>{"C:/home/user/d.mp3", "\\\\server\\share\\c.mp3", "D:\\music\\a.mp3"}));
}

TEST_F(SkeletonEventsTest, ActivationRaisesItsEventAndCloseAsksToQuit) {
  std::vector<intptr_t> flags;
  // The handler has to convert to a plain function pointer and so cannot capture. A static pointer
  // gives it a way to the local vector.
  static std::vector<intptr_t>* sFlags;
  sFlags = &flags;
  sk::SKRegisterEventHandler([](int32_t e, void* data) -> int32_t {
    // The flag travels in the pointer value itself, so it is converted and not dereferenced.
    if (e == sk::SKEVENT_ACTIVATE) sFlags->push_back(reinterpret_cast<intptr_t>(data));
    return 1;
  });
  platform::WindowMessage m;
  m.type = platform::WindowMessageType::kActivate;
  m.window = window_;
  m.value = 0;
  platform::PostWindowMessage(m);
  m.value = 1;
  platform::PostWindowMessage(m);
  Pump();
  EXPECT_EQ(flags, (std::vector<intptr_t>{0, 1}));

  m.type = platform::WindowMessageType::kClose;
  platform::PostWindowMessage(m);
  platform::WindowMessage taken;
  // The close message is taken by hand and the rest of the queue is searched afterwards, because
  // Pump would swallow the quit message without reporting it.
  ASSERT_TRUE(platform::PeekWindowMessage(&taken));
  platform::DispatchWindowMessage(taken);
  bool quit = false;
  while (platform::PeekWindowMessage(&taken)) quit = quit || taken.type == platform::WindowMessageType::kQuit;
  EXPECT_TRUE(quit);
  EXPECT_TRUE(platform::IsWindow(window_)) << "closing asks to quit; the window stays until stop";
}

TEST_F(SkeletonEventsTest, SettersWorkOnTheWindowAndRefuseWithoutOne) {
  EXPECT_EQ(sk::SKSetWindowTitle("title"), 1);
  EXPECT_EQ(sk::SKSetWindowPosition(0, 0, 320, 240), 1);
  int32_t w = 0, h = 0;
  platform::GetClientSize(window_, &w, &h);
  EXPECT_EQ(w, 320);
  platform::WindowHandle saved = sk::SKGetAppInfo()->window;
  sk::SKGetAppInfo()->window = 0;
  EXPECT_EQ(sk::SKSetWindowTitle("x"), 0);
  EXPECT_EQ(sk::SKSetWindowPosition(0, 0, 1, 1), 0);
  // The handle is put back so that TearDown can still close the window.
  sk::SKGetAppInfo()->window = saved;
}

TEST(SkeletonAdoption, AnAdoptedWindowGetsTheSkeletonProcedureAndOutlivesStop) {
  *sk::SKGetAppInfo() = sk::SKAppInfo{};
  const platform::WindowHandle game = zqtest::OpenGameWindow();
  ASSERT_NE(game, 0u);
  // A handle set before the start makes the skeleton adopt that window instead of making its own.
  sk::SKGetAppInfo()->window = game;
  ASSERT_EQ(sk::SKHWInit(), 1);
  // A close now reaches the skeleton: it asks to quit instead of destroying.
  platform::WindowMessage close;
  close.type = platform::WindowMessageType::kClose;
  close.window = game;
  platform::DispatchWindowMessage(close);
  EXPECT_TRUE(platform::IsWindow(game));
  sk::SKHWTerm();
  EXPECT_TRUE(platform::IsWindow(game)) << "the host's window stays the host's";
  EXPECT_EQ(sk::SKInstallWindowProc(), 1);
  platform::ShutdownWindowing();
}

TEST(SkeletonAdoption, AnUnknownWindowFailsTheHardwareStart) {
  *sk::SKGetAppInfo() = sk::SKAppInfo{};
  // A handle that belongs to no window must make the start fail; the skeleton does not fall back
  // to a window of its own.
  sk::SKGetAppInfo()->window = 0x7fff0000u;
  EXPECT_EQ(sk::SKHWInit(), 0);
  platform::ShutdownWindowing();
  *sk::SKGetAppInfo() = sk::SKAppInfo{};
}

TEST(SkeletonKeyCodes, TableOfScanCodes) {
  // Some scan codes share a key code, such as 0x47 and 0xC7 with 143. A scan code without a key
  // gives 255, and so does 1000, which lies beyond the range of a byte.
  struct Case {
    uint32_t scan;
    int code;
  } cases[] = {{0x1E, 'a'},  {0x02, '1'},  {0x0B, '0'}, {0x2B, '#'}, {0x56, '\\'}, {0x39, ' '}, {0x29, '`'},
               {0x01, 128},  {0x3B, 129},  {0x44, 138}, {0x57, 139}, {0x58, 140},  {0x47, 143}, {0xC7, 143},
               {0x4F, 154},  {0x50, 158},  {0x4C, 167}, {0x45, 161}, {0xC5, 161},  {0x9C, 166}, {0xB8, 177},
               {0x46, 255},  {0x00, 255},  {0xFF, 255}, {1000, 255}};
  for (const Case& c : cases) EXPECT_EQ(sk::SKGetKeyCode(c.scan), c.code) << std::hex << c.scan;
}

TEST(SkeletonClock, MillisecondsMove) {
  uint32_t a = sk::SKGetMilliseconds();
  uint32_t b = sk::SKGetMilliseconds();
  // Both readings may fall in the same millisecond, so equal values pass.
  EXPECT_GE(b, a);
}

}  // namespace
