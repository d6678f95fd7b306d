// The SDK's states: a ladder from None to Front End. A higher state contains
// every lower one (in Unsuspending the module groups of Disconnected, Connected
// to ISP, Connected to Lobby and Suspended exist as well), so states compare
// as numbers.
#pragma once

#include <cstdint>

namespace Quib {

enum QuibStateValue : int32_t {
    QUIB_STATE_NONE = 0,
    QUIB_STATE_DISCONNECTED = 1,
    QUIB_STATE_CONNECTED_TO_ISP = 2,
    QUIB_STATE_CONNECTING_TO_LOBBY = 3,
    QUIB_STATE_CONNECTED_TO_LOBBY = 4,
    QUIB_STATE_SUSPENDED = 5,
    QUIB_STATE_UNSUSPENDING = 6,
    QUIB_STATE_PASSIVE = 7,
    QUIB_STATE_FRONT_END = 8,
};

struct QuibState {
    // "None" ... "Front End"; any other value is reported and named "Unknown".
    static const char* GetName(int32_t state);
};

// Told before and after every state change, in registration order.
class QuibStateChangeObserver {
  public:
    virtual void StateChanging(int32_t oldState, int32_t newState) = 0;
    virtual void StateChanged(int32_t oldState, int32_t newState) = 0;
    virtual ~QuibStateChangeObserver() = default;
};

}  // namespace Quib
