// Debug output of the process: what the system writes "to the debugger".
// Text goes to stderr and, once a log file is opened, to that file as well;
// notes of the library's progress go only to the log file, and to stderr
// too from the notes verbosity on. The environment's ZQ_LOG_FILE (the sample
// host's --log) names the log file, opened (emptied) at the first output.
// Safe to call from any thread; writes are serialised by one internal lock.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace platform {

// Writes `length` bytes of `text`; the text need not be terminated.
void DebugOutput(const char* text, size_t length);
// Writes a terminated text.
void DebugOutput(const char* text);

// A note: the log file, and stderr from the notes verbosity on.
void DebugNote(const char* text, size_t length);
void DebugNote(const char* text);
// A note formatted as printf does, at most 1023 bytes of it.
void DebugNotef(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugNoteV(const char* format, va_list args);

// Copies debug output to `path` from now on (appending); false when the file
// cannot be opened. A null path closes the current log file.
bool SetDebugLogFile(const char* path);

// How much the library says beyond the texts it must print, from the
// environment's ZQ_VERBOSITY (the sample host's --verbosity), read at each
// call: 0 (unset or not a number) those texts only; 1 also its own notes
// of start-up steps and progress; 2 also the generated shader code.
constexpr int kVerbosityNotes = 1;
constexpr int kVerbosityDebug = 2;
int DebugVerbosity();

// True when a tracer (a debugger) is attached to this process.
bool IsDebuggerAttached();

// Breaks into the debugger when one is attached; otherwise does nothing, so a
// failed check reported without a debugger lets the program continue.
void DebugBreakIfAttached();

}  // namespace platform
