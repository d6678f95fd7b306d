// Register frames over the runtime's register block. Every top-level
// execution and every call of a DefineFunction2 function opens a frame; a
// frame's registers follow the registers in use by the frame below it.
// Registers hold one reference each, except borrowed ones (SetBorrowed); a
// closed frame's registers are set back to the undefined value. Simulation
// thread only. Every call opens, fills and closes a frame, so those steps
// are inline.
#pragma once

#include <cstdint>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/value/kiv_runtime_blocks.h"
#include "kiv/script/value/kiv_value.h"

class KivReferenceVisitor;

namespace KivRegisters {

constexpr int32_t MAX_REGISTERS_IN_FUNCTION = 256;

namespace Detail {
// True when register `n` of the current frame lies inside the block.
inline bool InFrame(const KivRegisterBlock& block, int32_t n) {
    KIV_ASSERT_AS(n >= 0 && n < MAX_REGISTERS_IN_FUNCTION, "nIndex < MAX_REGISTERS_IN_FUNCTION");
    KIV_ASSERT_AS(n >= 0 && n < block.size - block.frameBase,
                  "nIndex < ( snRegisterBlockSize - (spRegBlockCurrentFrameBase-spRegBlockBase))");
    return block.values != nullptr && n >= 0 && n < MAX_REGISTERS_IN_FUNCTION && n < block.size - block.frameBase;
}
// Empties register `index` of the block: a borrowed one is only unmarked,
// a counted one released (the undefined value is pinned).
inline void DropSlot(KivRegisterBlock& block, int32_t index) {
    KivValue* old = block.values[index];
    block.values[index] = block.undefined;
    if (block.borrowed[index] != 0) {
        block.borrowed[index] = 0;
        --block.borrowedCount;
        return;
    }
    if (old != block.undefined) KivRelease(old);
}
// The block index that a store of `value` into register `n` writes (the
// frame then counts it as in use); -1 (reported) for no value or outside
// the frame.
inline int32_t SlotToStore(KivRegisterBlock& block, int32_t n, const KivValue* value) {
    KIV_ASSERT_AS(value != nullptr, "pNewValue");
    if (value == nullptr || !InFrame(block, n)) return -1;
    if (block.frameCount < n + 1) block.frameCount = n + 1;
    return block.frameBase + n;
}
}  // namespace Detail

// Opens a frame after the registers in use; returns the frame base to give
// to CloseFrame.
inline int32_t OpenFrame() {
    KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    KIV_ASSERT_AS(block.values != nullptr, "spRegBlockBase");
    const int32_t previous = block.frameBase;
    int32_t next = block.frameBase + block.frameCount;
    if (next > block.size) next = block.size;
    block.frameBase = next;
    ++block.openFrames;
    block.frameCount = 0;
    return previous;
}
namespace Detail {
// The close itself, for a sound `savedBase` and an `end` inside the block.
inline void CloseOwnFrame(KivRegisterBlock& block, int32_t savedBase, int32_t end) {
    for (int32_t i = block.frameBase; i < end; ++i) {
        if (block.values[i] != block.undefined || block.borrowed[i] != 0) Detail::DropSlot(block, i);
    }
    if (block.borrowedCount == 0) block.borrowedEnd = 0;
    block.frameCount = block.frameBase - savedBase;
    block.frameBase = savedBase;
    if (block.openFrames > 0) --block.openFrames;
}
}  // namespace Detail

// Releases the current frame's registers and goes back to `savedBase`.
inline void CloseFrame(int32_t savedBase) {
    KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    const bool sound = block.values != nullptr && savedBase >= 0 && savedBase <= block.frameBase;
    KIV_ASSERT_AS(sound, "pSaveBase >= spRegBlockBase && pSaveBase <= spRegBlockCurrentFrameBase");
    if (!sound) return;
    int32_t end = block.frameBase + block.frameCount;
    if (end > block.size) end = block.size;
    Detail::CloseOwnFrame(block, savedBase, end);
}
// CloseFrame for a frame the caller opened after `savedBase` itself (a
// direct entry): its base is sound and its registers lie inside the block.
inline void CloseOwnFrame(int32_t savedBase) {
    KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    KIV_ASSERT_AS(block.values != nullptr && savedBase >= 0 && savedBase <= block.frameBase &&
                      block.frameBase + block.frameCount <= block.size,
                  "pSaveBase >= spRegBlockBase && pSaveBase <= spRegBlockCurrentFrameBase");
    Detail::CloseOwnFrame(block, savedBase, block.frameBase + block.frameCount);
}
// Register `n` of the current frame, without a reference; the undefined
// value (reported) outside the frame.
KivValue* Get(int32_t n);
// Register `n` of the current frame when it holds its value borrowed
// (SetBorrowed); null otherwise.
inline KivValue* GetIfBorrowed(int32_t n) {
    const KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    if (block.borrowedCount == 0 || n < 0 || n >= block.size - block.frameBase) return nullptr;
    const int32_t index = block.frameBase + n;
    return block.borrowed[index] != 0 ? block.values[index] : nullptr;
}
// Stores `value` with a reference; outside the frame it is reported and
// nothing is stored.
inline void Set(int32_t n, KivValue* value) {
    KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    const int32_t index = Detail::SlotToStore(block, n, value);
    if (index < 0) return;
    value->AddRef();
    Detail::DropSlot(block, index);
    block.values[index] = value;
}
// Stores `value` without a reference: the caller's value stack held it
// borrowed, and its owners keep it alive until the registers are counted
// (KivRuntimeBlocks::CountBorrowedRegisters). Outside the frame nothing is
// stored.
inline void SetBorrowed(int32_t n, KivValue* value) {
    KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    const int32_t index = Detail::SlotToStore(block, n, value);
    if (index < 0) return;
    Detail::DropSlot(block, index);
    block.values[index] = value;
    block.borrowed[index] = 1;
    ++block.borrowedCount;
    if (block.borrowedEnd < index + 1) block.borrowedEnd = index + 1;
}

int32_t GetFrameBase();
int32_t GetFrameCount();
// True when no frame is open and every register is undefined (reported
// otherwise); checked before the block is freed.
bool CheckAllClosed();
// Reports every register in use (for the collector's root walk); borrowed
// registers are counted first.
void TraverseReferences(KivReferenceVisitor& visitor);
// Forgets the frame bookkeeping (start-up).
void Reset();

}  // namespace KivRegisters
