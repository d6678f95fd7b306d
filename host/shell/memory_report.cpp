// The memory system's end: the debug configuration reports, once the
// process exits, the blocks that the engine's default heap still holds.
#include <cstdio>

#include "engine/core/memory/memory_hooks.h"
#include "engine/core/ref/ref_table.h"
#include "engine/skeleton/skeleton.h"
#include "host/shell/shell.h"
#include "platform/debug/debug_output.h"

namespace voro {
#if ZQ_DEBUG
namespace {

// Reports as the process exits, or as the library is unloaded if that
// comes first. A static object's end is tied to this library, where an
// atexit handler may not be (ThreadSanitizer registers those with the
// process, to run after the library's code is gone).
struct LeakReportAtExit {
  ~LeakReportAtExit() {
    if (int32_t (*term)() = sk::SKGetAppHooks().memorySystemTerm) term();
  }
};

}  // namespace
#endif

int32_t SKMemorySystemTerm() {
  // The reference table keeps its storage for the whole process; by now no
  // image holds a handle, and a block still live shows up as a leak.
  qv::core::ref::RefTable::ReleaseStorage();
  const uint32_t blocks = QvGetDefaultHeapBlockCount();
  if (blocks == 0) return 1;
  char text[128];
  std::snprintf(text, sizeof text, "Detected memory leaks!\n%u blocks of the default heap are still allocated.\n",
                blocks);
  platform::DebugOutput(text);
  return 1;
}

void RegisterLeakReportAtExit() {
#if ZQ_DEBUG
  static LeakReportAtExit report;
#endif
}

}  // namespace voro
