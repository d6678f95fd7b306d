/*
 * Draws temper the next state word, and once the words run out Reload rewrites the whole array in
 * place and hands out word 0 itself.
 */
#include "kiv/script/debug/kiv_random.h"

namespace {

constexpr int32_t kMiddle = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;

uint32_t Temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    return y ^ (y >> 18);
}

uint32_t Mix(uint32_t high, uint32_t low, uint32_t far) {
    const uint32_t y = (high & kUpper) | (low & kLower);
    return far ^ (y >> 1) ^ ((low & 1u) != 0 ? kMatrix : 0u);
}

KivRandom sProcessRandom;

}  // namespace

void KivRandom::Seed(uint32_t seed) {
    // The lowest bit is forced on, so seeds 4356 and 4357 give the same sequence.
    uint32_t x = seed | 1u;
    for (uint32_t& word : mState) {
        word = x;
        x *= 69069u;
    }
    mLeft = 0;
}

uint32_t KivRandom::Reload() {
    // GetRandom32 decrements first: a generator that was never seeded arrives with -2, a seeded or
    // used-up one with -1.
    if (mLeft < -1) Seed(kDefaultSeed);
    mLeft = kStateWords - 1;
    mNext = 1;
    int32_t k = 0;
    for (; k < kStateWords - kMiddle; ++k) mState[k] = Mix(mState[k], mState[k + 1], mState[k + kMiddle]);
    // From k = 227 on, the far word wraps to index 0 and is one already regenerated above.
    for (; k < kStateWords - 1; ++k) mState[k] = Mix(mState[k], mState[k + 1], mState[k + kMiddle - kStateWords]);
    mState[kStateWords - 1] = Mix(mState[kStateWords - 1], mState[0], mState[kMiddle - 1]);
    return Temper(mState[0]);
}

uint32_t KivRandom::GetRandom32() {
    if (--mLeft < 0) return Reload();
    return Temper(mState[mNext++]);
}

uint32_t GetRandom32() { return sProcessRandom.GetRandom32(); }
KivRandom& KivGetProcessRandom() { return sProcessRandom; }
