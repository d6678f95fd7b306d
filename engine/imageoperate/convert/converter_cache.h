// The bank bookkeeping of a conversion. A conversion addresses its memory as
// four numbered banks: two scratch banks inside the conversion memory, the
// source image's pixel buffer and the destination's. The same walk over a
// converter chain runs twice: once against a CachePredictor, which only
// counts and grows banks to learn how large the two scratch banks must be,
// and once against a CacheAllocator over the real memory, which never grows
// anything. A cache lives for one call and is used by one thread.
#pragma once

#include <cstdint>

namespace qv::graphics::imageoperate {

enum CacheType : uint32_t {
    CACHETYPE_SCRATCH0 = 0,
    CACHETYPE_SCRATCH1 = 1,
    CACHETYPE_SRC = 2,
    CACHETYPE_DST = 3,
    CACHETYPE_INVALID = 5,  // no bank; 4 is never used
};

class ConverterCache {
  public:
    static constexpr uint32_t kNumBanks = 4;

    virtual ~ConverterCache() = default;

    // Takes a reference on a bank and returns its memory.
    virtual uint8_t* AcquireBank(uint32_t bankId);
    // Takes the best-fitting free bank of at least `size` bytes; null and
    // CACHETYPE_INVALID in *outBankId when none can serve.
    virtual uint8_t* Allocate(uint32_t size, uint32_t* outBankId) = 0;
    virtual void FreeBank(uint32_t bankId);
    // False when the bank cannot hold `size` bytes and may not grow.
    virtual bool GrowBank(uint32_t bankId, uint32_t size) = 0;

    void SetBank(uint32_t bankId, uint32_t size, uint8_t* memory);
    uint32_t GetBankSize(uint32_t bankId) const;

  protected:
    // Index of the smallest free bank of at least `size` bytes, the first
    // among equal sizes; kNumBanks when there is none.
    uint32_t FindBestFit(uint32_t size) const;
    uint8_t* Take(uint32_t bankId, uint32_t* outBankId);

    int32_t mRefCount[kNumBanks] = {0, 0, 0, 0};
    uint32_t mSize[kNumBanks] = {0, 0, 0, 0};
    uint8_t* mBank[kNumBanks] = {nullptr, nullptr, nullptr, nullptr};
};

// Sizes banks without touching memory: every bank starts empty, growable and
// at a distinct placeholder address (so same-bank tests still work); banks
// given real memory with SetBank keep their size.
class CachePredictor : public ConverterCache {
  public:
    CachePredictor();
    uint8_t* Allocate(uint32_t size, uint32_t* outBankId) override;
    bool GrowBank(uint32_t bankId, uint32_t size) override;
    void SetBank(uint32_t bankId, uint32_t size, uint8_t* memory);

  private:
    bool mCanGrow[kNumBanks] = {true, true, true, true};
};

// Hands out the real banks at the sizes the predictor found.
class CacheAllocator : public ConverterCache {
  public:
    uint8_t* Allocate(uint32_t size, uint32_t* outBankId) override;
    bool GrowBank(uint32_t bankId, uint32_t size) override;
};

}  // namespace qv::graphics::imageoperate
