// The process's window and class records, shared by the files of the window
// layer. Game thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/window/window.h"

struct SDL_Window;

namespace platform::window_detail {

struct ClassRecord {
  std::string name;
  WindowProc procedure = nullptr;
  uintptr_t icon = 0;
  uintptr_t cursor = 0;
  bool adopted = false;  // the implicit class of a window the host made
};

struct TimerRecord {
  int32_t id = 0;
  uint32_t periodMs = 0;
  uint64_t dueMs = 0;
};

struct WindowRecord {
  WindowHandle handle = 0;
  std::string className;
  SDL_Window* sdl = nullptr;
  bool adopted = false;
  bool acceptDrops = false;
  uint32_t style = 0;
  std::string title;
  int32_t x = 0, y = 0, width = 0, height = 0;
  std::vector<TimerRecord> timers;
  // The last cursor position seen in this window: set as SDL hears of it,
  // or, for a message posted by PostWindowMessage, when it is taken.
  int32_t cursorX = 0, cursorY = 0;
};

// Starts the back end once: SDL video unless it is unavailable or
// ZQ_WINDOW_BACKEND=headless asks for memory-only windows.
void EnsureBackend();
bool VideoUp();

ClassRecord* FindClass(const std::string& name);
WindowRecord* FindWindow(WindowHandle handle);
std::vector<WindowRecord>& Windows();
std::vector<ClassRecord>& Classes();

// Moves pending SDL events into the message queue.
void PumpSystemEvents();
// Posts timer messages that have come due.
void PostDueTimers();
// Headless focus: an activation message moves the foreground window.
void NoteActivation(WindowHandle window, bool active);
// Drops every queued message (shut-down).
void ClearQueue();

}  // namespace platform::window_detail
