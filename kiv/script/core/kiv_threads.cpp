// Recorded runtime threads. Each thread is known by the address of its own
// thread-local marker; the recorded addresses are atomic words, so the
// checks that every value operation makes cost one load.
#include "kiv/script/core/kiv_threads.h"

#include <atomic>

#include "kiv/script/core/kiv_assert.h"

namespace KivThreadIds {

thread_local constinit char tMarker = 0;
std::atomic<const char*> sSimulation{nullptr};
std::atomic<const char*> sRender{nullptr};

}  // namespace KivThreadIds

void KivSetSimulationThread() {
    KivThreadIds::sSimulation.store(&KivThreadIds::tMarker, std::memory_order_release);
}
void KivSetRenderThread() { KivThreadIds::sRender.store(&KivThreadIds::tMarker, std::memory_order_release); }

void KivClearRuntimeThreads() {
    KivThreadIds::sSimulation.store(nullptr, std::memory_order_release);
    KivThreadIds::sRender.store(nullptr, std::memory_order_release);
}


void KivCheckSimulationThread() { KIV_ASSERT_AS(KivIsSimulationThread(), "KivIsSimulationThread()"); }
void KivCheckRenderThread() { KIV_ASSERT_AS(KivIsRenderThread(), "KivIsRenderThread()"); }
