/*
 * Drives the window layer from registering a class to destroying its windows, and checks the
 * fitting of a picture into an area. Messages are posted or come from SDL events, are taken with
 * PeekWindowMessage and reach the class's procedure through DispatchWindowMessage. That procedure
 * records what it gets in two globals, which the tests then inspect. The fixture registers the
 * class before each window test and shuts windowing down after it, so no window or class carries
 * over. The picture test is plain arithmetic and needs no window.
 */
#include "platform/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The window procedure is a plain function with no argument for test data, so it records into
// globals, which SetUp empties for each test.
std::vector<platform::WindowMessage> gSeen;
std::vector<std::string> gDropped;

intptr_t RecordingProc(const platform::WindowMessage& m) {
  gSeen.push_back(m);
  if (m.type == platform::WindowMessageType::kDropFiles) {
    char path[260];
    for (uint32_t i = 0; i < m.drop->GetCount(); ++i) {
      // The paths are copied into strings while the message is handled, so the tests need not
      // touch m.drop later.
      m.drop->GetPath(i, path, sizeof path);
      gDropped.push_back(path);
    }
  }
  return 0;
}

intptr_t OtherProc(const platform::WindowMessage&) { return 7; }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    gDropped.clear();
    platform::WindowClass c;
    c.name = "TestClass";
    c.procedure = RecordingProc;
    ASSERT_TRUE(platform::RegisterWindowClass(c));
  }
  // Every SetUp registers the same class name and a second registration is refused, so the
  // shutdown has to forget the class as well as the windows.
  void TearDown() override { platform::ShutdownWindowing(); }

  platform::WindowHandle Make(int w = 320, int h = 200) {
    platform::WindowCreateParams p;
    p.className = "TestClass";
    p.title = "test";
    p.clientWidth = w;
    p.clientHeight = h;
    return platform::CreateAppWindow(p);
  }

  // Runs until the queue is empty, so afterwards everything posted so far has reached its window
  // procedure.
  void DrainAndDispatch() {
    platform::WindowMessage m;
    while (platform::PeekWindowMessage(&m)) platform::DispatchWindowMessage(m);
  }
};

TEST_F(WindowTest, CreateSendsCreateAndKnowsItsSize) {
  platform::WindowHandle w = Make(320, 200);
  ASSERT_NE(w, 0u);
  ASSERT_FALSE(gSeen.empty());
  EXPECT_EQ(gSeen.front().type, platform::WindowMessageType::kCreate);
  int32_t cw = 0, ch = 0;
  EXPECT_TRUE(platform::GetClientSize(w, &cw, &ch));
  EXPECT_EQ(cw, 320);
  EXPECT_EQ(ch, 200);
  EXPECT_FALSE(platform::RegisterWindowClass({"TestClass", RecordingProc, 0, 0})) << "names are unique";
  // The order matters: the class can only go once its last window is destroyed, so the same call
  // succeeds at the end of the test.
  EXPECT_FALSE(platform::UnregisterWindowClass("TestClass")) << "a class with a window stays";
  platform::DestroyAppWindow(w);
  EXPECT_FALSE(platform::IsWindow(w));
  EXPECT_TRUE(platform::UnregisterWindowClass("TestClass"));
}

TEST_F(WindowTest, UnknownClassOrBadSizeMakesNoWindow) {
  platform::WindowCreateParams p;
  p.className = "Nope";
  EXPECT_EQ(platform::CreateAppWindow(p), 0u);
  // The class is known here, so the zero width alone makes creation fail. Failure is handle 0.
  EXPECT_EQ(Make(0, 10), 0u);
}

TEST_F(WindowTest, PostedMessagesComeBackInOrderAndQuitEndsTheQueue) {
  platform::WindowHandle w = Make();
  // Creating the window has already sent kCreate to the procedure, so the record is emptied before
  // the messages under test.
  gSeen.clear();
  platform::WindowMessage move;
  move.type = platform::WindowMessageType::kMove;
  move.window = w;
  platform::PostWindowMessage(move);
  platform::PostQuitMessage();
  platform::WindowMessage m;
  ASSERT_TRUE(platform::PeekWindowMessage(&m));
  EXPECT_EQ(m.type, platform::WindowMessageType::kMove);
  platform::DispatchWindowMessage(m);
  ASSERT_TRUE(platform::PeekWindowMessage(&m));
  EXPECT_EQ(m.type, platform::WindowMessageType::kQuit);
  // The quit message was taken but not dispatched, so the procedure has seen the move alone.
  ASSERT_EQ(gSeen.size(), 1u);
}

