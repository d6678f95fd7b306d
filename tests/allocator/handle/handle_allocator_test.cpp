// The handle allocator: locking and its compaction calls, alignment bits,
// the record pool's cores, refused frees of locked handles and the checks.
#include "allocator/handle/handle_allocator.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "allocator/general/general_allocator.h"
#include "engine/core/debug/assert.h"

namespace Vy::Allocator {
namespace {

// Counts CompactHandle calls and what they answered.
class CountingHandleAllocator : public HandleAllocator {
public:
    using HandleAllocator::HandleAllocator;
    // Forwards to the base after counting, so the allocator under test behaves as it would without
    // the wrapper. The count works because Lock, Unlock and Compact reach this method through the
    // virtual call.
    bool CompactHandle(Handle handle, int flags) override {
        ++compactCalls;
        lastFlags = flags;
        return HandleAllocator::CompactHandle(handle, flags);
    }
    int compactCalls = 0;
    int lastFlags = 0;
};

// The order of the fields matters: handles takes the address of heap, so heap has to be
// constructed first and destroyed last.
struct HandleFixture : ::testing::Test {
    GeneralAllocator heap;
    std::vector<std::string> reports;
    CountingHandleAllocator handles{&heap};

    HandleFixture() {
        // The lambda captures nothing, so it converts to a plain function pointer; the fixture
        // travels as the context argument and is cast back inside.
        heap.SetAssertionFailureFunction(
            [](const GeneralAllocator::AssertionFailureInfo* info, void* context) {
                // The handle allocator's own reports; the heap's (a refused huge request) are not counted.
                if (info->mnErrorId == GeneralAllocator::kGAErrorInternal)
                    static_cast<HandleFixture*>(context)->reports.push_back(info->mpExpression);
            },
            this);
    }
};

// Compaction belongs to the outermost lock and unlock: the count going 0 to 1 makes the first call
// and 1 to 0 the second, while the nested pair 1 to 2 to 1 adds none.
TEST_F(HandleFixture, LockAndUnlockCompactAtZero) {
    HandleInfo* h = handles.Malloc(100);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(handles.ValidateHandle(h));
    EXPECT_EQ(heap.ValidateAddress(h->mpData, GeneralAllocator::kAddressTypeExact), h->mpData);

    void* p = handles.Lock(h);
    EXPECT_EQ(p, h->mpData);
    EXPECT_EQ(handles.compactCalls, 1);
    EXPECT_EQ(handles.lastFlags, 3);
    EXPECT_EQ(handles.GetLockCount(h), 1);
    handles.Lock(h);  // nested: no compaction
    EXPECT_EQ(handles.compactCalls, 1);
    handles.Unlock(h);
    EXPECT_EQ(handles.compactCalls, 1);
    handles.Unlock(h);
    EXPECT_EQ(handles.GetLockCount(h), 0);
    EXPECT_EQ(handles.compactCalls, 2);
    // The address handed out by Lock still leads back to the handle, so neither of the two
    // compactions moved this block.
    EXPECT_EQ(handles.GetHandleFromData(p), h);
    EXPECT_TRUE(reports.empty());
    handles.Free(h);
}

// The record keeps what is left of alignment and offset after taking out multiples of 256. An
// alignment of 256 or 512 therefore reads 0, and an offset of 272 reads 272 - 256 = 16.
TEST_F(HandleFixture, AlignedHandlesKeepTheLowAlignmentBits) {
    struct Case {
        size_t alignment, offset;
        uint32_t alignmentBits, offsetBits;
    } cases[] = {{256, 16, 0, 16}, {64, 0, 64, 0}, {32, 48, 32, 48}, {512, 272, 0, 16}};
    for (const Case& c : cases) {
        HandleInfo* h = handles.MallocAligned(64, c.alignment, c.offset);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->AlignmentBits(), c.alignmentBits);
        EXPECT_EQ(h->AlignmentOffsetBits(), c.offsetBits);
        EXPECT_EQ(h->LockCount(), 0);
        // It is the address plus the offset that is aligned, not the address itself: with
        // alignment 32 and offset 48, mpData + 48 must divide by 32.
        EXPECT_EQ((uintptr_t(h->mpData) + c.offset) % c.alignment, 0u);
        handles.Free(h);
    }
}

// The handle stays the same through a reallocation while mpData may change, so the data pointer is
// read again from the record after the call.
TEST_F(HandleFixture, CallocAndReallocKeepTheHandle) {
    HandleInfo* h = handles.Calloc(10, 10);
    ASSERT_NE(h, nullptr);
    unsigned char zeros[100] = {};
    EXPECT_EQ(memcmp(h->mpData, zeros, 100), 0);
    memset(h->mpData, 7, 100);
    ASSERT_TRUE(handles.Realloc(h, 5000));
    EXPECT_EQ(static_cast<unsigned char*>(h->mpData)[99], 7);
    void* before = h->mpData;
    // A request the heap cannot meet returns false and leaves the old block attached to the
    // handle. The heap's own report of it is filtered out by the fixture's callback.
    EXPECT_FALSE(handles.Realloc(h, size_t(1) << 62));
    EXPECT_EQ(h->mpData, before);
    handles.Free(h);
}

// A refused free must change nothing: the block stays allocated, the lookup by address still
// works, and the same handle can be unlocked and freed normally afterwards.
TEST_F(HandleFixture, FreeingALockedHandleIsReportedAndRefused) {
    HandleInfo* h = handles.Malloc(64);
    void* p = handles.Lock(h);
    handles.Free(h);
    EXPECT_EQ(reports, std::vector<std::string>{"pHandleInfo->mBitfield.mnLockCount == 0"});
    // The block and the record are still the caller's.
    EXPECT_EQ(h->mpData, p);
    EXPECT_EQ(heap.ValidateAddress(p, GeneralAllocator::kAddressTypeExact), p);
    EXPECT_EQ(handles.GetHandleFromData(p), h);
    handles.Unlock(h);
    handles.Free(h);
    EXPECT_EQ(reports.size(), 1u);
    // Here p serves only as a lookup key, since its block has gone back to the heap by now.
    EXPECT_EQ(handles.GetHandleFromData(p), nullptr);
}

TEST_F(HandleFixture, MisuseIsReported) {
    HandleInfo* h = handles.Malloc(8);
    // The count is already 0, so this unlock is reported and the count stays at 0 instead of going
    // negative.
    handles.Unlock(h);
    EXPECT_EQ(h->LockCount(), 0);
    EXPECT_EQ(reports, std::vector<std::string>{"pHandleInfo->mBitfield.mnLockCount > 0"});
    reports.clear();

    // The count reads negative after 16,384 nested locks.
    for (int i = 0; i < 16383; ++i) handles.Lock(h);
    EXPECT_TRUE(reports.empty());
    handles.Lock(h);
    EXPECT_LT(handles.GetLockCount(h), 0);
    // Read as unsigned, the negative count is a huge number and fails the limit. Two locks were
    // taken since the list was last found empty, yet just one report is expected.
    handles.Lock(h);
    EXPECT_EQ(reports, std::vector<std::string>{"(unsigned)pHandleInfo->mBitfield.mnLockCount < (unsigned)kMaxLockCount"});
    // Puts the count back by hand, because the handle must be unlocked before the Free at the end
    // of the test will accept it.
    h->SetLockCount(0);
    reports.clear();

    // A handle without a block is reported; the call goes on as a fresh allocation.
    void* data = h->mpData;
    h->mpData = nullptr;
    EXPECT_TRUE(handles.Realloc(h, 16));
    EXPECT_NE(h->mpData, nullptr);
    EXPECT_EQ(reports, std::vector<std::string>{"pHandleInfo->mpData"});
    // The record lost this block when mpData was set to null, so it has to go straight back to the
    // heap; handles.Free returns only the new one.
    heap.Free(data);
    handles.Free(h);
}

TEST_F(HandleFixture, PoolObtainsASecondCoreAndValidatesExactlyItsRange) {
    std::vector<HandleInfo*> live;
    // 512 records per core: a core carved from (512 + 2) records' room holds 514.
    for (int i = 0; i < 514; ++i) live.push_back(handles.Malloc(8));
    HandleInfo* lowest = live[0];
    HandleInfo* highest = live[0];
    for (HandleInfo* h : live) {
        ASSERT_NE(h, nullptr);
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
    }
    // 514 distinct records spanning a distance of 513 leave no gap, which proves they are
    // neighbours in one array.
    EXPECT_EQ(highest - lowest, 513);  // one core, every slot used
    EXPECT_TRUE(handles.ValidateHandle(lowest));
    EXPECT_TRUE(handles.ValidateHandle(highest));
    EXPECT_FALSE(handles.ValidateHandle(lowest - 1));
    EXPECT_FALSE(handles.ValidateHandle(highest + 1));

    HandleInfo* extra = handles.Malloc(8);
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra < lowest || extra > highest);  // from a second core
    EXPECT_TRUE(handles.ValidateHandle(extra));
    live.push_back(extra);

