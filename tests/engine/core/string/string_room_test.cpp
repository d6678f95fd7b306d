// Room in owning blocks: strings grown by the growth rules get blocks with
// room to spare, and growth inside that room takes no new block. Nothing a
// caller reads may differ from a string whose block is exactly its capacity:
// text, length and reported capacity after every edit, the allocator asked,
// and a refused request that leaves the string as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/core/string/string_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::String;
using qv::core::WString;
using string_test::StringTest;
using string_test::Text;

using StringRoomTest = StringTest;

// "abc" grown from empty: capacity 3 in a block with room.
String GrownFromEmpty(const char* text) {
    String s;
    s.Append(text);
    return s;
}

TEST_F(StringRoomTest, AppendsFromEmptyFollowTheRulesInFewerBlocks) {
    String s;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 64; ++i) {
        s.Append("quibdata/");
        if (capacities.empty() || capacities.back() != s.GetCapacity()) capacities.push_back(s.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{9, 18, 36, 72, 144, 288, 576}));
    EXPECT_EQ(s.GetLength(), 576u);
    EXPECT_EQ(std::string(s.c_str()).substr(567), "quibdata/");
    // A first block for 52 characters takes 9, 18 and 36; each later block has
    // room for twice what it was asked, so every second capacity fits in it.
    EXPECT_EQ(heap.allocations, 3);
    EXPECT_EQ(heap.names[0], "qv::core::StringCoreAllocator::Allocate");
}

TEST_F(StringRoomTest, EditsInTheRoomMatchEditsOfAnExactBlock) {
    // Each edit is applied to "abcdefgh" twice: in a block with room (grown
    // from empty) and in a block of exactly its capacity (text constructor).
    // Text and reported capacity must agree; the roomy string keeps its block.
    struct Case {
        const char* what;
        void (*edit)(String&);
        const char* expected;
    };
    const Case cases[] = {
        {"append", [](String& s) { s.Append("012"); }, "abcdefgh012"},
        {"append itself", [](String& s) { s.Append(s); }, "abcdefghabcdefgh"},
        {"append own middle", [](String& s) { s.Append(s.c_str() + 2, 3); }, "abcdefghcde"},
        {"append copies", [](String& s) { s.Append(3, '-'); }, "abcdefgh---"},
        {"push back", [](String& s) { s.PushBack('!'); }, "abcdefgh!"},
        {"insert text", [](String& s) { s.Insert(2, "XY"); }, "abXYcdefgh"},
        {"insert at the end", [](String& s) { s.Insert(8, "XY", 2); }, "abcdefghXY"},
        {"insert copies", [](String& s) { s.Insert(0, 4, '*'); }, "****abcdefgh"},
        {"replace by longer", [](String& s) { s.Replace(1, 2, "wxyz0"); }, "awxyz0defgh"},
        {"replace by copies", [](String& s) { s.Replace(7, 1, 5, '+'); }, "abcdefg+++++"},
        {"assign longer", [](String& s) { s.Assign("0123456789"); }, "0123456789"},
        {"assign copies", [](String& s) { s.Assign(12, 'z'); }, "zzzzzzzzzzzz"},
    };
    for (const Case& c : cases) {
        String roomy = GrownFromEmpty("abcdefgh");
        String exact("abcdefgh");
        ASSERT_EQ(roomy.GetCapacity(), exact.GetCapacity());
        const char* block = roomy.c_str();
        c.edit(roomy);
        c.edit(exact);
        EXPECT_EQ(Text(roomy), c.expected) << c.what;
        EXPECT_EQ(Text(exact), c.expected) << c.what;
        EXPECT_EQ(roomy.GetCapacity(), exact.GetCapacity()) << c.what;
        EXPECT_GT(roomy.GetCapacity(), 8u) << c.what;
        EXPECT_EQ(roomy.c_str(), block) << c.what << ": grown inside its room";
        EXPECT_EQ(roomy.c_str()[roomy.GetLength()], 0) << c.what;
    }
    EXPECT_TRUE(checks.asserts.empty());
}

TEST_F(StringRoomTest, OwnCharactersInsertedOrReplacedStillGoThroughANewBlock) {
    struct Case {
        const char* what;
        void (*edit)(String&);
        const char* expected;
    };
    const Case cases[] = {
        {"insert own range", [](String& s) { s.Insert(const_cast<char*>(s.c_str()) + 3, s.c_str() + 5, s.c_str() + 9); },
         "01256783456789"},
        {"insert itself", [](String& s) { s.Insert(1, s); }, "00123456789123456789"},
        {"replace by an overlapping longer range",
         [](String& s) { s.Replace(const_cast<char*>(s.c_str()) + 2, const_cast<char*>(s.c_str()) + 4, s.c_str() + 1,
                                   s.c_str() + 8); },
         "011234567456789"},
        {"replace by a later own range", [](String& s) { s.Replace(1, 1, s.c_str() + 5, 5); }, "05678923456789"},
    };
    for (const Case& c : cases) {
        String roomy = GrownFromEmpty("0123456789");
        String exact("0123456789");
        const char* block = roomy.c_str();
        c.edit(roomy);
        c.edit(exact);
        EXPECT_EQ(Text(roomy), c.expected) << c.what;
        EXPECT_EQ(Text(exact), c.expected) << c.what;
        EXPECT_EQ(roomy.GetCapacity(), exact.GetCapacity()) << c.what;
        EXPECT_NE(roomy.c_str(), block) << c.what;
    }
}

TEST_F(StringRoomTest, OnlyGrowthBeyondTheRoomAsksForMemory) {
    String s = GrownFromEmpty("abc");
    const int blocks = heap.allocations;
    const char* block = s.c_str();

    // Inside the room nothing is asked, so a refusal is never seen.
    heap.failNext = true;
    s.Append(std::string(40, 'r').c_str());
    EXPECT_EQ(heap.allocations, blocks);
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.GetLength(), 43u);
    EXPECT_TRUE(checks.asserts.empty());

    // Beyond it the refused block leaves the string as it was.
    heap.failNext = true;
    s.Append(std::string(40, 'x').c_str());
    EXPECT_EQ(checks.ReportedMessage("String buffer allocation failed"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.GetLength(), 43u);
    EXPECT_EQ(s.GetCapacity(), 43u);
    EXPECT_EQ(s.c_str()[43], 0);
    heap.failNext = false;

    // SetCapacity, up or down, takes exact blocks as before.
    s.SetCapacity(60);
    EXPECT_EQ(s.GetCapacity(), 60u);
    EXPECT_EQ(heap.sizes.back(), 16u + 61u);
    s.SetCapacity(0);
    EXPECT_EQ(s.GetCapacity(), 43u);
    EXPECT_EQ(heap.sizes.back(), 16u + 44u);
    EXPECT_EQ(Text(s), "abc" + std::string(40, 'r'));
}

TEST_F(StringRoomTest, WideRoomCountsUnits) {
    WString s;
    s.Append(u"0123456789", 10);
    EXPECT_EQ(heap.sizes.back(), 16u + 2u * 26u) << "a first block of 52 bytes of units";
    const char16_t* block = s.c_str();
    s.Append(u"0123456789", 10);
    EXPECT_EQ(s.GetCapacity(), 20u);
    EXPECT_EQ(s.c_str(), block);
    s.Append(u"0123456789", 10);
    EXPECT_NE(s.c_str(), block) << "30 units do not fit 26";
    EXPECT_EQ(s.GetCapacity(), 40u);
    EXPECT_EQ(std::u16string(s.c_str(), s.GetLength()), u"012345678901234567890123456789");
}

}  // namespace
