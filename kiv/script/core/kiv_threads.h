// The runtime's two threads: the simulation thread (scripts, loading, input,
// every value operation) and the render thread. Start-up records them; value
// code asks which one it runs on before it touches thread-owned state such as
// the delayed-release vector. The recorded identities are atomic words.
#pragma once

// Record the calling thread.
void KivSetSimulationThread();
void KivSetRenderThread();
// Forget both (shut-down); afterwards no thread is either.
void KivClearRuntimeThreads();

// False while no thread is recorded.
bool KivIsSimulationThread();
bool KivIsRenderThread();

// Report "KivIsSimulationThread()" / "KivIsRenderThread()" when the caller is
// not the recorded thread; they only report.
void KivCheckSimulationThread();
void KivCheckRenderThread();
