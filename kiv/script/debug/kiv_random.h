// The runtime's pseudo-random generator (behind RandomNumber and
// Math.random): a Mersenne twister that regenerates its 624 state words at
// once. Nothing seeds it but its first use (seed 4357), so every run gives
// the same sequence. Simulation thread only.
#pragma once

#include <cstdint>

class KivRandom {
  public:
    static constexpr int32_t kStateWords = 624;
    static constexpr uint32_t kDefaultSeed = 4357;

    uint32_t GetRandom32();
    void Seed(uint32_t seed);

  private:
    uint32_t Reload();

    uint32_t mState[kStateWords] = {};
    int32_t mLeft = -1;  // words left before the next regeneration; -1: never seeded
    int32_t mNext = 0;   // index of the next state word
};

// The generator of the process: RandomNumber and Math.random both draw from
// it.
uint32_t GetRandom32();
KivRandom& KivGetProcessRandom();
