// Collections, the scratch stack and sample buffers.
#include <gtest/gtest.h>

#include "engine/audio/core/collection.h"
#include "engine/audio/core/sample_buffer.h"
#include "engine/audio/core/stack_allocator.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using namespace qv::audio::core;
using zqaudio::AudioTest;
using zqaudio::Reported;

// Drives the node collection, the scratch stack and the sample buffer directly, with no voices or
// frames involved. The fixture's system is handed to each object under test, and misuse is checked
// twice over: by the return value and by the text that Reported finds. Tests that leave items
// linked call FreeAll before their collection goes out of scope.
class SupportTest : public AudioTest {};

TEST_F(SupportTest, CollectionGrowsByEverLargerBlocks) {
    Collection collection(system);
    CollectionHandle a, b, c;
    // AddItem returns true on failure, so false is the good result here and throughout these
    // tests.
    EXPECT_FALSE(collection.AddItem(&a));
    EXPECT_EQ(collection.GetCapacity(), 1);
    EXPECT_FALSE(collection.AddItem(&b));
    EXPECT_EQ(collection.GetCapacity(), 4);  // a block of 3 behind the first
    EXPECT_EQ(collection.GetNumBlocks(), 2);
    EXPECT_FALSE(collection.AddItem(&c));
    EXPECT_EQ(collection.GetSize(), 3);
    EXPECT_TRUE(collection.Contains(&b));

    // b is already linked, so a second add has to fail instead of giving one handle two nodes.
    EXPECT_TRUE(collection.AddItem(&b));
    EXPECT_TRUE(Reported("handle already in a collection"));

    collection.Remove(&b);
    EXPECT_EQ(collection.GetSize(), 2);
    // Removal clears the handle's node pointer, which is how a handle shows that it is in no
    // collection.
    EXPECT_EQ(b.pNode, nullptr);
    EXPECT_FALSE(collection.Contains(&b));
    collection.FreeAll();
}

TEST_F(SupportTest, CollectionCompactMovesItemsOffTheFirstBlock) {
    Collection collection(system);
    CollectionHandle h[4];
    for (CollectionHandle& x : h) collection.AddItem(&x);  // blocks of 1 and 3, all used
    EXPECT_FALSE(collection.Compact()) << "no free node to move the first block's item to";
    // h[0] took the single node of the first block, so h[1] sits in the block of 3. Removing it
    // opens the one free node that h[0] can move to, and capacity then drops from 4 to 3.
    collection.Remove(&h[1]);
    EXPECT_TRUE(collection.Compact());
    EXPECT_EQ(collection.GetNumBlocks(), 1);
    EXPECT_EQ(collection.GetCapacity(), 3);
    EXPECT_EQ(collection.GetSize(), 3);
    for (int i : {0, 2, 3}) EXPECT_TRUE(collection.Contains(&h[i])) << i;
    EXPECT_FALSE(collection.Compact()) << "a single block never compacts";
    collection.FreeAll();
}

TEST_F(SupportTest, CollectionRejectsForeignHandles) {
    Collection first(system), second(system);
    CollectionHandle a;
    first.AddItem(&a);
    // The refusal must leave the owner alone: the item stays linked in first, whose size is
    // checked below.
    EXPECT_EQ(second.RemoveItem(&a), nullptr);
    EXPECT_TRUE(Reported("handle does not reference a node in this collection"));
    EXPECT_EQ(first.GetSize(), 1);
    first.FreeAll();
    second.FreeAll();
}

TEST_F(SupportTest, CollectionGrowthFailureFailsTheAdd) {
    Collection collection(system);
    // An empty collection needs a block for its first item, so failing that allocation by name
    // makes the very first add fail.
    allocator.failNamed = "qv::audio::core::Collection: NodeBlock";
    CollectionHandle a;
    EXPECT_TRUE(collection.AddItem(&a));
    EXPECT_EQ(a.pNode, nullptr);
    EXPECT_TRUE(Reported("allocation failed, could not adjust capacity"));
}

TEST_F(SupportTest, StackAllocatorHandsOutAlignedBlocksLastInFirstOut) {
    // Both ends of the area are multiples of 128, so no bytes are lost to alignment and the free
    // counts below are exact.
    alignas(128) static uint8_t area[4096];
    StackAllocator stack;
    stack.Init(area, area + sizeof area, system);
    StackAllocator::Handle h1, h2;
    void* p1 = stack.Alloc(&h1, 100);
    void* p2 = stack.Alloc(&h2, 129);
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p1) % 128, 0u);
    // Blocks are cut from the top down: p1 is at offset 4096 - 128 = 3968 and p2 below it at 3968
    // - 256 = 3712.
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 256);  // 129 rounds up to 256
    EXPECT_EQ(stack.GetFreeBytes(), 4096u - 128 - 256);
    // Blocks must be freed in reverse order of allocation, so h2 goes before h1.
    stack.Free(&h2);
    stack.Free(&h1);
    EXPECT_EQ(stack.GetFreeBytes(), 4096u);
    EXPECT_EQ(zqaudio::ReportCount(), 0u);
}

TEST_F(SupportTest, StackAllocatorReportsOutOfOrderAndFullStack) {
    alignas(128) static uint8_t area[1024];
    StackAllocator stack;
    stack.Init(area, area + sizeof area, system);
    StackAllocator::Handle h1, h2, h3;
    stack.Alloc(&h1, 128);
    stack.Alloc(&h2, 128);
    // h2 is still the latest block, so freeing h1 now breaks the order and is reported.
    stack.Free(&h1);
    EXPECT_TRUE(Reported("invalid handle, out of order deallocation?"));

    StackAllocator full;
    full.Init(area, area + sizeof area, system);
    EXPECT_EQ(full.Alloc(&h3, 2048), nullptr);
    EXPECT_TRUE(Reported("Allocation failed, stack full."));
    // A refused request takes nothing from the stack.
    EXPECT_EQ(full.GetFreeBytes(), 1024u);
}

TEST_F(SupportTest, SampleBufferChannelsAreStridedByCapacity) {
    alignas(16) float data[4 * 32] = {};
    alignas(16) uint8_t header[sizeof(SampleBuffer)];
    SampleBuffer* buffer = SampleBuffer::Construct(header, 4, 32, data, system);
    // Channels lie a full capacity apart whatever the current sample count: 3 * 32 = 96, even
    // while the count is 0.
    EXPECT_EQ(buffer->GetChannel(3), data + 96);
    EXPECT_EQ(buffer->GetNumSamples(), 0);
    buffer->SetNumSamples(33);
    EXPECT_TRUE(Reported("numSamples <= mMaxSamples"));
    buffer->GetChannel(4);
    EXPECT_TRUE(Reported("channel < mNumChannels"));
    SampleBuffer::GetSize(65, system);
    EXPECT_TRUE(Reported("Too many channels in SampleBuffer!"));
}

}  // namespace
