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

std::mutex gOutputLock;     // guards gLogFile, gLogNamed and the order of writes
FILE* gLogFile = nullptr;
bool gLogNamed = false;     // ZQ_LOG_FILE was looked at, or a file was set

// The log file ZQ_LOG_FILE names, opened at the first output; the lock is held.
FILE* LogFile() {
    if (!gLogNamed) {
        gLogNamed = true;
        const char* path = std::getenv("ZQ_LOG_FILE");
        if (path != nullptr && path[0] != '\0') {
            gLogFile = fopen(path, "wb");
            if (gLogFile == nullptr) fprintf(stderr, "debug output: cannot write the log file %s\n", path);
        }
    }
    return gLogFile;
}

void Write(const char* text, size_t length, bool toTerminal) {
    if (text == nullptr || length == 0) return;
    std::lock_guard<std::mutex> lock(gOutputLock);
    if (toTerminal) fwrite(text, 1, length, stderr);
    if (FILE* log = LogFile()) {
        fwrite(text, 1, length, log);
        fflush(log);
    }
}

}  // namespace

void DebugOutput(const char* text, size_t length) { Write(text, length, true); }

void DebugOutput(const char* text) {
    if (text != nullptr) DebugOutput(text, strlen(text));
}

void DebugNote(const char* text, size_t length) { Write(text, length, DebugVerbosity() >= kVerbosityNotes); }

void DebugNote(const char* text) {
    if (text != nullptr) DebugNote(text, strlen(text));
}

void DebugNoteV(const char* format, va_list args) {
    char text[1024];
    const int length = vsnprintf(text, sizeof text, format, args);
    if (length > 0) DebugNote(text, length < int(sizeof text) ? size_t(length) : sizeof text - 1);
}

void DebugNotef(const char* format, ...) {
    va_list args;
    va_start(args, format);
    DebugNoteV(format, args);
    va_end(args);
}

bool SetDebugLogFile(const char* path) {
    std::lock_guard<std::mutex> lock(gOutputLock);
    gLogNamed = true;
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
