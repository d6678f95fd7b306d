// The message queue: posted messages, translated SDL events and due timers,
// taken one at a time and dispatched to the procedure of the window's class.
// A drop's paths live as long as the message that carries them is current,
// that is until the next message is taken.
#include <SDL.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/file/native_file.h"
#include "platform/thread/tick.h"
#include "platform/window/window.h"
#include "platform/window/window_table.h"

namespace platform {
namespace wd = window_detail;

namespace {

// Feeds one queue from SDL events, posted messages and timers, and hands it out in order.
// PeekWindowMessage pumps SDL first, looks at timers only when nothing else waits, and takes the
// front message; the caller then passes it to DispatchWindowMessage, which calls the class
// procedure directly. Messages carry a raw pointer to their drop list, while shared pointers
// beside them own it. Taking a message also updates the foreground window and, for posted mouse
// moves, the cursor.
class DropListImpl final : public DropList {
 public:
  std::vector<std::string> paths;
  uint32_t GetCount() const override { return static_cast<uint32_t>(paths.size()); }
  size_t GetPath(uint32_t index, char* buffer, size_t size) const override {
    if (index >= paths.size() || !buffer || size == 0) return 0;
    // One byte is kept for the terminator: a 10-character path in an 8-byte buffer gives 7
    // characters. The test for size 0 above keeps size - 1 from wrapping.
    size_t n = paths[index].size() < size - 1 ? paths[index].size() : size - 1;
    paths[index].copy(buffer, n);
    buffer[n] = '\0';
    return n;
  }
};

// Owns the list that message.drop points to, so the pointer stays good while the entry is queued
// or moved.
struct Queued {
  WindowMessage message;
  std::shared_ptr<DropListImpl> drop;
  bool posted = false;  // by PostWindowMessage, not translated from SDL
};

std::deque<Queued> gQueue;
std::shared_ptr<DropListImpl> gCurrentDrop;  // keeps the taken message's drop alive
// Set between SDL's drop-begin and drop-complete events, while the paths arrive one by one.
std::shared_ptr<DropListImpl> gDropInProgress;
WindowHandle gDropWindow = 0;

// Paths from outside arrive as POSIX paths; the system sees them on drive C.
std::string SystemPath(const char* path) {
  char out[4096 + 3];
  SystemPathFromHostPath(path, out, sizeof out);
  return out;
}

void PostDrop(WindowHandle window, std::shared_ptr<DropListImpl> drop) {
  wd::WindowRecord* w = wd::FindWindow(window);
  // Whether the window accepts drops is decided here, when the drop is posted, not when it is
  // taken.
  if (!w || !w->acceptDrops || drop->paths.empty()) return;
  Queued q;
  q.message.type = WindowMessageType::kDropFiles;
  q.message.window = window;
  q.drop = std::move(drop);
  // Taken from q.drop, since the parameter is empty after the move.
  q.message.drop = q.drop.get();
  gQueue.push_back(std::move(q));
}

void Post(const WindowMessage& message) {
  // SDL also reports windows this layer has no record of; their events end here.
  if (!wd::FindWindow(message.window)) return;
  Queued q;
  q.message = message;
  gQueue.push_back(q);
}

void PostSimple(WindowMessageType type, WindowHandle window, int32_t x = 0, int32_t y = 0, int32_t value = 0) {
  WindowMessage m;
  m.type = type;
  m.window = window;
  m.x = x;
  m.y = y;
  m.value = value;
  Post(m);
}

void PostSize(WindowHandle window, int32_t width, int32_t height) {
  WindowMessage m;
  m.type = WindowMessageType::kSize;
  m.window = window;
  m.width = width;
  m.height = height;
  Post(m);
}

WindowMessageType ButtonMessage(uint8_t button, bool down) {
  switch (button) {
    case SDL_BUTTON_RIGHT: return down ? WindowMessageType::kRightButtonDown : WindowMessageType::kRightButtonUp;
    case SDL_BUTTON_MIDDLE: return down ? WindowMessageType::kMiddleButtonDown : WindowMessageType::kMiddleButtonUp;
    default: return down ? WindowMessageType::kLeftButtonDown : WindowMessageType::kLeftButtonUp;
  }
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: PostSimple(WindowMessageType::kClose, e.windowID); break;
    case SDL_WINDOWEVENT_MOVED: PostSimple(WindowMessageType::kMove, e.windowID, e.data1, e.data2); break;
    // SDL sends this event for size changes by the user and by the program alike, so the separate
    // resized event is not translated, which would post the size twice.
    case SDL_WINDOWEVENT_SIZE_CHANGED: PostSize(e.windowID, e.data1, e.data2); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: PostSimple(WindowMessageType::kActivate, e.windowID, 0, 0, 1); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: PostSimple(WindowMessageType::kActivate, e.windowID, 0, 0, 0); break;
    default: break;
  }
}

}  // namespace

