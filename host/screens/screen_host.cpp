/*
 * Hands out the host's services, preferring the objects set for testing and otherwise asking the
 * application or framework singleton at each call. Nothing is cached, and the answer is null while
 * that singleton is absent.
 */
#include "host/screens/screen_host.h"

#include "host/framework/app/app.h"
#include "host/framework/app/screen_framework.h"
#include "host/framework/state_machine.h"

namespace Voro {
namespace {
StateMachine* gMachine = nullptr;
ProcessManager* gProcesses = nullptr;
}  // namespace

StateMachine* GetScreenStateMachine() {
  if (gMachine != nullptr) return gMachine;
  App* app = App::GetInstance();
  return app != nullptr ? app->GetStateMachine() : nullptr;
}

ProcessManager* GetScreenProcessManager() {
  if (gProcesses != nullptr) return gProcesses;
  App* app = App::GetInstance();
  return app != nullptr ? app->GetProcessManager() : nullptr;
}

ModelManager* GetScreenModelManager() {
  CafeFramework* framework = CafeFramework::GetInstance();
  return framework != nullptr ? framework->GetModelManager() : nullptr;
}

void ChangeScreenState(State* state) {
  // The machine takes the state over; without one nobody else would free it, so it is deleted
  // here.
  if (StateMachine* machine = GetScreenStateMachine())
    machine->ChangeState(state);
  else
    delete state;
}

void SetScreenHostForTesting(StateMachine* machine, ProcessManager* processes) {
  gMachine = machine;
  gProcesses = processes;
}

}  // namespace Voro
