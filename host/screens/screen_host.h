// The host services the screens reach: the screen state machine, the
// application's per-frame handlers and the framework's model manager. They
// come from the application object; tests put their own in place.
#pragma once

namespace Voro {

class ModelManager;
class ProcessManager;
class State;
class StateMachine;

StateMachine* GetScreenStateMachine();
ProcessManager* GetScreenProcessManager();
ModelManager* GetScreenModelManager();
// Queues a change to `state` (taken; deleted when there is no machine).
void ChangeScreenState(State* state);

// Null puts the application's back.
void SetScreenHostForTesting(StateMachine* machine, ProcessManager* processes);

}  // namespace Voro
