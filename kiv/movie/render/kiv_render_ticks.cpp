/*
 * Holds the process-wide ticks and the lock word as atomics; reading a stored tick also shows the
 * writes made before it.
 */
#include "kiv/movie/render/kiv_render_ticks.h"

#include <atomic>

namespace {
std::atomic<int32_t> gnCurrUpdateTick{1};
std::atomic<int32_t> gnCurrRenderTick{0};
std::atomic<int32_t> sRenderItemLock{0};
}  // namespace

int32_t KivGetUpdateTick() { return gnCurrUpdateTick.load(std::memory_order_acquire); }
void KivSetUpdateTick(int32_t tick) { gnCurrUpdateTick.store(tick, std::memory_order_release); }
int32_t KivGetRenderTick() { return gnCurrRenderTick.load(std::memory_order_acquire); }
void KivSetRenderTick(int32_t tick) { gnCurrRenderTick.store(tick, std::memory_order_release); }

void KivRenderItemLock() {
    // A failed swap overwrites expected with 1, so without the reset the next try would match a
    // held lock.
    int32_t expected = 0;
    while (!sRenderItemLock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
}

void KivRenderItemUnlock() { sRenderItemLock.exchange(0, std::memory_order_release); }
