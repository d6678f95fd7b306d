// FNV hashes, bit mask texts and the packed colour value.
#include <gtest/gtest.h>

#include <cstring>

#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/util/bitmask.h"
#include "quib/core/util/hash.h"
#include "quib/core/util/quib_colour.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

// Checks three small utilities: the FNV-1 hash, the bit mask printer and the packed colour. The
// hash tests call plain functions and need no facade. The printer reports bad calls through the
// facade's debug strategy, and the colour objects are counted and come from its heap, so those
// tests set one up.
TEST(QuibHash, FnvOneOverTextsAndBuffers) {
    // The second argument is the starting value, and with no bytes to mix in it comes back
    // unchanged.
    EXPECT_EQ(Quib::HashString("", Quib::kFnvOffsetBasis), Quib::kFnvOffsetBasis);
    EXPECT_EQ(Quib::HashString("a", Quib::kFnvOffsetBasis), 0x050c5d7eu);  // the published FNV-1 value
    EXPECT_EQ(Quib::HashString("foobar", Quib::kFnvOffsetBasis), 0x31f0b262u);
    EXPECT_EQ(Quib::HashBuffer("foobar", 6, Quib::kFnvOffsetBasis), 0x31f0b262u);
    // The text and buffer forms agree for a starting value other than the usual one too.
    EXPECT_EQ(Quib::HashString("ab", 7u), Quib::HashBuffer("ab", 2, 7u));
    // A zero byte inside a buffer still counts.
    EXPECT_NE(Quib::HashBuffer("a\0b", 3, Quib::kFnvOffsetBasis), Quib::HashBuffer("ab", 2, Quib::kFnvOffsetBasis));
    EXPECT_EQ(Quib::HashBuffer("a\0", 2, 1u), Quib::HashBuffer("a\2", 2, 1u));
}

class BitmaskTest : public ::testing::Test {
  protected:
    QuibTest::TestGameFacade facade;
};

TEST_F(BitmaskTest, MostSignificantBitFirstInGroupsOfEight) {
    char text[80];
    // Nine bytes are exactly enough: eight digits and the terminator.
    Quib::PrintBitmask8(5, text, 9);
    EXPECT_STREQ(text, "00000101");
    // 258 is 0x0102. The blank between the groups brings the need to 18 bytes.
    Quib::PrintBitmask16(258, text, sizeof text);
    EXPECT_STREQ(text, "00000001 00000010");
    Quib::PrintBitmask32(0x80000001u, text, sizeof text);
    EXPECT_STREQ(text, "10000000 00000000 00000000 00000001");
    // The low word is passed first but printed last: the 1 ends the text and the top bit of the
    // second word opens it.
    Quib::PrintBitmask64(1u, 0x80000000u, text, sizeof text);
    EXPECT_STREQ(text, "10000000 00000000 00000000 00000000 00000000 00000000 00000000 00000001");
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(BitmaskTest, ABufferTooSmallOrAPartialByteGivesTheEmptyTextAfterTheReport) {
    char text[16];
    // The filler proves that the empty text was written by the call and was not there before.
    memset(text, '#', sizeof text);
    // One byte short. The result is empty, not the seven digits that would fit.
    Quib::PrintBitmask8(5, text, 8);
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(facade.debug.Printed("Bitmask of length [9] will not fit into provided print buffer of length [8]"));
    ASSERT_EQ(facade.debug.reports.size(), 1u);
    EXPECT_EQ(facade.debug.reports[0].expression, "uDestSize >= static_cast<uint32_t>(iNumRequiredChars)");

    facade.debug.Clear();
    memset(text, '#', sizeof text);
    // A size of 13 passes the length check, so it is the alignment check that stops this call.
    Quib::PrintBitmask(0xFFF, 12, text, 13);  // needs 13, but 12 bits would take 14
    EXPECT_STREQ(text, "");
    EXPECT_EQ(facade.debug.Count("Attempt to print bitmask with non-byte aligned number of bits."), 1);
    Quib::PrintBitmask8(1, text, 0);
    EXPECT_EQ(facade.debug.Count("Attempt to print a bitmask to a zero-length buffer."), 1);
}

TEST(QuibColourTest, ChannelsFromTheTopByteDown) {
    QuibTest::TestGameFacade facade;
    Quib::GarbageCollector::Create();
    {
        // The block ends this reference before the collector is destroyed below, which the final
        // heap count depends on.
        Quib::RefPtr<Quib::QuibColour> colour =
            Quib::AutoRelease(new (__FILE__, __LINE__, 0, &facade.defaultHeap) Quib::QuibColour(17, 34, 51, 68));
        // 17, 34, 51 and 68 are 0x11, 0x22, 0x33 and 0x44, so each channel can be read off the
        // value.
        EXPECT_EQ(colour->GetValue(), 0x11223344u);
        EXPECT_EQ(colour->GetChannel1(), 17u);
        EXPECT_EQ(colour->GetChannel2(), 34u);
        EXPECT_EQ(colour->GetChannel3(), 51u);
        EXPECT_EQ(colour->GetChannel4(), 68u);
        const Quib::Colour* asInterface = colour.Get();
        EXPECT_EQ(Quib::QuibColour(asInterface).GetValue(), 0x11223344u);
    }
    // The cast selects the constructor that takes a colour; a null colour gives the value 0.
    EXPECT_EQ(Quib::QuibColour(static_cast<const Quib::Colour*>(nullptr)).GetValue(), 0u);
    // Each channel keeps its low byte only: 0x1FF becomes 0xFF and 0x100 becomes 0, and neither
    // spills into its neighbour.
    EXPECT_EQ(Quib::QuibColour(0x1FF, 0x100, 2, 3).GetValue(), 0xFF000203u);
    EXPECT_EQ(Quib::PackColour(1, 2, 3, 4), 0x01020304u);
    Quib::GarbageCollector::Destroy();
    EXPECT_EQ(facade.defaultHeap.Outstanding(), 0u);
    EXPECT_TRUE(facade.debug.reports.empty());
}

}  // namespace
