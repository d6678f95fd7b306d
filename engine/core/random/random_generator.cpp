// The generator: a carry chain of additions through the state words, then the
// state as a 192-bit counter steps by one.
#include "engine/core/random/random_generator.h"

namespace qv {
namespace {

constexpr uint32_t kSeedConstants[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                                        0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};

// The process-wide instance starts in the state of seed 0 without any
// run-time initialisation.
RandomGenerator gGlobalRandom(kSeedConstants[0], kSeedConstants[1], kSeedConstants[2], kSeedConstants[3],
                              kSeedConstants[4], kSeedConstants[5]);

// sum = a + b + carryIn; carryOut is the carry out of the 32-bit addition.
uint32_t AddWithCarry(uint32_t a, uint32_t b, uint32_t carryIn, uint32_t& carryOut) {
    const uint64_t sum = uint64_t{a} + b + carryIn;
    carryOut = static_cast<uint32_t>(sum >> 32);
    return static_cast<uint32_t>(sum);
}

}  // namespace

void RandomGenerator::Seed(uint32_t seed) {
    for (int i = 0; i < 6; ++i) mState[i] = seed + kSeedConstants[i];
}

uint32_t RandomGenerator::Next32() {
    uint32_t* s = mState;
    uint32_t carry = 0;
    s[4] = AddWithCarry(s[4], s[5], 0, carry);
    s[3] = AddWithCarry(s[3], s[4], carry, carry);
    s[2] = AddWithCarry(s[2], s[3], carry, carry);
    s[1] = AddWithCarry(s[1], s[2], carry, carry);
    s[0] = s[0] + s[1] + carry;
    const uint32_t result = s[0];
    // Step the 192-bit counter; a carry all the way into s0 changes the result.
    for (int i = 5; i >= 1; --i) {
        if (++s[i] != 0) return result;
    }
    return ++s[0];
}

void SeedGlobalRandom(uint32_t seed) { gGlobalRandom.Seed(seed); }
uint32_t GetGlobalRandom32() { return gGlobalRandom.Next32(); }

}  // namespace qv
