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

class QuibStateChangeObserver;

// The list a state observer is on. The observer leaves it as it goes.
class QuibStateObserverList {
  public:
    virtual void RemoveStateObserver(QuibStateChangeObserver* observer) = 0;

  protected:
    ~QuibStateObserverList() = default;
};

// Told before and after every state change, in registration order. An
// observer still on the list when it is destroyed takes itself off (an
// observer may be freed from inside a notification, by a call out that
// drops the last reference to it), so no notification reaches an observer
// that has gone, whoever forgot to remove it.
class QuibStateChangeObserver {
  public:
    virtual void StateChanging(int32_t oldState, int32_t newState) = 0;
    virtual void StateChanged(int32_t oldState, int32_t newState) = 0;
    virtual ~QuibStateChangeObserver() {
        if (m_pStateList != nullptr) m_pStateList->RemoveStateObserver(this);
    }

    QuibStateChangeObserver() = default;
    // A copy is on no list.
    QuibStateChangeObserver(const QuibStateChangeObserver&) {}
    QuibStateChangeObserver& operator=(const QuibStateChangeObserver&) { return *this; }

  private:
    friend class QuibStateMachine;
    // The list this observer is on, else null; kept by the list alone.
    QuibStateObserverList* m_pStateList = nullptr;
};

}  // namespace Quib
