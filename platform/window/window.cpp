// Window classes, window creation and adoption, and the window properties.
#include "platform/window/window.h"

#include <SDL.h>

#include <algorithm>

#include "platform/thread/tick.h"
#include "platform/window/window_table.h"

namespace platform {
namespace wd = window_detail;

namespace {

// Keeps the shared window and class records in step with SDL and answers queries from them. A
// window names its class by string and gets its messages through that class's procedure, so the
// class must be registered before the window is created. Creation and destruction dispatch their
// message from inside the call, while the record is in the table. Without video the same calls
// work on the records alone. Records sit in a vector, so adding or erasing a window can invalidate
// pointers from FindWindow.
WindowHandle gNextHeadlessHandle = 1;
// The window last activated, by a message taken from the queue or by BringWindowToForeground; 0
// for none. A posted activation can name a window that does not exist, so IsProcessInForeground
// checks it with IsWindow.
WindowHandle gForeground = 0;

// The SDL window of a handle, or null (headless, or not ours).
SDL_Window* SdlOf(WindowHandle handle) {
  wd::WindowRecord* w = wd::FindWindow(handle);
  return w ? w->sdl : nullptr;
}

void ApplyStyleToSdl(SDL_Window* sdl, uint32_t style) {
  bool popup = (style & kWindowStylePopup) != 0;
  SDL_SetWindowBordered(sdl, popup ? SDL_FALSE : SDL_TRUE);
  // The overlapped style is several bits and the whole mask has to match; a style with only some
  // of them gives a window of fixed size.
  SDL_SetWindowResizable(sdl, (style & kWindowStyleOverlapped) == kWindowStyleOverlapped ? SDL_TRUE : SDL_FALSE);
}

}  // namespace

// A class procedure that handles a close without passing it on to here keeps its window open.
intptr_t DefaultWindowProc(const WindowMessage& message) {
  if (message.type == WindowMessageType::kClose) DestroyAppWindow(message.window);
  return 0;
}

bool RegisterWindowClass(const WindowClass& windowClass) {
  // Names stay unique because FindClass returns the first match; a second record of the same name
  // would not be reached.
  if (!windowClass.name || !windowClass.procedure || wd::FindClass(windowClass.name)) return false;
  wd::Classes().push_back({windowClass.name, windowClass.procedure, windowClass.icon, windowClass.cursor, false});
  return true;
}

bool UnregisterWindowClass(const char* name) {
  if (!name) return false;
  auto& classes = wd::Classes();
  auto& windows = wd::Windows();
  // Win32 refuses while a window of the class exists.
  if (std::any_of(windows.begin(), windows.end(), [&](const wd::WindowRecord& w) { return w.className == name; }))
    return false;
  auto it = std::find_if(classes.begin(), classes.end(), [&](const wd::ClassRecord& c) { return c.name == name; });
  if (it == classes.end()) return false;
  classes.erase(it);
  return true;
}

WindowHandle CreateAppWindow(const WindowCreateParams& params) {
  // The back end is settled first, since it decides whether the handle is SDL's window id or a
  // number from the headless counter.
  wd::EnsureBackend();
  if (!params.className || !wd::FindClass(params.className)) return 0;
  if (params.clientWidth <= 0 || params.clientHeight <= 0) return 0;
  wd::WindowRecord record;
  record.className = params.className;
  record.style = params.style;
  record.title = params.title ? params.title : "";
  record.width = params.clientWidth;
  record.height = params.clientHeight;
  if (wd::VideoUp()) {
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if ((params.style & kWindowStyleOverlapped) == kWindowStyleOverlapped) flags |= SDL_WINDOW_RESIZABLE;
    if (params.style & kWindowStylePopup) flags |= SDL_WINDOW_BORDERLESS;
    record.sdl = SDL_CreateWindow(record.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  params.clientWidth, params.clientHeight, flags);
    if (!record.sdl) return 0;
    record.handle = SDL_GetWindowID(record.sdl);
    SDL_GetWindowPosition(record.sdl, &record.x, &record.y);
  } else {
    record.handle = gNextHeadlessHandle++;
  }
  // The record goes in before the create message is sent, because DispatchWindowMessage ignores a
  // handle it cannot find.
  wd::Windows().push_back(record);
  WindowMessage create;
  create.type = WindowMessageType::kCreate;
  create.window = record.handle;
  DispatchWindowMessage(create);
  return record.handle;
}

void DestroyAppWindow(WindowHandle window) {
  wd::WindowRecord* w = wd::FindWindow(window);
  if (!w) return;
  WindowMessage destroy;
  destroy.type = WindowMessageType::kDestroy;
  destroy.window = window;
  // Sent while the record still exists, so the procedure can query its window one last time.
  DispatchWindowMessage(destroy);
  auto& windows = wd::Windows();
  // Looked up afresh by handle: the procedure may have created or destroyed windows, which leaves
  // w dangling.
  auto it = std::find_if(windows.begin(), windows.end(), [&](const wd::WindowRecord& r) { return r.handle == window; });
  if (it == windows.end()) return;  // destroyed by its own procedure
  // The SDL window of an adopted record belongs to the host, so only the record is dropped.
  if (it->sdl && !it->adopted) SDL_DestroyWindow(it->sdl);
  if (it->adopted) {
    // The name is copied because erasing the record frees it, and the record goes first because
    // UnregisterWindowClass refuses while a window still uses the class.
    std::string implicitClass = it->className;
    windows.erase(it);
    UnregisterWindowClass(implicitClass.c_str());
  } else {
    windows.erase(it);
  }
  if (gForeground == window) gForeground = 0;
}

bool IsWindow(WindowHandle window) { return wd::FindWindow(window) != nullptr; }

bool SetClassWindowProc(WindowHandle window, WindowProc procedure) {
  if (!procedure) return false;
  wd::EnsureBackend();
  wd::WindowRecord* w = wd::FindWindow(window);
  if (!w) {
    // A window the host made: known to SDL only.
    SDL_Window* sdl = wd::VideoUp() && window ? SDL_GetWindowFromID(window) : nullptr;
    if (!sdl) return false;
    wd::WindowRecord record;
    record.handle = window;
    record.sdl = sdl;
    record.adopted = true;
    // Each adopted window gets a class of its own, "adopted:7" for id 7, so a later change of
    // procedure touches that window alone. No create message is sent for it.
    record.className = "adopted:" + std::to_string(window);
    record.style = kWindowStyleOverlapped;
    const char* title = SDL_GetWindowTitle(sdl);
    record.title = title ? title : "";
    SDL_GetWindowSize(sdl, &record.width, &record.height);
    SDL_GetWindowPosition(sdl, &record.x, &record.y);
    wd::Classes().push_back({record.className, procedure, 0, 0, true});
    wd::Windows().push_back(record);
    return true;
  }
  wd::ClassRecord* c = wd::FindClass(w->className);
  if (!c) return false;
  // The procedure belongs to the class, so this changes it for all windows of that class, not just
  // the one named.
  c->procedure = procedure;
  return true;
}

bool SetWindowTitle(WindowHandle window, const char* title) {
  wd::WindowRecord* w = wd::FindWindow(window);
  if (!w) return false;
  w->title = title ? title : "";
  if (w->sdl) SDL_SetWindowTitle(w->sdl, w->title.c_str());
  return true;
}

bool SetWindowPlacement(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height) {
  wd::WindowRecord* w = wd::FindWindow(window);
  if (!w || width <= 0 || height <= 0) return false;
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  if (w->sdl) {
    SDL_SetWindowPosition(w->sdl, x, y);
    SDL_SetWindowSize(w->sdl, width, height);
  }
  return true;
}

bool GetWindowPosition(WindowHandle window, int32_t* x, int32_t* y) {
  wd::WindowRecord* w = wd::FindWindow(window);
  if (!w) return false;
  // The user or the system may have moved the window since, so the record is refreshed from SDL
  // before it is read. Headless windows answer with the last placement. Either output may be null.
  if (w->sdl) SDL_GetWindowPosition(w->sdl, &w->x, &w->y);
  if (x) *x = w->x;
  if (y) *y = w->y;
  return true;
}

bool GetClientSize(WindowHandle window, int32_t* width, int32_t* height) {
  wd::WindowRecord* w = wd::FindWindow(window);
  if (!w) return false;
  if (w->sdl) SDL_GetWindowSize(w->sdl, &w->width, &w->height);
  if (width) *width = w->width;
  if (height) *height = w->height;
  return true;
}

// An unknown window gives 0, the same answer as a window whose style is 0.
uint32_t GetWindowStyle(WindowHandle window) {
  wd::WindowRecord* w = wd::FindWindow(window);
  return w ? w->style : 0;
}

bool SetWindowStyle(WindowHandle window, uint32_t style) {
  wd::WindowRecord* w = wd::FindWindow(window);
  if (!w) return false;
  w->style = style;
  if (w->sdl) ApplyStyleToSdl(w->sdl, style);
  return true;
}

bool ShowAppWindow(WindowHandle window) {
  SDL_Window* sdl = SdlOf(window);
  if (sdl) SDL_ShowWindow(sdl);
  return IsWindow(window);
}

bool BringWindowToForeground(WindowHandle window) {
  if (!IsWindow(window)) return false;
  if (SDL_Window* sdl = SdlOf(window)) SDL_RaiseWindow(sdl);
  gForeground = window;
  return true;
}

bool IsProcessInForeground() {
  if (wd::VideoUp() && SDL_GetKeyboardFocus()) return true;
  return gForeground != 0 && IsWindow(gForeground);
}

namespace window_detail {
// Activation messages move the headless foreground as focus changes would.
void NoteActivation(WindowHandle window, bool active) {
  // Losing focus clears the foreground only for the window that holds it: with window 2 in front,
  // a late deactivation of window 1 changes nothing.
  if (active) gForeground = window;
  else if (gForeground == window) gForeground = 0;
}
}  // namespace window_detail

bool SetCursorPosition(WindowHandle window, int32_t x, int32_t y) {
  wd::WindowRecord* w = wd::FindWindow(window);
  if (!w) return false;
  if (w->sdl) SDL_WarpMouseInWindow(w->sdl, x, y);
  // Stored directly, so GetCursorClientPosition gives the new place at once, with or without
  // video.
  w->cursorX = x;
  w->cursorY = y;
  return true;
}

bool GetCursorClientPosition(WindowHandle window, int32_t* x, int32_t* y) {
  wd::WindowRecord* w = wd::FindWindow(window);
  if (!w) return false;
  if (x) *x = w->cursorX;
  if (y) *y = w->cursorY;
  return true;
}

void ReleaseCursorClip() {
  for (wd::WindowRecord& w : wd::Windows())
    if (w.sdl) SDL_SetWindowGrab(w.sdl, SDL_FALSE);
}

void SetAcceptDroppedFiles(WindowHandle window, bool accept) {
  if (wd::WindowRecord* w = wd::FindWindow(window)) w->acceptDrops = accept;
}

bool SetWindowTimer(WindowHandle window, int32_t id, uint32_t periodMs) {
  wd::WindowRecord* w = wd::FindWindow(window);
  // A period of 0 would be due at every check, and PeekWindowMessage would then never find the
  // queue empty.
  if (!w || periodMs == 0) return false;
  uint64_t due = GetTickMs() + periodMs;
  for (wd::TimerRecord& t : w->timers)
    if (t.id == id) {
      // Setting a running timer again restarts it: at tick 1000 a period of 250 makes it due at
      // 1250, whatever was left of the old period.
      t.periodMs = periodMs;
      t.dueMs = due;
      return true;
    }
  w->timers.push_back({id, periodMs, due});
  return true;
}

// Timer messages already in the queue are not withdrawn, so one may still arrive after this
// returns true.
bool KillWindowTimer(WindowHandle window, int32_t id) {
  wd::WindowRecord* w = wd::FindWindow(window);
  if (!w) return false;
  auto it = std::find_if(w->timers.begin(), w->timers.end(), [&](const wd::TimerRecord& t) { return t.id == id; });
  if (it == w->timers.end()) return false;
  w->timers.erase(it);
  return true;
}

bool GetMonitorWorkArea(uintptr_t monitor, MonitorArea* area) {
  // The lower bound is tested before the unsigned subtraction, which would otherwise wrap to a
  // huge index.
  if (monitor < kMonitorHandleBase || !area) return false;
  const uintptr_t display = monitor - kMonitorHandleBase;
  wd::EnsureBackend();
  if (wd::VideoUp()) {
    SDL_Rect bounds;
    const int count = SDL_GetNumVideoDisplays();
    // SDL reports failure as a negative count, which has to be caught before the cast turns it
    // into a large number.
    if (count < 0 || display >= static_cast<uintptr_t>(count) ||
        SDL_GetDisplayUsableBounds(static_cast<int>(display), &bounds) != 0)
      return false;
    *area = MonitorArea{bounds.x, bounds.y, bounds.w, bounds.h};
    return true;
  }
  if (display >= kHeadlessMonitors) return false;
  // Handle 0x1002 is display 2, whose area starts at left 2048.
  constexpr int32_t kWidth = 1024, kHeight = 768;
  *area = MonitorArea{static_cast<int32_t>(display) * kWidth, 0, kWidth, kHeight};
  return true;
}

FitRect FitPicture(float pictureWidth, float pictureHeight, float areaWidth, float areaHeight) {
  // Written as negated comparisons so that NaN is refused along with zero and negative sides.
  if (!(pictureWidth > 0) || !(pictureHeight > 0) || !(areaWidth > 0) || !(areaHeight > 0)) return {};
  // The smaller ratio lets both sides fit. For 640 x 480 in 1920 x 1080 the ratios are 3 and 2.25,
  // so the picture becomes 1440 x 1080 at x 240, y 0.
  const float scale = std::min(areaWidth / pictureWidth, areaHeight / pictureHeight);
  FitRect r;
  r.width = pictureWidth * scale;
  r.height = pictureHeight * scale;
  r.x = (areaWidth - r.width) / 2;
  r.y = (areaHeight - r.height) / 2;
  return r;
}

void AreaPointToPicture(float pictureWidth, float pictureHeight, float areaWidth, float areaHeight, float x, float y,
                        float* pictureX, float* pictureY) {
  const FitRect fit = FitPicture(pictureWidth, pictureHeight, areaWidth, areaHeight);
  *pictureX = x;
  *pictureY = y;
  // Guards the divisions below; the outputs already hold the unchanged point. In the 1920 x 1080
  // example, x 960 maps to (960 - 240) * 640 / 1440 = 320, and x 120, on the left bar, to about
  // -53.
  if (!(fit.width > 0) || !(fit.height > 0)) return;
  *pictureX = (x - fit.x) * pictureWidth / fit.width;
  *pictureY = (y - fit.y) * pictureHeight / fit.height;
}

bool ShowErrorBox(const char* caption, const char* text) {
  // This does not start the back end, so it returns false until something else has brought video
  // up.
  if (!wd::VideoUp()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  // These drivers have no visible screen, so nobody could see or dismiss a modal box.
  if (!driver || SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0) return false;
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption ? caption : "", text ? text : "", nullptr) == 0;
}

}  // namespace platform
