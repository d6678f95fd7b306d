/*
 * Reads single registers and does the work that spans the whole block: the check before it is
 * freed, the walk over the registers in use and the reset of the counters. The block is shared
 * state from KivRuntimeBlocks, in which the current frame is a base index and a count, and the
 * frames below it lie under that base.
 */
#include "kiv/script/function/kiv_registers.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/value/kiv_runtime_blocks.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace KivRegisters {

KivValue* Get(int32_t n) {
    KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    if (!Detail::InFrame(block, n)) return KivValueStatics::Undefined();
    KivValue* value = block.values[block.frameBase + n];
    KIV_ASSERT_AS(value != nullptr, "spRegBlockCurrentFrameBase[nIndex]");
    return value != nullptr ? value : KivValueStatics::Undefined();
}

int32_t GetFrameBase() { return KivRuntimeBlocks::GetRegisterBlock().frameBase; }
int32_t GetFrameCount() { return KivRuntimeBlocks::GetRegisterBlock().frameCount; }

bool CheckAllClosed() {
    const KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    bool ok = block.frameBase == 0 && block.frameCount == 0;
    KIV_ASSERT_AS(block.frameBase == 0, "spRegBlockCurrentFrameBase == spRegBlockBase");
    KIV_ASSERT_AS(block.frameCount == 0, "snRegBlockCurrentFrameCount == 0");
    for (int32_t i = 0; i < block.size && block.values != nullptr; ++i) {
        const bool undefined = block.values[i] == KivValueStatics::Undefined();
        KIV_ASSERT_AS(undefined, "spRegBlockBase[i] == gpUndefinedValue");
        // The walk goes on after a bad register, so each one passes through the assert above.
        ok = ok && undefined;
    }
    return ok;
}

void TraverseReferences(KivReferenceVisitor& visitor) {
    KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    if (block.values == nullptr) return;
    KivRuntimeBlocks::CountBorrowedRegisters();  // a visitor may move or drop what it is shown
    // Frames lie end to end, so this also covers the frames below: base 10 with count 3 visits
    // registers 0 to 12.
    int32_t used = block.frameBase + block.frameCount;
    if (used > block.size) used = block.size;
    for (int32_t i = 0; i < used; ++i) {
        if (block.values[i] != nullptr) visitor.Visit(&block.values[i], "Register");
    }
}

// Only the counters go to zero; register values and borrowed marks stay as they are.
void Reset() {
    KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    block.frameCount = 0;
    block.frameBase = 0;
    block.openFrames = 0;
}

}  // namespace KivRegisters
