// The tables read from a loaded statbook: the spreadsheet's layout (block
// width, rows, columns, pages, extended items, the player's column), the
// dynamic layout's items, and the comparison's types and categories.
#include <string>
#include <vector>

#include "quib/extensions/career/career_compare_concrete.h"
#include "quib/extensions/career/career_spreadsheet_concrete.h"
#include "tests/quib/extensions/career/career_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Reads one served view through the three kinds of table the manager creates: spreadsheet, dynamic
// layout and comparison. Serve puts the rows and Alice's cells on the server, starts the career
// and downloads the views, so it has to run before LoadSheet or LoadCompare, which create a table,
// load it and check that the load succeeded. The fields of a row's definition place or group it,
// while "~" rows hold settings found by name. Default cells are "c" and the row's index, so an
// expected cell tells which statbook row it was read from.
class CareerTablesTest : public CareerTest {
  protected:
    // Serves the view with Alice's cells "c0", "c1" ... and starts the career.
    void Serve(const std::vector<StatbookRow>& rows, std::vector<std::string> cells = {}) {
        // Administrative rows get a cell too, which keeps the number in the text equal to the row
        // index.
        if (cells.empty())
            for (size_t i = 0; i < rows.size(); ++i) cells.push_back("c" + std::to_string(i));
        ServeView("table", rows);
        ServeCells("table", "Alice", cells);
        StartCareer();
        ASSERT_TRUE(DownloadViews());
    }
    RefPtr<CareerSpreadsheetConcrete> LoadSheet() {
        RefPtr<CareerSpreadsheetConcrete> sheet = Manager()->CreateSpreadsheet("table", 1);
        LoadRecorder<CareerSpreadsheetConcrete> r;
        RefPtr<Operation> op = sheet->Load("Alice", &r);
        EXPECT_TRUE(Wait(r));
        EXPECT_EQ(r.successes, 1);
        return sheet;
    }
    // Slot 0 is left unused, so LoadAll fetches only Alice in slot 1; cells of the comparison must
    // therefore be read from slot 1.
    RefPtr<CareerCompareConcrete> LoadCompare() {
        RefPtr<CareerCompareConcrete> compare = Manager()->CreateCompare("table", 2);
        compare->ClearSlots();
        compare->SetSlotUser("Alice", 1);
        LoadRecorder<CareerCompareConcrete> r;
        RefPtr<Operation> op = compare->LoadAll(&r);
        EXPECT_TRUE(Wait(r));
        EXPECT_EQ(r.successes, 1);
        return compare;
    }
};

TEST_F(CareerTablesTest, RepeatedBlocksBecomeRowsAndTheirRowsColumns) {
    // The block ends where the first name, "A", comes again: six rows in blocks of three give 2
    // table rows and 3 columns.
    Serve({{"A", "Alpha", "0|0|40|2"}, {"B", "Beta", "0|0|20|1"}, {"C", "Gamma", "0|0|10"}, {"A", "", "0"},
           {"B", "", "0"}, {"C", "", "0"}});
    RefPtr<CareerSpreadsheetConcrete> sheet = LoadSheet();
    EXPECT_EQ(sheet->GetBlockWidth(), 3);
    EXPECT_EQ(sheet->GetRowCount(), 2);
    EXPECT_EQ(sheet->GetColumnCount(), 3);
    // Row 1, column 2 is statbook row 1 * 3 + 2 = 5.
    EXPECT_STREQ(sheet->GetCell(1, 2), "c5");
    EXPECT_STREQ(sheet->GetColumnHeader(1), "Beta");
    struct Column {
        int32_t width;
        int32_t alignment;
    };
    // Field 2 of a definition is the width and field 3 the alignment: 2 is right, 1 is centre, and
    // a missing field, as in "0|0|10", means left.
    const Column expected[] = {{40, SpreadsheetColumnInfo::kRight},
                               {20, SpreadsheetColumnInfo::kCentre},
                               {10, SpreadsheetColumnInfo::kLeft}};
    for (int32_t c = 0; c < 3; ++c) {
        SpreadsheetColumnInfo info;
        sheet->GetColumnInfo(info, c);
        EXPECT_EQ(info.m_iWidth, expected[c].width) << c;
        EXPECT_EQ(info.m_eAlignment, expected[c].alignment) << c;
        EXPECT_EQ(info.m_eDataType, SpreadsheetColumnInfo::kText) << c;
    }
    // Cells outside the table read as empty.
    EXPECT_STREQ(sheet->GetCell(2, 0), "");
    EXPECT_EQ(sheet->GetExtendedItemCount(), 0);
    // There is no USER row to name the player's column, hence -1.
    EXPECT_EQ(sheet->GetUserColumn(), -1);
    EXPECT_EQ(sheet->GetStaticColumns(), 0);
    EXPECT_STREQ(sheet->GetNoDataText(), "");
}

