// Test helper: while alive, records every failed engine check and every
// message and trace that reaches the dispatch, and answers "no break".
// Restores the previous hooks when it goes. One at a time per process.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/debug/assert.h"

namespace zqtest {

// Routes the engine's assert, message and trace hooks into three vectors that a test reads
// directly or through the query methods. The hooks are static functions with no object argument,
// so they find the living capture through sCurrent. The constructor saves the hooks it finds
// before setting its own, and the destructor puts those back.
class DispatchCapture {
  public:
    struct Assert {
        std::string expression;
        std::string message;
        int breakFlags;
    };

    DispatchCapture()
        : mPrevAssert(qv::core::debug::GetAssertHook()),
          mPrevMessage(qv::core::debug::GetMessageHook()),
          mPrevTrace(qv::core::debug::GetTraceHook()) {
        // Set before any hook goes in, because the hooks use this pointer without a null check.
        sCurrent = this;
        qv::core::debug::SetAssertHook(OnAssert);
        qv::core::debug::SetMessageHook(OnMessage);
        qv::core::debug::SetTraceHook(OnTrace);
    }
    ~DispatchCapture() {
        // The old hooks return first and sCurrent is cleared last, the reverse of the
        // constructor's order.
        qv::core::debug::SetAssertHook(mPrevAssert);
        qv::core::debug::SetMessageHook(mPrevMessage);
        qv::core::debug::SetTraceHook(mPrevTrace);
        sCurrent = nullptr;
    }
    DispatchCapture(const DispatchCapture&) = delete;
    DispatchCapture& operator=(const DispatchCapture&) = delete;

    std::vector<Assert> asserts;
    std::vector<std::string> messages;  // printed to a channel object (null: default)
    std::vector<std::string> traces;    // "<channel>: <text>"

    bool Reported(const std::string& expression) const {
        for (const Assert& a : asserts)
            if (a.expression == expression) return true;
        return false;
    }
    // Looks at the formatted texts of failed checks, not at the messages vector, and needs the
    // whole text to match.
    bool ReportedMessage(const std::string& text) const {
        for (const Assert& a : asserts)
            if (a.message == text) return true;
        return false;
    }
    // Whether a deprecation notice was printed.
    bool NoticedDeprecation() const {
        for (const std::string& m : messages)
            if (m.find("Deprecated function") != std::string::npos) return true;
        return false;
    }
    // Empties the records but leaves the hooks installed, so a test can look at one step at a
    // time.
    void Clear() {
        asserts.clear();
        messages.clear();
        traces.clear();
    }

  private:
    static std::string Format(const char* format, va_list args) {
        if (format == nullptr) return {};
        char text[4096];
        // Cuts longer texts to 4095 characters plus the terminator.
        vsnprintf(text, sizeof text, format, args);
        return text;
    }
    static bool OnAssert(const char* expression, const char*, const char*, int, const char* format, va_list args,
                         int breakFlags) {
        sCurrent->asserts.push_back({expression, Format(format, args), breakFlags});
        return false;
    }
    static void OnMessage(qv::core::debug::Channel*, const char*, int, const char* format, va_list args) {
        sCurrent->messages.push_back(Format(format, args));
    }
    static void OnTrace(const char* channel, const char*, int, const char* format, va_list args) {
        // Channel "net" with the text "up" is stored as "net: up".
        sCurrent->traces.push_back(std::string(channel ? channel : "(null)") + ": " + Format(format, args));
    }

    static inline DispatchCapture* sCurrent = nullptr;
    qv::core::debug::AssertHook mPrevAssert;
    qv::core::debug::MessageHook mPrevMessage;
    qv::core::debug::TraceHook mPrevTrace;
};

}  // namespace zqtest
