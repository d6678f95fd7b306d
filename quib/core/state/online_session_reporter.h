// The online-session reporter: one process-wide object that hears of SDK
// state changes and of the start and end of each online session. The lobby
// and game modules may install an implementation; the built-in one does
// nothing. None of its operations fails.
#pragma once

#include <cstdint>

namespace Quib {

class OnlineSessionReporter {
  public:
    // Whether texts of this level (and the two further values) are taken.
    virtual bool IsLevelEnabled(int32_t, int32_t, int32_t) { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) {}
    virtual void SessionStart(const char* serverAddress, int32_t port, int32_t reserved1, const char* persona,
                              int32_t reserved2, int32_t reserved3) {}
    virtual void SessionEnd() {}
    virtual ~OnlineSessionReporter() = default;
};

// The installed reporter, or the built-in one; null restores the built-in.
OnlineSessionReporter* GetOnlineSessionReporter();
void SetOnlineSessionReporter(OnlineSessionReporter* reporter);

}  // namespace Quib