TEST_F(CareerTablesTest, APagedTableAddressesItsPages) {
    std::vector<StatbookRow> rows;
    // Field 1 carries the page, so the first block of six lies on page 0 and the second on page 1.
    for (int block = 0; block < 2; ++block)
        for (int i = 0; i < 6; ++i) rows.push_back({"S" + std::to_string(i), "", "0|" + std::to_string(block)});
    // Field 1 gives the visible rows and field 4 the rows on a page. Two rows per page split the
    // block of six into 6 / 2 = 3 columns.
    rows.push_back({"LAYOUT", "", "~|4|7|-2|2"});
    Serve(rows);
    RefPtr<CareerSpreadsheetConcrete> sheet = LoadSheet();
    EXPECT_EQ(sheet->GetBlockWidth(), 6);
    EXPECT_EQ(sheet->GetRowCount(), 2);
    EXPECT_EQ(sheet->GetColumnCount(), 3);
    EXPECT_EQ(sheet->GetHighestPage(), 1);
    EXPECT_EQ(sheet->GetVisibleRows(), 4);
    EXPECT_EQ(sheet->GetLayoutParam2(), 7);
    // The layout asks for -2 static columns, which reads as 0.
    EXPECT_EQ(sheet->GetStaticColumns(), 0);
    // Row 1, column 0 on page 0 is 1 * 3 + 0 = 3. Page 1 adds a whole block of 6, which gives 9
    // further down.
    EXPECT_EQ(sheet->StatbookRow(1, 0), 3);
    sheet->NextPage();
    EXPECT_EQ(sheet->GetCurrentPage(), 1);
    EXPECT_EQ(sheet->StatbookRow(1, 0), 9);
    EXPECT_STREQ(sheet->GetCell(1, 0), "c9");
    // Turning past the last page wraps to page 0, and turning back from page 0 wraps to the last.
    sheet->NextPage();
    EXPECT_EQ(sheet->GetCurrentPage(), 0);
    sheet->PreviousPage();
    EXPECT_EQ(sheet->GetCurrentPage(), 1);
}

// A server that names more rows per page and more pages than came: the
// table holds what came, and turning pages walks only the pages that came.
TEST_F(CareerTablesTest, ALyingLayoutShowsTheRowsThatCame) {
    {
        std::vector<StatbookRow> rows;
        for (int block = 0; block < 2; ++block) {
            // The page number is the largest signed 32-bit value, so adding one to it in that type
            // would overflow.
            rows.push_back({"S0", "", block == 0 ? "0|0" : "0|2147483647"});
            // This is 2^32 + 1, which does not fit in 32 bits and would read as 1 if cut down to
            // them.
            rows.push_back({"S1", "", "0|4294967297"});
        }
        rows.push_back({"LAYOUT", "", "~|4|0|0|20000000"});
        Serve(rows);
        RefPtr<CareerSpreadsheetConcrete> sheet = LoadSheet();
        EXPECT_EQ(sheet->GetBlockWidth(), 2);
        // The 20000000 rows asked for are held to the 2 of the block, which leaves 2 / 2 = 1
        // column.
        EXPECT_EQ(sheet->GetRowCount(), 2);
        EXPECT_EQ(sheet->GetColumnCount(), 1);
        EXPECT_EQ(sheet->GetHighestPage(), 1);
        EXPECT_STREQ(sheet->GetCell(1, 0), "c1");
        // Three turns over two pages go 0, 1, 0, 1, so the loop ends on page 1, whose first cell
        // is that of statbook row 2.
        for (int turn = 0; turn < 3; ++turn) {
            sheet->NextPage();
            EXPECT_GE(sheet->GetCurrentPage(), 0);
            EXPECT_LE(sheet->GetCurrentPage(), 1);
        }
        EXPECT_STREQ(sheet->GetCell(0, 0), "c2");
        sheet->PreviousPage();
        EXPECT_EQ(sheet->GetCurrentPage(), 0);
    }
}

