// The activity manager; see activity_manager.h.
#include "quib/core/activity/activity_manager.h"

#include "quib/core/base/game_facade.h"

namespace Quib {

// Passes lost connections and network activity on to observers, holding back what cannot be told
// yet. A disconnect that finds no observer is queued until Process sees one. Begin and end calls
// for network activity are counted, and ProcessComplete turns the latest change between idle and
// busy into one event. The constructor joins the process observer list for that call, and the
// destructor leaves it.
ActivityManager::ActivityManager()
    : m_DisconnectObservers(kDisconnectObserverCapacity, GetPersistentMemoryStrategy()),
      m_VoiceObservers(kVoiceDisconnectObserverCapacity, GetPersistentMemoryStrategy()),
      m_ActivityObservers(kNetworkActivityObserverCapacity, GetPersistentMemoryStrategy()),
      m_pProcessObservers(GetProcessObservers()) {
    if (m_pProcessObservers != nullptr) m_pProcessObservers->AddObserver(static_cast<ProcessObserver*>(this));
}

ActivityManager::~ActivityManager() {
    if (m_pProcessObservers != nullptr) m_pProcessObservers->RemoveObserver(static_cast<ProcessObserver*>(this));
}

// Scans the whole capacity, because a null slot does not mean that the slots after it are empty.
bool ActivityManager::HasDisconnectObserver() const {
    for (uint32_t i = 0; i < m_DisconnectObservers.GetCapacity(); ++i)
        if (m_DisconnectObservers.GetObserverAt(i) != nullptr) return true;
    return false;
}

void ActivityManager::RaiseDisconnected(int32_t cause) {
    m_DisconnectObservers.Notify([cause](DisconnectObserver* o) { o->QuibDisconnected(cause); });
}

// There is room for one queued cause: a second disconnect before an observer is added replaces the
// first.
void ActivityManager::NotifyDisconnected(int32_t cause) {
    if (!HasDisconnectObserver()) {
        m_iQueuedDisconnectCause = cause;
        m_bDisconnectQueued = true;
        return;
    }
    Observable::TraceEvent("DisconnectObserver", "QuibDisconnected");
    RaiseDisconnected(cause);
}

void ActivityManager::Process() {
    if (!m_bDisconnectQueued || !HasDisconnectObserver()) return;
    // Cleared before observers run, so a disconnect queued during their calls is kept for the next
    // Process.
    m_bDisconnectQueued = false;
    Observable::TraceEvent("DisconnectObserver", "QuibDisconnected");
    RaiseDisconnected(0);
    RaiseDisconnected(m_iQueuedDisconnectCause);
}

// Voice disconnects are not queued; with no observer present the event is gone.
void ActivityManager::NotifyVoiceDisconnected() {
    Observable::TraceEvent("VoiceDisconnectObserver", "VoiceDisconnected");
    m_VoiceObservers.Notify([](VoiceDisconnectObserver* o) { o->VoiceDisconnected(); });
}

// Only the step from 0 to 1 marks a start, so overlapping activities share one. Setting one flag
// clears the other, and the last change wins: Begin, Begin, End, End before a single
// ProcessComplete raises just the end event.
void ActivityManager::NetworkActivityBegin() {
    if (m_iNetworkActivityCount == 0) {
        m_bActivityStartPending = true;
        m_bActivityEndPending = false;
    }
    ++m_iNetworkActivityCount;
}

void ActivityManager::NetworkActivityEnd() {
    // A surplus End is ignored, which keeps the count from dropping below zero.
    if (m_iNetworkActivityCount == 0) return;
    if (--m_iNetworkActivityCount == 0) {
        m_bActivityEndPending = true;
        m_bActivityStartPending = false;
    }
}

// Raises at most one event per call, and none when the count has not left or reached zero since
// the last one.
void ActivityManager::ProcessComplete() {
    if (m_bActivityStartPending) {
        Observable::TraceEvent("NetworkActivityObserver", "NetworkActivityStart");
        m_ActivityObservers.Notify([](NetworkActivityObserver* o) { o->NetworkActivityStart(); });
    } else if (m_bActivityEndPending) {
        Observable::TraceEvent("NetworkActivityObserver", "NetworkActivityEnd");
        m_ActivityObservers.Notify([](NetworkActivityObserver* o) { o->NetworkActivityEnd(); });
    }
    m_bActivityStartPending = false;
    m_bActivityEndPending = false;
}

}  // namespace Quib
