// The observer interfaces of the SDK core whose events carry no types of
// other modules, with the capacities of the lists that hold them. Each is a
// small abstract class; observers derive from it and register with the
// raiser's ObserverList.
#pragma once

#include <cstdint>

namespace Quib {

// Raised by the facade at the end of every Process; never traced.
class ProcessObserver {
  public:
    virtual void ProcessComplete() = 0;
    virtual ~ProcessObserver() = default;
};
inline constexpr uint32_t kProcessObserverCapacity = 32;

class VoiceDisconnectObserver {
  public:
    virtual void VoiceDisconnected() = 0;
    virtual ~VoiceDisconnectObserver() = default;
};
inline constexpr uint32_t kVoiceDisconnectObserverCapacity = 5;

class NetworkActivityObserver {
  public:
    virtual void NetworkActivityStart() = 0;
    virtual void NetworkActivityEnd() = 0;
    virtual ~NetworkActivityObserver() = default;
};
inline constexpr uint32_t kNetworkActivityObserverCapacity = 5;

class HudObserver {
  public:
    virtual void HudOpened() = 0;
    virtual void HudClosed() = 0;
    virtual ~HudObserver() = default;
};
inline constexpr uint32_t kHudObserverCapacity = 10;

// The lobby setup sizes its own list.
class LobbySetupObserver {
  public:
    virtual void LobbySetupComplete(bool bSuccess) = 0;
    virtual ~LobbySetupObserver() = default;
};

// One observer per unsuspend request.
class UnsuspendObserver {
  public:
    virtual void UnsuspendSuccess() = 0;
    virtual void UnsuspendFailure() = 0;
    virtual ~UnsuspendObserver() = default;
};

// The state-change list holds twice the extension count plus 14 entries.
constexpr uint32_t StateChangeObserverCapacity(uint32_t maxExtensionCount) { return 2 * maxExtensionCount + 14; }

}  // namespace Quib
