/*
 * Keeps reference counts on the banks of a conversion and chooses a bank for each request.
 * Allocate considers a bank only while its count is zero, so each successful Allocate or
 * AcquireBank needs a matching FreeBank. The predictor enlarges the scratch banks as requests
 * arrive, and the allocator then serves the same walk from the sizes that came out.
 */
#include "engine/imageoperate/convert/converter_cache.h"

#include "engine/core/debug/assert.h"

namespace qv::graphics::imageoperate {
namespace {

// Distinct, never dereferenced addresses for banks without memory.
uint8_t sBankPlaceholders[ConverterCache::kNumBanks];

bool IsBank(uint32_t bankId) { return bankId < ConverterCache::kNumBanks; }

}  // namespace

uint8_t* ConverterCache::AcquireBank(uint32_t bankId) {
    QV_ASSERT(IsBank(bankId));
    if (!IsBank(bankId)) return nullptr;
    ++mRefCount[bankId];
    return mBank[bankId];
}

void ConverterCache::FreeBank(uint32_t bankId) {
    QV_ASSERT(IsBank(bankId));
    if (!IsBank(bankId)) return;
    QV_ASSERT(mRefCount[bankId] > 0);
    if (mRefCount[bankId] > 0) --mRefCount[bankId];
}

void ConverterCache::SetBank(uint32_t bankId, uint32_t size, uint8_t* memory) {
    QV_ASSERT(IsBank(bankId));
    if (!IsBank(bankId)) return;
    mSize[bankId] = size;
    mBank[bankId] = memory;
}

uint32_t ConverterCache::GetBankSize(uint32_t bankId) const { return IsBank(bankId) ? mSize[bankId] : 0; }

uint32_t ConverterCache::FindBestFit(uint32_t size) const {
    uint32_t best = kNumBanks;
    // Image banks take part as well, so a free source or destination buffer can serve as scratch.
    // Free banks of 100, 300 and 200 bytes give the third for a request of 150.
    for (uint32_t id = 0; id < kNumBanks; ++id)
        if (mRefCount[id] == 0 && mSize[id] >= size && (best == kNumBanks || mSize[id] < mSize[best])) best = id;
    return best;
}

uint8_t* ConverterCache::Take(uint32_t bankId, uint32_t* outBankId) {
    if (bankId >= kNumBanks) {
        QV_FAIL_MSG("There should be no situation that cannot allocate memory.");
        *outBankId = CACHETYPE_INVALID;
        return nullptr;
    }
    ++mRefCount[bankId];
    *outBankId = bankId;
    return mBank[bankId];
}

// --- Predictor ----------------------------------------------------------------------------

CachePredictor::CachePredictor() {
    for (uint32_t id = 0; id < kNumBanks; ++id) mBank[id] = &sBankPlaceholders[id];
}

// Hides the base method, which is not virtual: a call through a ConverterCache pointer would set
// the size but leave the bank growable.
void CachePredictor::SetBank(uint32_t bankId, uint32_t size, uint8_t* memory) {
    ConverterCache::SetBank(bankId, size, memory);
    if (IsBank(bankId)) mCanGrow[bankId] = false;
}

uint8_t* CachePredictor::Allocate(uint32_t size, uint32_t* outBankId) {
    QV_ASSERT(outBankId != NULL);
    if (outBankId == nullptr) return nullptr;
    const uint32_t best = FindBestFit(size);
    if (best != kNumBanks) return Take(best, outBankId);
    // Growing the largest free bank adds the least memory: for 400 bytes, a bank of 300 grows by
    // 100 where one of 100 would grow by 300.
    uint32_t biggestGrowableFreeCache = kNumBanks;
    for (uint32_t id = 0; id < kNumBanks; ++id)
        if (mRefCount[id] == 0 && mCanGrow[id] &&
            (biggestGrowableFreeCache == kNumBanks || mSize[id] > mSize[biggestGrowableFreeCache]))
            biggestGrowableFreeCache = id;
    if (biggestGrowableFreeCache != kNumBanks) {
        // Holds because FindBestFit found no free bank of this size.
        QV_ASSERT(size > mSize[biggestGrowableFreeCache]);
        mSize[biggestGrowableFreeCache] = size;
    }
    // With no growable bank free the index is still kNumBanks, which Take turns into null and
    // CACHETYPE_INVALID.
    return Take(biggestGrowableFreeCache, outBankId);
}

bool CachePredictor::GrowBank(uint32_t bankId, uint32_t size) {
    if (!IsBank(bankId)) return false;
    if (mSize[bankId] >= size) return true;
    // A source or destination buffer that is too small for what the chain
    // would put there: the conversion is refused rather than overrun it.
    if (!mCanGrow[bankId]) return false;
    mSize[bankId] = size;
    return true;
}

// --- Allocator ----------------------------------------------------------------------------

uint8_t* CacheAllocator::Allocate(uint32_t size, uint32_t* outBankId) {
    QV_ASSERT(outBankId != NULL);
    if (outBankId == nullptr) return nullptr;
    return Take(FindBestFit(size), outBankId);
}

// Only confirms that the size found by the predictor is enough; the bank itself is not changed.
bool CacheAllocator::GrowBank(uint32_t bankId, uint32_t size) {
    QV_ASSERT(IsBank(bankId) && mSize[bankId] >= size);
    return IsBank(bankId) && mSize[bankId] >= size;
}

}  // namespace qv::graphics::imageoperate
