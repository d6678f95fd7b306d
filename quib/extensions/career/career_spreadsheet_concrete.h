// CareerSpreadsheetConcrete: a cached statbook's data rows laid out as a
// table. The data rows form consecutive blocks of W rows (W: the index of
// the second occurrence of data row 0's name); within a block, row i is
// column i, and the block's rows from the first whose parameter field 0
// begins with '!' are extended items instead of columns. Administrative
// rows give the visible rows, static columns and rows per page ("LAYOUT"
// fields 1, 3, 4), the player's column ("USER" field 1) and the text for an
// empty table ("NODATA" label). A paged table (LAYOUT field 4 above 0)
// shows rows-per-page rows of columns-per-page columns on each page.
// Game's thread only.
#pragma once

#include <cstdint>

#include "quib/extensions/career/career_statbook_reader.h"
#include "quib/ranking/spreadsheet.h"

namespace Quib {

class CareerSpreadsheetConcrete final : public CareerStatbookReader<CareerSpreadsheetConcrete> {
  public:
    static constexpr uint32_t kExtendedItemFields = 7;

    explicit CareerSpreadsheetConcrete(CareerStatbookConcrete* statbook) : CareerStatbookReader(statbook) {}

    const char* GetCell(int32_t row, int32_t column);
    int32_t GetRowCount() { return m_iRowCount; }
    int32_t GetColumnCount() { return m_iColumnCount; }
    void GetColumnInfo(SpreadsheetColumnInfo& out, int32_t column);
    const char* GetColumnHeader(int32_t column);
    // The career table keeps the statbook's order.
    void Sort(int32_t, bool) {}
    Operation* Load(const char* user, uint32_t slot, CareerSpreadsheetCallback* callback) {
        return StartLoad(user, slot, false, callback);
    }
    Operation* Load(const char* user, CareerSpreadsheetCallback* callback) {
        return StartLoad(user, GetCurrentSlot(), false, callback);
    }
    const char* GetCell(int32_t row, int32_t column, uint32_t slot);
    int32_t GetVisibleRows();
    int32_t GetLayoutParam2();
    int32_t GetStaticColumns();
    int32_t GetUserColumn();
    int32_t GetExtendedItemCount();
    // The seven integers of extended item `index` (parameter fields 2 to 8).
    void GetExtendedItem(int32_t index, int32_t (&fields)[kExtendedItemFields]);
    const char* GetExtendedItemCell(int32_t index, int32_t row, uint32_t slot);
    const char* GetExtendedItemCell(int32_t index, int32_t row);
    const char* GetNoDataText();
    void NextPage();
    void PreviousPage();

    int32_t GetBlockWidth() const { return m_iBlockWidth; }
    int32_t GetCurrentPage() const { return m_iCurrentPage; }
    int32_t GetHighestPage() const { return m_iHighestPage; }
    // The statbook row of a table cell (or -1 outside the statbook).
    int32_t StatbookRow(int32_t row, int32_t column) const;

  private:
    void LoadCompleted() override;
    void CountUserRows();
    void Turn(int32_t step);

    int32_t m_iRowCount = 0;
    int32_t m_iBlockWidth = 0;
    int32_t m_iColumnCount = 0;
    int32_t m_iHighestPage = 0;
    int32_t m_iCurrentPage = 0;
    int32_t m_iRowsPerPage = 0;
    int32_t m_iFirstExtendedItem = -1;
    int32_t m_iDataRows = 0;  // at the last load, so no cell is read outside them
};

// CareerDynamicLayoutConcrete: a cached statbook's data rows as items with
// positions (label with parameter fields 1 and 2, cell with fields 3 and 4).
class CareerDynamicLayoutConcrete final : public CareerStatbookReader<CareerDynamicLayoutConcrete> {
  public:
    explicit CareerDynamicLayoutConcrete(CareerStatbookConcrete* statbook) : CareerStatbookReader(statbook) {}

    Operation* Load(const char* user, uint32_t slot, CareerDynamicLayoutCallback* callback) {
        return StartLoad(user, slot, false, callback);
    }
    Operation* Load(const char* user, CareerDynamicLayoutCallback* callback) {
        return StartLoad(user, GetCurrentSlot(), false, callback);
    }
    uint32_t GetItemCount();
    // The row's label; x and y (when given) its parameter fields 1 and 2.
    const char* GetItem(uint32_t row, int32_t* x, int32_t* y);
    // The row's cell; x and y (when given) its parameter fields 3 and 4.
    const char* GetItemCell(uint32_t row, uint32_t slot, int32_t* x, int32_t* y);
    const char* GetItemCell(uint32_t row, int32_t* x, int32_t* y);
};

}  // namespace Quib
