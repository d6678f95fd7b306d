// Randomized stress: a million mixed requests across the fast-bin, small,
// large and map-region sizes, checked against a shadow map of live blocks
// whose bytes carry a per-block pattern, with periodic heap walks that match
// the heap's in-use chunks to the shadow map.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "tests/allocator/general/testable_allocator.h"

namespace Vy::Allocator::test {
namespace {

#ifdef ZQ_SANITIZED
constexpr size_t kOperations = 150000;  // sanitizers slow every byte check down
#else
constexpr size_t kOperations = 1000000;
#endif
// Gives eight walks per run: with 1000000 operations the period is 125000, and the walks come at
// op 124999, 249999 and so on up to 999999.
constexpr size_t kWalkPeriod = kOperations / 8;
constexpr size_t kCheckedEdge = 256;  // bytes patterned at each end of a big block

struct Block {
    size_t size;
    // Drawn at random for each block, so bytes that leak in from another block rarely fit the
    // pattern.
    uint8_t seed;
};

// Only records blocks and never allocates or frees them. The caller must Add a block after getting
// it and Take it before Free or Realloc, or a reused address would be reported as handed out
// twice.
class Shadow {
public:
    explicit Shadow(TestableAllocator& heap) : mHeap(heap) {}

    void Add(void* p, size_t size, std::mt19937& random) {
        ASSERT_NE(p, nullptr) << "request of " << size;
        ASSERT_TRUE(mBlocks.find(p) == mBlocks.end()) << "block handed out twice";
        // Must hold before Fill writes size bytes. A failed ASSERT only leaves Add, so the test
        // loop looks for failures itself.
        ASSERT_GE(mHeap.GetUsableSize(p), size);
        const uint8_t seed = static_cast<uint8_t>(random());
        Fill(p, size, seed);
        mBlocks[p] = {size, seed};
        mOrder.push_back(p);
    }
    // Removes a random live block, checking its bytes; returns it.
    void* Take(std::mt19937& random, Block* block) {
        while (!mOrder.empty()) {
            const size_t i = random() % mOrder.size();
            void* p = mOrder[i];
            // Moves the last entry into the gap, which makes removal constant time; order is
            // irrelevant because picks are random.
            mOrder[i] = mOrder.back();
            mOrder.pop_back();
            auto it = mBlocks.find(p);
            if (it == mBlocks.end()) continue;
            *block = it->second;
            Check(p, block->size, block->seed);
            mBlocks.erase(it);
            return p;
        }
        return nullptr;
    }
    size_t Count() const { return mBlocks.size(); }
    void CheckAll() const {
        for (const auto& [p, block] : mBlocks) Check(p, block.size, block.seed);
    }
    void MatchHeap() const {
        const auto walk = mHeap.Walk();
        // Equal counts catch chunks the heap still holds after the test freed them; the loop below
        // catches the reverse.
        EXPECT_EQ(walk.inUseData.size(), mBlocks.size());
        for (const auto& [p, block] : mBlocks) ASSERT_TRUE(walk.inUseData.count(p)) << "live block not in use: " << p;
    }

