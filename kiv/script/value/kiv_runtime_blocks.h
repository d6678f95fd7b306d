// The register block of script frames that the value layer keeps for the
// layers above it: one value pointer per register, all undefined at start,
// the current frame's base at its start and no frame open. (The two
// characters scripts make text fields and empty clips from belong to the
// movie layer: kiv/movie/stage/kiv_stage_characters.h.)
#pragma once

#include <cstddef>
#include <cstdint>

class KivValue;

struct KivRegisterBlock {
    KivValue** values = nullptr;  // `size` entries from the general pool
    // Per register: 1 when it holds its value without a reference (an
    // argument the value stack held borrowed; the same owners keep it
    // alive until CountBorrowedRegisters).
    uint8_t* borrowed = nullptr;
    KivValue* undefined = nullptr;  // what an empty register holds (pinned)
    int32_t size = 0;
    int32_t frameBase = 0;   // index of the current frame's first register
    int32_t frameCount = 0;  // registers in use in the current frame
    int32_t openFrames = 0;  // frames opened on the block
    int32_t borrowedCount = 0;  // registers marked borrowed
    int32_t borrowedEnd = 0;    // no register at or past this index is marked
};

namespace KivRuntimeBlocks {

// (Re)creates the register block with `size` undefined entries; false when
// the general pool refuses. The entries hold no references (the undefined
// value is pinned).
bool CreateRegisterBlock(int32_t size);
void DestroyRegisterBlock();
// The runtime's one register block (read inline by every call).
extern KivRegisterBlock gRegisterBlock;
inline KivRegisterBlock& GetRegisterBlock() { return gRegisterBlock; }
// Every borrowed register takes a reference of its own. Called before the
// owners of borrowed values let them go and before anything walks the
// registers.
void CountBorrowedRegistersSlow();
inline void CountBorrowedRegisters() {
    if (GetRegisterBlock().borrowedCount != 0) CountBorrowedRegistersSlow();
}
// False while a register may hold a value without a count: a shortcut that
// trusts a value's sole reference (recycling a number at once, writing a
// new number into it) must then take the general path.
inline bool NoRegisterBorrows() { return GetRegisterBlock().borrowedCount == 0; }


}  // namespace KivRuntimeBlocks
