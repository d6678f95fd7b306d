// Banks: caller-owned blocks of "PT" patches with their sample data. A
// patch plays every timbre whose key and velocity ranges hold the request,
// each as its own sound, grouped so that one handle controls them all.
//
// The bank stays the caller's memory until SNDbankremove returns. When the
// caller states its size, every read stays inside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/zod9/cmn/snd_tags.h"
#include "engine/zod9/cmn/snd_voice.h"

namespace Zod9 {

// Patch `number` of a bank header, or null (bounded by `size` when not 0).
bool SNDBANKI_init(int banks);
void SNDBANKI_shutdown();
const uint8_t* SNDBANKI_getppatch(const uint8_t* bank, int number, size_t size = 0);
int SNDBANKI_playtimbre(int bank, int patch, const uint8_t* bankbase, const uint8_t* bankend,
                        const SNDPLAYOPTS* options, const SNDTIMBRE* timbre, int key, int velocity, int patchdetune);
void SNDI_senduserdata(const SNDTIMBRE* timbre, int32_t handle, int event);

}  // namespace Zod9

// `size` is the bank's byte size, or 0 when the caller vouches for the memory.
int SNDbankadd(int* handle, const void* bank, size_t size = 0);
int SNDbankremove(int handle);
int SNDBANK_play(int bank, int patch, SNDPLAYOPTS* options);
int SNDbankheadersize(int handle);
int SNDbankheadercopy(void* destination, int handle);
int SNDbankpatchinfo(int handle, int patch, SNDSAMPLEFORMAT* format, SNDSAMPLEATTR* attr, SNDSAMPLEDATA* data);
int SNDbankpatchexists(int handle, int patch);
