// What the Manager does with a failed engine check.
#pragma once

#include <cstdarg>

namespace qv::core::debug {

class IAssertHandler {
  public:
    // True asks the checking code to break into the debugger.
    virtual bool HandleAssert(const char* expression, const char* file, const char* function, int line,
                              const char* format, va_list args, int breakFlags) = 0;
    virtual ~IAssertHandler() = default;
};

// Prints "<file>(<line>): Assert <expr> in function <fn>:", a tab and the
// message, and a newline on the default channel; answers bit 0 of the flags.
class DefaultAssertHandler final : public IAssertHandler {
  public:
    bool HandleAssert(const char* expression, const char* file, const char* function, int line,
                      const char* format, va_list args, int breakFlags) override;
};

}  // namespace qv::core::debug
