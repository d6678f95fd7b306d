// Descriptor arithmetic (appending keeps parts aligned, subtraction clamps)
// and stepping and laying out resources.
#include "engine/core/resource/resource_descriptor.h"

#include <gtest/gtest.h>

#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::BaseResourceDescriptor;
using qv::Resource;
using qv::ResourceDescriptor;

TEST(BaseResourceDescriptor, AppendingAlignsThePartBehind) {
    zqtest::DispatchCapture capture;  // the {1, 0} case reports its alignment
    struct Case {
        BaseResourceDescriptor lhs, rhs, expected;
    };
    // The left size is rounded up to the right alignment, then the right size is added, and the
    // larger alignment is kept. 10 rounds to 16 and 16 + 8 = 24. An empty right side still rounds:
    // 5 becomes 8 with alignment 4.
    const Case cases[] = {
        {{10, 4}, {8, 16}, {24, 16}},
        {{0, 1}, {8, 16}, {8, 16}},
        {{16, 16}, {3, 1}, {19, 16}},
        {{5, 8}, {0, 4}, {8, 8}},
        {{7, 2}, {1, 0}, {8, 2}},  // alignment 0 adds no rounding
    };
    for (const Case& c : cases) {
        BaseResourceDescriptor sum = c.lhs;
        sum += c.rhs;
        EXPECT_EQ(sum, c.expected) << c.lhs.GetSize() << "+" << c.rhs.GetSize();
    }
    // Only the alignment of 0 in the last case is reported; the other sums are silent.
    EXPECT_EQ(capture.asserts.size(), zqtest::WhereChecked(1u));
    EXPECT_EQ(capture.Reported("m_alignment > 0"), zqtest::kDebugChecksCompiled);
}

TEST(BaseResourceDescriptor, SubtractingPastZeroReportsAndClampsToZero) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    BaseResourceDescriptor d{10, 8};
    // 10 - 4 = 6, and the left side keeps its alignment of 8 whatever the right side has.
    d -= BaseResourceDescriptor{4, 1};
    EXPECT_EQ(d, (BaseResourceDescriptor{6, 8}));
    EXPECT_TRUE(capture.asserts.empty());
    // 7 is more than the 6 left, so the size stops at 0 and does not wrap to a huge unsigned
    // value.
    d -= BaseResourceDescriptor{7, 1};
    EXPECT_EQ(d, (BaseResourceDescriptor{0, 8}));
    EXPECT_TRUE(capture.Reported("rhs.m_size <= m_size"));
}

TEST(ResourceDescriptor, DefaultsEqualityAndFitsWithin) {
    EXPECT_EQ(ResourceDescriptor(), ResourceDescriptor(0, 1));
    // Equality includes the alignment even when the size is 0.
    EXPECT_FALSE(ResourceDescriptor(0, 4) == ResourceDescriptor());
    EXPECT_EQ(ResourceDescriptor(BaseResourceDescriptor{12, 4}), ResourceDescriptor(12, 4));
    EXPECT_EQ(ResourceDescriptor::GetNumBaseResources(), 4u);

    ResourceDescriptor small(8, 64), large(16, 1);
    small.GetBaseResourceDescriptor(2) = {5, 1};
    large.GetBaseResourceDescriptor(2) = {5, 8};
    EXPECT_TRUE(small <= large) << "alignments are not compared";
    EXPECT_FALSE(large <= small);
    large.GetBaseResourceDescriptor(3) = {0, 1};
    // Entry 3 now needs 1 byte where large has 0, so neither descriptor fits within the other. A
    // false result therefore does not mean that the reverse comparison is true.
    small.GetBaseResourceDescriptor(3) = {1, 1};
    EXPECT_FALSE(small <= large) << "every entry counts";
}

