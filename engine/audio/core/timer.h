// Per-frame callbacks of the audio core. A TimerHandle embedded in its owner
// is enabled into one of two stages (before or after the frame's commands);
// timer clients are objects linked into the System that get Update each
// frame. Everything here runs inside the System lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/audio/core/collection.h"
#include "engine/audio/core/link_list.h"

namespace qv::audio::core {

class System;

enum TimerStage : uint8_t {
    TIMERSTAGE_BEFORECOMMANDS = 0,
    TIMERSTAGE_AFTERCOMMANDS = 1,
    TIMERSTAGE_MAX = 2,
    TIMERSTAGE_NONE = 3,
};

using TimerCallback = void (*)(void* userData, float frameDuration);

struct TimerHandle {
    TimerHandle() = default;
    ~TimerHandle();
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;

    CollectionHandle mItemHandle;  // pNode null while not enabled
    TimerCallback callback = nullptr;
    void* userData = nullptr;
    const char* name = "Unknown";
    uint32_t lastCycles = 0;
    uint8_t mStage = TIMERSTAGE_NONE;
    uint8_t hidden = 0;

    static TimerHandle* FromItem(CollectionHandle* item) {
        return reinterpret_cast<TimerHandle*>(reinterpret_cast<uint8_t*>(item) - offsetof(TimerHandle, mItemHandle));
    }
};

// Objects that want Update once per frame; the first operation is unused.
class TimerClient;
struct TimerClientNode {
    LinkNode link;  // first, so the list node is the record's address
    TimerClient* owner;
};

class TimerClient {
  public:
    TimerClient() { mTimerNode.owner = this; }
    virtual ~TimerClient() = default;
    virtual void Update(float frameDuration) = 0;
    TimerClientNode mTimerNode{};
};

class TimerManager {
  public:
    explicit TimerManager(System* system);

    // True on failure (handle left untouched).
    bool AddTimer(TimerHandle* handle, TimerCallback callback, void* userData, const char* name, int stage,
                  uint8_t hidden);
    void RemoveTimer(TimerHandle* handle);
    void ExecuteTimers(int stage);
    void Compact();
    void SetFrameDuration(float duration) { mFrameDuration = duration; }
    float GetFrameDuration() const { return mFrameDuration; }
    Collection& GetStage(int stage) { return mStages[stage]; }
    // Clears both stages and gives their blocks back.
    void Destroy();

  private:
    System* mpSystem;
    Collection mStages[TIMERSTAGE_MAX];
    float mFrameDuration = -1.0f;
    TimerHandle* mpCurrent = nullptr;
    int32_t mDeferredStage = 0;
    CollectionNode* mpDeferredRemovalNode = nullptr;
};

// Visits the timers of stage 0 then stage 1 that are not hidden.
class TimerIterator {
  public:
    explicit TimerIterator(System* system);
    TimerHandle* Get() const;
    TimerHandle* Next();

  private:
    void SkipToVisible();
    System* mpSystem;
    CollectionNode* mpCurrentNode = nullptr;
    int mStage = -1;
};

}  // namespace qv::audio::core