namespace window_detail {

void PumpSystemEvents() {
  if (!VideoUp()) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_WINDOWEVENT: TranslateWindowEvent(e.window); break;
      case SDL_MOUSEMOTION: PostSimple(WindowMessageType::kMouseMove, e.motion.windowID, e.motion.x, e.motion.y); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        PostSimple(ButtonMessage(e.button.button, e.type == SDL_MOUSEBUTTONDOWN), e.button.windowID, e.button.x,
                   e.button.y);
        break;
      case SDL_MOUSEWHEEL: PostSimple(WindowMessageType::kMouseWheel, e.wheel.windowID, 0, 0, e.wheel.y); break;
      case SDL_DROPBEGIN:
        gDropInProgress = std::make_shared<DropListImpl>();
        gDropWindow = e.drop.windowID;
        break;
      case SDL_DROPFILE:
        if (gDropInProgress) {
          gDropInProgress->paths.push_back(SystemPath(e.drop.file));
        } else {
          // A file that comes without a drop-begin event is posted as a drop of its own.
          auto single = std::make_shared<DropListImpl>();
          single->paths.push_back(SystemPath(e.drop.file));
          PostDrop(e.drop.windowID, std::move(single));
        }
        // SDL2 leaves freeing the file name to the receiver; SystemPath has already made its own
        // string from it.
        SDL_free(e.drop.file);
        break;
      case SDL_DROPCOMPLETE:
        if (gDropInProgress) PostDrop(gDropWindow, std::move(gDropInProgress));
        gDropInProgress.reset();
        break;
      default: break;
    }
  }
}

void PostDueTimers() {
  uint64_t now = GetTickMs();
  for (WindowRecord& w : Windows())
    for (TimerRecord& t : w.timers)
      if (now >= t.dueMs) {
        // The next time counts from now, so a late timer posts once and does not catch up: due at
        // 1250 with period 250 and checked at 2000, it posts one message and is next due at 2250.
        t.dueMs = now + t.periodMs;
        PostSimple(WindowMessageType::kTimer, w.handle, 0, 0, t.id);
      }
}

void ClearQueue() {
  gQueue.clear();
  gCurrentDrop.reset();
  gDropInProgress.reset();
}

}  // namespace window_detail

bool PeekWindowMessage(WindowMessage* message) {
  wd::PumpSystemEvents();
  // Timers wait until the queue is empty, so they cannot crowd out input.
  if (gQueue.empty()) wd::PostDueTimers();
  if (gQueue.empty()) return false;
  Queued q = std::move(gQueue.front());
  gQueue.pop_front();
  // Releases the drop of the message taken before. When the queue is empty the function has
  // already returned, and that drop stays alive.
  gCurrentDrop = std::move(q.drop);
  if (q.message.type == WindowMessageType::kActivate) wd::NoteActivation(q.message.window, q.message.value != 0);
  // Moves from SDL already set the cursor through the event watch; applying them again here would
  // put it back to an older position.
  if (q.posted && q.message.type == WindowMessageType::kMouseMove)
    if (wd::WindowRecord* w = wd::FindWindow(q.message.window)) {
      w->cursorX = q.message.x;
      w->cursorY = q.message.y;
    }
  if (message) *message = q.message;
  return true;
}

intptr_t DispatchWindowMessage(const WindowMessage& message) {
  wd::WindowRecord* w = wd::FindWindow(message.window);
  if (!w) return 0;
  wd::ClassRecord* c = wd::FindClass(w->className);
  // The procedure is copied out before the call, since it may create or destroy windows and so
  // change the tables w and c point into. A class that is gone falls back to the default.
  WindowProc procedure = c && c->procedure ? c->procedure : DefaultWindowProc;
  return procedure(message);
}

void PostWindowMessage(const WindowMessage& message) {
  Queued q;
  q.message = message;
  // Nothing in this entry would own a drop list, so a caller's pointer is not kept; PostDropFiles
  // is the way to post one.
  q.message.drop = nullptr;
  q.posted = true;
  gQueue.push_back(q);
}

void PostDropFiles(WindowHandle window, const char* const* paths, uint32_t count) {
  auto drop = std::make_shared<DropListImpl>();
  for (uint32_t i = 0; i < count; ++i) drop->paths.push_back(SystemPath(paths[i]));
  PostDrop(window, std::move(drop));
}

void PostQuitMessage() {
  Queued q;
  // The window stays 0, so DispatchWindowMessage ignores this message; the caller's loop has to
  // recognise kQuit itself. Messages queued earlier are still taken first.
  q.message.type = WindowMessageType::kQuit;
  gQueue.push_back(q);
}

}  // namespace platform
