/*
 * Completes a return request at once when the SDK's state is 4 or lower, and through the unsuspend
 * callback when it is 5.
 */
#include "host/framework/app/unsuspend_observer.h"

#include "host/framework/state_machine.h"
#include "quib/core/facade/facade.h"

namespace Voro {
namespace {

constexpr int32_t kConnectedToLobby = 4;
constexpr int32_t kSuspended = 5;

}  // namespace

void HostUnsuspendObserver::RequestReturn() {
  const int32_t state = GetQuibAccess().GetState();
  if (state > kConnectedToLobby) {
    if (m_bWaiting) return;
    Quib::Facade* facade = Quib::Facade::GetInstance();
    if (state == kSuspended && facade != nullptr) {
      // Set before the call, so a callback made inside Unsuspend can still clear it.
      m_bWaiting = true;
      facade->Unsuspend(this);
      return;
    }
  }
  Complete();
}

void HostUnsuspendObserver::Complete() {
  m_bWaiting = false;
  // Null after Detach, when a late callback only clears the waiting flag.
  if (m_pMachine != nullptr) m_pMachine->ChangeState(new EmptyState());
}

}  // namespace Voro
