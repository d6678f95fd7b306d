// Large bins: the order a freed chunk takes in its bin, and which chunk a
// request gets from its own bin. Both are checked against a plain model of the
// bin (a list kept by the rule), over chunks of many sizes with repeats, so
// that both ends of a bin and runs of equal sizes are exercised.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <vector>

#include "tests/allocator/general/testable_allocator.h"

namespace Vy::Allocator::test {
namespace {

constexpr size_t kFirstSize = 4096;  // one bin holds chunk sizes 4096 .. 4592
constexpr size_t kSizeStep = 32;     // a request of a size between two of them fits the larger whole
constexpr size_t kSizeCount = 16;

size_t RequestForChunk(size_t chunkSize) { return chunkSize - kChunkHeaderSize - kMallocPadding; }

// The bin as a list from head to tail, kept by the rule: a chunk not larger
// than the tail goes behind it, any other in front of the first chunk from
// the head that is not larger than it.
void ModelInsert(std::list<Chunk*>& bin, Chunk* chunk) {
    const size_t size = GetChunkSize(chunk);
    if (!bin.empty() && size <= GetChunkSize(bin.back())) {
        bin.push_back(chunk);
        return;
    }
    auto place = std::find_if(bin.begin(), bin.end(), [&](Chunk* c) { return GetChunkSize(c) <= size; });
    bin.insert(place, chunk);
}

// The chunk a request of chunk size m takes: walking from the tail, the first that fits.
Chunk* ModelFit(const std::list<Chunk*>& bin, size_t m) {
    for (auto it = bin.rbegin(); it != bin.rend(); ++it)
        if (GetChunkSize(*it) >= m) return *it;
    return nullptr;
}

std::list<Chunk*> BinContents(TestableAllocator& heap, unsigned index) {
    std::list<Chunk*> contents;
    Chunk* bin = heap.Bin(index);
    for (Chunk* c = bin->mpNextChunk; c != bin; c = c->mpNextChunk) contents.push_back(c);
    return contents;
}

class LargeBinTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(LargeBinTest, ChunksAreFiledAndTakenAsTheSortedBinRuleSays) {
    TestableAllocator heap;
    const unsigned index = BinIndex(kFirstSize);
    ASSERT_EQ(BinIndex(kFirstSize + (kSizeCount - 1) * kSizeStep), index);
    ASSERT_NE(BinIndex(kFirstSize - kMinAlignment), index);

    // Blocks of shuffled sizes with repeats, kept apart by small live blocks.
    std::mt19937 random(GetParam());
    std::vector<void*> blocks, guards;
    for (int i = 0; i < 48; ++i) {
        blocks.push_back(heap.Malloc(RequestForChunk(kFirstSize + kSizeStep * (random() % kSizeCount))));
        guards.push_back(heap.Malloc(16));
    }
    std::shuffle(blocks.begin(), blocks.end(), random);

    // Freed, they wait in the unsorted bin; a request none of them serves
    // files them in the order they were freed.
    std::list<Chunk*> model;
    for (void* p : blocks) {
        heap.Free(p);
        ModelInsert(model, GetChunkPtrFromDataPtr(p));
    }
    void* big = heap.Malloc(20000);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(BinContents(heap, index), model);

    // Requests of a chunk's size or between two sizes, from both ends of the
    // bin and its middle, each take the smallest chunk that fits, the last of
    // its size in the bin.
    for (int i = 0; i < 32; ++i) {
        const size_t m = kFirstSize + kMinAlignment * (random() % (2 * kSizeCount));
        SCOPED_TRACE(m);
        Chunk* expected = ModelFit(model, m);
        void* p = heap.Malloc(RequestForChunk(m));
        ASSERT_NE(p, nullptr);
        if (expected) {
            EXPECT_EQ(GetChunkPtrFromDataPtr(p), expected);
            model.remove(expected);
        }
        ASSERT_EQ(BinContents(heap, index), model);
        heap.Free(p);
        // Back through the unsorted bin with the next request (a block cut from the top goes back to it).
        if (expected) ModelInsert(model, expected);
        heap.Free(heap.Malloc(20000));
        ASSERT_EQ(BinContents(heap, index), model);
    }

    // A request of the bin that is larger than every chunk in it goes on to the top.
    const size_t beyond = kFirstSize + kSizeStep * (kSizeCount - 1) + kMinAlignment;
    ASSERT_EQ(BinIndex(beyond), index);
    void* above = heap.Malloc(RequestForChunk(beyond));
    EXPECT_EQ(GetChunkSize(GetChunkPtrFromDataPtr(above)), beyond);
    EXPECT_EQ(BinContents(heap, index), model) << "the bin is left alone";
    heap.Free(above);

    heap.Free(big);
    for (void* p : guards) heap.Free(p);
    heap.Walk();
    EXPECT_EQ(heap.CheckState(3), 0);
    EXPECT_TRUE(heap.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Seeds, LargeBinTest, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace Vy::Allocator::test