    for (HandleInfo* h : live) handles.Free(h);
    EXPECT_TRUE(reports.empty());
}

// Handles made before the shut-down must remain usable after it, so one is created on either side
// and both are freed at the end.
TEST_F(HandleFixture, AfterShutdownHandlesStillWorkWithoutAMutex) {
    HandleInfo* before = handles.Malloc(16);
    EXPECT_TRUE(handles.Shutdown());
    EXPECT_TRUE(handles.Init(nullptr));  // already set: nothing happens
    HandleInfo* after = handles.Malloc(16);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(handles.ValidateHandle(after));
    handles.Free(before);
    handles.Free(after);
    handles.SetOption(HandleAllocator::kOptionEnableThreadSafety, 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(HandleFixture, UnknownDataHasNoHandle) {
    HandleInfo* h = handles.Malloc(16);
    int local = 0;
    EXPECT_EQ(handles.GetHandleFromData(&local), nullptr);
    EXPECT_EQ(handles.GetHandleFromData(nullptr), nullptr);
    EXPECT_FALSE(handles.ValidateHandle(&local));
    handles.Compact();  // every slot, free ones included
    // Only one handle is in use, so a count above 500 shows that the walk covers the free records
    // of the core too.
    EXPECT_GT(handles.compactCalls, 500);
    handles.Free(h);
}

// Without a heap, allocation requests answer null and freeing null is accepted. Misuse has no heap
// to report through, so it goes to the engine's assertion handler instead.
TEST(HandleAllocatorWithoutHeap, RefusesRequestsAndAssertsOnMisuse) {
    HandleAllocator handles;
    EXPECT_FALSE(handles.Init(nullptr));
    EXPECT_EQ(handles.Malloc(8), nullptr);
    EXPECT_EQ(handles.Calloc(1, 8), nullptr);
    EXPECT_EQ(handles.MallocAligned(8, 64, 0), nullptr);
    handles.Free(nullptr);

    // Static, because the handler below captures nothing and can reach only variables with static
    // storage. It is cleared first, since its contents would outlast one run of the test.
    static std::vector<std::string> seen;
    seen.clear();
    const AssertFailureHandler previous = GetAssertFailureHandler();
    SetAssertFailureHandler([](const char* expression, const char*, int, const char*, const char*, va_list) {
        seen.push_back(expression);
        return false;
    });
    HandleInfo record{nullptr, 0};
    handles.Unlock(&record);
    // The handler is global state, so the previous one is put back before anything else can
    // assert.
    SetAssertFailureHandler(previous);
#if defined(ZQ_DEBUG)
    EXPECT_EQ(seen, std::vector<std::string>{"pHandleInfo->mBitfield.mnLockCount > 0"});
#endif
}

}  // namespace
}  // namespace Vy::Allocator