TEST_F(WindowTest, DropsReachOnlyWindowsThatAcceptThemWithSystemPaths) {
  platform::WindowHandle w = Make();
  const char* paths[] = {"/home/user/a.big", "rel\\b.big"};
  // A new window does not accept drops, so this one must never reach the procedure. The same call
  // after SetAcceptDroppedFiles delivers both paths.
  platform::PostDropFiles(w, paths, 2);
  DrainAndDispatch();
  EXPECT_TRUE(gDropped.empty());

  platform::SetAcceptDroppedFiles(w, true);
  platform::PostDropFiles(w, paths, 2);
  DrainAndDispatch();
  ASSERT_EQ(gDropped.size(), 2u);
  // An absolute host path arrives with C: in front; a relative one arrives as it was.
  EXPECT_EQ(gDropped[0], "C:/home/user/a.big");
  EXPECT_EQ(gDropped[1], "rel\\b.big");
}

TEST_F(WindowTest, ClassProcedureCanBeReplacedAndCloseDefaultsToDestroy) {
  platform::WindowHandle w = Make();
  // The replacement applies to windows that already exist: w was made with RecordingProc and now
  // answers with OtherProc's 7.
  ASSERT_TRUE(platform::SetClassWindowProc(w, OtherProc));
  platform::WindowMessage m;
  m.type = platform::WindowMessageType::kTimer;
  m.window = w;
  EXPECT_EQ(platform::DispatchWindowMessage(m), 7);
  EXPECT_FALSE(platform::SetClassWindowProc(w + 1000, OtherProc)) << "no such window";
  m.type = platform::WindowMessageType::kClose;
  // OtherProc ignores the message type, so the default procedure is called directly. Its answer to
  // kClose is to destroy the window.
  platform::DefaultWindowProc(m);
  EXPECT_FALSE(platform::IsWindow(w));
}

TEST_F(WindowTest, StyleTitlePlacementAndForeground) {
  platform::WindowHandle w = Make();
  EXPECT_EQ(platform::GetWindowStyle(w), platform::kWindowStyleOverlapped);
  EXPECT_TRUE(platform::SetWindowStyle(w, platform::kWindowStylePopup));
  EXPECT_EQ(platform::GetWindowStyle(w), platform::kWindowStylePopup);
  EXPECT_TRUE(platform::SetWindowTitle(w, "title"));
  // 0 is the handle that failed creation returns, and calls on it report failure.
  EXPECT_FALSE(platform::SetWindowTitle(0, "title"));
  // The last two numbers are the size, and GetClientSize must report exactly 400 by 300
  // afterwards.
  EXPECT_TRUE(platform::SetWindowPlacement(w, 10, 20, 400, 300));
  int32_t cw = 0, ch = 0;
  platform::GetClientSize(w, &cw, &ch);
  EXPECT_EQ(cw, 400);
  EXPECT_EQ(ch, 300);
  EXPECT_TRUE(platform::BringWindowToForeground(w));
  EXPECT_TRUE(platform::IsProcessInForeground());
  EXPECT_TRUE(platform::SetCursorPosition(w, 0, 0));
}

TEST_F(WindowTest, TimerPostsMessagesWhileItRuns) {
  platform::WindowHandle w = Make();
  ASSERT_TRUE(platform::SetWindowTimer(w, 1, 1));
  platform::WindowMessage m;
  bool sawTimer = false;
  // The bound makes a timer that never fires fail the test instead of hanging it. Other messages
  // are taken and passed over, and value has to be the timer's id, 1.
  for (int i = 0; i < 100000 && !sawTimer; ++i)
    if (platform::PeekWindowMessage(&m)) sawTimer = m.type == platform::WindowMessageType::kTimer && m.value == 1;
  EXPECT_TRUE(sawTimer);
  EXPECT_TRUE(platform::KillWindowTimer(w, 1));
  // The first call removed the timer, so there is nothing left to stop.
  EXPECT_FALSE(platform::KillWindowTimer(w, 1));
}

// The cursor is where SDL last heard of it, before its move message is taken
// from the queue (one a frame): a button read in the same frame goes with
// the place it was pressed at, however many messages wait before the move.
TEST_F(WindowTest, TheCursorFollowsSdlsEventsBeforeTheirMessagesAreTaken) {
  platform::WindowHandle w = Make(320, 200);
  if (!platform::HasVideo()) GTEST_SKIP() << "no SDL video driver here";
  // These three messages stand in the queue ahead of the move, so a cursor that moved only when
  // messages are taken would still be at its old place.
  for (int i = 0; i < 3; ++i) {
    platform::WindowMessage waiting;
    waiting.type = platform::WindowMessageType::kTimer;
    waiting.window = w;
    platform::PostWindowMessage(waiting);
  }
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  // The window handle serves as SDL's window id, which ties the event to w.
  move.motion.windowID = w;
  move.motion.x = 120;
  move.motion.y = 80;
  SDL_PushEvent(&move);
  int32_t x = 0, y = 0;
  // No message has been taken yet; the position must come from the pushed event itself.
  ASSERT_TRUE(platform::GetCursorClientPosition(w, &x, &y));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 80);

  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.windowID = w;
  press.button.button = SDL_BUTTON_LEFT;
  // No move event goes with this press: its own coordinates must move the cursor from 120, 80 to
  // 30, 40.
  press.button.x = 30;
  press.button.y = 40;
  SDL_PushEvent(&press);
  ASSERT_TRUE(platform::GetCursorClientPosition(w, &x, &y));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  // Taking the older move message later does not move the cursor back.
  DrainAndDispatch();
  ASSERT_TRUE(platform::GetCursorClientPosition(w, &x, &y));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
}

