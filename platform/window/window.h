// Windows, window classes and the message queue of the process: what the
// application skeleton needs of a windowing system, with Win32's shape
// (classes with a window procedure, a queue that is peeked one message at a
// time, a quit message) and SDL2 underneath.
//
// A window handle is SDL's window id when SDL's video is up, so a host that
// created its own SDL window can hand the library that id and the library
// adopts it. Without a video driver (or with ZQ_WINDOW_BACKEND=headless) the
// windows exist in memory only; every operation behaves the same, and tests
// feed messages with PostWindowMessage. Game thread only: nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using WindowHandle = uint32_t;  // 0 = no window

// Window style bits, with Win32's values because the skeleton stores and
// tests them as such.
constexpr uint32_t kWindowStyleOverlapped = 0x00CF0000u;
constexpr uint32_t kWindowStylePopup = 0x80000000u;
constexpr uint32_t kWindowStyleChild = 0x40000000u;

enum class WindowMessageType : uint32_t {
  kCreate,
  kClose,
  kDestroy,
  kMove,
  kSize,
  kActivate,
  kSizing,
  kDropFiles,
  kLeftButtonDown,
  kLeftButtonUp,
  kRightButtonDown,
  kRightButtonUp,
  kMiddleButtonDown,
  kMiddleButtonUp,
  kMouseMove,
  kMouseWheel,
  kTimer,
  kQuit,
};

class DropList;

struct WindowMessage {
  WindowMessageType type = WindowMessageType::kCreate;
  WindowHandle window = 0;
  int32_t x = 0, y = 0;           // mouse position in client coordinates, or the moved position
  int32_t width = 0, height = 0;  // new client size (size), dragged rectangle size (sizing)
  int32_t value = 0;              // activate: 1/0; wheel: delta; timer: id
  const DropList* drop = nullptr; // drop files: the dropped paths
};

// The paths of one drop, in the order they were dropped. Paths handed in from
// outside as POSIX absolute paths carry the "C:" drive prefix.
class DropList {
 public:
  virtual ~DropList() = default;
  virtual uint32_t GetCount() const = 0;
  // Copies path `index` into `buffer` (truncated, always terminated); returns
  // the number of characters copied, 0 for an index out of range.
  virtual size_t GetPath(uint32_t index, char* buffer, size_t size) const = 0;
};

using WindowProc = intptr_t (*)(const WindowMessage& message);

// The procedure behind every message a class procedure does not handle: a
// close destroys the window, everything else is ignored.
intptr_t DefaultWindowProc(const WindowMessage& message);

struct WindowClass {
  const char* name = nullptr;
  WindowProc procedure = nullptr;
  uintptr_t icon = 0;    // 0 = system default
  uintptr_t cursor = 0;  // 0 = system default
};

bool RegisterWindowClass(const WindowClass& windowClass);
bool UnregisterWindowClass(const char* name);

struct WindowCreateParams {
  const char* className = nullptr;
  const char* title = nullptr;
  uint32_t style = kWindowStyleOverlapped;
  int32_t clientWidth = 640;
  int32_t clientHeight = 480;
  WindowHandle parent = 0;
};

// Creates a window of a registered class and sends it the create message.
// Returns 0 when the class is unknown or the window cannot be made.
WindowHandle CreateAppWindow(const WindowCreateParams& params);
// Destroys a window this process created (sends the destroy message first).
void DestroyAppWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// Makes `procedure` the procedure of the class of `window`; a window the
// library did not create (the host's SDL window) becomes known by its id.
bool SetClassWindowProc(WindowHandle window, WindowProc procedure);

bool SetWindowTitle(WindowHandle window, const char* title);
bool SetWindowPlacement(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height);
bool GetWindowPosition(WindowHandle window, int32_t* x, int32_t* y);
bool GetClientSize(WindowHandle window, int32_t* width, int32_t* height);
uint32_t GetWindowStyle(WindowHandle window);
bool SetWindowStyle(WindowHandle window, uint32_t style);
bool ShowAppWindow(WindowHandle window);
bool BringWindowToForeground(WindowHandle window);
// True when a window of this process has the input focus.
bool IsProcessInForeground();
// Places the cursor at client coordinates of `window`.
bool SetCursorPosition(WindowHandle window, int32_t x, int32_t y);
// The cursor in client coordinates of `window` (it may lie outside the
// client area); false when the window does not exist.
bool GetCursorClientPosition(WindowHandle window, int32_t* x, int32_t* y);
void ReleaseCursorClip();
void SetAcceptDroppedFiles(WindowHandle window, bool accept);

// A timer posts timer messages to its window every `periodMs` while it runs.
bool SetWindowTimer(WindowHandle window, int32_t id, uint32_t periodMs);
bool KillWindowTimer(WindowHandle window, int32_t id);

// The queue. PeekWindowMessage moves pending system events into the queue and
// takes the oldest message; false when none is waiting.
bool PeekWindowMessage(WindowMessage* message);
intptr_t DispatchWindowMessage(const WindowMessage& message);
void PostWindowMessage(const WindowMessage& message);
// Posts a drop of `paths` to `window` (how tests and the SDL back end drop files).
void PostDropFiles(WindowHandle window, const char* const* paths, uint32_t count);
void PostQuitMessage();

// Monitors. A monitor handle is kMonitorHandleBase plus the index of its
// display, the form the Direct3D stand-in reports for each adapter.
constexpr uintptr_t kMonitorHandleBase = 0x1000;
constexpr uint32_t kHeadlessMonitors = 4;
struct MonitorArea {
  int32_t left = 0, top = 0, width = 0, height = 0;
};
// The part of a monitor that windows may use: SDL's usable bounds of the
// display; without video, kHeadlessMonitors monitors of 1024 x 768 side by
// side. False when no such monitor exists.
bool GetMonitorWorkArea(uintptr_t monitor, MonitorArea* area);

// Where a picture of pictureWidth x pictureHeight goes in an area of
// areaWidth x areaHeight to show whole and undistorted: scaled by one factor
// to touch two opposite sides, centred, the rest of the area left as bars.
// A picture or area with a side of 0 gives an empty rectangle. The device's
// copy of its picture into a window places it so (the platform's present).
struct FitRect {
  float x = 0, y = 0, width = 0, height = 0;
};
FitRect FitPicture(float pictureWidth, float pictureHeight, float areaWidth, float areaHeight);
// The way back: the point of the picture that shows at (x, y) of the area
// when FitPicture placed it there, in the picture's own units. A point on a
// bar lies outside the picture (below 0 or beyond its size). An empty
// picture or area leaves the point as it is.
void AreaPointToPicture(float pictureWidth, float pictureHeight, float areaWidth, float areaHeight, float x, float y,
                        float* pictureX, float* pictureY);

// Shows a modal error box; false when no display can show one.
bool ShowErrorBox(const char* caption, const char* text);

// True when windows are real SDL windows, false when they live in memory.
bool HasVideo();

// Destroys every window and class and shuts the video down (tests, process end).
void ShutdownWindowing();

}  // namespace platform
