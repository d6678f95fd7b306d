// The engine's resource allocator over one 64 MiB resource: its descriptor,
// placement, main and disposable parts (disposable asked for at the high end),
// all-null results on partial failure, and teardown in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/auxallocator/general_resource_allocator.h"

namespace qv::core {
namespace {

using Vy::Allocator::GeneralAllocator;
using Vy::Allocator::GeneralAllocatorDebug;

// Runs the allocator over one real block of memory that holds both the allocator object and the
// heap it manages. The fixture asks for a descriptor, obtains that much memory, and lets
// Initialize build the object at its start. Tests then request resources made of several parts and
// look at where each part landed. A hook on the underlying heap shows the flags of each request,
// and its metrics show what was given back.
constexpr uint32_t kHeapSize = 64u << 20;

struct HookLog {
    std::vector<uint32_t> flags;
    // The context pointer is the log itself. Only the entry call of a malloc is recorded, so one
    // allocation adds one element.
    static void Hook(const GeneralAllocator::HookInfo* info, void* context) {
        if (info->mbEntry && info->mHookType == GeneralAllocator::kHookTypeMalloc)
            static_cast<HookLog*>(context)->flags.push_back(info->mnAllocationFlags);
    }
};

class GeneralResourceAllocatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const ResourceDescriptor descriptor = GeneralResourceAllocator::GetResourceDescriptor(kHeapSize, 16);
        // aligned_alloc wants a size that is a multiple of the alignment; the descriptor's size is
        // one, as heap and object are both rounded to 16.
        memory_ = std::aligned_alloc(16, descriptor.GetSize());
        ASSERT_NE(memory_, nullptr);
        allocator_ = GeneralResourceAllocator::Initialize(Resource(memory_), kHeapSize, 16);
        ASSERT_EQ(static_cast<void*>(allocator_), memory_);
    }
    void TearDown() override {
        // Release tears the object down in place and leaves the memory to its owner, so it has to
        // come before the free.
        allocator_->Release();
        std::free(memory_);
    }
    void* memory_ = nullptr;
    GeneralResourceAllocator* allocator_ = nullptr;
};

TEST(GeneralResourceAllocatorDescriptor, AppendsTheObjectToMainMemory) {
    // Rounds the object's size up to a multiple of 16; 100 would become 112.
    const uint32_t object = (sizeof(GeneralResourceAllocator) + 15) & ~15u;
    ResourceDescriptor heap(1000, 16);
    heap.GetBaseResourceDescriptor(BASERESOURCE_DISPOSABLE) = BaseResourceDescriptor(64, 8);
    const ResourceDescriptor d = GeneralResourceAllocator::GetResourceDescriptor(heap);
    // The 1000 bytes of main memory are padded to 1008 so that the object's share starts aligned.
    EXPECT_EQ(d.GetSize(), 1008u + object);
    EXPECT_EQ(d.GetAlignment(), 16u);
    EXPECT_EQ(d.GetBaseResourceDescriptor(BASERESOURCE_DISPOSABLE), BaseResourceDescriptor(64, 8));
    EXPECT_EQ(GeneralResourceAllocator::GetResourceDescriptor(1000, 16), GeneralResourceAllocator::GetResourceDescriptor(
                                                                             ResourceDescriptor(1000, 16)));
}

TEST_F(GeneralResourceAllocatorTest, ServesMainAndDisposablePartsFromItsHeap) {
    GeneralAllocatorDebug* heap = allocator_->GetGeneralAllocator();
    HookLog log;
    heap->SetHookFunction(&HookLog::Hook, &log);
    ResourceDescriptor request(64, 8);
    request.GetBaseResourceDescriptor(BASERESOURCE_DISPOSABLE) = BaseResourceDescriptor(32, 4);
    request.GetBaseResourceDescriptor(BASERESOURCE_DISPOSABLE_UNINITIALIZED) = BaseResourceDescriptor(100, 64);
    Resource r = allocator_->Allocate(request, "parts");
    char* begin = static_cast<char*>(memory_);
    // Indices 0, 1 and 3 are the parts with a size in the request; index 2 was left empty and has
    // to stay null.
    for (uint32_t type : {0u, 1u, 3u}) {
        char* part = static_cast<char*>(r.GetBaseResource(type));
        ASSERT_NE(part, nullptr) << type;
        EXPECT_GT(part, begin) << "inside the resource, after the object";
        // The extra 4096 bytes allow for the object, which takes space in addition to the heap.
        EXPECT_LT(part, begin + kHeapSize + 4096);
    }
    EXPECT_EQ(r.GetBaseResource(BASERESOURCE_UNINITIALIZED), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.GetBaseResource(3)) % 64, 0u);
    // Three parts make three mallocs: the empty part causes none. Main memory comes first, without
    // flags.
    ASSERT_EQ(log.flags.size(), 3u);
    EXPECT_EQ(log.flags[0], 0u);
    EXPECT_EQ(log.flags[1], Vy::Allocator::kAllocationFlagHigh);
    EXPECT_EQ(log.flags[2], Vy::Allocator::kAllocationFlagHigh);
    // Clears the disposable pointers in r, so the Free that follows gives back only what is left.
    allocator_->FreeDisposable(r);
    EXPECT_EQ(r.GetBaseResource(BASERESOURCE_DISPOSABLE), nullptr);
    allocator_->Free(r);
    // The log is a local variable, so the hook must be gone before TearDown works on the heap.
    heap->SetHookFunction(nullptr, nullptr);
    EXPECT_TRUE(heap->ValidateHeap(3));

    // With high allocation switched on, disposable parts come from the heap's end.
    heap->SetOption(GeneralAllocator::kOptionEnableHighAllocation, 1);
    Resource high = allocator_->Allocate(request, "high");
    // The midpoint of the heap separates the two ends: disposable parts lie above it, main memory
    // below.
    EXPECT_GT(static_cast<char*>(high.GetBaseResource(1)), begin + kHeapSize / 2);
    EXPECT_LT(static_cast<char*>(high.GetMainMemory()), begin + kHeapSize / 2);
    allocator_->Free(high);
}

TEST_F(GeneralResourceAllocatorTest, PartialFailureGivesAllNullAndFreesWhatWasObtained) {
    ResourceDescriptor request(64, 8);
    // Main memory of 64 bytes fits, but a disposable part as large as the whole heap cannot.
    request.GetBaseResourceDescriptor(BASERESOURCE_DISPOSABLE) = BaseResourceDescriptor(kHeapSize, 4);
    GeneralAllocatorDebug* heap = allocator_->GetGeneralAllocator();
    // Switched on before the request, or its allocations would not be counted.
    heap->SetOption(GeneralAllocatorDebug::kOptionEnableMetrics, 1);
    Resource r = allocator_->Allocate(request, "too big");
    EXPECT_EQ(r, Resource());
    EXPECT_EQ(heap->GetMetrics(GeneralAllocatorDebug::kMetricTypeAll).mnAllocationCount, 0u);
    // One past free proves that main memory was obtained and handed back; the zero count above
    // would also hold if nothing had been allocated.
    EXPECT_EQ(heap->GetMetrics(GeneralAllocatorDebug::kMetricTypeAll).mnFreeCountHistorical, 1u);
    // Never grows beyond its resource.
    void* p = allocator_->Alloc(kHeapSize, "whole", 0);
    EXPECT_EQ(p, nullptr);
    // Half the size still succeeds, so the failed requests have not harmed the heap.
    void* q = allocator_->Alloc(kHeapSize / 2, "half", 0);
    EXPECT_NE(q, nullptr);
    allocator_->Free(q);
}

}  // namespace
}  // namespace qv::core
