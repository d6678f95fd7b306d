// The runtime's two threads: the simulation thread (scripts, loading, input,
// every value operation) and the render thread. Start-up records them; value
// code asks which one it runs on before it touches thread-owned state such as
// the delayed-release vector. The recorded identities are atomic words.
#pragma once

#include <atomic>

// Record the calling thread.
void KivSetSimulationThread();
void KivSetRenderThread();
// Forget both (shut-down); afterwards no thread is either.
void KivClearRuntimeThreads();

// Each thread is known by the address of its own marker. The simulation
// test is inline: every number made or recycled asks it.
namespace KivThreadIds {
extern thread_local constinit char tMarker;
extern std::atomic<const char*> sSimulation;  // null: none recorded
extern std::atomic<const char*> sRender;
}  // namespace KivThreadIds

// False while no thread is recorded.
inline bool KivIsSimulationThread() {
    return KivThreadIds::sSimulation.load(std::memory_order_acquire) == &KivThreadIds::tMarker;
}
inline bool KivIsRenderThread() {
    return KivThreadIds::sRender.load(std::memory_order_acquire) == &KivThreadIds::tMarker;
}

// Report "KivIsSimulationThread()" / "KivIsRenderThread()" when the caller is
// not the recorded thread; they only report.
void KivCheckSimulationThread();
void KivCheckRenderThread();
