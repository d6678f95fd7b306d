// Bit tables: word counts, construction, and the arena callbacks through the
// archives.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/format/arena_format.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/bittable/bit_table.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::BitTable;

// Checks BitTable's size arithmetic, how it is set up in memory supplied by the caller, and its
// arena callbacks. Tables are laid over aligned byte arrays, filled with 0xAB where a test must
// tell cleared words from untouched ones. Registered opens a type registry and looks up the bit
// table's record; the callback tests call unfix, refix and fixup through that record and then
// compare bytes or captured asserts. The arrays belong to the tests, and no table is destroyed
// explicitly.
TEST(BitTable, WordCounts) {
    struct Case {
        uint32_t rows, columns, words, bytes;
    };
    const Case cases[] = {
        {0, 5, 0, 16}, {5, 0, 0, 16}, {4, 8, 1, 16}, {3, 11, 2, 20}, {1, 1, 1, 16}, {32, 32, 32, 140},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BitTable::WordCount(c.rows, c.columns), c.words) << c.rows << "x" << c.columns;
        EXPECT_EQ(BitTable::SizeInBytes(c.rows, c.columns), c.bytes) << c.rows << "x" << c.columns;
        alignas(4) uint8_t memory[256];
        std::memset(memory, 0xAB, sizeof memory);
        BitTable* table = new (memory) BitTable(c.rows, c.columns);
        EXPECT_EQ(table->GetArraySize(), c.words);
    }
}

TEST(BitTable, InitializeClearsWhatTheConstructorLeaves) {
    alignas(4) uint8_t memory[20];
    std::memset(memory, 0xAB, sizeof memory);
    BitTable* table = new (memory) BitTable(3, 11);
    // 3 x 11 is 33 bits, so two words after a 12-byte header fill the 20 bytes. The second word
    // still holds the fill, which shows that the plain constructor does not clear the whole array.
    EXPECT_EQ(table->GetArray()[1], 0xABABABABu);
    table = BitTable::Initialize(qv::Resource(memory), 3, 11);
    EXPECT_EQ(table->GetArray()[0], 0u);
    EXPECT_EQ(table->GetArray()[1], 0u);
}

TEST(BitTable, DeprecatedInitializePrintsItsNotice) {
    zqtest::DispatchCapture capture;
    alignas(4) uint8_t memory[16];
    // The cast to void pointer picks the deprecated overload; a qv::Resource argument picks the
    // one used in the other tests. The table must be set up all the same.
    BitTable* table = BitTable::Initialize(static_cast<void*>(memory), 4, 8);
    ASSERT_EQ(table, reinterpret_cast<BitTable*>(memory));
    EXPECT_EQ(table->GetArray()[0], 0u);
    bool noticed = false;
    for (const std::string& m : capture.messages)
        noticed |= m.find("Deprecated function qv::BitTable::Initialize. ") != std::string::npos;
    EXPECT_TRUE(noticed);
}

struct Registered {
    const qv::core::arena::ArenaTypeReg* reg = nullptr;
    Registered() {
        // The buffer is static so that the registry outlives this constructor and reg stays
        // usable. Every Registered opens its registry over the same bytes, so a test should hold
        // only one at a time.
        alignas(8) static uint8_t buffer[2048];
        auto* registry = qv::core::arena::qv_ArenaTypeRegistry::Open(buffer, sizeof buffer);
        EXPECT_TRUE(BitTable::RegisterUnfixCallbacks(registry));
        EXPECT_TRUE(BitTable::RegisterFixupCallbacks(registry));
        reg = registry->Find(qv::core::arena::QVOBJECTTYPE_BITTABLE);
    }
};

