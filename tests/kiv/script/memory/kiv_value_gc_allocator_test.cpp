// The value pool: allocated bit, checked frees, and the walk over live values
// that steps over free blocks by their kept size.
#include "kiv/script/memory/kiv_value_gc_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/memory/pool_layout.h"
#include "tests/support/kiv_host.h"
#include "tests/support/needs_assertions.h"

using namespace KivPoolLayout;

namespace {

// A stand-in value: a pointer where a value keeps its virtual table, the
// header word with the type in bits 25-31, then payload.
struct FakeValue {
    void* table;
    uint32_t header;
};

// Sizes by type: a few distinct ones, one larger than any pooled block.
uint32_t gSizes[KivVFT_NumVFTs];
constexpr uint32_t kBigExtension = 400;

uint32_t SizeOfFake(const void* value) {
    const int32_t type = KivTypeOfHeaderWord(KivValueGCAllocator::ReadHeaderWord(value));
    return type == KivVFT_Extension ? kBigExtension : gSizes[type];
}

class ValuePoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (uint32_t& s : gSizes) s = 32;
        gSizes[KivVFT_Float] = 16;
        gSizes[KivVFT_Array] = 56;
        gSizes[KivVFT_Date] = 112;
        gSizes[KivVFT_Extension] = 48;  // its own size decides, the table only bounds the range
        ASSERT_TRUE(pool.Create(2048, 1024, KivComputeValueSizeRange(gSizes)));
    }
    void TearDown() override {
        pool.Destroy();
        EXPECT_EQ(zqtest::KivHost::liveBlocks.load(), 0);
    }
    FakeValue* Make(int32_t type) {
        auto* v = static_cast<FakeValue*>(pool.MemAlloc(SizeOfType(type)));
        EXPECT_TRUE(KivValueGCAllocator::IsAllocated(v));
        v->header |= static_cast<uint32_t>(type) << kKivValueTypeShift;  // what a constructor adds
        return v;
    }
    static uint32_t SizeOfType(int32_t type) { return type == KivVFT_Extension ? kBigExtension : gSizes[type]; }
    std::vector<void*> Walk() {
        std::vector<void*> seen;
        for (void* v = pool.GetFirstAllocated(); v != nullptr; v = pool.GetNextAllocated(v)) seen.push_back(v);
        return seen;
    }

    zqtest::KivHost host;
    KivValueGCAllocator pool{zqtest::KivHost::Functions(), SizeOfFake};
};

TEST_F(ValuePoolTest, SizeRangeComesFromTheTable) {
    EXPECT_EQ(pool.GetMinimumAllocationSize(), 16u);
    EXPECT_EQ(pool.GetMaxSizeAllocation(), 112u);
    // The smallest block holds a link and the size word that overlays the header.
    EXPECT_GE(pool.GetMinimumAllocationSize(), kValueHeaderOffset + sizeof(uint32_t));
}

TEST_F(ValuePoolTest, WalkFindsLiveValuesAndStepsOverFreedOnes) {
    FakeValue* a = Make(KivVFT_Float);
    FakeValue* b = Make(KivVFT_Array);
    FakeValue* c = Make(KivVFT_Date);
    FakeValue* d = Make(KivVFT_Object);
    FakeValue* big = Make(KivVFT_Extension);  // outside the pools, walked last
    pool.MemFree(b, gSizes[KivVFT_Array]);
    EXPECT_FALSE(KivValueGCAllocator::IsAllocated(b));
    EXPECT_EQ(KivValueGCAllocator::ReadHeaderWord(b), 56u);  // the freed block keeps its size there

    const std::vector<void*> expected = {a, c, d, big};
    EXPECT_EQ(Walk(), expected);
    EXPECT_EQ(pool.CountAllocated(), 4u);
    uint32_t count = 0;
    void** array = pool.CopyAllocatedToArray(&count);
    ASSERT_EQ(count, 4u);
    EXPECT_TRUE(std::equal(array, array + count, expected.begin()));
    pool.FreeAllocatedArray(array, count);

    // A re-used free block is found again.
    FakeValue* again = Make(KivVFT_Array);
    EXPECT_EQ(again, b);
    for (FakeValue* v : {a, again, c, d, big}) {
        pool.MemFree(v, SizeOfType(KivTypeOfHeaderWord(v->header)));
    }
    EXPECT_TRUE(Walk().empty());
    EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u);
}

