// Recorded runtime threads.
#include "kiv/script/core/kiv_threads.h"

#include <thread>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_spin_lock.h"

namespace {

KivSpinLock sLock;
std::thread::id sSimulation;  // default id: none recorded
std::thread::id sRender;

bool IsRecorded(const std::thread::id& recorded) {
    KivSpinLockScope lock(sLock);
    return recorded != std::thread::id() && recorded == std::this_thread::get_id();
}

}  // namespace

void KivSetSimulationThread() {
    KivSpinLockScope lock(sLock);
    sSimulation = std::this_thread::get_id();
}

void KivSetRenderThread() {
    KivSpinLockScope lock(sLock);
    sRender = std::this_thread::get_id();
}

void KivClearRuntimeThreads() {
    KivSpinLockScope lock(sLock);
    sSimulation = std::thread::id();
    sRender = std::thread::id();
}

bool KivIsSimulationThread() { return IsRecorded(sSimulation); }
bool KivIsRenderThread() { return IsRecorded(sRender); }

void KivCheckSimulationThread() { KIV_ASSERT_AS(KivIsSimulationThread(), "KivIsSimulationThread()"); }
void KivCheckRenderThread() { KIV_ASSERT_AS(KivIsRenderThread(), "KivIsRenderThread()"); }
