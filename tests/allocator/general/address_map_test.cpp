// The address map: newest entries first, growth, removal, and caller-supplied memory.
#include <gtest/gtest.h>

#include <cstdlib>

#include "allocator/general/address_map.h"

namespace Vy::Allocator {
namespace {

TEST(AddressMap, FindsRemovesAndShadowsEntries) {
    AddressMap map;
    uintptr_t value = 0;
    EXPECT_FALSE(map.Find(0x1000, &value));
    EXPECT_FALSE(map.Remove(0x1000));
    ASSERT_TRUE(map.Insert(0x1000, 1));
    EXPECT_EQ(map.BucketCount(), AddressMap::kMinBucketCount) << "the first insert makes the buckets";
    ASSERT_TRUE(map.Insert(0x1000, 2));
    // An entry for another key in the same bucket makes Find and Remove compare keys rather than
    // take the first entry they meet.
    ASSERT_TRUE(map.Insert(0x1000 + 8 * AddressMap::kMinBucketCount, 3));  // same bucket
    EXPECT_EQ(map.Size(), 3u);
    EXPECT_TRUE(map.Find(0x1000, &value));
    EXPECT_EQ(value, 2u) << "the newer entry shadows the older";
    // Only the newest entry for the key goes, which uncovers the value 1 beneath it.
    EXPECT_TRUE(map.Remove(0x1000));
    EXPECT_TRUE(map.Find(0x1000, &value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(map.Find(0x1000 + 8 * AddressMap::kMinBucketCount, &value));
    EXPECT_EQ(value, 3u);
    // Clear(false) drops the entries but keeps the buckets, unlike Forget further down, which
    // leaves none.
    map.Clear(false);
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.BucketCount(), AddressMap::kMinBucketCount);
    EXPECT_FALSE(map.Find(0x1000, &value));
}

TEST(AddressMap, GrowsToKeepTwoBucketsPerEntryAndKeepsEveryEntry) {
    AddressMap map;
    const uintptr_t count = 10000;
    for (uintptr_t i = 1; i <= count; ++i) ASSERT_TRUE(map.Insert(i * 16, i));
    EXPECT_GE(map.BucketCount(), 2 * count);
    uintptr_t value = 0;
    for (uintptr_t i = 1; i <= count; ++i) {
        ASSERT_TRUE(map.Find(i * 16, &value));
        ASSERT_EQ(value, i);
    }
    size_t visited = 0;
    // A pair counts only if key and value still belong together, so growth that mixed up entries
    // would leave the sum short.
    map.ForEach([&](uintptr_t key, uintptr_t v) { visited += key == v * 16; });
    EXPECT_EQ(visited, count);
    // Removes the odd i, 1 to 9999, which is 5000 entries and leaves 5000.
    for (uintptr_t i = 1; i <= count; i += 2) ASSERT_TRUE(map.Remove(i * 16));
    EXPECT_EQ(map.Size(), count / 2);
}

struct Pool {
    int allocations = 0, frees = 0;
    bool fail = false;
    static void* Allocate(size_t size, void* context) {
        Pool* pool = static_cast<Pool*>(context);
        // Refusals are not counted, so the two counters can be compared at the end.
        if (pool->fail) return nullptr;
        ++pool->allocations;
        return malloc(size);
    }
    static void Free(void* memory, void* context) {
        ++static_cast<Pool*>(context)->frees;
        free(memory);
    }
};

TEST(AddressMap, TakesItsMemoryFromTheCallerAndGivesItAllBack) {
    // Declared outside the block so the counters can be read after the map's destructor has given
    // back its memory.
    Pool pool;
    {
        AddressMap map(&Pool::Allocate, &Pool::Free, &pool);
        ASSERT_TRUE(map.Insert(0x20, 1));
        ASSERT_TRUE(map.Insert(0x40, 2));
        EXPECT_EQ(pool.allocations, 3) << "buckets and two nodes";
        pool.fail = true;
        EXPECT_FALSE(map.Insert(0x60, 3));
        EXPECT_EQ(map.Size(), 2u);
        pool.fail = false;
    }
    EXPECT_EQ(pool.frees, pool.allocations);

    // Memory that goes away as a whole (an arena) is forgotten rather than freed.
    static unsigned char arena[64 * 1024];
    // Static, so lambdas without captures can use it; reset by hand because a repeated run in the
    // same process would find the old value.
    static size_t used;
    used = 0;
    auto bump = [](size_t size, void*) -> void* {
        if (used + size > sizeof arena) return nullptr;
        void* p = arena + used;
        used += (size + 15) & ~size_t(15);
        return p;
    };
    auto never = [](void*, void*) { ADD_FAILURE() << "forgotten memory is not freed"; };
    // The destructor must not call never either: after Forget the map owns nothing.
    AddressMap forgetful(bump, never, nullptr);
    ASSERT_TRUE(forgetful.Insert(0x20, 1));
    forgetful.Forget();
    EXPECT_EQ(forgetful.Size(), 0u);
    EXPECT_EQ(forgetful.BucketCount(), 0u);
    uintptr_t value;
    EXPECT_FALSE(forgetful.Find(0x20, &value));
}

}  // namespace
}  // namespace Vy::Allocator
