// The activity manager tells its observers when the SDK lost its connection
// (with a cause), when voice chat was disconnected, and when network activity
// starts and ends. Network activity is a count of running network strategies;
// observers see at most one start or end per frame, at the frame's end. A
// disconnect raised while nobody listens waits (only the last cause) for the
// first observer. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/observer/observable.h"
#include "quib/core/observer/observer_interfaces.h"

namespace Quib {

// Causes: 0 first notice of a loss (always sent before the cause itself),
// 1 duplicate login, 2 lobby login gone while the network stands, 3 network
// or login slot lost or the user changed to nobody, 4 another user signed in,
// 5 the connection module reports '-lof'.
class DisconnectObserver {
  public:
    virtual void QuibDisconnected(int32_t cause) = 0;
    virtual ~DisconnectObserver() = default;
};
inline constexpr uint32_t kDisconnectObserverCapacity = 5;

class ActivityManager : public Module, public ProcessObserver, public NetworkActivityListener {
  public:
    // Joins the facade's process observers (when the facade has its list).
    ActivityManager();
    ~ActivityManager() override;

    void AddDisconnectObserver(DisconnectObserver* observer) { m_DisconnectObservers.AddObserver(observer); }
    void RemoveDisconnectObserver(DisconnectObserver* observer) { m_DisconnectObservers.RemoveObserver(observer); }
    void AddVoiceDisconnectObserver(VoiceDisconnectObserver* observer) { m_VoiceObservers.AddObserver(observer); }
    void RemoveVoiceDisconnectObserver(VoiceDisconnectObserver* observer) {
        m_VoiceObservers.RemoveObserver(observer);
    }
    void AddNetworkActivityObserver(NetworkActivityObserver* observer) { m_ActivityObservers.AddObserver(observer); }
    void RemoveNetworkActivityObserver(NetworkActivityObserver* observer) {
        m_ActivityObservers.RemoveObserver(observer);
    }

    void NotifyDisconnected(int32_t cause);
    // Called by the facade each frame: delivers a queued disconnect, as cause
    // 0 to every observer and then the queued cause, once somebody listens.
    void Process();
    void NotifyVoiceDisconnected();

    void NetworkActivityBegin() override;
    void NetworkActivityEnd() override;
    // The end of the facade's frame: raises the pending start or end.
    void ProcessComplete() override;

    int32_t GetNetworkActivityCount() const { return m_iNetworkActivityCount; }

  private:
    bool HasDisconnectObserver() const;
    void RaiseDisconnected(int32_t cause);

    ObserverList<DisconnectObserver> m_DisconnectObservers;
    ObserverList<VoiceDisconnectObserver> m_VoiceObservers;
    ObserverList<NetworkActivityObserver> m_ActivityObservers;
    Observable* m_pProcessObservers;  // the facade's list this manager joined
    int32_t m_iNetworkActivityCount = 0;
    int32_t m_iQueuedDisconnectCause = 0;
    bool m_bDisconnectQueued = false;
    bool m_bActivityStartPending = false;
    bool m_bActivityEndPending = false;
};

}  // namespace Quib
