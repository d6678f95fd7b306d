// Small shared operations of the legacy library: rounding with its check
// against a changed rounding mode, array growth, the random generator, the
// lock wrappers and the codec allocation hooks.
#pragma once

#include <cstdint>

namespace Zod9 {

// Round to nearest (ties to even, the processor default); reports when the
// result disagrees with plain truncation away from the tie.
int SNDI_ftoround(float value);
// The same for sample rates; a disagreement is a contract violation.
int SNDI_roundrate(float value);

// Grows *array (elements of elementSize bytes, capacity in elements) to hold
// `needed`: 0 becomes `needed`, otherwise the capacity doubles until it fits.
// Old elements are copied; the block is named `name`. False when the
// allocation failed (the array is then unchanged).
bool SNDI_growarray(const char* name, void** array, int* capacity, int needed, int elementSize);

// The random generator: six 32-bit words.
struct RandomState {
    uint32_t w[6];
};
void SNDI_randseed(RandomState* state, uint32_t seed);
uint32_t SNDI_randdraw(RandomState* state);
// A value within +-range (range clamped to 0..0x10000), from the library's generator.
int SNDI_randspread(int range);
uint32_t SNDI_rand();
void SNDI_seedrand(uint32_t seed);

// Take and release the audio core's System lock (recursive).
void SNDlock();
void SNDunlock();
bool SNDI_islocked();

// Codec allocation hooks: the codec classes allocate and free through these.
using CodecAllocFunction = void* (*)(int size, const char* name);
using CodecFreeFunction = void (*)(void* block);
void SNDI_setcodecalloc(CodecAllocFunction function);
void SNDI_setcodecfree(CodecFreeFunction function);
void* SNDI_codecalloc(int size, const char* name);
void SNDI_codecfree(void* block);

// Allocation through the audio core (16-byte aligned) and its free.
void* SNDI_alloc(int size, const char* name);
void SNDI_free(void* block);

// Big-endian signed integer of 1..4 bytes (sign-extended from the top bit).
int32_t SNDI_getbeint(const uint8_t* bytes, int length);
void SNDI_putbeint(uint8_t* destination, int32_t value, int length);

}  // namespace Zod9
