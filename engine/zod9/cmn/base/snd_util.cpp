// Shared operations of the legacy library.
#include "engine/zod9/cmn/base/snd_util.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/snd_report.h"

namespace Zod9 {
namespace {

RandomState gRandom;
CodecAllocFunction gCodecAlloc = nullptr;
CodecFreeFunction gCodecFree = nullptr;

// True when `result` is what rounding to nearest must give away from the tie.
bool VerifyRound(float value, int result) {
    const float truncated = std::trunc(value);
    const float fraction = std::fabs(value - truncated);
    const int t = int(truncated);
    // For 2.7 the fraction is 0.7 and 3 is expected, for -2.7 it is -3. Between 0.49 and 0.51 any
    // result passes, because the tie rule and float error make either neighbour possible there.
    if (fraction < 0.49f) return result == t;
    if (fraction > 0.51f) return result == (value >= 0.0f ? t + 1 : t - 1);
    return true;
}

}  // namespace

int SNDI_ftoround(float value) {
    // nearbyint follows the thread's current rounding mode. In the default mode 2.5 gives 2; if
    // the mode were changed to truncation, 2.7 would give 2, which is reported and still returned.
    const int result = int(std::nearbyint(value));
    if (!VerifyRound(value, result)) SND_REPORT("SNDI_ftoround - UNEXPECTED RESULT (%f -> %i).\n", double(value), result);
    return result;
}

int SNDI_roundrate(float value) {
    const int result = int(std::nearbyint(value));
    // In a build with NDEBUG the assert vanishes and nothing reads the variable, hence the
    // attribute.
    [[maybe_unused]] const bool verified = VerifyRound(value, result);
    assert(verified && "VerifyRound(val, result)");
    return result;
}

bool SNDI_growarray(const char* name, void** array, int* capacity, int needed, int elementSize) {
    if (*capacity >= needed) return true;
    // Starting from 0 takes the exact need, which also keeps the doubling from sticking at 0. A
    // capacity of 16 with 50 needed goes through 32 to 64.
    int grown = *capacity == 0 ? needed : *capacity;
    while (grown < needed) grown *= 2;
    // The new block is obtained before the old one is touched, so a failure leaves the array and
    // its capacity valid.
    void* block = SNDI_alloc(grown * elementSize, name);
    if (block == nullptr) return false;
    if (*array != nullptr) {
        // Elements move as raw bytes, so they must be trivially copyable. The space past the old
        // capacity is left unset.
        std::memcpy(block, *array, size_t(*capacity) * size_t(elementSize));
        SNDI_free(*array);
    }
    *array = block;
    *capacity = grown;
    return true;
}

// The sums wrap at 32 bits, and the state depends on the seed alone, so equal seeds give equal
// sequences.
void SNDI_randseed(RandomState* state, uint32_t s) {
    state->w[0] = s + 0xF22D0E56u;
    state->w[1] = s + 0x883126E9u;
    state->w[2] = s + 0xC624DD2Fu;
    state->w[3] = s + 0x0702C49Cu;
    state->w[4] = s + 0x9E353F7Du;
    state->w[5] = s + 0x6FDF3B64u;
}

uint32_t SNDI_randdraw(RandomState* state) {
    uint32_t* w = state->w;
    uint32_t t = w[5] + w[4];
    // An unsigned sum that is smaller than one of its operands has wrapped; that carry goes into
    // the sum for the next lower word.
    uint32_t carry = (t < w[5] || t < w[4]) ? 1u : 0u;
    w[4] = t;
    for (int k = 3; k >= 0; --k) {
        t = t + w[k] + carry;
        carry = t < w[k] ? 1u : 0u;
        w[k] = t;
    }
    // Count w5 up; a word that wraps carries into the next lower one.
    for (int k = 5; k >= 0; --k) {
        if (++w[k] != 0) break;
        // t mirrors w0, so it must follow when the count carries that far; the returned value then
        // equals the stored word.
        if (k == 1) ++t;  // w0 is about to be incremented
    }
    return t;
}

void SNDI_seedrand(uint32_t seed) { SNDI_randseed(&gRandom, seed); }
uint32_t SNDI_rand() { return SNDI_randdraw(&gRandom); }

int SNDI_randspread(int range) {
    if (range < 0) range = 0;
    if (range > 0x10000) range = 0x10000;
    // The low 15 bits give a draw from -16384 to 16383. With a range of 100 the result runs from
    // -100 to 99, so the upper end is not reached. A range of 0 gives 0 but still uses up one
    // random number.
    const int64_t draw = int64_t(SNDI_rand() & 0x7FFF) - 0x4000;
    return int((int64_t(range) * draw) >> 14);
}

// The System must exist before the lock is taken or released; only SNDI_islocked copes with its
// absence.
void SNDlock() { qv::audio::core::System::GetInstance()->Lock(); }
void SNDunlock() { qv::audio::core::System::GetInstance()->Unlock(); }
bool SNDI_islocked() {
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    return system != nullptr && system->IsLocked();
}

void SNDI_setcodecalloc(CodecAllocFunction function) { gCodecAlloc = function; }
void SNDI_setcodecfree(CodecFreeFunction function) { gCodecFree = function; }
// Without a hook the caller sees null, the same as a failed allocation.
void* SNDI_codecalloc(int size, const char* name) { return gCodecAlloc != nullptr ? gCodecAlloc(size, name) : nullptr; }
void SNDI_codecfree(void* block) {
    if (gCodecFree != nullptr && block != nullptr) gCodecFree(block);
}

void* SNDI_alloc(int size, const char* name) {
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    // A size of 0 or less, or a missing System, gives null rather than a block.
    return system != nullptr && size > 0 ? system->Alloc(size, name, 16) : nullptr;
}
void SNDI_free(void* block) {
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr && block != nullptr) system->Free(block);
}

int32_t SNDI_getbeint(const uint8_t* bytes, int length) {
    uint32_t value = 0;
    for (int i = 0; i < length; ++i) value = (value << 8) | bytes[i];
    // Sign extension for short values: the bytes FF FE give 0xFFFE and then -2. Four bytes already
    // fill the word, and a shift by 32 would be undefined, so that length is left out.
    if (length > 0 && length < 4 && (bytes[0] & 0x80) != 0) value |= ~0u << (8 * length);
    return int32_t(value);
}

void SNDI_putbeint(uint8_t* destination, int32_t value, int length) {
    // Writes the top byte first and drops what does not fit: -2 in two bytes becomes FF FE.
    for (int i = 0; i < length; ++i) destination[i] = uint8_t(uint32_t(value) >> (8 * (length - 1 - i)));
}

}  // namespace Zod9
