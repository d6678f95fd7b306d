// The type registry in a caller's buffer: 20-byte records (818 in 16 KiB),
// Get on a full registry, callbacks kept as numbers, default callbacks and
// type names.
#include "engine/arena/registry/arena_type_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::core::arena;

// The cases below fix this at 8 bytes: 28 bytes hold the header and one 20-byte record, and 27
// hold none. For 16384 bytes, (16384 - 8) / 20 leaves 818 whole records.
constexpr size_t kHeader = sizeof(qv_ArenaTypeRegHeader);

// Aligned to 16, so each case's offset alone decides whether Open has to round the start up.
struct alignas(16) Buffer {
    uint8_t bytes[16384];
};

TEST(ArenaTypeRegistry, CapacityFollowsTheRecordSize) {
    zqtest::DispatchCapture capture;
    Buffer buffer;
    struct Case {
        size_t offset, size;
        uint32_t capacity;  // 0: refused
    };
    // Offset 1 loses kArenaTypeRegistryAlignment - 1 bytes to rounding. A size that just fits one
    // record at offset 0 is then too small, and adding those bytes makes room for the record
    // again.
    const Case cases[] = {
        {0, kHeader + kArenaTypeRegSize - 1, 0},
        {0, kHeader + kArenaTypeRegSize, 1},
        {1, kHeader + kArenaTypeRegSize, 0},  // the start is rounded up, the size shrinks
        {1, kHeader + kArenaTypeRegSize + kArenaTypeRegistryAlignment - 1, 1},
        {0, 27, 0},
        {0, 28, 1},
        {0, 16384, 818},
    };
    for (const Case& c : cases) {
        qv_ArenaTypeRegistry* registry = qv_ArenaTypeRegistry::Open(buffer.bytes + c.offset, c.size);
        if (c.capacity == 0) {
            EXPECT_EQ(registry, nullptr) << c.offset << "+" << c.size;
        } else {
            ASSERT_NE(registry, nullptr) << c.offset << "+" << c.size;
            EXPECT_EQ(registry->Capacity(), c.capacity);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(registry) % kArenaTypeRegistryAlignment, 0u);
        }
    }
    // Three of the seven cases are refused, and each refusal must assert exactly once.
    EXPECT_EQ(capture.asserts.size(), zqtest::WhereChecked(3u));
    EXPECT_EQ(capture.ReportedMessage("Type registry too small to register any types"), zqtest::kDebugChecksCompiled);
}

TEST(ArenaTypeRegistry, AFullRegistryRefusesAndGetReturnsNull) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    Buffer buffer;
    qv_ArenaTypeRegistry* registry = qv_ArenaTypeRegistry::Open(buffer.bytes, sizeof buffer.bytes);
    ASSERT_NE(registry, nullptr);
    const uint32_t capacity = registry->Capacity();
    EXPECT_EQ(capacity, 818u);
    // Get adds a record for an id it does not have, so this loop fills the registry. The ids end
    // at 0x50331, which leaves 0x60000 and 0x60001 as new ones.
    for (uint32_t i = 0; i < capacity; ++i) ASSERT_NE(registry->Get(0x50000 + i), nullptr) << i;
    EXPECT_TRUE(capture.asserts.empty());
    EXPECT_EQ(registry->Get(0x60000), nullptr);
    EXPECT_TRUE(capture.ReportedMessage("Ran out of type registry space; provide more to qvArenaOpen"));
    EXPECT_EQ(registry->Size(), capacity);
    EXPECT_NE(registry->Get(0x50000), nullptr) << "a present id is still found when full";
    EXPECT_FALSE(RegisterArenaType(registry, 0x60001, qv_PassThroughUnfixCB, qv_PassThroughRefixCB,
                                   qv_PassThroughFixupCB, nullptr));
}

void CountingDestruct(void* object) { ++*static_cast<int*>(object); }

