// The shared counter disposes exactly once, on the last release, and returns
// all memory through the allocator it was built with.
#include "engine/core/resource/shared_resource_ref_count.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Takes real memory from the C heap and remembers every live block, so a test can check that all
// of it came back. Fixture::Make allocates the object through it and hands it to the counter,
// which is expected to use it for its own record too.
class CountingAllocator : public qv::IResourceAllocator {
  public:
    int allocations = 0;
    int frees = 0;
    std::set<void*> live;

  protected:
    qv::Resource DoAllocate(const qv::ResourceDescriptor& d, const char*) override {
        qv::Resource r;
        for (uint32_t i = 0; i < 4; ++i) {
            const auto& part = d.GetBaseResourceDescriptor(i);
            if (part.GetSize() == 0) continue;
            // Alignment is raised to at least 16 and the size rounded up to a multiple of 16, so 8
            // bytes become (8 + 15) & ~15 = 16.
            void* p = std::aligned_alloc(part.GetAlignment() < 16 ? 16 : part.GetAlignment(),
                                         (part.GetSize() + 15) & ~size_t{15});
            r.GetBaseResource(i) = p;
            live.insert(p);
            ++allocations;
        }
        return r;
    }
    void DoFree(const qv::Resource& r) override {
        for (uint32_t i = 0; i < 4; ++i) {
            void* p = r.GetBaseResource(i);
            if (p == nullptr) continue;
            // erase gives 0 for a pointer that is not live, so a second free of the same block
            // fails the test as well.
            EXPECT_EQ(live.erase(p), 1u) << "freed a block this allocator did not give";
            std::free(p);
            ++frees;
        }
    }
};

// Counts into an int outside the object, so the result can still be read after the object's memory
// is gone.
struct SharedThing {
    int* releases;
    void Release() { ++*releases; }
};

// The handle keeps pointers to both members, so the fixture must outlive every handle it makes.
struct Fixture {
    CountingAllocator allocator;
    int releases = 0;
    qv::SharedResourceRefCount<SharedThing> Make() {
        const qv::ResourceDescriptor d(sizeof(SharedThing), alignof(SharedThing));
        qv::Resource r = allocator.Allocate(d, "thing");
        auto* thing = new (r.GetMainMemory()) SharedThing{&releases};
        return qv::SharedResourceRefCount<SharedThing>(thing, r, d, &allocator);
    }
};

TEST(SharedResourceRefCount, DisposesOnceOnTheLastRelease) {
    Fixture f;
    auto owner = f.Make();
    // Copying a handle does not count as owning. The new record starts with one owner and the two
    // Acquire calls add the others, so the third Release is the last.
    auto second = owner, third = owner;  // three owners of one record
    owner.Acquire();
    owner.Acquire();
    owner.Release();
    second.Release();
    EXPECT_EQ(f.releases, 0);
    EXPECT_EQ(f.allocator.frees, 0);
    third.Release();
    EXPECT_EQ(f.releases, 1);
    EXPECT_EQ(f.allocator.frees, 2);  // the object's block and the record
    EXPECT_TRUE(f.allocator.live.empty());
    EXPECT_FALSE(third.IsValid());
}

TEST(SharedResourceRefCount, FreesThroughTheStoredAllocatorWhateverTheDefault) {
    Fixture f;
    auto owner = f.Make();
    CountingAllocator other;
    qv::IResourceAllocator* previous = qv::GetDefaultAllocator();
    // Installed after Make, so a counter that asked for the default on release would free through
    // the wrong allocator. The previous default returns before other goes out of scope.
    qv::SetDefaultAllocator(&other);
    owner.Release();
    qv::SetDefaultAllocator(previous);
    EXPECT_EQ(other.frees, 0);
    EXPECT_TRUE(f.allocator.live.empty());
}

TEST(SharedResourceRefCount, NullObjectIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    CountingAllocator allocator;
    qv::SharedResourceRefCount<SharedThing> handle(nullptr, qv::Resource(), qv::ResourceDescriptor(), &allocator);
    EXPECT_TRUE(capture.ReportedMessage("Shouldn't construct a shared reference count for null pointer."));
    handle.Release();  // disposing reports the null object again and frees only the record
    EXPECT_TRUE(capture.ReportedMessage("Shared reference counter has null pointer."));
    EXPECT_TRUE(allocator.live.empty());
}

}  // namespace