TEST(ResourceDescriptor, OperatorsApplyToEveryEntry) {
    ResourceDescriptor a(10, 4), b(8, 16);
    a.GetBaseResourceDescriptor(1) = {3, 1};
    b.GetBaseResourceDescriptor(1) = {2, 4};
    // Entry 0 rounds 10 up to 16 and adds 8, giving 24; entry 1 rounds 3 up to 4 and adds 2,
    // giving 6.
    const ResourceDescriptor sum = a + b;
    EXPECT_EQ(sum.GetBaseResourceDescriptor(0), (BaseResourceDescriptor{24, 16}));
    EXPECT_EQ(sum.GetBaseResourceDescriptor(1), (BaseResourceDescriptor{6, 4}));
    // Without an index, size and alignment are those of entry 0.
    EXPECT_EQ(sum.GetSize(), 24u);
    EXPECT_EQ(sum.GetAlignment(), 16u);
    ResourceDescriptor difference = sum;
    // Subtraction does not undo the sum. 24 - 8 leaves 16 and not the original 10, because the
    // rounding and the raised alignment stay.
    difference -= b;
    EXPECT_EQ(difference.GetBaseResourceDescriptor(0), (BaseResourceDescriptor{16, 16}));
    EXPECT_EQ(difference.GetBaseResourceDescriptor(1), (BaseResourceDescriptor{4, 4}));
}

TEST(Resource, TypeNamesAndTheIndexCheck) {
    ZQ_NEEDS_ASSERTIONS();
    EXPECT_STREQ(Resource::GetBaseResourceTypeName(0), "main memory");
    EXPECT_STREQ(Resource::GetBaseResourceTypeName(1), "disposable");
    EXPECT_STREQ(Resource::GetBaseResourceTypeName(2), "uninitialized");
    EXPECT_STREQ(Resource::GetBaseResourceTypeName(3), "disposable uninitialized");
    zqtest::DispatchCapture capture;
    // 4 is the first index past the end; it is reported and gives null.
    EXPECT_EQ(Resource::GetBaseResourceTypeName(4), nullptr);
    EXPECT_TRUE(capture.Reported("index < BASERESOURCE_NUMBEROFBASERESOURCETYPES"));
}

TEST(Resource, SteppingChecksAlignmentAndLeavesNullPartsNull) {
    ZQ_NEEDS_ASSERTIONS();
    alignas(64) static char block[256];
    Resource r(block);
    r.GetBaseResource(2) = block + 128;
    ResourceDescriptor step(32, 16);
    step.GetBaseResourceDescriptor(1) = {100, 1};  // part 1 is null and stays so
    step.GetBaseResourceDescriptor(2) = {8, 64};
    zqtest::DispatchCapture capture;
    // The alignment is checked on the address before the step. Part 2 starts at 128, a multiple of
    // 64, and passes although the step leaves it at 136.
    r += step;
    EXPECT_EQ(r.GetMainMemory(), block + 32);
    EXPECT_EQ(r.GetBaseResource(1), nullptr);
    EXPECT_EQ(r.GetBaseResource(2), block + 136);
    EXPECT_TRUE(capture.asserts.empty());
    // Now 136 is checked against 64 and reported. Part 0 is at 32, still a multiple of 16, so
    // there is just one report.
    r += step;  // part 2 is no longer 64-aligned
    ASSERT_EQ(capture.asserts.size(), 1u);
    EXPECT_EQ(capture.asserts[0].message, "Resource Descriptor 2 is not aligned to the correct alignment.");
}

TEST(Resource, FromMemoryBlockLaysNonEmptyPartsOutInOrder) {
    alignas(16) static char block[128];
    ResourceDescriptor d(20, 4);
    d.GetBaseResourceDescriptor(2) = {12, 4};
    d.GetBaseResourceDescriptor(3) = {1, 1};
    // Part 0 fills bytes 0 to 19, part 2 follows at 20 and ends at 32, where part 3 starts. The
    // empty part 1 takes no space and stays null. Each offset already meets its part's alignment,
    // so no padding is involved.
    const Resource r = Resource::FromMemoryBlock(block, d);
    EXPECT_EQ(r.GetBaseResource(0), block);
    EXPECT_EQ(r.GetBaseResource(1), nullptr);
    EXPECT_EQ(r.GetBaseResource(2), block + 20);
    EXPECT_EQ(r.GetBaseResource(3), block + 32);
    EXPECT_TRUE(r.HasBaseResource());
    EXPECT_FALSE(Resource().HasBaseResource());
}

}  // namespace
