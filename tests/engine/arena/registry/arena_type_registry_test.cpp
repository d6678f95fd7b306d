// The type registry in a caller's buffer: capacity from the record's real
// size, Get on a full registry, default callbacks and type names.
#include "engine/arena/registry/arena_type_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/dispatch_capture.h"

namespace {

using namespace qv::core::arena;

constexpr size_t kHeader = sizeof(qv_ArenaTypeRegHeader);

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
    const Case cases[] = {
        {0, kHeader + kArenaTypeRegSize - 1, 0},
        {0, kHeader + kArenaTypeRegSize, 1},
        {1, kHeader + kArenaTypeRegSize, 0},  // the start is rounded up, the size shrinks
        {1, kHeader + kArenaTypeRegSize + kArenaTypeRegistryAlignment - 1, 1},
        {0, 16384, uint32_t((16384 - kHeader) / kArenaTypeRegSize)},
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
    EXPECT_EQ(capture.asserts.size(), 2u);
    EXPECT_TRUE(capture.ReportedMessage("Type registry too small to register any types"));
}

TEST(ArenaTypeRegistry, AFullRegistryRefusesAndGetReturnsNull) {
    zqtest::DispatchCapture capture;
    Buffer buffer;
    qv_ArenaTypeRegistry* registry = qv_ArenaTypeRegistry::Open(buffer.bytes, sizeof buffer.bytes);
    ASSERT_NE(registry, nullptr);
    const uint32_t capacity = registry->Capacity();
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
    ArenaTypeReg* record = registry->Get(0x20001);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->unfix, qv_DefaultUnfixCB);
    EXPECT_EQ(record->destruct, nullptr);
    ASSERT_TRUE(RegisterArenaType(registry, 0x20001, qv_PassThroughUnfixCB, qv_PassThroughRefixCB,
                                  qv_PassThroughFixupCB, CountingDestruct));
    EXPECT_EQ(registry->Get(0x20001), record);
    EXPECT_EQ(record->destruct, CountingDestruct);
    EXPECT_EQ(registry->Size(), 1u);
    EXPECT_EQ(registry->Find(0x20002), nullptr);

    // The defaults report and stay harmless.
    EXPECT_TRUE(qv_DefaultFixupCB(nullptr, nullptr));
    EXPECT_EQ(qv_DefaultUnfixCB(nullptr, nullptr), nullptr);
    qv_DefaultRefixCB(nullptr, 0, nullptr);
    EXPECT_TRUE(capture.ReportedMessage("Unregistered fixup callback"));
    EXPECT_TRUE(capture.ReportedMessage("Unregistered unfix callback"));
    EXPECT_TRUE(capture.ReportedMessage("Unregistered refix callback"));
}

TEST(ArenaTypeRegistry, MissingTypesAreReportedByNameOrNumber) {
    zqtest::DispatchCapture capture;
    qv_AssertObjectTypeIdNotFound(0x2000B, " in type registry");
    qv_AssertObjectTypeIdNotFound(0x20014, " in arena dictionary");
    qv_AssertObjectTypeIdNotFound(0x40000, " - no fixup function has been registered");
    ASSERT_EQ(capture.asserts.size(), 3u);
    EXPECT_EQ(capture.asserts[0].message, "Type QVGOBJECTTYPE_COMPILEDSTATE not found  in type registry");
    EXPECT_EQ(capture.asserts[1].message.rfind("Type with id=0x20014 not found  in arena dictionary\n", 0), 0u);
    EXPECT_EQ(capture.asserts[2].message, "Type OBJECTTYPE_NA not found  - no fixup function has been registered");
    EXPECT_STREQ(GetArenaTypeName(0x70000), "OBJECTTYPE_NA");
    EXPECT_STREQ(GetArenaTypeName(0x2007F), "QVGOBJECTTYPE_UPDATELOCATOR");
}

}  // namespace
