// The application skeleton: the thin layer between the host application and
// the windowing system. One static information block that the host fills
// before start-up; the core start and stop (debug Manager, process-wide atom
// table, arena manager) and the hardware layer (window, timer resolution,
// debug output device, controller manager); the window procedure that turns
// window messages into twelve application events for up to 16 handlers; time
// and diagnostics. Everything runs on the thread that owns the window, with
// no locks.
#pragma once

#include <cstdint>

#include "engine/arena/core/arena_group.h"
#include "engine/graphics/device.h"
#include "platform/window/window.h"

namespace sk {

struct SKAppInfo {
  uint32_t errorBoxes = 1;             // errors in a message box when no debugger is attached
  platform::WindowHandle window = 0;   // set before start: adopted instead of created
  const char* instance = nullptr;      // module of the window class and the selection dialog
  platform::WindowHandle parentWindow = 0;
  uint32_t windowStyle = platform::kWindowStyleOverlapped;
  uint32_t fullScreen = 0;
  const char* title = nullptr;
  uintptr_t classIcon = 0;    // 0 = system application icon
  uintptr_t classCursor = 0;  // 0 = system arrow
  int32_t width = 640;
  int32_t height = 480;
  uint32_t running = 0;  // size notifications pass only while set
  uint32_t deviceSelection = 1;
  uint32_t reserved = 0;
};

enum SKEvent : int32_t {
  SKEVENT_KEYDOWN = 0,
  SKEVENT_KEYUP = 1,
  SKEVENT_MOUSEMOVE = 2,
  SKEVENT_MOUSEWHEEL = 3,
  SKEVENT_FILEDROPPED = 4,
  SKEVENT_ACTIVATE = 5,
  SKEVENT_LEFTBUTTONDOWN = 6,
  SKEVENT_RIGHTBUTTONDOWN = 7,
  SKEVENT_MIDDLEBUTTONDOWN = 8,
  SKEVENT_LEFTBUTTONUP = 9,
  SKEVENT_RIGHTBUTTONUP = 10,
  SKEVENT_MIDDLEBUTTONUP = 11,
};

struct SKKeyRecord {
  int32_t buttonIndex;  // keyboard scan code
  int32_t keyCode;      // from SKGetKeyCode
};

// Position and delta, each in its own 16-byte vector slot.
struct SKMouseRecord {
  alignas(16) float position[4];
  alignas(16) float delta[4];
};

// Returns 0 to consume the event.
using SKEventHandler = int32_t (*)(int32_t event, void* data);
using SKResizeCallback = int32_t (*)(platform::WindowHandle window, int32_t width, int32_t height);

// The application's side: what the skeleton forwards to. Missing hooks are
// skipped (start and memory initialise count as success).
struct SKAppHooks {
  int32_t (*start)() = nullptr;
  int32_t (*stop)() = nullptr;
  int32_t (*update)() = nullptr;
  int32_t (*resized)(platform::WindowHandle window, int32_t width, int32_t height) = nullptr;
  void (*quitRequest)() = nullptr;
  int32_t (*memorySystemInit)() = nullptr;
  int32_t (*memorySystemTerm)() = nullptr;
};

SKAppInfo* SKGetAppInfo();
void SKSetAppHooks(const SKAppHooks& hooks);
const SKAppHooks& SKGetAppHooks();

int32_t SKCoreStart(qv::core::arena::ArenaIdMap* arenaIdMap);
int32_t SKCoreStop();
int32_t SKHWInit();
int32_t SKHWTerm();

// The graphics half: core start, graphics initialise, device selection and
// device start; and the way back.
int32_t SKGraphicsStart(qv::core::arena::ArenaIdMap* arenaIdMap);
int32_t SKGraphicsStop();
int32_t SKGraphicsPreStart(qv::graphics::Device::Parameters& parameters);
int32_t SKGraphicsPostStop();

int32_t SKRegisterEventHandler(SKEventHandler handler);
void SKUnregisterEventHandler(SKEventHandler handler);
// Offers an event to the handlers, newest first, until one consumes it;
// returns 0 when consumed.
int32_t SKDispatchEvent(int32_t event, void* data);

void SKSetResizeCallback(SKResizeCallback callback);
SKResizeCallback SKGetResizeCallback();

int32_t SKSetWindowTitle(const char* title);
int32_t SKSetWindowPosition(int32_t x, int32_t y, int32_t width, int32_t height);
int32_t SKInstallWindowProc();

// The skeleton's window procedure (installed on the window's class).
intptr_t SKWindowProc(const platform::WindowMessage& message);

int32_t SKPollInput();
// SKPollInput without reading the devices: the events of the states the
// controller manager's last update left, for an application whose input
// layer updates the manager each frame (a second read in the frame would
// take a quick tap's press from the first).
int32_t SKRaiseInputEvents();
uint32_t SKGetMilliseconds();

// The key code of a keyboard scan code; 255 for none.
uint8_t SKGetKeyCode(uint32_t scanCode);

void SKErrorMessage(const char* text);
void SKInfoMessage(const char* text);

}  // namespace sk
