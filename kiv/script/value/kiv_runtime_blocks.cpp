// The register block of script frames.
#include "kiv/script/value/kiv_runtime_blocks.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace KivRuntimeBlocks {

// Creates, frees and settles the one register block that script frames share. Creation takes two
// parallel arrays from the general pool, one of value pointers and one of borrowed marks, and
// either gets both or leaves no block. CountBorrowedRegistersSlow turns borrowed registers into
// counted ones, after which NoRegisterBorrows is true again.
KivRegisterBlock gRegisterBlock;

bool CreateRegisterBlock(int32_t size) {
    // The existing block goes first, so a refused creation leaves an empty block, not the earlier
    // one.
    DestroyRegisterBlock();
    FERUL_PoolManager* pool = KivGetGeneralPool();
    if (pool == nullptr || size <= 0) return false;
    auto** values = static_cast<KivValue**>(pool->MemAlloc(static_cast<size_t>(size) * sizeof(KivValue*)));
    KIV_ASSERT(values != nullptr);
    if (values == nullptr) return false;
    auto* borrowed = static_cast<uint8_t*>(pool->MemAlloc(static_cast<size_t>(size)));
    KIV_ASSERT(borrowed != nullptr);
    if (borrowed == nullptr) {
        pool->MemFree(values, static_cast<size_t>(size) * sizeof(KivValue*));
        return false;
    }
    KivValue* undefined = KivValueStatics::Undefined();
    for (int32_t i = 0; i < size; ++i) {
        values[i] = undefined;
        borrowed[i] = 0;
    }
    gRegisterBlock = {values, borrowed, undefined, size, 0, 0, 0, 0, 0};
    return true;
}

void DestroyRegisterBlock() {
    if (gRegisterBlock.values != nullptr) {
        if (FERUL_PoolManager* pool = KivGetGeneralPool()) {
            pool->MemFree(gRegisterBlock.values, static_cast<size_t>(gRegisterBlock.size) * sizeof(KivValue*));
            pool->MemFree(gRegisterBlock.borrowed, static_cast<size_t>(gRegisterBlock.size));
        }
    }
    gRegisterBlock = {};
}

void CountBorrowedRegistersSlow() {
    KivRegisterBlock& block = gRegisterBlock;
    // Marks lie below borrowedEnd, so with registers 1 and 3 marked and borrowedEnd at 4 the loop
    // reads four entries, however large the block is.
    const int32_t end = block.borrowedEnd < block.size ? block.borrowedEnd : block.size;
    for (int32_t i = 0; i < end; ++i) {
        if (block.borrowed[i] == 0) continue;
        block.borrowed[i] = 0;
        block.values[i]->AddRef();
    }
    block.borrowedCount = 0;
    block.borrowedEnd = 0;
}

}  // namespace KivRuntimeBlocks
