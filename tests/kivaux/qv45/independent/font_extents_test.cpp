/*
 * Checks the parser for font extents text and the reader of font list lines. Parse fills a table
 * from entries of a quoted name and bracketed groups of point size, ascent and descent, and
 * returns how many entries were completed. Find then gives a name's list, which is asked for one
 * size at a time.
 */
#include <string>
#include <vector>

#include "kivaux/qv45/independent/qv_font_extents.h"
#include "tests/kivaux/support/kivaux_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace Vy::kivaux::runtime;

class FontExtentsTest : public ::testing::Test {
  protected:
    // The game supplies the allocator whose live count is checked in TearDown. By then the test's
    // own table is out of scope, so any block still counted was leaked.
    void SetUp() override { Core::RegisterGame(&game); }
    void TearDown() override {
        Core::UnregisterGame();
        EXPECT_EQ(game.allocator.Live(), 0);
    }
    zqtest::TestGame game;
};

TEST_F(FontExtentsTest, EntriesGiveMetricsPerExactPointSize) {
    QvFontExtentsTable table;
    const std::string text = " {\"Arial\"\n\t[12 10 3] [ 16 13.5 4 ]}\r\n{\"Mono\"}";
    EXPECT_EQ(table.Parse(text.data(), text.size()), 2);
    const QvFontExtentsListImpl* arial = table.Find("Arial");
    ASSERT_NE(arial, nullptr);
    ASSERT_NE(arial->GetFontExtents(12), nullptr);
    EXPECT_FLOAT_EQ(arial->GetFontExtents(12)->ascent, 10);
    EXPECT_FLOAT_EQ(arial->GetFontExtents(12)->descent, 3);
    EXPECT_FLOAT_EQ(arial->GetFontExtents(16)->ascent, 13.5f);
    // 14 lies between the stored 12 and 16, yet nothing is interpolated or rounded to a neighbour.
    EXPECT_EQ(arial->GetFontExtents(14), nullptr);
    EXPECT_EQ(table.Find("arial"), nullptr);  // case matters
    EXPECT_EQ(table.Find("Mono"), nullptr);   // an entry without groups holds none
}

TEST_F(FontExtentsTest, ParsingStopsAtTheFirstMalformedEntryAndKeepsWhatCameBefore) {
    // `entries` and `hasTwelve` are separate because groups are stored as they are read, while an
    // entry counts only once closed: the last row returns 0, yet size 12 of A is found.
    struct Case {
        const char* name;
        std::string text;
        int entries;
        bool hasTwelve;
    };
    const Case cases[] = {
        {"zero is not above zero", "{\"A\"[12 10 3]}{\"B\"[12 10 0]}", 1, true},
        {"a blank before a closing brace that follows the name", "{\"A\"[12 10 3]}{\"B\" }{\"C\"[1 1 1]}", 1, true},
        {"a sign", "{\"A\"[-12 10 3]}", 0, false},
        {"a sixteen-character number", "{\"A\"[1234567890123456 1 1]}", 0, false},
        {"an unterminated name", "{\"A", 0, false},
        {"a group cut short", "{\"A\"[12 10 3", 0, false},
        {"an entry never closed keeps its whole groups", "{\"A\"[12 10 3]", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QvFontExtentsTable table;
        EXPECT_EQ(table.Parse(c.text.data(), c.text.size()), c.entries);
        const QvFontExtentsListImpl* a = table.Find("A");
        EXPECT_EQ(a != nullptr && a->GetFontExtents(12) != nullptr, c.hasTwelve);
        // In the second row C is well formed but follows the broken B, so it must not be reached.
        EXPECT_EQ(table.Find("C"), nullptr);
    }
}

TEST_F(FontExtentsTest, ADuplicatePointSizeIsReportedAndTheSecondKept) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    QvFontExtentsTable table;
    const std::string text = "{\"A\"[12 10 3][12 11 4]}";
    table.Parse(text.data(), text.size());
    EXPECT_TRUE(capture.ReportedMessage("QvFontExtentsListImpl: duplicate extents"));
    EXPECT_FLOAT_EQ(table.Find("A")->GetFontExtents(12)->ascent, 11);
}

// Either break character ends a line and empty lines are skipped, so the run \r\n\n\r yields
// nothing between a.ttf and c.ttf. b.ttf has no break after it and is dropped.
TEST(FontListTest, OnlyLinesEndedByABreakAreRead) {
    std::vector<std::string> lines;
    const std::string text = "a.ttf\r\n\n\rc.ttf\nb.ttf";
    ForEachFontListLine(text.data(), text.size(), [&](const char* line, size_t n) { lines.emplace_back(line, n); });
    EXPECT_EQ(lines, (std::vector<std::string>{"a.ttf", "c.ttf"}));
}

}  // namespace
