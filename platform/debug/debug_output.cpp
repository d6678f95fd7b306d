// Debug output over stderr and an optional log file; debugger detection reads
// TracerPid from /proc/self/status.
#include "platform/debug/debug_output.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

std::mutex gOutputLock;     // guards gLogFile and the order of writes
FILE* gLogFile = nullptr;

}  // namespace

void DebugOutput(const char* text, size_t length) {
    if (text == nullptr || length == 0) return;
    std::lock_guard<std::mutex> lock(gOutputLock);
    fwrite(text, 1, length, stderr);
    if (gLogFile != nullptr) {
        fwrite(text, 1, length, gLogFile);
        fflush(gLogFile);
    }
}

void DebugOutput(const char* text) {
    if (text != nullptr) DebugOutput(text, strlen(text));
}

bool SetDebugLogFile(const char* path) {
    std::lock_guard<std::mutex> lock(gOutputLock);
    if (gLogFile != nullptr) {
        fclose(gLogFile);
        gLogFile = nullptr;
    }
    if (path == nullptr) return true;
    gLogFile = fopen(path, "ab");
    return gLogFile != nullptr;
}

int DebugVerbosity() {
    const char* setting = std::getenv("ZQ_VERBOSITY");
    if (setting == nullptr) return 0;
    char* end = nullptr;
    const long level = std::strtol(setting, &end, 10);
    if (end == setting || *end != '\0' || level < 0) return 0;
    return level > kVerbosityDebug ? kVerbosityDebug : static_cast<int>(level);
}

bool IsDebuggerAttached() {
    FILE* status = fopen("/proc/self/status", "r");
    if (status == nullptr) return false;
    char line[256];
    bool attached = false;
    while (fgets(line, sizeof line, status) != nullptr) {
        if (strncmp(line, "TracerPid:", 10) == 0) {
            attached = strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    fclose(status);
    return attached;
}

void DebugBreakIfAttached() {
    if (!IsDebuggerAttached()) return;
    // A debugger sees the trap before any handler and keeps it from the
    // program. A tracer that is no debugger (strace) passes it on, and the
    // default action would end the process; a no-op handler lets it go on.
    struct sigaction current {};
    if (sigaction(SIGTRAP, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = [](int) {};
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGTRAP, &ignore, nullptr);
    }
    raise(SIGTRAP);
}

}  // namespace platform