TEST_F(ValuePoolTest, WalkCrossesPools) {
    std::vector<FakeValue*> values;
    const int before = zqtest::KivHost::liveBlocks;
    while (zqtest::KivHost::liveBlocks == before) values.push_back(Make(KivVFT_Date));
    values.push_back(Make(KivVFT_Date));
    std::vector<void*> seen = Walk();
    std::sort(seen.begin(), seen.end());
    std::vector<void*> expected(values.begin(), values.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    for (FakeValue* v : values) pool.MemFree(v, 112);
    EXPECT_EQ(pool.GetStatistics().itemsAllocated, 0u);
}

TEST_F(ValuePoolTest, WrongSizeUsesTheValuesOwnSize) {
    ZQ_NEEDS_ASSERTIONS();
    FakeValue* v = Make(KivVFT_Array);
    pool.MemFree(v, 16);
    EXPECT_TRUE(zqtest::KivHost::Reported("MemFree was passed the wrong size for this object!"));
    EXPECT_EQ(pool.GetSizeClassStats(56).allocatedNow, 0u);
    EXPECT_EQ(pool.GetSizeClassStats(16).allocatedNow, 0u);
    EXPECT_EQ(pool.GetStatistics().itemsAllocated, 0u);
    EXPECT_EQ(Make(KivVFT_Array), v);
    pool.MemFree(v, 56);
}

TEST_F(ValuePoolTest, DoubleAndForeignFreesAreRefused) {
    ZQ_NEEDS_ASSERTIONS();
    FakeValue* v = Make(KivVFT_Object);
    FakeValue* w = Make(KivVFT_Object);
    pool.MemFree(v, 32);
    const auto before = pool.GetStatistics();
    pool.MemFree(v, 32);
    EXPECT_TRUE(zqtest::KivHost::Reported("already deallocted"));
    FakeValue onStack{nullptr, kValueAllocatedBit | (KivVFT_Object << kKivValueTypeShift)};
    pool.MemFree(&onStack, 32);
    EXPECT_TRUE(zqtest::KivHost::Reported("not allocated here"));
    pool.MemFree(reinterpret_cast<char*>(w) + kGranule, 32);
    const auto after = pool.GetStatistics();
    EXPECT_EQ(after.itemsInFreeLists, before.itemsInFreeLists);
    EXPECT_EQ(after.itemsAllocated, before.itemsAllocated);
    // v sits on its free list once.
    FakeValue* x = Make(KivVFT_Object);
    FakeValue* y = Make(KivVFT_Object);
    EXPECT_NE(x, y);
    for (FakeValue* p : {w, x, y}) pool.MemFree(p, 32);
}

TEST(ValueTypes, NamesAndSizeRange) {
    EXPECT_STREQ(KivGetTypeName(KivVFT_StringValue), "StringValue");
    EXPECT_STREQ(KivGetTypeName(KivVFT_ScriptFunctionByteCodeBlock), "ScriptFunctionByteCodeBlock");
    EXPECT_STREQ(KivGetTypeName(KivVFT_CIHNone), "CIHNone");
    EXPECT_STREQ(KivGetTypeName(KivVFT_NumVFTs), "INVALID");
    EXPECT_STREQ(KivGetTypeName(-1), "INVALID");
    EXPECT_EQ(KivVFT_NumVFTs, 38);
    EXPECT_EQ(KivTypeOfHeaderWord(0xFE000001u), -1);  // arithmetic shift, as the header is read

    uint32_t sizes[KivVFT_NumVFTs] = {};
    for (uint32_t& s : sizes) s = 40;
    sizes[0] = 1;  // type 0 is never stored and does not count
    sizes[KivVFT_Property] = 0;
    sizes[KivVFT_Date] = 120;
    const KivValueSizeRange range = KivComputeValueSizeRange(sizes);
    EXPECT_EQ(range.smallest, 0u);
    EXPECT_EQ(range.largest, 120u);
}

TEST(RuntimePools, CreateSizedBlocksAndDestroyReturnEverything) {
    zqtest::KivHost host;
    uint32_t sizes[KivVFT_NumVFTs];
    for (uint32_t& s : sizes) s = 24;
    ASSERT_TRUE(KivCreateRuntimePools(zqtest::KivHost::Functions(), 4096, 4096, 8192, 4096, sizes, SizeOfFake));
    EXPECT_FALSE(KivCreateRuntimePools(zqtest::KivHost::Functions(), 4096, 4096, 8192, 4096, sizes, SizeOfFake));
    zqtest::KivHost::Reports().clear();
    ASSERT_NE(KivGetGeneralPool(), nullptr);
    ASSERT_NE(KivGetValuePool(), nullptr);
    EXPECT_EQ(KivGetGeneralPool()->GetMaxSizeAllocation(), kKivGeneralPoolLargestBlock);

    void* small = KivAllocateSized(10);
    void* large = KivAllocateSized(5000);
    std::memset(small, 1, 10);
    std::memset(large, 2, 5000);
    EXPECT_EQ(KivGetGeneralPool()->GetStatistics().itemsAllocated, 2u);
    KivFreeSized(small);
    KivFreeSized(large);
    EXPECT_EQ(KivGetGeneralPool()->GetStatistics().itemsAllocated, 0u);
    EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u);

    KivDestroyRuntimePools();
    EXPECT_EQ(KivGetGeneralPool(), nullptr);
    EXPECT_EQ(zqtest::KivHost::liveBlocks.load(), 0);
}

TEST(RuntimePools, RefusedHostMemoryCreatesNothing) {
    zqtest::KivHost host;
    uint32_t sizes[KivVFT_NumVFTs];
    for (uint32_t& s : sizes) s = 24;
    for (int failAt = 1; failAt <= 8; ++failAt) {
        zqtest::KivHost::requests = 0;
        zqtest::KivHost::failAt = failAt;
        EXPECT_FALSE(KivCreateRuntimePools(zqtest::KivHost::Functions(), 4096, 4096, 8192, 4096, sizes, SizeOfFake));
        EXPECT_EQ(KivGetGeneralPool(), nullptr);
        EXPECT_EQ(zqtest::KivHost::liveBlocks.load(), 0) << failAt;
    }
    zqtest::KivHost::failAt = 0;
}

}  // namespace
