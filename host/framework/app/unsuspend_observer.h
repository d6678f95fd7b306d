// The host's unsuspend observer: asked to return from the suspended state it
// has the SDK unsuspend (once at a time) and, on success and on failure
// alike, sends the screen state machine back to its start through a new
// empty state.
#pragma once

#include <cstdint>

#include "host/framework/quib_access.h"
#include "quib/core/observer/observer_interfaces.h"

namespace Voro {

class StateMachine;

class HostUnsuspendObserver : public Quib::UnsuspendObserver, public ReturnFromSuspendRequester {
 public:
  explicit HostUnsuspendObserver(StateMachine* machine) : m_pMachine(machine) {}
  ~HostUnsuspendObserver() override = default;

  void RequestReturn() override;
  void UnsuspendSuccess() override { Complete(); }
  void UnsuspendFailure() override { Complete(); }
  bool IsWaiting() const { return m_bWaiting; }
  // The application goes: an unsuspend still running may yet call back
  // (the facade cancels it as it goes), and that call changes no state.
  void Detach() { m_pMachine = nullptr; }

 private:
  void Complete();

  StateMachine* m_pMachine;
  // The facade's unsuspend runs until it calls back.
  bool m_bWaiting = false;
};

}  // namespace Voro
