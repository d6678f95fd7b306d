// Recorded runtime threads. Each thread is known by the address of its own
// thread-local marker; the recorded addresses are atomic words, so the
// checks that every value operation makes cost one load.
#include "kiv/script/core/kiv_threads.h"

#include <atomic>

#include "kiv/script/core/kiv_assert.h"

namespace {

thread_local char tMarker;
std::atomic<const char*> sSimulation{nullptr};  // null: none recorded
std::atomic<const char*> sRender{nullptr};

}  // namespace

void KivSetSimulationThread() { sSimulation.store(&tMarker, std::memory_order_release); }
void KivSetRenderThread() { sRender.store(&tMarker, std::memory_order_release); }

void KivClearRuntimeThreads() {
    sSimulation.store(nullptr, std::memory_order_release);
    sRender.store(nullptr, std::memory_order_release);
}

bool KivIsSimulationThread() { return sSimulation.load(std::memory_order_acquire) == &tMarker; }
bool KivIsRenderThread() { return sRender.load(std::memory_order_acquire) == &tMarker; }

void KivCheckSimulationThread() { KIV_ASSERT_AS(KivIsSimulationThread(), "KivIsSimulationThread()"); }
void KivCheckRenderThread() { KIV_ASSERT_AS(KivIsRenderThread(), "KivIsRenderThread()"); }