// Messages posted by the process itself move the cursor when taken.
TEST_F(WindowTest, APostedMoveMovesTheCursorWhenItIsTaken) {
  platform::WindowHandle w = Make(320, 200);
  platform::WindowMessage move;
  move.type = platform::WindowMessageType::kMouseMove;
  move.window = w;
  move.x = 7;
  move.y = 9;
  platform::PostWindowMessage(move);
  // Unlike an SDL event, a message posted by the program takes effect only when it leaves the
  // queue, so the position is read after draining.
  DrainAndDispatch();
  int32_t x = 0, y = 0;
  ASSERT_TRUE(platform::GetCursorClientPosition(w, &x, &y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 9);
}

// A picture placed whole in an area and the way back from the area's points
// to the picture's: bars where the shapes differ, points on a bar outside
// the picture, and a point that stays as it is when there is nothing to fit.
TEST(PictureInArea, FitsWholeAndMapsBack) {
  struct Case {
    const char* what;
    float pictureWidth, pictureHeight, areaWidth, areaHeight;
    platform::FitRect fit;
    // x and y are a point in the area, pictureX and pictureY the same point in the picture.
    // 1280x768 in 1024x768 is scaled by the smaller of 0.8 and 1, so it is 614.4 high with bars of
    // (768 - 614.4) / 2 = 76.8. The area's y of 768 maps back to (768 - 76.8) / 0.8 = 864, which
    // is below the picture because points are not clamped.
    float x, y, pictureX, pictureY;
  } cases[] = {
      {"the same shape and size", 1280, 768, 1280, 768, {0, 0, 1280, 768}, 640, 553, 640, 553},
      {"the same shape at half the size", 1280, 768, 640, 384, {0, 0, 640, 384}, 320, 192, 640, 384},
      {"4:3 in 5:3: bars left and right", 1024, 768, 1280, 768, {128, 0, 1024, 768}, 128, 0, 0, 0},
      {"its far corner", 1024, 768, 1280, 768, {128, 0, 1024, 768}, 1152, 768, 1024, 768},
      {"a point on the left bar", 1024, 768, 1280, 768, {128, 0, 1024, 768}, 64, 384, -64, 384},
      {"5:3 in 4:3: bars above and below", 1280, 768, 1024, 768, {0, 76.8f, 1024, 614.4f}, 512, 76.8f, 640, 0},
      {"a point on the bar below", 1280, 768, 1024, 768, {0, 76.8f, 1024, 614.4f}, 0, 768, 0, 864},
      {"an empty picture", 0, 768, 1024, 768, {0, 0, 0, 0}, 5, 6, 5, 6},
      {"an empty area", 1280, 768, 1024, 0, {0, 0, 0, 0}, 5, 6, 5, 6},
  };
  for (const Case& c : cases) {
    // For 1024x768 in 1280x768 the scale is 1, and the 256 spare columns are split into bars of
    // 128, so the picture starts at x = 128. An empty picture or area gives a rectangle of zeros.
    const platform::FitRect fit = platform::FitPicture(c.pictureWidth, c.pictureHeight, c.areaWidth, c.areaHeight);
    EXPECT_NEAR(fit.x, c.fit.x, 0.01f) << c.what;
    EXPECT_NEAR(fit.y, c.fit.y, 0.01f) << c.what;
    EXPECT_NEAR(fit.width, c.fit.width, 0.01f) << c.what;
    EXPECT_NEAR(fit.height, c.fit.height, 0.01f) << c.what;
    // Both start at 0, so the 5 and 6 expected when there is nothing to fit have to be written by
    // the call.
    float x = 0, y = 0;
    platform::AreaPointToPicture(c.pictureWidth, c.pictureHeight, c.areaWidth, c.areaHeight, c.x, c.y, &x, &y);
    EXPECT_NEAR(x, c.pictureX, 0.01f) << c.what;
    EXPECT_NEAR(y, c.pictureY, 0.01f) << c.what;
  }
}

}  // namespace
