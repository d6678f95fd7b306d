// The memory-group table: first binding wins, bad bindings change nothing,
// and the network library's allocations reach the bound strategy with the
// flags its module calls for.
#include "quib/core/base/memory_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "quib/core/base/facade_link.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

using Quib::MakeFourCharId;
using QuibTest::CountingMemoryStrategy;
namespace MemoryUtil = Quib::MemoryUtil;

// The first letter lands in the top byte, so an id made of ASCII letters is positive: 'grpa' is
// 0x67727061. The table binds only positive ids, so a test id with a zero value or the sign bit
// set would bind nothing.
const int32_t kGroupA = MakeFourCharId('g', 'r', 'p', 'a');

// Strategies are locals of the test bodies, so they unregister themselves while the facade, a
// fixture member, still exists to take any report.
class MemoryUtilTest : public ::testing::Test {
  protected:
    // The availability flag is process-wide and each network allocation or free made while it is
    // off is reported, so it is on before the body runs and off again for the next test.
    void SetUp() override { Quib::SetQuibAvailable(true); }
    void TearDown() override { Quib::SetQuibAvailable(false); }
    QuibTest::TestGameFacade facade;
};

TEST_F(MemoryUtilTest, TheFirstStrategyOfAGroupKeepsItAndUnregisteringClearsOnlyItsOwn) {
    // Constructing a strategy registers it for its group. The second one finds the group taken,
    // stays unbound and does not replace the first.
    auto first = std::make_unique<CountingMemoryStrategy>(kGroupA);
    CountingMemoryStrategy second(kGroupA);
    EXPECT_EQ(MemoryUtil::FindStrategy(kGroupA), first.get());
    first.reset();
    // Losing the bound strategy leaves the group empty; the second strategy, though still alive,
    // does not move up into its place.
    EXPECT_EQ(MemoryUtil::FindStrategy(kGroupA), nullptr);
    EXPECT_EQ(MemoryUtil::FindStrategy(MakeFourCharId('m', 'd', 'e', 'f')), &facade.defaultHeap);
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(MemoryUtilTest, NullStrategiesAndGroupsZeroOrNegativeBindNothing) {
    MemoryUtil::RegisterMemGroup(kGroupA, nullptr);
    EXPECT_EQ(facade.debug.Count("pObject should not be NULL"), 1);
    CountingMemoryStrategy none(0);
    // 0x80000001 has the sign bit set, so as an int32_t it is negative.
    CountingMemoryStrategy negative(static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(MemoryUtil::FindStrategy(kGroupA), nullptr);
    EXPECT_EQ(MemoryUtil::FindStrategy(0), nullptr);
    EXPECT_EQ(MemoryUtil::FindStrategy(static_cast<int32_t>(0x80000001u)), nullptr);
}

TEST_F(MemoryUtilTest, AFullTableRefusesTheNextGroupWithItsName) {
    // The vector must keep the strategies alive until the end, because a destroyed strategy
    // unregisters and would free its entry, leaving room for the extra group.
    std::vector<std::unique_ptr<CountingMemoryStrategy>> strategies;
    // The ids run 'grpc', 'grpd' and so on, since i starts at 2; all differ, so each takes an
    // entry of its own.
    for (int i = 2; i < MemoryUtil::kMemGroupTableSize; ++i)  // two entries hold 'mdef' and 'mper'
        strategies.push_back(std::make_unique<CountingMemoryStrategy>(MakeFourCharId('g', 'r', 'p', char('a' + i))));
    EXPECT_TRUE(facade.debug.reports.empty());
    CountingMemoryStrategy extra(MakeFourCharId('x', 't', 'r', 'a'));
    EXPECT_TRUE(facade.debug.Printed("Could not find space to insert [xtra] into memory group list"));
    ASSERT_EQ(facade.debug.reports.size(), 1u);
    EXPECT_EQ(facade.debug.reports[0].expression, "bInserted");
    EXPECT_EQ(MemoryUtil::FindStrategy(MakeFourCharId('x', 't', 'r', 'a')), nullptr);
}

TEST_F(MemoryUtilTest, NetworkAllocationsReachTheGroupsStrategyWithTheModulesFlags) {
    // The arguments are size, module id and group id. The group picks the heap that serves the
    // block.
    void* voice = MemoryUtil::Allocate(40, MakeFourCharId('v', 'o', 'i', 'p'), MakeFourCharId('m', 'd', 'e', 'f'));
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(facade.defaultHeap.lastFlags, 0u);
    EXPECT_EQ(facade.defaultHeap.lastFile, "PellSDK");
    void* lobby = MemoryUtil::Allocate(40, MakeFourCharId('l', 'o', 'b', 'y'), MakeFourCharId('m', 'p', 'e', 'r'));
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(facade.persistentHeap.lastFlags, 1u);
    // Each block goes back through the group it was allocated from. The sum of both heaps'
    // outstanding blocks reaches 0 only if neither block is lost.
    MemoryUtil::Free(voice, 0, MakeFourCharId('m', 'd', 'e', 'f'));
    MemoryUtil::Free(lobby, 0, MakeFourCharId('m', 'p', 'e', 'r'));
    EXPECT_EQ(facade.defaultHeap.Outstanding() + facade.persistentHeap.Outstanding(), 0u);
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(MemoryUtilTest, MisroutedNetworkAllocationsAreReported) {
    // No strategy is bound to 'dflt', so one call yields two messages, the misuse of that group
    // and the failed lookup, and then a null result.
    const int32_t dflt = MakeFourCharId('d', 'f', 'l', 't');
    EXPECT_EQ(MemoryUtil::Allocate(8, 0, dflt), nullptr);
    EXPECT_EQ(facade.debug.Count("Pellnet attempted to allocate into the 'dflt' heap."), 1);
    EXPECT_TRUE(facade.debug.Printed("Could not find a memory strategy from [dflt]"));

    Quib::SetQuibAvailable(false);
    // The result is not checked here but handed straight to Free, which makes its own report; the
    // heap must balance afterwards.
    void* block = MemoryUtil::Allocate(8, 0, MakeFourCharId('m', 'd', 'e', 'f'));
    EXPECT_EQ(facade.debug.Count("Pellnet attempted to allocate memory before QUIB was started."), 1);
    MemoryUtil::Free(block, 0, MakeFourCharId('m', 'd', 'e', 'f'));
    EXPECT_EQ(facade.debug.Count("Pellnet attempted to deallocate memory while QUIB was not running."), 1);
    EXPECT_EQ(facade.defaultHeap.Outstanding(), 0u);
}

TEST(MemoryUtilNames, FourCharIdsPrintTopByteFirstWithUnprintableBytesAsQuestionMarks) {
    // '{' (0x7B) turns into a question mark although ASCII can print it, while 'z' (0x7A) stays.
    // In 0x1F7F0080 the zero byte is replaced too, so it cannot end the text early.
    struct Case {
        int32_t id;
        const char* text;
    } cases[] = {
        {MakeFourCharId('m', 'd', 'e', 'f'), "mdef"},
        {MakeFourCharId('A', ' ', 'z', '{'), "A z?"},
        {static_cast<int32_t>(0x1F7F0080u), "????"},
    };
    for (const Case& c : cases) {
        // Four characters and the terminator.
        char text[5];
        MemoryUtil::FormatFourCharId(c.id, text);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
