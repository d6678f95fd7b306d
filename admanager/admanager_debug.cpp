// Formatting of the ad manager's messages.
#include "admanager/admanager_debug.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace AdManager {
namespace {
// Not owned: the host's object must outlive its use here, or be replaced by null first.
std::atomic<AdManagerDebugInterface*> s_pDebug{nullptr};
}

void SetDebugInterface(AdManagerDebugInterface* debug) { s_pDebug = debug; }
AdManagerDebugInterface* GetDebugInterface() { return s_pDebug.load(); }

void AdPrint(const char* format, ...) {
    // Loaded once, so the null check and the call use the same pointer even if another thread
    // changes the interface in between.
    AdManagerDebugInterface* debug = s_pDebug.load();
    if (debug == nullptr) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters and stay terminated.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Passed as an argument so that percent signs in the finished text are not formatted again.
    debug->Print("%s", text);
}

void AdReport(int level, const char* expression, const char* file, int line, const char* format, ...) {
    AdManagerDebugInterface* debug = s_pDebug.load();
    if (debug == nullptr) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    debug->SetAssertionMessage("%s", text);
    debug->Assert(level, expression, file, line);
}

}  // namespace AdManager
