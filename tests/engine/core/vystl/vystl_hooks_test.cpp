// Container-library hooks: the default allocator swaps and reports its
// predecessor; failures reach the handler with its context, and the default
// handler prints without stopping a program that has no debugger.
#include "engine/core/vystl/vystl_hooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(VySTLAllocator, TheFirstDefaultIsTheStaticAllocatorNamedVySTL) {
    // The first default is kept so that the test can put it back.
    VySTL::allocator* initial = VySTL::GetDefaultAllocator();
    ASSERT_NE(initial, nullptr);
    EXPECT_STREQ(initial->get_name(), "VySTL");

    VySTL::allocator mine("mine");
    EXPECT_EQ(VySTL::SetDefaultAllocator(&mine), initial);
    EXPECT_EQ(VySTL::GetDefaultAllocator(), &mine);
    // The local allocator has to be taken out again before it leaves scope, or the default would
    // point to a dead object. The return value shows that it really was installed.
    EXPECT_EQ(VySTL::SetDefaultAllocator(initial), &mine);

    void* block = initial->allocate(100, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    // The block goes back with the size it was requested with.
    initial->deallocate(block, 100);
}

struct Failures {
    int count = 0;
    std::string last;
};

void Recording(const char* text, void* context) {
    auto* failures = static_cast<Failures*>(context);
    ++failures->count;
    failures->last = text;
}

TEST(VySTLAssertion, FailuresReachTheHandlerWithItsContext) {
    Failures failures;
    // The handler gets the address of a local, so it must be replaced before this test ends.
    VySTL::SetAssertionHandler(Recording, &failures);
    VySTL::ReportAssertionFailure("vector::at -- out of range");
    EXPECT_EQ(failures.count, 1);
    EXPECT_EQ(failures.last, "vector::at -- out of range");

    // Without a handler a failure goes nowhere, so the count stays at 1.
    VySTL::SetAssertionHandler(nullptr, nullptr);
    VySTL::ReportAssertionFailure("nobody listens");
    EXPECT_EQ(failures.count, 1);

    // This also leaves the default handler installed for the tests that follow.
    VySTL::SetAssertionHandler(VySTL::DefaultAssertionHandler, nullptr);
    testing::internal::CaptureStderr();
    VySTL::ReportAssertionFailure("list::front -- empty list");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "list::front -- empty list");
}

}  // namespace
