// Core start and stop (debug Manager, process-wide atom table, arena
// manager) and the hardware layer (window, timer resolution, debug output
// device, controller manager).
#include "engine/arena/callbacks/arena_callbacks.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/atom/process_atom_table.h"
#include "engine/controller/manager.h"
#include "engine/core/debug/manager/debug_output_device.h"
#include "engine/core/debug/manager/manager.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_state.h"

namespace sk {
namespace {

// Brings the process-wide services up in a fixed order and takes them down again. SKCoreStart runs
// the optional memory hook, creates the debug manager and the atom table, calls SKHWInit for the
// window and devices, and opens the arena manager last; SKCoreStop closes the arena manager first
// and destroys the debug manager last. The window may belong to the caller or be created here, and
// a flag in the shared skeleton state records which, so that shutdown destroys only a window made
// here.
constexpr const char* kWindowClassName = "QvAppClass";
constexpr size_t kArenaManagerBufferSize = 16384;
// Static storage handed to qvArenaOpen, so it outlives the arena manager and is never freed.
alignas(16) uint8_t gArenaManagerBuffer[kArenaManagerBufferSize];

bool CreateOrAdoptWindow() {
  SKAppInfo* info = SKGetAppInfo();
  detail::SkeletonState& s = detail::State();
  if (info->window) {
    // An existing window only has its procedure replaced, so that its messages reach SKWindowProc.
    // No class is registered for it.
    if (!platform::SetClassWindowProc(info->window, SKWindowProc)) return false;
    s.windowCreatedHere = false;
    return true;
  }
  platform::WindowClass windowClass;
  windowClass.name = kWindowClassName;
  windowClass.procedure = SKWindowProc;
  windowClass.icon = info->classIcon;
  windowClass.cursor = info->classCursor;
  // The class must exist before CreateAppWindow can name it.
  if (!platform::RegisterWindowClass(windowClass)) return false;
  platform::WindowCreateParams params;
  params.className = kWindowClassName;
  params.title = info->title;
  params.style = info->windowStyle;
  params.clientWidth = info->width;
  params.clientHeight = info->height;
  params.parent = info->parentWindow;
  info->window = platform::CreateAppWindow(params);
  if (!info->window) {
    // Undoes the registration, so a later attempt does not meet a class left over from this one.
    platform::UnregisterWindowClass(kWindowClassName);
    return false;
  }
  s.windowCreatedHere = true;
  return true;
}

}  // namespace

// Clears the event handler table, so handlers have to be registered after this call and again
// after each restart.
int32_t SKHWInit() {
  detail::SkeletonState& s = detail::State();
  for (auto& h : s.handlers) h = nullptr;
  s.handlerCount = 0;
  // Polling starts afresh: no key is taken as held and the first mouse
  // poll only primes.
  for (auto& k : s.previousKeys) k = 0;
  for (auto& b : s.previousMouseButtons) b = 0;
  s.firstMousePollDone = false;
  s.previousActiveTaken = false;
  s.performanceFrequency = detail::ReadPerformanceFrequency();
  // The 1 ms timer resolution is what this platform's clocks give anyway.
  if (!CreateOrAdoptWindow()) return 0;
  // Created after the window, so a window failure returns with no device or controller manager to
  // release.
  s.debugDevice = new qv::core::debug::DebugOutputDevice();
  qv::core::controller::Options options;
  options.allocator = qv::GetDefaultAllocator();
  options.xInput = 0;
  qv::core::controller::Manager::CreateInstance(options);
  return 1;
}

int32_t SKHWTerm() {
  detail::SkeletonState& s = detail::State();
  SKAppInfo* info = SKGetAppInfo();
  if (s.windowCreatedHere) {
    platform::DestroyAppWindow(info->window);
    platform::UnregisterWindowClass(kWindowClassName);
    // SKHWInit adopts any nonzero window handle, so a destroyed one must not stay here for the
    // next start.
    info->window = 0;
    s.windowCreatedHere = false;
  }
  delete s.debugDevice;
  s.debugDevice = nullptr;
  qv::core::controller::Manager::DestroyInstance();
  for (auto& h : s.handlers) h = nullptr;
  s.handlerCount = 0;
  return 1;
}

int32_t SKCoreStart(qv::core::arena::ArenaIdMap* arenaIdMap) {
  // The hook is optional. When it fails, nothing has been created yet, so there is nothing to
  // undo.
  if (SKGetAppHooks().memorySystemInit && !SKGetAppHooks().memorySystemInit()) {
    SKErrorMessage("SKMemorySystemInit Failed.");
    return 0;
  }
  qv::core::debug::Manager::CreateInstance(qv::GetDefaultAllocator());
  qv::core::atom::InitializeProcessAtomTable();
  if (!SKHWInit()) {
    SKErrorMessage("SKHWInit Failed.");
    return 0;
  }
  // A null map selects the default one. The callbacks are registered once the manager is open; a
  // failed registration is reported, but the start goes on and returns 1.
  qv::core::arena::qvArenaOpen(gArenaManagerBuffer, sizeof gArenaManagerBuffer,
                               arenaIdMap ? arenaIdMap : qv::core::arena::GetDefaultArenaIdMap());
  // The foundation's own stored types (the bit table, the sections) load and save from here on.
  if (!qv::core::arena::RegisterArenaReadCallbacks() || !qv::core::arena::RegisterArenaWriteCallbacks())
    SKErrorMessage("The arena callbacks could not be registered.");
  SKInfoMessage("Core modules started successfully.");
  return 1;
}

int32_t SKCoreStop() {
  qv::core::arena::qvArenaClose();
  if (!SKHWTerm()) {
    SKErrorMessage("SKHWTerm Failed.");
    return 0;
  }
  // Comes after SKHWTerm, which deletes the debug output device, so the manager outlives that
  // device.
  qv::core::debug::Manager::DestroyInstance();
  SKInfoMessage("Core modules stopped successfully.");
  return 1;
}

}  // namespace sk
