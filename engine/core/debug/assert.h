// Assertion, trace and message dispatch of the engine, and the separate
// VY_ASSERT facility of the SDK and the host.
//
// A failed check builds an AssertRecord on the stack and reports it through
// the one replaceable assert hook; the hook answers whether to break. Without
// a hook every failed check asks for a break. A break happens only when a
// debugger is attached; either way execution continues with the next
// statement, so every caller is written to go on after its checks.
// The hooks are plain pointers set during start-up and only read afterwards.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace qv::core::debug {

class Channel;

using TraceHook = void (*)(const char* channelName, const char* file, int line, const char* format,
                           va_list args);
using MessageHook = void (*)(Channel* channel, const char* file, int line, const char* format,
                             va_list args);
using AssertHook = bool (*)(const char* expression, const char* file, const char* function, int line,
                            const char* format, va_list args, int breakFlags);

void SetTraceHook(TraceHook hook);
void SetMessageHook(MessageHook hook);
void SetAssertHook(AssertHook hook);
TraceHook GetTraceHook();
MessageHook GetMessageHook();
AssertHook GetAssertHook();

void DispatchTrace(const char* channelName, const char* file, int line, const char* format, va_list args);
void DispatchMessage(Channel* channel, const char* file, int line, const char* format, va_list args);
bool DispatchAssert(const char* expression, const char* file, const char* function, int line,
                    const char* format, va_list args, int breakFlags);

// Bit 0 asks for a debug break; non-fatal checks pass kBreakNever.
enum : int { kBreakOnFailure = 1, kBreakNever = 2 };

struct AssertRecord {
    const char* expression;
    const char* file;
    const char* function;
    int line;
    int breakFlags;

    // Passes the record and the message (null format: no message) to the
    // dispatch; true asks the caller to break.
    bool Report(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    bool Report() const;
};

struct MessageRecord {
    const char* channelName;
    const char* file;
    Channel* channel;
    int line;

    MessageRecord(const char* file_, int line_, Channel* channel_)
        : channelName(nullptr), file(file_), channel(channel_), line(line_) {}
    MessageRecord(const char* file_, int line_, const char* channelName_)
        : channelName(channelName_), file(file_), channel(nullptr), line(line_) {}
    // A null channel: the Manager's default channel.
    MessageRecord(const char* file_, int line_, std::nullptr_t)
        : channelName(nullptr), file(file_), channel(nullptr), line(line_) {}

    // To the channel object (null: the Manager's default channel).
    void Print(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // To the channel named by the record.
    void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
};

// Breaks into an attached debugger; the continuation point of every check.
void BreakIfDebugging();

}  // namespace qv::core::debug

namespace Vy {

using AssertFailureHandler = bool (*)(const char* expression, const char* file, int line,
                                      const char* function, const char* format, va_list args);

void SetAssertFailureHandler(AssertFailureHandler handler);
AssertFailureHandler GetAssertFailureHandler();
// Prints "<file>(<line>) : VY_ASSERT failed: '<expr>' in function: <fn>\n, message: <msg>"
// to standard output, each text cut at 2048 characters; answers true (break).
bool DefaultAssertFailureHandler(const char* expression, const char* file, int line,
                                 const char* function, const char* format, va_list args);

struct AssertFailureInfo {
    const char* expression;
    const char* function;
    const char* file;
    int line;

    bool Report(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    bool Report() const;
};

}  // namespace Vy

// Engine checks. Compiled out in the release configuration.
#if defined(ZQ_DEBUG)
// The expression is turned into text at the outermost macro, before any of
// its macros (NULL, for one) are expanded.
#define QV_ASSERT_IMPL(expr, text, flags, ...)                                                     \
    do {                                                                                           \
        if (!(expr)) {                                                                             \
            const ::qv::core::debug::AssertRecord qv_assert_record_{text, __FILE__, __func__,      \
                                                                   __LINE__, (flags)};             \
            if (qv_assert_record_.Report(__VA_ARGS__)) ::qv::core::debug::BreakIfDebugging();      \
        }                                                                                          \
    } while (0)
#define QV_ASSERT_FLAGS(expr, flags, ...) QV_ASSERT_IMPL(expr, #expr, flags, __VA_ARGS__)
#define QV_ASSERT(expr) QV_ASSERT_IMPL(expr, #expr, ::qv::core::debug::kBreakOnFailure)
#define QV_ASSERT_MSG(expr, ...) QV_ASSERT_IMPL(expr, #expr, ::qv::core::debug::kBreakOnFailure, __VA_ARGS__)
#define QV_FAIL_MSG(...) QV_ASSERT_MSG(false, __VA_ARGS__)

#define VY_ASSERT(expr)                                                                            \
    do {                                                                                           \
        if (!(expr)) {                                                                             \
            const ::Vy::AssertFailureInfo vy_assert_info_{#expr, __func__, __FILE__, __LINE__};    \
            if (vy_assert_info_.Report()) ::qv::core::debug::BreakIfDebugging();                   \
        }                                                                                          \
    } while (0)
#define VY_ASSERT_MSG(expr, ...)                                                                   \
    do {                                                                                           \
        if (!(expr)) {                                                                             \
            const ::Vy::AssertFailureInfo vy_assert_info_{#expr, __func__, __FILE__, __LINE__};    \
            if (vy_assert_info_.Report(__VA_ARGS__)) ::qv::core::debug::BreakIfDebugging();        \
        }                                                                                          \
    } while (0)
#else
#define QV_ASSERT_FLAGS(expr, flags, ...) ((void)0)
#define QV_ASSERT(expr) ((void)0)
#define QV_ASSERT_MSG(expr, ...) ((void)0)
#define QV_FAIL_MSG(...) ((void)0)
#define VY_ASSERT(expr) ((void)0)
#define VY_ASSERT_MSG(expr, ...) ((void)0)
#endif

// Traces to a named channel and prints to a channel object (null: default).
#define QV_TRACE(channelName, ...) ::qv::core::debug::MessageRecord(__FILE__, __LINE__, channelName).Trace(__VA_ARGS__)
#define QV_PRINT(channel, ...) ::qv::core::debug::MessageRecord(__FILE__, __LINE__, channel).Print(__VA_ARGS__)
