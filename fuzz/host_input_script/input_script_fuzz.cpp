// The sample host's input script reader (--events) on any text: it either
// refuses the text naming a line, or every event it takes is one the host
// can deliver (a frame from 0, a known key, a size and a wait in range).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/host_sample/scripted_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<ScriptedEvent> events;
  std::string error;
  const bool read = ParseInputScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &events, &error);
  if (!read && error.rfind("fuzz:", 0) != 0) std::abort();
  if (!read) return 0;
  for (const ScriptedEvent& e : events) {
    if (e.frame < 0) std::abort();
    switch (e.kind) {
      case ScriptedEvent::Kind::kKeyDown:
      case ScriptedEvent::Kind::kKeyUp:
        if (e.scancode <= 0) std::abort();
        break;
      case ScriptedEvent::Kind::kSize:
        if (e.x < 64 || e.x > 8192 || e.y < 64 || e.y > 8192) std::abort();
        break;
      case ScriptedEvent::Kind::kWait:
        if (e.milliseconds < 0 || e.milliseconds > 60000) std::abort();
        break;
      default: break;
    }
  }
  return 0;
}