TEST(BitTable, UnfixThenRefixLeavesEveryByte) {
    Registered types;
    ASSERT_NE(types.reg, nullptr);
    EXPECT_EQ(types.reg->destruct, nullptr);
    alignas(4) uint8_t memory[20];
    BitTable* table = BitTable::Initialize(qv::Resource(memory), 3, 11);
    // Both words get different non-zero values, so a lost, cleared or swapped word would show in
    // the byte comparison.
    table->GetArray()[0] = 0x12345678;
    table->GetArray()[1] = 0x1;
    const std::vector<uint8_t> live(memory, memory + sizeof memory);

    int arenaStandIn = 0;
    qv::core::arena::ArenaIterator iterator;
    // The iterator gets only an address with no real arena behind it, so this works only as long
    // as the callbacks do not read through it.
    iterator.SetArena(reinterpret_cast<qv::core::arena::Arena*>(&arenaStandIn));
    qv::core::arena::UnfixContextImpl context;
    context.iterator = &iterator;
    // 20 bytes is exactly what the table needs, 12 + 2 * 4, so an unfix that counted one byte more
    // would raise an assert.
    context.size = sizeof memory;
    zqtest::DispatchCapture capture;
    EXPECT_EQ(types.reg->unfix(table, &context), &context);
    EXPECT_EQ(std::vector<uint8_t>(memory, memory + sizeof memory), live);
    // The callbacks run in the order of a save and a load: unfix, refix, then fixup. The table has
    // no pointers to convert, so the bytes must be the same after each stage.
    types.reg->refix(table, 0, &iterator);
    EXPECT_TRUE(types.reg->fixup(table, &iterator));
    EXPECT_EQ(std::vector<uint8_t>(memory, memory + sizeof memory), live);
    EXPECT_TRUE(capture.asserts.empty());
    EXPECT_TRUE(iterator.GetRefixCopyList().empty());  // the bit table keeps no refix copy
}

TEST(BitTable, UnfixUnderTooSmallAContextIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    Registered types;
    alignas(4) uint8_t memory[20];
    BitTable::Initialize(qv::Resource(memory), 3, 11);
    qv::core::arena::ArenaIterator iterator;
    qv::core::arena::UnfixContextImpl context;
    context.iterator = &iterator;
    // The table needs 20 bytes and the context allows 16, so both the range check and the size
    // check must report.
    context.size = 16;
    zqtest::DispatchCapture capture;
    types.reg->unfix(memory, &context);
    EXPECT_TRUE(capture.Reported("MainMemoryContains(startAddress, size)"));
    EXPECT_TRUE(capture.Reported("size <= mMaximumSize"));
}

TEST(BitTable, EmptyTableSerialisesItsHeaderOnly) {
    Registered types;
    // Zero rows give no words, but the object still takes 16 bytes because one array word is part
    // of it. Only the 12 header bytes may be serialised.
    alignas(4) uint8_t memory[16];
    new (memory) BitTable(0, 7);
    // Marked after the construction: the bytes of the object's own array
    // word have no value before it.
    std::memset(memory + BitTable::kHeaderSize, 0xAB, sizeof memory - BitTable::kHeaderSize);
    qv::core::arena::ArenaIterator iterator;
    qv::core::arena::UnfixContextImpl context;
    context.iterator = &iterator;
    context.size = sizeof memory;
    zqtest::DispatchCapture capture;
    types.reg->unfix(memory, &context);
    EXPECT_TRUE(capture.asserts.empty());
    EXPECT_EQ(memory[12], 0xAB);  // past the 12-byte header: untouched
}

TEST(BitTable, NullObjectIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    Registered types;
    qv::core::arena::ArenaIterator iterator;
    zqtest::DispatchCapture capture;
    types.reg->fixup(nullptr, &iterator);
    types.reg->refix(nullptr, 0, &iterator);
    // Two calls must give two reports in all; the capture lets each callback return after its
    // assert, so the second call is reached.
    EXPECT_EQ(capture.asserts.size(), 2u);
    EXPECT_TRUE(capture.Reported("NULL != ptr"));
}

}  // namespace
