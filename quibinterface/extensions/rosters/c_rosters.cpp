// The rosters service; see c_rosters.h.
#include "quibinterface/extensions/rosters/c_rosters.h"

#include <cstdio>

#include "quib/core/facade/facade.h"
#include "quib/core/operation/operation.h"
#include "quib/extensions/rosters/rosters_facade_concrete.h"

namespace {

// Looks the manager up anew on each call and gives null while the facade does not exist, so
// callers test the result before use.
Quib::RostersManager* Manager() {
    Quib::RostersFacadeConcrete* facade = Quib::RostersFacadeConcrete::GetInstance();
    return facade != nullptr ? facade->GetRostersManager() : nullptr;
}

}  // namespace

// Terminate stops the watching only when an operation is held. The second call covers a watch
// without one, as after DownloadRoster found no manager, so the observer list keeps no pointer to
// m_Progress.
CRosters::~CRosters() {
    Terminate();
    WatchProgress(false);
}

void CRosters::Terminate() {
    // Cleared before the cancel, so that a completion running inside it still releases the
    // operation but sends no event.
    m_bInitialized = false;
    if (m_pCurrentOperation != nullptr) CancelDownloadRoster();
}

void CRosters::CheckRoster(const char* suffix) {
    Quib::RostersManager* manager = Manager();
    m_pCurrentOperation = manager != nullptr ? manager->CheckRoster(suffix, &m_CheckCompletion) : nullptr;
}

void CRosters::DownloadRoster() {
    Quib::RostersManager* manager = Manager();
    m_pCurrentOperation = manager != nullptr ? manager->DownloadRoster(&m_DownloadCompletion) : nullptr;
    WatchProgress(true);
}

// Check and download share m_pCurrentOperation, so this cancels whichever is held. Watching ends
// first, even when there is nothing to cancel.
void CRosters::CancelDownloadRoster() {
    WatchProgress(false);
    if (m_pCurrentOperation == nullptr) return;
    // The completion releases the operation while it is being cancelled.
    Quib::RefPtr<Quib::Operation> operation = m_pCurrentOperation;
    operation->Cancel();
    m_pCurrentOperation = nullptr;
}

const char* CRosters::GetLockerUser(const char* suffix) {
    Quib::RostersManager* manager = Manager();
    return manager != nullptr ? manager->GetLockerUser(suffix) : nullptr;
}

void CRosters::CheckEnded(bool success, int32_t code) {
    // Released before the test below, so the reference goes even after Terminate.
    m_pCurrentOperation = nullptr;
    if (!m_bInitialized) return;
    if (success)
        SendEvent("EVENT_ROSTER_CHECK_SUCCESS");
    else if (code == Quib::ROSTER_CHECK_NOT_CURRENT)
        SendEvent("EVENT_ROSTER_CHECK_FAILURE_NOT_CURRENT");
    else if (code == Quib::ROSTER_CHECK_CANCELLED)
        SendEvent("EVENT_ROSTER_CHECK_CANCELLED");
    else
        SendEvent("EVENT_ROSTER_CHECK_FAILURE_UNDEFINED");
}

void CRosters::DownloadEnded(bool success, int32_t code) {
    WatchProgress(false);
    m_pCurrentOperation = nullptr;
    // The next download starts counting from 0 again; otherwise a first reading equal to the old
    // last value would go unreported.
    m_uLastProgress = 0;
    if (!m_bInitialized) return;
    if (success)
        SendEvent("EVENT_ROSTER_DOWNLOAD_SUCCESS");
    else if (code == Quib::ROSTER_DOWNLOAD_CANCELLED)
        SendEvent("EVENT_ROSTER_DOWNLOAD_CANCELLED");
    else
        SendEvent("EVENT_ROSTER_DOWNLOAD_FAILURE_UNDEFINED");
}

void CRosters::ProcessComplete() {
    if (!m_bInitialized) return;
    Quib::RostersManager* manager = Manager();
    if (manager == nullptr) return;
    const uint32_t progress = manager->GetDownloadProgress();
    // After 40 was sent, another 40 is silent and 41 sends "41". A reading of 0 at the start is
    // silent too, and values above 100 are dropped.
    if (progress > 100 || progress == m_uLastProgress) return;
    m_uLastProgress = progress;
    char text[16];
    snprintf(text, sizeof text, "%d", int(progress));
    SendEvent("EVENT_ROSTER_DOWNLOAD_PROGRESS", text);
}

void CRosters::WatchProgress(bool watch) {
    // The flag pairs each add with one remove, so repeated calls with the same value do nothing.
    // Without Quib the flag stays as it was, and the facade is not touched.
    if (watch == m_bWatchingProgress || !Quib::Facade::IsQuibAvailable()) return;
    m_bWatchingProgress = watch;
    Quib::ObserverList<Quib::ProcessObserver>& observers = Quib::Facade::GetInstance()->GetProcessObservers();
    if (watch)
        observers.AddObserver(&m_Progress);
    else
        observers.RemoveObserver(&m_Progress);
}
