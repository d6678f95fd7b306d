// The online tracker: a replaceable sink for the starts and ends of online
// sessions and games. The default one does nothing.
#pragma once

#include <cstdint>

namespace Quib {

class OnlineTracker {
  public:
    virtual ~OnlineTracker() = default;
    virtual void Hook1() {}
    virtual void Hook2(int32_t) {}
    virtual bool IsLevelEnabled(int32_t, int32_t, int32_t) { return true; }
    virtual void Hook4(int32_t) {}
    virtual void Printf(const char*, ...) {}
    virtual void Hook6(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
    virtual void Hook7(int32_t, int32_t) {}
    virtual void Hook8(int32_t, int32_t, int32_t, int32_t, int32_t) {}
    virtual void OnlineSessionStarted(const char*, int32_t, int32_t, const char*, int32_t, int32_t) {}
    virtual void OnlineSessionEnded() {}
    virtual void OnlineGameStarted(int32_t, int32_t) {}
    virtual void OnlineGameEnded() {}
    virtual void Hook13(int32_t) {}

    // The tracker in use; `replacement` (when not null) takes the place of
    // the current one, which the caller keeps owning.
    static OnlineTracker* Get(OnlineTracker* replacement = nullptr);
};

}  // namespace Quib
