// The non-virtual half of IResourceAllocator over a recording allocator, and
// the process default allocator.
#include "engine/core/resource/resource_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/resource/system_allocator.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::Resource;
using qv::ResourceDescriptor;

// Hands out parts of a static arena; records what it is asked.
class RecordingAllocator : public qv::IResourceAllocator {
  public:
    // Filled only when a request gets through to DoAllocate, so an empty list proves that the
    // non-virtual half refused it first.
    std::vector<ResourceDescriptor> requests;
    std::vector<Resource> freed;
    // Makes DoAllocate misbehave on purpose by returning pointers for parts of size 0.
    bool fillEmptyEntries = false;

  protected:
    // Part i is served from its own 256-byte slot, and repeated calls give the same addresses
    // because nothing is tracked. With alignment 1 the block starts one byte into the slot, so it
    // is deliberately odd; with a larger alignment it starts at the slot's beginning.
    Resource DoAllocate(const ResourceDescriptor& d, const char*) override {
        requests.push_back(d);
        Resource r;
        for (uint32_t i = 0; i < 4; ++i) {
            const auto& e = d.GetBaseResourceDescriptor(i);
            if (e.GetSize() != 0 || fillEmptyEntries)
                r.GetBaseResource(i) = mArena + 256 * i + (e.GetAlignment() > 1 ? 0 : 1);
        }
        return r;
    }
    // Only logs the resource. The arena belongs to the allocator object, so there is nothing to
    // give back.
    void DoFree(const Resource& r) override { freed.push_back(r); }

  private:
    // Four slots of 256 bytes, one per part, each aligned for requests up to 256.
    alignas(256) char mArena[1024] = {};
};

TEST(IResourceAllocator, AnEmptyDescriptorIsReportedButAllocated) {
    ZQ_NEEDS_ASSERTIONS();
    RecordingAllocator allocator;
    zqtest::DispatchCapture capture;
    allocator.Allocate(ResourceDescriptor(0, 4), "aligned only");
    EXPECT_TRUE(capture.asserts.empty()) << "alignment differs from the empty descriptor";
    allocator.Allocate(ResourceDescriptor(), "empty");
    ASSERT_EQ(capture.asserts.size(), 1u);
    EXPECT_EQ(capture.asserts[0].message, "ResourceDescriptor must specify at least one non-zero base-resource");
    // The report does not stop the request: both calls reached DoAllocate.
    EXPECT_EQ(allocator.requests.size(), 2u);
}

TEST(IResourceAllocator, PartsReturnedForEmptyEntriesAreReported) {
    RecordingAllocator allocator;
    allocator.fillEmptyEntries = true;
    zqtest::DispatchCapture capture;
    const Resource r = allocator.Allocate(ResourceDescriptor(16, 1), "x");
    EXPECT_NE(r.GetBaseResource(3), nullptr) << "passed on unchanged";
    // Parts 1, 2 and 3 are empty but came back non-null, and each prints two messages. Part 1
    // therefore owns messages 0 and 1, and part 3 starts at message 4.
    ASSERT_EQ(capture.messages.size(), 6u);
    EXPECT_EQ(capture.messages[0], "0 size specified for disposable base resource, and non-zero ptr returned by allocator");
    EXPECT_EQ(capture.messages[1], "*** this message will be replaced with an qvASSERT in a future release ***");
    EXPECT_EQ(capture.messages[4],
              "0 size specified for disposable uninitialized base resource, and non-zero ptr returned by allocator");
}

TEST(IResourceAllocator, FreeDisposableFreesOnlyTheDisposableParts) {
    RecordingAllocator allocator;
    ResourceDescriptor d(8, 1);
    for (uint32_t i = 1; i < 4; ++i) d.GetBaseResourceDescriptor(i) = {8, 1};
    Resource r = allocator.Allocate(d, "four parts");
    // FreeDisposable sets the parts it frees to null in r, so the original pointers have to be
    // kept for comparison.
    const Resource before = r;
    allocator.FreeDisposable(r);
    // Parts 1 and 3 go out together in a single DoFree call. Parts 0 and 2 are null in it, so an
    // allocator that frees what it is handed cannot touch them.
    ASSERT_EQ(allocator.freed.size(), 1u);
    const Resource& freed = allocator.freed[0];
    EXPECT_EQ(freed.GetBaseResource(0), nullptr);
    EXPECT_EQ(freed.GetBaseResource(1), before.GetBaseResource(1));
    EXPECT_EQ(freed.GetBaseResource(2), nullptr);
    EXPECT_EQ(freed.GetBaseResource(3), before.GetBaseResource(3));
    EXPECT_EQ(r.GetBaseResource(0), before.GetBaseResource(0));
    EXPECT_EQ(r.GetBaseResource(1), nullptr);
    EXPECT_EQ(r.GetBaseResource(2), before.GetBaseResource(2));
    EXPECT_EQ(r.GetBaseResource(3), nullptr);
}

