// The state observer of an extension facade whose manager lives exactly in
// the SDK states Unsuspending, Passive and Front End (6 to 8). The manager
// goes in StateChanging when the SDK falls from above Suspended to below
// Unsuspending, and a new one comes in StateChanged when the SDK rises from
// Suspended or below to Unsuspending or above; every other change leaves the
// manager alone (Passive to Front End keeps it).
//
// A facade derives from this observer and registers it with the SDK facade;
// it only says how its manager is made and dropped. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/game_facade.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/state/quib_state.h"

namespace Quib {

inline constexpr int32_t kExtensionManagerFirstState = QUIB_STATE_UNSUSPENDING;

// True when a change from oldState to newState leaves the manager's states.
inline bool LeavesExtensionManagerStates(int32_t oldState, int32_t newState) {
    return oldState >= kExtensionManagerFirstState && newState < kExtensionManagerFirstState;
}
// True when a change enters them from below.
inline bool EntersExtensionManagerStates(int32_t oldState, int32_t newState) {
    return oldState < kExtensionManagerFirstState && newState >= kExtensionManagerFirstState;
}

class ExtensionManagerObserver : public QuibStateChangeObserver {
  public:
    void StateChanging(int32_t oldState, int32_t newState) override {
        if (LeavesExtensionManagerStates(oldState, newState)) ReleaseManager();
    }
    void StateChanged(int32_t oldState, int32_t newState) override {
        if (EntersExtensionManagerStates(oldState, newState)) CreateManager();
    }

  protected:
    // Makes the manager and keeps it (usually NewExtensionManager below).
    virtual void CreateManager() = 0;
    // Drops the facade's reference; the last one deletes the manager, and
    // one still owned by the collector goes at its next collection.
    virtual void ReleaseManager() = 0;
};

// A manager from the SDK's default heap, handed to the collector; the
// caller keeps it in a RefPtr. Null when the heap is out of memory.
template <class Manager, class... Args>
Manager* NewExtensionManager(const char* file, int line, Args&&... args) {
    Manager* manager = new (file, line, 0, GetDefaultMemoryStrategy()) Manager(static_cast<Args&&>(args)...);
    return manager != nullptr ? AutoRelease(manager) : nullptr;
}

}  // namespace Quib
