// The open-addressing hash container over a caller's slots: insertion,
// lookup, removal by backward shift (also across the wrap), iteration, and
// the refusals of a full table, a duplicate and the empty key.
#include "engine/arena/hash/hash_container.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Keys are their own hash, so tests place keys in chosen home slots.
struct IdentityTraits {
    using Slot = qv::SeparateKeyAndDatumContained<uint32_t, int*>;
    static constexpr uint32_t BadKey() { return 0xFFFFFFFF; }
    static constexpr bool EqualTo(uint32_t a, uint32_t b) { return a == b; }
    static uint32_t Hash(uint32_t key) { return key; }
    static constexpr Slot EmptySlot() { return Slot{BadKey(), nullptr}; }
    static constexpr bool IsEmpty(const Slot& slot) { return slot.key == BadKey(); }
};
using Map = qv::HashContainer<IdentityTraits::Slot, IdentityTraits>;

struct Table {
    explicit Table(uint32_t capacity) : slots(capacity), map(Map::Buffer(slots.data(), capacity)) {
        qv::qvHashContainerAssertOnHalfFull = 0;
    }
    ~Table() { qv::qvHashContainerAssertOnHalfFull = 1; }
    bool Has(uint32_t key) { return !(map.Find(key) == map.End()); }
    std::vector<IdentityTraits::Slot> slots;
    Map map;
};

int gDatum = 0;

TEST(HashContainer, RemovalKeepsEveryRemainingKeyFindable) {
    // Capacity 8. Each case inserts keys (home = key % 8), removes one, and
    // checks the slot each remaining key ends in.
    struct Case {
        std::vector<uint32_t> keys;
        uint32_t removed;
        std::vector<std::pair<uint32_t, uint32_t>> where;  // key, slot after removal
    };
    const Case cases[] = {
        // A cluster at home 2: the later members move back into the hole.
        {{2, 10, 18}, 10, {{2, 2}, {18, 3}}},
        // A member whose home lies between the hole and itself stays.
        {{2, 10, 4, 3}, 2, {{10, 2}, {3, 3}, {4, 4}}},
        // A cluster that wraps past the last slot is repaired across the wrap.
        {{7, 15, 23, 1}, 7, {{15, 7}, {23, 0}, {1, 1}}},
        {{6, 14, 22, 30}, 14, {{6, 6}, {22, 7}, {30, 0}}},
        // Removing the last member of a wrapped cluster only empties its slot.
        {{7, 15, 0}, 0, {{7, 7}, {15, 0}}},
    };
    for (const Case& c : cases) {
        Table t(8);
        for (uint32_t key : c.keys) ASSERT_TRUE(t.map.Insert(key, &gDatum));
        t.map.Remove(t.map.Find(c.removed));
        EXPECT_FALSE(t.Has(c.removed));
        EXPECT_EQ(t.map.Size(), c.keys.size() - 1);
        for (auto [key, slot] : c.where) {
            EXPECT_TRUE(t.Has(key)) << "key " << key << " after removing " << c.removed;
            EXPECT_EQ(t.slots[slot].key, key) << "key " << key << " after removing " << c.removed;
        }
    }
}

TEST(HashContainer, RandomInsertAndRemoveNeverLosesAKey) {
    Table t(64);
    std::set<uint32_t> present;
    uint32_t seed = 12345;
    for (int step = 0; step < 4000; ++step) {
        seed = seed * 1103515245 + 12345;
        const uint32_t key = (seed >> 16) % 200;
        if (present.count(key)) {
            t.map.Remove(t.map.Find(key));
            present.erase(key);
        } else if (present.size() < 48) {
            ASSERT_TRUE(t.map.Insert(key, &gDatum));
            present.insert(key);
        }
        ASSERT_EQ(t.map.Size(), present.size());
    }
    for (uint32_t key = 0; key < 200; ++key) EXPECT_EQ(t.Has(key), present.count(key) == 1) << key;
}

TEST(HashContainer, InsertIntoAFullTableFailsWithoutWriting) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    Table t(4);
    for (uint32_t key : {0u, 1u, 2u, 3u}) ASSERT_TRUE(t.map.Insert(key, &gDatum));
    const std::vector<IdentityTraits::Slot> before = t.slots;
    EXPECT_FALSE(t.map.Insert(9, &gDatum));
    EXPECT_TRUE(capture.ReportedMessage("HashTable is full."));
    EXPECT_EQ(t.map.Size(), 4u);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(t.slots[i].key, before[i].key);
    EXPECT_TRUE(t.map.Find(9) == t.map.End()) << "a lookup in a full table ends";
}

TEST(HashContainer, DuplicateAndEmptyKeysAreRefused) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    Table t(8);
    int other = 0;
    ASSERT_TRUE(t.map.Insert(5, &gDatum));
    EXPECT_FALSE(t.map.Insert(5, &other));
    EXPECT_TRUE(capture.ReportedMessage("HashContainer::Insert: Key is already in the table."));
    EXPECT_EQ(t.map.Find(5)->datum, &gDatum);
    EXPECT_FALSE(t.map.Insert(0xFFFFFFFF, &other));
    EXPECT_EQ(t.map.Size(), 1u);
}

TEST(HashContainer, IterationVisitsEveryOccupiedSlotOnce) {
    Table t(16);
    EXPECT_TRUE(t.map.Begin() == t.map.End());
    const std::set<uint32_t> keys = {0, 3, 15, 19};
    for (uint32_t key : keys) t.map.Insert(key, &gDatum);
    std::set<uint32_t> seen;
    for (Map::Iterator it = t.map.Begin(); !(it == t.map.End()); ++it) EXPECT_TRUE(seen.insert(it->key).second);
    EXPECT_EQ(seen, keys);
    t.map.Clear();
    EXPECT_EQ(t.map.Size(), 0u);
    EXPECT_TRUE(t.map.Begin() == t.map.End());
}

TEST(HashContainer, HalfFullIsReportedOnceInTheProcess) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    qv::qvHashContainerAssertOnHalfFull = 1;
    std::vector<IdentityTraits::Slot> slots(1024);
    Map map(Map::Buffer(slots.data(), 1024));
    for (uint32_t key = 0; key < 512; ++key) map.Insert(key, &gDatum);
    EXPECT_TRUE(capture.asserts.empty());
    map.Insert(512, &gDatum);  // size 513
    ASSERT_EQ(capture.asserts.size(), 1u);
    EXPECT_EQ(capture.asserts[0].message, "HashTable is 50% full. qvHashContainerAssertOnHalfFull now disabled.");
    std::vector<IdentityTraits::Slot> slots2(4);
    Map small(Map::Buffer(slots2.data(), 4));
    for (uint32_t key = 0; key < 3; ++key) small.Insert(key, &gDatum);
    EXPECT_EQ(capture.asserts.size(), 1u) << "the flag stays cleared for every container";
    qv::qvHashContainerAssertOnHalfFull = 1;
}

TEST(HashContainer, IndexWrapsAndChecksItsPosition) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    Map::Index index(3, 4);
    ++index;
    EXPECT_EQ(index.Get(), 0u);
    Map::Index bad(4, 4);
    EXPECT_TRUE(capture.ReportedMessage("Invalid index. pos must be less than size"));
}

}  // namespace
