#include "kiv/script/function/kiv_registers.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/value/kiv_runtime_blocks.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

int32_t snFrameCount = 0;  // registers in use in the current frame
// The runtime's block lives for the whole program; only its contents change.
KivRegisterBlock& srRegisterBlock = KivRuntimeBlocks::GetRegisterBlock();

bool InFrame(const KivRegisterBlock& block, int32_t n) {
    KIV_ASSERT_AS(n >= 0 && n < KivRegisters::MAX_REGISTERS_IN_FUNCTION, "nIndex < MAX_REGISTERS_IN_FUNCTION");
    KIV_ASSERT_AS(n >= 0 && n < block.size - block.frameBase,
                  "nIndex < ( snRegisterBlockSize - (spRegBlockCurrentFrameBase-spRegBlockBase))");
    return block.values != nullptr && n >= 0 && n < KivRegisters::MAX_REGISTERS_IN_FUNCTION &&
           n < block.size - block.frameBase;
}

}  // namespace

namespace KivRegisters {

int32_t OpenFrame() {
    KivRegisterBlock& block = srRegisterBlock;
    KIV_ASSERT_AS(block.values != nullptr, "spRegBlockBase");
    const int32_t previous = block.frameBase;
    int32_t next = block.frameBase + snFrameCount;
    if (next > block.size) next = block.size;
    block.frameBase = next;
    ++block.openFrames;
    snFrameCount = 0;
    return previous;
}

void CloseFrame(int32_t savedBase) {
    KivRegisterBlock& block = srRegisterBlock;
    const bool sound = block.values != nullptr && savedBase >= 0 && savedBase <= block.frameBase;
    KIV_ASSERT_AS(sound, "pSaveBase >= spRegBlockBase && pSaveBase <= spRegBlockCurrentFrameBase");
    if (!sound) return;
    KivValue* undefined = KivValueStatics::Undefined();
    int32_t end = block.frameBase + snFrameCount;
    if (end > block.size) end = block.size;
    for (int32_t i = block.frameBase; i < end; ++i) {
        KivValue* old = block.values[i];
        if (old == undefined) continue;  // pinned: nothing to release
        block.values[i] = undefined;
        KivRelease(old);
    }
    snFrameCount = block.frameBase - savedBase;
    block.frameBase = savedBase;
    if (block.openFrames > 0) --block.openFrames;
}

KivValue* Get(int32_t n) {
    KivRegisterBlock& block = srRegisterBlock;
    if (!InFrame(block, n)) return KivValueStatics::Undefined();
    KivValue* value = block.values[block.frameBase + n];
    KIV_ASSERT_AS(value != nullptr, "spRegBlockCurrentFrameBase[nIndex]");
    return value != nullptr ? value : KivValueStatics::Undefined();
}

void Set(int32_t n, KivValue* value) {
    KIV_ASSERT_AS(value != nullptr, "pNewValue");
    KivRegisterBlock& block = srRegisterBlock;
    if (value == nullptr || !InFrame(block, n)) return;
    if (snFrameCount < n + 1) snFrameCount = n + 1;
    KivValue*& slot = block.values[block.frameBase + n];
    value->AddRef();
    KivValue* old = slot;
    slot = value;
    if (old != KivValueStatics::Undefined()) KivRelease(old);
}

int32_t GetFrameBase() { return KivRuntimeBlocks::GetRegisterBlock().frameBase; }
int32_t GetFrameCount() { return snFrameCount; }

bool CheckAllClosed() {
    const KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    bool ok = block.frameBase == 0 && snFrameCount == 0;
    KIV_ASSERT_AS(block.frameBase == 0, "spRegBlockCurrentFrameBase == spRegBlockBase");
    KIV_ASSERT_AS(snFrameCount == 0, "snRegBlockCurrentFrameCount == 0");
    for (int32_t i = 0; i < block.size && block.values != nullptr; ++i) {
        const bool undefined = block.values[i] == KivValueStatics::Undefined();
        KIV_ASSERT_AS(undefined, "spRegBlockBase[i] == gpUndefinedValue");
        ok = ok && undefined;
    }
    return ok;
}

void TraverseReferences(KivReferenceVisitor& visitor) {
    KivRegisterBlock& block = srRegisterBlock;
    if (block.values == nullptr) return;
    int32_t used = block.frameBase + snFrameCount;
    if (used > block.size) used = block.size;
    for (int32_t i = 0; i < used; ++i) {
        if (block.values[i] != nullptr) visitor.Visit(&block.values[i], "Register");
    }
}

void Reset() {
    snFrameCount = 0;
    KivRegisterBlock& block = srRegisterBlock;
    block.frameBase = 0;
    block.openFrames = 0;
}

}  // namespace KivRegisters
