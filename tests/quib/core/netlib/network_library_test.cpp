// The SDK's memory-group scope charges what the network library allocates
// inside it to the SDK heap bound to the group, and nests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "quib/core/netlib/network_library.h"

namespace {

int g_allocations = 0;
void* CountingAlloc(void*, size_t size, uint32_t) {
    ++g_allocations;
    return std::malloc(size);
}
void PlainFree(void*, void* block, uint32_t) { std::free(block); }

TEST(NetworkMemoryGroup, ScopesBracketTheLibrarysAllocations) {
    // The group's allocator has to be registered before the scope allocates, or CountingAlloc
    // would not see the block.
    ASSERT_EQ(PellMemGroupRegister(Quib::kNetMemGroupPersistent, CountingAlloc, PlainFree, nullptr), 0);
    EXPECT_EQ(Quib::kNetMemGroupPersistent, 0x6D706572u);
    void* block = nullptr;
    {
        Quib::NetworkMemoryGroup persistent(Quib::kNetMemGroupPersistent);
        {
            Quib::NetworkMemoryGroup web(Quib::kNetMemGroupWebOffer);
            EXPECT_EQ(PellMemGroupQuery(nullptr), Quib::kNetMemGroupWebOffer);
        }
        EXPECT_EQ(PellMemGroupQuery(nullptr), Quib::kNetMemGroupPersistent);
        // Allocated after the inner scope has closed, so the block is charged to the persistent
        // group again and raises the count to 1.
        block = PellMemAlloc(64);
    }
    // Starts at -1 so that the 0 checked below must have been written by the query.
    int32_t depth = -1;
    EXPECT_EQ(PellMemGroupQuery(&depth), PELLMEM_GROUP_NONE);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(g_allocations, 1);
    // Freed before the group's functions are replaced by null, while PlainFree is still registered
    // for it.
    PellMemFree(block);
    EXPECT_EQ(PellMemGroupRegister(Quib::kNetMemGroupPersistent, nullptr, nullptr, nullptr), 0);
}

}  // namespace
