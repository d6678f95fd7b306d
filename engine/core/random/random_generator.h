// A small reproducible generator of 32-bit values with a six-word state, and
// the process-wide instance the host seeds and draws from on the game's
// thread. Not for secrets.
#pragma once

#include <cstdint>

namespace qv {

class RandomGenerator {
  public:
    RandomGenerator() { Seed(0); }
    explicit RandomGenerator(uint32_t seed) { Seed(seed); }
    constexpr RandomGenerator(uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3, uint32_t s4, uint32_t s5)
        : mState{s0, s1, s2, s3, s4, s5} {}

    void Seed(uint32_t seed);
    uint32_t Next32();

  private:
    // s0..s5 read together are a 192-bit counter, s5 the least significant word.
    uint32_t mState[6];
};

void SeedGlobalRandom(uint32_t seed);
uint32_t GetGlobalRandom32();

}  // namespace qv
