// The three dispatch hooks and the VY_ASSERT handler.
#include "engine/core/debug/assert.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/debug/debug_output.h"

namespace qv::core::debug {
namespace {

// Any thread dispatches while the debug Manager (re)installs the hooks, so
// each pointer is read and written whole.
std::atomic<TraceHook> gTraceHook{nullptr};
std::atomic<MessageHook> gMessageHook{nullptr};
std::atomic<AssertHook> gAssertHook{nullptr};

}  // namespace

void SetTraceHook(TraceHook hook) { gTraceHook = hook; }
void SetMessageHook(MessageHook hook) { gMessageHook = hook; }
void SetAssertHook(AssertHook hook) { gAssertHook = hook; }
TraceHook GetTraceHook() { return gTraceHook; }
MessageHook GetMessageHook() { return gMessageHook; }
AssertHook GetAssertHook() { return gAssertHook; }

void DispatchTrace(const char* channelName, const char* file, int line, const char* format, va_list args) {
    // Loaded once, so the pointer tested is the one called even if another thread replaces the
    // hook in between.
    const TraceHook hook = gTraceHook;
    if (hook != nullptr) hook(channelName, file, line, format, args);
}

void DispatchMessage(Channel* channel, const char* file, int line, const char* format, va_list args) {
    const MessageHook hook = gMessageHook;
    if (hook != nullptr) hook(channel, file, line, format, args);
}

bool DispatchAssert(const char* expression, const char* file, const char* function, int line,
                    const char* format, va_list args, int breakFlags) {
    const AssertHook hook = gAssertHook;
    // With no hook installed, a failed check still asks for a break.
    if (hook == nullptr) return true;
    return hook(expression, file, function, line, format, args, breakFlags);
}

// The answer is kept in a local because va_end has to run before returning.
bool AssertRecord::Report(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const bool doBreak = DispatchAssert(expression, file, function, line, format, args, breakFlags);
    va_end(args);
    return doBreak;
}

// The null format reaches the hook as it is, so a hook must test it before formatting.
bool AssertRecord::Report() const { return Report(nullptr); }

// Passes on only the channel pointer; a name stored in the record is not used here, whereas Trace
// uses only the name.
void MessageRecord::Print(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    DispatchMessage(channel, file, line, format, args);
    va_end(args);
}

void MessageRecord::Trace(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    DispatchTrace(channelName, file, line, format, args);
    va_end(args);
}

void BreakIfDebugging() { platform::DebugBreakIfAttached(); }

}  // namespace qv::core::debug

namespace Vy {
namespace {

// Starts at the default handler, so VY_ASSERT reports without any set-up. Unlike the hooks above
// it is a plain pointer, not an atomic.
AssertFailureHandler gAssertFailureHandler = DefaultAssertFailureHandler;

constexpr size_t kAssertTextSize = 2048;

}  // namespace

void SetAssertFailureHandler(AssertFailureHandler handler) { gAssertFailureHandler = handler; }
AssertFailureHandler GetAssertFailureHandler() { return gAssertFailureHandler; }

bool DefaultAssertFailureHandler(const char* expression, const char* file, int line,
                                 const char* function, const char* format, va_list args) {
    // Zeroed so that a null format leaves an empty message.
    char message[kAssertTextSize] = {};
    if (format != nullptr) vsnprintf(message, sizeof message, format, args);
    char text[kAssertTextSize] = {};
    // Null strings are replaced, since %s must not be given one. The prefix shares the 2048 bytes,
    // so a long message can be cut a second time here.
    snprintf(text, sizeof text, "%s(%d) : VY_ASSERT failed: '%s' in function: %s\n, message: %s",
             file ? file : "", line, expression ? expression : "", function ? function : "", message);
    // The finished text is written as it is, never used as a format.
    fwrite(text, 1, strlen(text), stdout);
    // Flushed now so the text is out before the caller breaks.
    fflush(stdout);
    return true;
}

// A null handler silences VY_ASSERT and answers false, the opposite of DispatchAssert without a
// hook. The argument order differs too: here line comes before function.
bool AssertFailureInfo::Report(const char* format, ...) const {
    if (gAssertFailureHandler == nullptr) return false;
    va_list args;
    va_start(args, format);
    const bool doBreak = gAssertFailureHandler(expression, file, line, function, format, args);
    va_end(args);
    return doBreak;
}

bool AssertFailureInfo::Report() const { return Report(nullptr); }

}  // namespace Vy
