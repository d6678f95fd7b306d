// Two blocks the value layer keeps for the layers above it: the register
// block of script frames (one value pointer per register, all undefined at
// start, the current frame's base at its start and no frame open), and the
// storage of the two character definitions that scripts use when they make
// text fields and empty movie clips (built on first use by the movie layer,
// which registers the builders).
#pragma once

#include <cstddef>
#include <cstdint>

class KivValue;

struct KivRegisterBlock {
    KivValue** values = nullptr;  // `size` entries from the general pool
    int32_t size = 0;
    int32_t frameBase = 0;   // index of the current frame's first register
    int32_t openFrames = 0;  // frames opened on the block
};

namespace KivRuntimeBlocks {

// (Re)creates the register block with `size` undefined entries; false when
// the general pool refuses. The entries hold no references (the undefined
// value is pinned).
bool CreateRegisterBlock(int32_t size);
void DestroyRegisterBlock();
KivRegisterBlock& GetRegisterBlock();

// Builders of the two definitions: each returns a block from
// KivAllocateSized (or null).
using KivCharacterBuilder = void* (*)();
void SetDynamicCharacterBuilders(KivCharacterBuilder text, KivCharacterBuilder movie);
void* GetDynamicTextCharacter();
void* GetDynamicMovieCharacter();
// Forgets both without freeing (start-up and reset), or frees both.
void ResetDynamicCharacters();
void FreeDynamicCharacters();

}  // namespace KivRuntimeBlocks
