// The thread library's own check report. A failed check passes its
// expression text to the installed handler, or without one writes it to the
// debug output and breaks into an attached debugger; either way the
// operation then goes on. Checks stay on in every configuration: several of
// them guard a refusal that the caller depends on.
#pragma once

namespace Vy::Thread {

using AssertionHandler = bool (*)(const char* expression, void* context);

// Installs the handler (null restores the default report).
void SetAssertionHandler(AssertionHandler handler, void* context);
// Reports a failed check; the handler's answer, or false by default.
bool AssertionFailure(const char* expression);

}  // namespace Vy::Thread

#define VY_THREAD_CHECK(expr)                                                                      \
    do {                                                                                           \
        if (!(expr)) ::Vy::Thread::AssertionFailure(#expr);                                        \
    } while (0)
// Reports a check under a text of its own (where the code differs from the text).
#define VY_THREAD_CHECK_TEXT(expr, text)                                                           \
    do {                                                                                           \
        if (!(expr)) ::Vy::Thread::AssertionFailure(text);                                         \
    } while (0)