TEST(ArenaTypeRegistry, GetKeepsTheCallbacksOfAPresentType) {
    zqtest::DispatchCapture capture;
    Buffer buffer;
    qv_ArenaTypeRegistry* registry = qv_ArenaTypeRegistry::Open(buffer.bytes, sizeof buffer.bytes);
    // A record made by Get starts with the default callbacks, no destruct callback and alignment
    // 1, until RegisterArenaType fills it.
    ArenaTypeReg* record = registry->Get(0x20001);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->unfix, qv_DefaultUnfixCB);
    EXPECT_EQ(record->destruct, nullptr);
    EXPECT_EQ(record->alignment, 1u) << "a new type asks no alignment of its objects";
    ASSERT_TRUE(RegisterArenaType(registry, 0x20001, qv_PassThroughUnfixCB, qv_PassThroughRefixCB,
                                  qv_PassThroughFixupCB, CountingDestruct, 4));
    // Registering a present type changes its record in place: the pointer taken earlier stays
    // good, shows the new callbacks, and the size stays 1.
    EXPECT_EQ(registry->Get(0x20001), record);
    EXPECT_EQ(record->destruct, CountingDestruct);
    EXPECT_EQ(record->alignment, 4u);
    EXPECT_EQ(registry->Size(), 1u);
    // Find only looks up. Unlike Get, it returns null for an unknown id and adds nothing.
    EXPECT_EQ(registry->Find(0x20002), nullptr);

    // The defaults report and stay harmless.
    EXPECT_TRUE(qv_DefaultFixupCB(nullptr, nullptr));
    // With no callback registered, unfix has no context to give and returns null, while the fixup
    // above returns true and so does not refuse a load.
    EXPECT_EQ(qv_DefaultUnfixCB(nullptr, nullptr), nullptr);
    qv_DefaultRefixCB(nullptr, 0, nullptr);
    EXPECT_EQ(capture.ReportedMessage("Unregistered fixup callback"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(capture.ReportedMessage("Unregistered unfix callback"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(capture.ReportedMessage("Unregistered refix callback"), zqtest::kDebugChecksCompiled);
}

// UnfixA adds 1 and UnfixB adds 10, so the total tells which of them ran: one call of each gives
// 11, two calls of the same one 2 or 20.
int gCalls = 0;
UnfixContextImpl* UnfixA(void*, UnfixContextImpl* context) {
    gCalls += 1;
    return context;
}
UnfixContextImpl* UnfixB(void*, UnfixContextImpl* context) {
    gCalls += 10;
    return context;
}

// Many records share a few callbacks: each callback takes one number, and a
// slot calls the callback it was given.
TEST(ArenaTypeRegistry, CallbacksAreKeptAsNumbersAndCalledThroughThem) {
    Buffer buffer;
    qv_ArenaTypeRegistry* registry = qv_ArenaTypeRegistry::Open(buffer.bytes, sizeof buffer.bytes);
    for (uint32_t i = 0; i < 300; ++i)
        ASSERT_TRUE(RegisterArenaType(registry, 0x50000 + i, i % 2 ? UnfixA : UnfixB, qv_PassThroughRefixCB,
                                      qv_PassThroughFixupCB, nullptr));
    // The table is reached without a registry, so other tests may have added callbacks to it. The
    // test therefore compares its size before and after and expects no fixed number.
    const uint32_t numbers = ArenaCallbackTable::Size();
    ASSERT_TRUE(RegisterArenaType(registry, 0x50000, UnfixA, qv_PassThroughRefixCB, qv_PassThroughFixupCB, nullptr));
    EXPECT_EQ(ArenaCallbackTable::Size(), numbers) << "a callback seen before keeps its number";

    gCalls = 0;
    // Any non-null pointer serves: both callbacks return the context without reading it, and the
    // test checks only that the same pointer comes back.
    auto* context = reinterpret_cast<UnfixContextImpl*>(&buffer);
    EXPECT_EQ(registry->Find(0x50001)->unfix(nullptr, context), context);
    registry->Find(0x50002)->unfix(nullptr, context);
    EXPECT_EQ(gCalls, 11);
    // Even ids got UnfixB in the loop, but 0x50000 was registered again with UnfixA and must show
    // the later choice. 0x50002 shows that this left the other records alone.
    EXPECT_EQ(registry->Find(0x50000)->unfix, UnfixA);
    EXPECT_EQ(registry->Find(0x50002)->unfix, UnfixB);
    EXPECT_EQ(registry->Find(0x50002)->destruct, nullptr);
    ArenaTypeReg* record = registry->Find(0x50003);
    // An empty slot reads back as null even though slots store numbers and not pointers.
    record->unfix = nullptr;
    EXPECT_EQ(record->unfix, nullptr);
}

TEST(ArenaTypeRegistry, MissingTypesAreReportedByNameOrNumber) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    // Three outcomes: an id with a name is reported by it, 0x20014 by its number, and 0x40000 as
    // OBJECTTYPE_NA. The double space in the expected texts is there because the passed ending
    // begins with a space of its own.
    qv_AssertObjectTypeIdNotFound(0x2000B, " in type registry");
    qv_AssertObjectTypeIdNotFound(0x20014, " in arena dictionary");
    qv_AssertObjectTypeIdNotFound(0x40000, " - no fixup function has been registered");
    ASSERT_EQ(capture.asserts.size(), 3u);
    EXPECT_EQ(capture.asserts[0].message, "Type QVGOBJECTTYPE_COMPILEDSTATE not found  in type registry");
    // Only the start is compared, up to the newline, since this message may go on after it.
    EXPECT_EQ(capture.asserts[1].message.rfind("Type with id=0x20014 not found  in arena dictionary\n", 0), 0u);
    EXPECT_EQ(capture.asserts[2].message, "Type OBJECTTYPE_NA not found  - no fixup function has been registered");
    EXPECT_STREQ(GetArenaTypeName(0x70000), "OBJECTTYPE_NA");
    EXPECT_STREQ(GetArenaTypeName(0x2007F), "QVGOBJECTTYPE_UPDATELOCATOR");
}

}  // namespace
