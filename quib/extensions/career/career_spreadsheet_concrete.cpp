/*
 * Maps table cells and positioned items onto the flat row list of a cached statbook. LoadCompleted
 * works out the geometry (block width, columns, rows per page, highest page), and the readers then
 * turn row, column and current page into a statbook row. Cell texts are not kept here: each read
 * goes to the statbook, so only the geometry has to match the loaded data. Turning a page changes
 * the current page and counts its filled rows again. Before the first LoadCompleted the data row
 * count is 0 and StatbookRow answers -1.
 */
#include "quib/extensions/career/career_spreadsheet_concrete.h"

#include <cstring>

#include "pellnet/statbookapi.h"
#include "pellnet/wire_counts.h"
#include "quib/core/base/debug_report.h"
#include "quib/extensions/career/career_row_params.h"

namespace Quib {

namespace {

// A count named in field `field` of a row's parameters, read through the
// table of wire counts: at most `came`, what the statbook brought for it.
int32_t ParamCount(const char* params, int32_t field, pellnet::WireCount id, int32_t came) {
    char value[25];
    // A field too long for any number is no count.
    if (CareerParamField(params, field, value, sizeof value, "") < 0) return 0;
    return pellnet::ReadWireCountNumber(value, id, came);
}

}  // namespace

void CareerSpreadsheetConcrete::LoadCompleted() {
    m_iRowCount = 0;
    m_iColumnCount = 0;
    m_iHighestPage = 0;
    m_iCurrentPage = 0;
    m_iRowsPerPage = 0;
    m_iFirstExtendedItem = -1;
    const int32_t n = int32_t(m_pStatbook->GetRowCount());
    m_iDataRows = n;
    if (n <= 0) return;
    const char* first = m_pStatbook->GetRowName(0);
    // A local copy, so the comparison does not depend on the first row's text staying in place
    // during the later lookups.
    char firstName[LOBBYSTATBOOK_NAME_LEN];
    strncpy(firstName, first, sizeof firstName - 1);
    firstName[sizeof firstName - 1] = '\0';
    bool repeats = false;
    for (int32_t i = 1; i < n; ++i) {
        if (strcmp(m_pStatbook->GetRowName(uint32_t(i)), firstName) != 0) continue;
        m_iBlockWidth = i;
        // A trailing partial block does not count as a row: 26 data rows in blocks of 12 give 2.
        m_iRowCount = n / i;
        repeats = true;
        break;
    }
    m_iColumnCount = m_iBlockWidth;
    for (int32_t i = 0; i < m_iBlockWidth && i < n; ++i) {
        if (m_pStatbook->GetRowParams(uint32_t(i))[0] == '!') {
            m_iFirstExtendedItem = i;
            // Columns end where the extended items begin. In a block of 14 whose row 12 is the
            // first with '!', 12 columns remain.
            m_iColumnCount = i;
            break;
        }
    }
    if (repeats) {
        // The server names the rows of a page and the pages; each row of a
        // page brings one of the block's cells at least, and no page lies
        // past the last block that came.
        const int32_t layout = m_pStatbook->FindAdminRow("LAYOUT");
        const int32_t perPage =
            layout >= 0 ? ParamCount(m_pStatbook->GetRowParams(uint32_t(layout)), 4,
                                     pellnet::WireCount::kCareerRowsPerPage, m_iColumnCount)
                        : 0;
        if (perPage > 0) {
            m_iRowCount = perPage;
            m_iRowsPerPage = perPage;
        }
    }
    // On a paged table one block holds a whole page, so its cells are shared out among the rows:
    // 12 cells at 3 rows per page make 4 columns. This has to follow the reading of the rows per
    // page, which is bounded by the undivided count, and precede CountUserRows, whose cell lookups
    // use the divided one.
    if (m_iRowsPerPage > 0) m_iColumnCount /= m_iRowsPerPage;
    CountUserRows();
    // 48 data rows in blocks of 12 give 47 / 12 = 3, so pages 0 to 3 have data.
    const int32_t lastPage = m_iBlockWidth > 0 ? (n - 1) / m_iBlockWidth : 0;
    for (int32_t i = 1; i < n; ++i) {
        const int32_t page =
            ParamCount(m_pStatbook->GetRowParams(uint32_t(i)), 1, pellnet::WireCount::kCareerPage, lastPage);
        if (page > m_iHighestPage) m_iHighestPage = page;
    }
}

// Cuts the row count down to the rows that have a player, taking the first cell in the user column
// that is empty or begins with '-' as the end. Cells "anna", "bob", "-" give 2. Without a user
// column the count stays as the caller set it, so callers set it first.
void CareerSpreadsheetConcrete::CountUserRows() {
    const int32_t userColumn = GetUserColumn();
    if (userColumn < 0) return;
    const int32_t limit = m_iRowsPerPage > 0 ? m_iRowsPerPage : m_iRowCount;
    const uint32_t slot = GetCurrentSlot();
    // Without the slot's data there is no user cell to count.
    const bool ready = LobbyStatbookStatus(m_pStatbook->GetLobbyStatbook(), int32_t(slot)) > 0;
    int32_t rows = 0;
    while (ready && rows < limit) {
        const char* cell = GetCell(rows, userColumn, slot);
        if (cell[0] == '\0' || cell[0] == '-') break;
        ++rows;
    }
    m_iRowCount = rows;
}

int32_t CareerSpreadsheetConcrete::StatbookRow(int32_t row, int32_t column) const {
    if (row < 0 || column < 0) return -1;
    // With blocks of 12 and 4 columns, column 1 of row 2 on page 1 is 1 + 2 * 4 + 1 * 12 = 21.
    // Unpaged, each block is one table row: with blocks of 4 the same cell is 1 + 2 * 4 = 9.
    const int32_t index = m_iRowsPerPage > 0 ? column + row * m_iColumnCount + m_iCurrentPage * m_iBlockWidth
                                             : column + row * m_iBlockWidth;
    return index < m_iDataRows ? index : -1;
}

const char* CareerSpreadsheetConcrete::GetCell(int32_t row, int32_t column, uint32_t slot) {
    const int32_t index = StatbookRow(row, column);
    if (index < 0 || m_pStatbook == nullptr) return "";
    return m_pStatbook->GetCell(uint32_t(index), slot);
}

const char* CareerSpreadsheetConcrete::GetCell(int32_t row, int32_t column) {
    return GetCell(row, column, GetCurrentSlot());
}

void CareerSpreadsheetConcrete::GetColumnInfo(SpreadsheetColumnInfo& out, int32_t column) {
    out.m_eDataType = SpreadsheetColumnInfo::kText;
    if (column < 0 || column >= m_iDataRows) return;
    // The column number serves directly as a statbook row, so width, alignment and header come
    // from the first block, whichever page is shown. A missing width field reads as -1 and trips
    // the check; a missing alignment means left.
    const int32_t iWidth = m_pStatbook->GetRowParamInt(uint32_t(column), 2);
    QUIB_CHECK(iWidth > -1, "Undefined column width");
    out.m_iWidth = iWidth;
    const int32_t alignment = m_pStatbook->GetRowParamInt(uint32_t(column), 3);
    out.m_eAlignment = alignment == 1   ? SpreadsheetColumnInfo::kCentre
                       : alignment == 2 ? SpreadsheetColumnInfo::kRight
                                        : SpreadsheetColumnInfo::kLeft;
}

const char* CareerSpreadsheetConcrete::GetColumnHeader(int32_t column) {
    if (m_iColumnCount <= 0 || column < 0 || column >= m_iDataRows) return "";
    return m_pStatbook->GetRowLabel(uint32_t(column));
}

int32_t CareerSpreadsheetConcrete::GetVisibleRows() { return m_pStatbook->GetAdminRowParam("LAYOUT", 1); }

int32_t CareerSpreadsheetConcrete::GetLayoutParam2() { return m_pStatbook->GetAdminRowParam("LAYOUT", 2); }

int32_t CareerSpreadsheetConcrete::GetStaticColumns() {
    const int32_t columns = m_pStatbook->GetAdminRowParam("LAYOUT", 3);
    // GetAdminRowParam answers -1 when the row or field is missing; here that means no static
    // columns.
    return columns < 0 ? 0 : columns;
}

int32_t CareerSpreadsheetConcrete::GetUserColumn() { return m_pStatbook->GetAdminRowParam("USER", 1); }

int32_t CareerSpreadsheetConcrete::GetExtendedItemCount() {
    // Every row from the first '!' to the block's end counts as an item: a block of 14 with the
    // first at 12 has 2.
    return m_iFirstExtendedItem < 0 ? 0 : m_iBlockWidth - m_iFirstExtendedItem;
}

void CareerSpreadsheetConcrete::GetExtendedItem(int32_t index, int32_t (&fields)[kExtendedItemFields]) {
    // Preset so that each early return leaves the caller with -1 in all fields.
    for (int32_t& field : fields) field = -1;
    const int32_t row = m_iFirstExtendedItem + index;
    if (m_iFirstExtendedItem < 0 || index < 0 || row >= m_iDataRows) return;
    const char* strParams = m_pStatbook->GetRowParams(uint32_t(row));
    if (!QUIB_CHECK(strParams[0] == '!', "This is not an extended item.")) return;
    for (uint32_t i = 0; i < kExtendedItemFields; ++i) {
        char value[24];
        QUIB_CHECK(CareerParamField(strParams, int32_t(i) + 2, value, sizeof value, "-1") >= 0, "strParam too small");
        fields[i] = CareerParamInt(value);
    }
}

const char* CareerSpreadsheetConcrete::GetExtendedItemCell(int32_t index, int32_t row, uint32_t slot) {
    if (m_iFirstExtendedItem < 0 || index < 0 || row < 0) return "";
    const int32_t item = m_iFirstExtendedItem + index;
    // On a paged table an item has one cell per page and `row` does not choose it: item 13 on page
    // 2 with blocks of 14 is 13 + 2 * 14 = 41. Unpaged, each table row has its own cell.
    const int32_t statbookRow = m_iRowsPerPage > 0 ? item + m_iCurrentPage * m_iBlockWidth : item + row * m_iBlockWidth;
    if (statbookRow >= m_iDataRows) return "";
    return m_pStatbook->GetCell(uint32_t(statbookRow), slot);
}

const char* CareerSpreadsheetConcrete::GetExtendedItemCell(int32_t index, int32_t row) {
    return GetExtendedItemCell(index, row, GetCurrentSlot());
}

const char* CareerSpreadsheetConcrete::GetNoDataText() {
    const int32_t row = m_pStatbook->FindAdminRow("NODATA");
    return row >= 0 ? m_pStatbook->GetRowLabel(uint32_t(row)) : "";
}

void CareerSpreadsheetConcrete::Turn(int32_t step) {
    if (m_iRowsPerPage <= 0) return;
    const int32_t start = m_iCurrentPage;
    // Passes over pages without players. Both ends wrap (with highest page 3, a step on from 3
    // gives 0 and a step back from 0 gives 3), so the walk comes round to the start page and ends
    // there even if all pages are empty.
    do {
        m_iCurrentPage += step;
        if (m_iCurrentPage > m_iHighestPage) m_iCurrentPage = 0;
        if (m_iCurrentPage < 0) m_iCurrentPage = m_iHighestPage;
        // Restored before each count because CountUserRows leaves the value alone when there is no
        // user column; a 0 from an empty page would otherwise stay.
        m_iRowCount = m_iRowsPerPage;
        CountUserRows();
    } while (m_iRowCount == 0 && m_iCurrentPage != start);
}

void CareerSpreadsheetConcrete::NextPage() { Turn(1); }

void CareerSpreadsheetConcrete::PreviousPage() { Turn(-1); }

uint32_t CareerDynamicLayoutConcrete::GetItemCount() { return m_pStatbook != nullptr ? m_pStatbook->GetRowCount() : 0; }

const char* CareerDynamicLayoutConcrete::GetItem(uint32_t row, int32_t* x, int32_t* y) {
    // A position field missing from the row comes back as -1.
    if (x != nullptr) *x = m_pStatbook->GetRowParamInt(row, 1);
    if (y != nullptr) *y = m_pStatbook->GetRowParamInt(row, 2);
    return m_pStatbook->GetRowLabel(row);
}

const char* CareerDynamicLayoutConcrete::GetItemCell(uint32_t row, uint32_t slot, int32_t* x, int32_t* y) {
    if (x != nullptr) *x = m_pStatbook->GetRowParamInt(row, 3);
    if (y != nullptr) *y = m_pStatbook->GetRowParamInt(row, 4);
    return m_pStatbook->GetCell(row, slot);
}

const char* CareerDynamicLayoutConcrete::GetItemCell(uint32_t row, int32_t* x, int32_t* y) {
    return GetItemCell(row, GetCurrentSlot(), x, y);
}

}  // namespace Quib