    // Depends on the index as well as the seed, so shifted data shows up too: i = 10 with seed 5
    // gives 315, stored as 59.
    static uint8_t PatternByte(size_t i, uint8_t seed) { return static_cast<uint8_t>(i * 31u + seed); }
    static void Fill(void* p, size_t size, uint8_t seed) {
        auto* bytes = static_cast<uint8_t*>(p);
        const size_t head = size <= 2 * kCheckedEdge ? size : kCheckedEdge;
        for (size_t i = 0; i < head; ++i) bytes[i] = PatternByte(i, seed);
        // For 600 bytes the head covers 0..255 and this loop 344..599. Below 256 bytes the
        // subtraction wraps to a huge value, so the loop never runs, and the head has already
        // covered the block.
        for (size_t i = head > size - kCheckedEdge ? head : size - kCheckedEdge; i < size; ++i)
            bytes[i] = PatternByte(i, seed);
    }
    static void Check(const void* p, size_t size, uint8_t seed) {
        const auto* bytes = static_cast<const uint8_t*>(p);
        const size_t head = size <= 2 * kCheckedEdge ? size : kCheckedEdge;
        // Returns the result so that Check stops at the first bad byte and reports one failure per
        // block.
        auto verify = [&](size_t i) {
            if (bytes[i] != PatternByte(i, seed)) ADD_FAILURE() << "byte " << i << " of " << p << " changed";
            return bytes[i] == PatternByte(i, seed);
        };
        for (size_t i = 0; i < head; ++i)
            if (!verify(i)) return;
        for (size_t i = head > size - kCheckedEdge ? head : size - kCheckedEdge; i < size; ++i)
            if (!verify(i)) return;
    }

private:
    // Held by reference, so the heap must outlive the Shadow.
    TestableAllocator& mHeap;
    std::unordered_map<void*, Block> mBlocks;
    // Mirrors the keys of mBlocks, since a hash map offers no cheap pick by random index.
    std::vector<void*> mOrder;
};

// Sizes across every class: mostly fast-bin and small, some large, a few map regions.
size_t RandomSize(std::mt19937& random) {
    const unsigned roll = random() % 1000;
    // The + 1 makes the largest fast-bin size reachable; zero-byte requests occur here as well.
    if (roll < 500) return random() % (kLargestFastBinRequestSize + 1);
    if (roll < 900) return random() % kSmallBinLimit;
    if (roll < 960) return kSmallBinLimit + random() % (8 * kSmallBinLimit);
    if (roll < 995) return kSmallBinLimit + random() % (kDefaultMMapThreshold - kSmallBinLimit);
    if (roll < 999) return kDefaultMMapThreshold + random() % (4 * kDefaultMMapThreshold);
    return kDefaultNewCoreSize + random() % kDefaultNewCoreSize;  // beyond any top chunk: a map region
}

TEST(GeneralAllocatorStress, MillionMixedOperationsAgreeWithTheShadowMap) {
    TestableAllocator heap;
    Shadow shadow(heap);
    // The fixed seed makes each run issue the same sequence of requests.
    std::mt19937 random(20260105);
    // The mix below adds about 0.65 blocks per operation on average, so without the extra frees
    // above this mark the population would keep growing.
    const size_t targetLive = 4000;
    for (size_t op = 0; op < kOperations; ++op) {
        if (testing::Test::HasFailure()) return;
        if (op % kWalkPeriod == kWalkPeriod - 1) {
            shadow.CheckAll();
            shadow.MatchHeap();
            ASSERT_TRUE(heap.errors.empty()) << heap.errors[0].expression;
        }
        // Above the target population, half the operations free a block.
        if (shadow.Count() > targetLive && random() % 2 == 0) {
            Block block;
            if (void* p = shadow.Take(random, &block)) heap.Free(p);
            continue;
        }
        const unsigned kind = random() % 100;
        if (kind < 25) {
            const size_t n = RandomSize(random);
            const uint32_t flags = random() % 200 == 0 ? kAllocationFlagMMap : 0;
            shadow.Add(heap.Malloc(n, flags), n, random);
        } else if (kind < 40) {
            Block block;
            if (void* p = shadow.Take(random, &block)) heap.Free(p);
        } else if (kind < 55) {
            Block block;
            void* p = shadow.Take(random, &block);
            if (!p) continue;
            const size_t n = RandomSize(random);
            void* q = heap.Realloc(p, n);
            // n can be 0, so even a resize to zero bytes has to return a block.
            ASSERT_NE(q, nullptr);
            // Kept bytes: all of the old block when it grew, else its patterned head.
            if (n >= block.size) {
                Shadow::Check(q, block.size, block.seed);
            } else {
                // When shrinking from 10000 to 5000 bytes, the new tail lies in the old
                // unpatterned middle, so only the first 256 bytes can be compared.
                Shadow::Check(q, n < kCheckedEdge ? n : kCheckedEdge, block.seed);
            }
            // Refills the block with a new seed, so the kept bytes have to be checked first.
            shadow.Add(q, n, random);
        } else if (kind < 70) {
            const size_t alignment = size_t(16) << (random() % 9);  // 16 .. 4096
            // The alignment applies to p + offset, so p itself may be unaligned when offset is not
            // zero.
            const size_t offset = (random() % 4 == 0) ? kMinAlignment * (random() % 4) : 0;
            const size_t n = RandomSize(random);
            auto* p = static_cast<char*>(heap.MallocAligned(n, alignment, offset));
            ASSERT_TRUE(p && IsAligned(p + offset, alignment)) << n << " " << alignment << " " << offset;
            shadow.Add(p, n, random);
        } else if (kind < 85) {
            const size_t count = 1 + random() % 8;
            // Division rounds down, so the total may shrink: 100 bytes over 8 elements gives n =
            // 12 and 96 bytes.
            const size_t n = (RandomSize(random) % (16 * kSmallBinLimit)) / count;
            auto* p = static_cast<uint8_t*>(heap.Calloc(count, n));
            ASSERT_NE(p, nullptr);
            // Reads every byte up to 16, then strides wider, 11 bytes at i = 160, to keep big
            // blocks cheap. It must precede Add, which overwrites the zeros.
            for (size_t i = 0; i < count * n; i += 1 + (i >> 4))
                if (p[i] != 0) FAIL() << "calloc byte " << i << " is not zero";
            shadow.Add(p, count * n, random);
        } else if (kind < 92) {
            size_t sizes[6];
            const size_t count = 1 + random() % 6;
            for (size_t i = 0; i < count; ++i) sizes[i] = random() % kSmallBinLimit;
            void** array = heap.MallocMultiple(count, sizes, nullptr);
            ASSERT_NE(array, nullptr);
            for (size_t i = 0; i < count; ++i) shadow.Add(array[i], sizes[i], random);
            // The pointer array is a live block too. It goes last because Add fills it with the
            // pattern and destroys the pointers.
            shadow.Add(array, count * sizeof(void*), random);
        } else if (kind < 93) {
            heap.ClearCache();
        } else {
            Block block;
            if (void* p = shadow.Take(random, &block)) heap.Free(p);
        }
    }
    // Drains the shadow map, checking each block's bytes once more before its release; Take
    // returns null when none are left.
    Block block;
    while (void* p = shadow.Take(random, &block)) heap.Free(p);
    heap.ClearCache();
    const auto walk = heap.Walk();
    // Every recorded block has been freed by now, so a chunk still in use is a leak.
    EXPECT_EQ(walk.inUseChunks, 0u);
    EXPECT_EQ(heap.MMapCount(), 0u);
    EXPECT_LE(heap.Cores().size(), 8u) << "freed space is reused rather than new cores taken";
    EXPECT_TRUE(heap.errors.empty());
}

}  // namespace
}  // namespace Vy::Allocator::test