TEST_F(CareerTablesTest, AnExtendedItemEndsTheColumns) {
    // The "!" row X closes the columns, so a block of three has two columns and one extended item.
    // Its numbers after the code and field 1 are the item's fields, here 1 to 7.
    Serve({{"A", "", "0"}, {"B", "", "3"}, {"X", "", "!12|0|1|2|3|4|5|6|7"}, {"A", "", "0"}, {"B", "", "3"},
           {"X", "", "!12"}});
    RefPtr<CareerSpreadsheetConcrete> sheet = LoadSheet();
    EXPECT_EQ(sheet->GetColumnCount(), 2);
    // Counted per block: X comes twice in the statbook but is one item.
    EXPECT_EQ(sheet->GetExtendedItemCount(), 1);
    int32_t fields[CareerSpreadsheetConcrete::kExtendedItemFields];
    sheet->GetExtendedItem(0, fields);
    EXPECT_EQ(std::vector<int32_t>(fields, fields + 7), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    // Item 0 of table row 1 is statbook row 1 * 3 + 2 = 5, formatted with its code 12.
    EXPECT_STREQ(sheet->GetExtendedItemCell(0, 1), "12:c5");
}

TEST_F(CareerTablesTest, TrailingRowsWithoutAPlayerAreNotCounted) {
    // Four blocks of two, with the player in column 1 as the USER row says. The third player is
    // "-" and the fourth has no value, so both blocks drop off the end.
    Serve({{"RANK", "", "0"}, {"WHO", "", "0"}, {"RANK", "", "0"}, {"WHO", "", "0"}, {"RANK", "", "0"},
           {"WHO", "", "0"}, {"RANK", "", "0"}, {"WHO", "", "0"}, {"USER", "", "~|1"}, {"NODATA", "Nothing yet", "~"}},
          {"1", "Ann", "2", "Bo", "3", "-", "4", kNoCell});
    careerGame.lastStatbook.clear();
    RefPtr<CareerSpreadsheetConcrete> sheet = LoadSheet();
    EXPECT_EQ(sheet->GetUserColumn(), 1);
    // Ann and Bo; "-" ends the players.
    EXPECT_EQ(sheet->GetRowCount(), 2);
    EXPECT_STREQ(sheet->GetNoDataText(), "Nothing yet");
}

TEST_F(CareerTablesTest, ASecondLoadWhileOneRunsFailsAtOnce) {
    Serve({{"A", "", "0"}, {"A", "", "0"}});
    RefPtr<CareerSpreadsheetConcrete> sheet = Manager()->CreateSpreadsheet("table", 1);
    LoadRecorder<CareerSpreadsheetConcrete> first, second;
    RefPtr<Operation> op = sheet->Load("Alice", &first);
    // The first load cannot have finished, as no frame has run. The second returns no operation
    // and reports its failure within the call.
    EXPECT_EQ(sheet->Load("Alice", &second), nullptr);
    EXPECT_EQ(second.failures, std::vector<int32_t>{CAREER_FAILURE_BUSY});
    // The refused load leaves the running one untouched.
    ASSERT_TRUE(Wait(first));
    EXPECT_EQ(first.successes, 1);

    RefPtr<CareerDynamicLayoutConcrete> layout = Manager()->CreateDynamicLayout("table", 1);
    LoadRecorder<CareerDynamicLayoutConcrete> a, b;
    op = layout->Load("Alice", &a);
    EXPECT_EQ(layout->Load("Alice", &b), nullptr);
    EXPECT_EQ(b.failures, std::vector<int32_t>{CAREER_FAILURE_BUSY});
    ASSERT_TRUE(Wait(a));
}

TEST_F(CareerTablesTest, DynamicLayoutItemsCarryTheirPositions) {
    // Fields 1 and 2 are the position of the label, fields 3 and 4 that of the cell.
    Serve({{"A", "Alpha", "5|10|20|30|40"}, {"B", "Beta", "5"}});
    RefPtr<CareerDynamicLayoutConcrete> layout = Manager()->CreateDynamicLayout("table", 1);
    LoadRecorder<CareerDynamicLayoutConcrete> r;
    RefPtr<Operation> op = layout->Load("Alice", &r);
    ASSERT_TRUE(Wait(r));
    EXPECT_EQ(layout->GetItemCount(), 2u);
    int32_t x = 0, y = 0;
    EXPECT_STREQ(layout->GetItem(0, &x, &y), "Alpha");
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_STREQ(layout->GetItemCell(0, &x, &y), "5:c0");
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    // Either position may be left out by passing null; a field the definition lacks, as in "5",
    // gives -1.
    EXPECT_STREQ(layout->GetItem(1, &x, nullptr), "Beta");
    EXPECT_EQ(x, -1);
}

TEST_F(CareerTablesTest, ComparisonGroupsRowsByTypeAndCategory) {
    // Field 1 is the type and field 2 the category: G0 and G1 fall in type 0, category 0, G2 in
    // type 0, category 1, and W0 in type 1, category 0.
    Serve({{"G0", "Goals", "0|0|0"},
           {"G1", "Shots", "0|0|0"},
           {"G2", "Assists", "0|0|1"},
           {"W0", "Wins", "0|1|0"},
           {"TYPE0", "Attack", "~|attackview"},
           {"TYPE1", "Results", "~"},
           {"CATEGORY0_1", "Passing", "~"},
           {"CATEGORY1", "Any second", "~"},
           {"CATEGORY0", "Any first", "~"}});
    RefPtr<CareerCompareConcrete> compare = LoadCompare();
    EXPECT_EQ(compare->GetNumTypes(), 2u);
    EXPECT_EQ(compare->GetNumCategories(0), 2u);
    // The counts come from the data rows, not the labels: CATEGORY1 has a label, but type 1 has
    // rows in category 0 alone.
    EXPECT_EQ(compare->GetNumCategories(1), 1u);
    EXPECT_EQ(compare->GetRowCount(0, 0), 2u);
    EXPECT_EQ(compare->GetRowCount(0, 1), 1u);
    // The last argument counts within the category, while the result is the row's index in the
    // whole statbook.
    EXPECT_EQ(compare->FindStatRow(0, 1, 0), 2);
    EXPECT_STREQ(compare->GetStatLabel(0, 0, 1), "Shots");
    EXPECT_STREQ(compare->GetStatName(1, 0, 0), "W0");
    EXPECT_STREQ(compare->GetStatCell(0, 1, 0, 1), "c2");
    EXPECT_STREQ(compare->GetTypeLabel(0), "Attack");
    EXPECT_STREQ(compare->GetTypeView(0), "attackview");
    EXPECT_STREQ(compare->GetTypeView(1), "");
    // The type's own category label wins over the general one.
    EXPECT_STREQ(compare->GetCategoryLabel(0, 1), "Passing");
    EXPECT_STREQ(compare->GetCategoryLabel(0, 0), "Any first");
    // Labels are looked up by number alone, so this one is found although type 1 has no category
    // 1.
    EXPECT_STREQ(compare->GetCategoryLabel(1, 1), "Any second");
    EXPECT_STREQ(compare->GetCategoryLabel(1, 3), "");
    // Checked first so that the single report below can only come from the call between the two.
    EXPECT_EQ(Reported("Type out of bounds"), 0);
    EXPECT_EQ(compare->GetNumCategories(2), 0u);
    EXPECT_EQ(Reported("Type out of bounds"), 1);
    EXPECT_EQ(compare->FindStatRow(0, 5, 0), -1);
    EXPECT_EQ(Reported("Row not found"), 1);
}

TEST_F(CareerTablesTest, AComparisonWithoutDataRowsHasNoTypes) {
    // A TYPE row names a type but does not create one.
    Serve({{"TYPE0", "Attack", "~|x"}});
    RefPtr<CareerCompareConcrete> compare = LoadCompare();
    EXPECT_EQ(compare->GetNumTypes(), 0u);
}

}  // namespace
}  // namespace QuibTest