TEST(IResourceAllocator, CoreAllocForwardsSizeAndAlignment) {
    RecordingAllocator allocator;
    // Calls through the base interface, the way code that knows only ICoreAllocator would.
    Vy::Allocator::ICoreAllocator& core = allocator;
    void* block = core.Alloc(40, "core", 0, 16, 0);
    EXPECT_NE(block, nullptr);
    // The short form asks for alignment 1, and its third argument leaves no trace in the recorded
    // request.
    core.Alloc(12, "plain", 7);
    ASSERT_EQ(allocator.requests.size(), 2u);
    EXPECT_EQ(allocator.requests[0], ResourceDescriptor(40, 16));
    EXPECT_EQ(allocator.requests[1], ResourceDescriptor(12, 1));
    core.Free(block, 40);
    ASSERT_EQ(allocator.freed.size(), 1u);
    // The block comes back as main memory with the other parts null; the size given to Free is not
    // passed on.
    EXPECT_EQ(allocator.freed[0], Resource(block));
}

TEST(IResourceAllocator, AnAlignmentOffsetItCannotHonourGivesNull) {
    ZQ_NEEDS_ASSERTIONS();
    RecordingAllocator allocator;
    zqtest::DispatchCapture capture;
    // A block aligned to 16 at offset 4 cannot be expressed in a descriptor, so the call fails
    // before DoAllocate is reached. An offset of 32 is twice the alignment and passes below.
    EXPECT_EQ(allocator.Alloc(64, "offset", 0, 16, 4), nullptr);
    ASSERT_EQ(capture.asserts.size(), 1u);
    EXPECT_EQ(capture.asserts[0].message,
              "IResourceAllocator alignment offset not supported, while trying to allocate: 'offset'");
    EXPECT_TRUE(allocator.requests.empty());
    // An offset that is a multiple of the alignment keeps the block aligned.
    void* block = allocator.Alloc(64, "whole", 0, 16, 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(capture.asserts.size(), 1u);
}

TEST(IResourceAllocator, SizesBeyondThirtyTwoBitsAreRefused) {
    ZQ_NEEDS_ASSERTIONS();
    RecordingAllocator allocator;
    zqtest::DispatchCapture capture;
    // A descriptor's size has 32 bits, so 1 << 32 cut down to fit would become 0. The request must
    // be refused, not shrunk.
    EXPECT_EQ(allocator.Alloc(size_t{1} << 32, "huge", 0), nullptr);
    EXPECT_EQ(capture.asserts.size(), 1u);
    EXPECT_TRUE(allocator.requests.empty());
}

TEST(DefaultAllocator, IsASystemAllocatorUntilReplaced) {
    // Kept so that it can be put back at the end; the default is shared by the whole process.
    qv::IResourceAllocator* initial = qv::GetDefaultAllocator();
    ASSERT_NE(initial, nullptr);
    EXPECT_NE(dynamic_cast<qv::SystemAllocatorGeneric*>(initial), nullptr);
    EXPECT_EQ(qv::GetDefaultAllocator(), initial);
    void* block = initial->Alloc(100, "default", 0, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    initial->Free(block);

    RecordingAllocator replacement;
    qv::SetDefaultAllocator(&replacement);
    EXPECT_EQ(qv::GetDefaultAllocator(), &replacement);
    // The replacement is a local object, so the default must stop pointing at it before the test
    // returns.
    qv::SetDefaultAllocator(initial);
}

}  // namespace

namespace {

TEST(DefaultAllocator, OneSetBeforeFirstUseIsKept) {
    // The first use of the default happens once per process, and other tests may already have
    // caused it. The threadsafe style runs the binary again for the child, so the statement below
    // starts without that state and reports its result through the exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static RecordingAllocator mine;
            qv::SetDefaultAllocator(&mine);
            exit(qv::GetDefaultAllocator() == &mine ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
