// Counted strings never leave their buffer; timestamps subtract and render.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/text/string_concrete.h"
#include "quib/core/text/timestamp.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Checks the counted string class and the timestamps against a facade whose default heap must be
// empty at the end of each test. The string cuts what does not fit, reports it and stays
// terminated. A timestamp renders as a plain number shifted to the local zone, unless a renderer
// is installed. The zone and the renderer belong to the whole process, so the test that changes
// them puts them back.
class TextTest : public ::testing::Test {
  protected:
    void SetUp() override { GarbageCollector::Create(); }
    void TearDown() override {
        GarbageCollector::Destroy();
        // Valid only after the collector is destroyed.
        EXPECT_EQ(game.defaultHeap.Outstanding(), 0u);
    }
    TestGameFacade game;
};

TEST_F(TextTest, SetAndAppendCutAtTheBufferAndReport) {
    // The size counts characters: five of them plus the terminator make a request of six bytes.
    StringConcrete text(5, &game.defaultHeap);
    EXPECT_EQ(game.defaultHeap.lastSize, 6u);
    EXPECT_EQ(game.defaultHeap.lastFlags, 1u);
    text.Set("abcdefg");
    EXPECT_STREQ(text.GetString(), "abcde");
    EXPECT_EQ(game.debug.Count("String is too long"), 1);

    text.Set("abc");
    // Three characters are in, so only "de" of the five still fits.
    text.Append("defgh");
    EXPECT_STREQ(text.GetString(), "abcde");
    EXPECT_EQ(game.debug.Count("String is too long"), 2);
    text.Append("x");
    EXPECT_STREQ(text.GetString(), "abcde");

    // Returns the full length of "12-long", which is 7, although only five characters are kept.
    EXPECT_EQ(text.Format("%d-%s", 12, "long"), 7);
    EXPECT_STREQ(text.GetString(), "12-lo");
    // A null source is reported and the old text stays.
    text.Set(nullptr);
    EXPECT_EQ(game.debug.Count("Setting String with NULL pointer."), 1);
    EXPECT_STREQ(text.GetString(), "12-lo");
}

TEST_F(TextTest, ConstructionFormsAndTrimming) {
    StringConcrete exact("hello", &game.defaultHeap);
    EXPECT_EQ(exact.GetBufferSize(), 6u);
    EXPECT_EQ(exact.Compare("hello"), 0);

    StringConcrete cut("abcdef", 3, &game.defaultHeap);
    EXPECT_STREQ(cut.GetString(), "abc");
    EXPECT_EQ(game.debug.Count("Constructing String with truncated initialization text."), 1);

    char buffer[4];
    // For a buffer of the caller's the size includes the terminator, so four bytes hold "wxy".
    StringConcrete external("wxyz", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "wxy");

    // Nothing but blanks: trimming has to stop at the start of the text.
    StringConcrete blanks(" \t\r\n  ", &game.defaultHeap);
    blanks.TrimRight();
    EXPECT_TRUE(blanks.IsEmpty());
    StringConcrete words("a b \n", &game.defaultHeap);
    words.TrimRight();
    EXPECT_STREQ(words.GetString(), "a b");

    StringConcrete field(8, &game.defaultHeap);
    // Returns the length of the value found; the last argument is used when the tag is missing.
    EXPECT_EQ(field.SetFromTagField("A=1 NAME=bob", "NAME", "x"), 3);
    EXPECT_STREQ(field.GetString(), "bob");
    field.SetFromTagField("A=1", "NAME", "none");
    EXPECT_STREQ(field.GetString(), "none");
}

TEST_F(TextTest, TimestampsDifferAndRenderAsNumbersWithoutALobby) {
    RefPtr<TimestampConcrete> now = TimestampConcrete::Create(&game.defaultHeap);
    EXPECT_GT(now->GetTime(), 1600000000u);
    TimestampConcrete earlier(1000);
    TimestampConcrete later(1060);
    // The argument minus the object itself: 1060 - 1000.
    EXPECT_EQ(earlier.GetDifference(&later), 60u);
    char text[16];
    // Times are shown in the local zone.
    const char* zone = getenv("TZ");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string savedZone = zone != nullptr ? zone : "";
    // The sign in TZ is reversed: -2 means two hours east of UTC, so 1060 + 7200 gives 8260.
    setenv("TZ", "<+02>-2", 1);
    tzset();
    later.Format(text, sizeof text);
    EXPECT_STREQ(text, "8260");
    setenv("TZ", "<-0130>+1:30", 1);
    tzset();
    // An hour and a half west is 10000 - 5400 = 4600. Starting from 1060 the result would fall
    // below zero.
    TimestampConcrete(10000).Format(text, sizeof text);
    EXPECT_STREQ(text, "4600");
    setenv("TZ", "UTC", 1);
    tzset();
    later.Format(text, sizeof text);
    EXPECT_STREQ(text, "1060");
    // The kind holds four characters, the first in the top byte.
    SetTimestampRenderer([](uint32_t kind, const char* number, char* buffer, size_t size) {
        snprintf(buffer, size, "%c%c%c%c:%s", char(kind >> 24), char(kind >> 16), char(kind >> 8), char(kind),
                 number);
    });
    later.Format(text, sizeof text);
    EXPECT_STREQ(text, "~dtm:1060");
    SetTimestampRenderer(nullptr);
    // An unset TZ and an empty one can mean different zones, so a variable that was not set is
    // removed again.
    if (zone != nullptr) setenv("TZ", savedZone.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace QuibTest
