/*
 * Answers questions about groups of statistics by walking the statbook's rows on every call; only
 * two counts are kept between calls. LoadCompleted sets those counts, and the later queries are
 * bounded by them. FindStatRow turns a type, category and index into a statbook row, which the
 * name, label and cell getters hand to the statbook. Labels and views come from administrative
 * rows looked up by a composed name. The walks stop early, so they give right results only while
 * the rows stay sorted.
 */
#include "quib/extensions/career/career_compare_concrete.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

// The last row carries the highest type, so one read gives the count. Types 0, 0, 1, 3 give 4,
// which means type 2 passes CheckType although it has no rows.
void CareerCompareConcrete::LoadCompleted() {
    m_uDataRows = m_pStatbook->GetRowCount();
    // Without data rows there are no types.
    const int32_t lastType = m_uDataRows > 0 ? Type(m_uDataRows - 1) : -1;
    m_uNumTypes = lastType >= 0 ? uint32_t(lastType) + 1 : 0;
}

// Before the first completed load the count is 0, so every type is refused.
bool CareerCompareConcrete::CheckType(uint32_t type) {
    return QUIB_CHECK(type < m_uNumTypes, "Type out of bounds");
}

// The last row of the type holds its highest category: categories 0, 0, 2 give 3, gaps included. A
// type inside the range but without rows is reported and gives 0.
uint32_t CareerCompareConcrete::GetNumCategories(uint32_t type) {
    if (!CheckType(type)) return 0;
    int32_t iCategory = -1;
    for (uint32_t row = 0; row < m_uDataRows; ++row) {
        const int32_t rowType = Type(row);
        if (rowType > int32_t(type)) break;
        if (rowType == int32_t(type)) iCategory = Category(row);
    }
    QUIB_CHECK(iCategory > -1, "Type not found");
    return iCategory > -1 ? uint32_t(iCategory) + 1 : 0;
}

// An unknown category is not reported, it simply counts 0.
uint32_t CareerCompareConcrete::GetRowCount(uint32_t type, uint32_t category) {
    if (!CheckType(type)) return 0;
    uint32_t count = 0;
    for (uint32_t row = 0; row < m_uDataRows; ++row) {
        const int32_t rowType = Type(row);
        const int32_t rowCategory = Category(row);
        // Past the group in sort order no further match can come.
        if (rowType > int32_t(type) || (rowType == int32_t(type) && rowCategory > int32_t(category))) break;
        if (rowType == int32_t(type) && rowCategory == int32_t(category)) ++count;
    }
    return count;
}

int32_t CareerCompareConcrete::FindStatRow(uint32_t type, uint32_t category, uint32_t index) {
    if (!CheckType(type)) return -1;
    int32_t iRowIndex = -1;
    for (uint32_t row = 0; row < m_uDataRows; ++row) {
        const int32_t rowType = Type(row);
        const int32_t rowCategory = Category(row);
        // Rows that sort before the group are skipped; the first other row either starts the group
        // or proves it empty. With rows (0,0), (0,1), (0,1), (1,0), asking for type 0, category 1,
        // index 1 stops at row 1 and returns 2. Category 2 stops at row 3 without a match and
        // gives -1.
        if (rowType < int32_t(type) || (rowType == int32_t(type) && rowCategory < int32_t(category))) continue;
        if (rowType == int32_t(type) && rowCategory == int32_t(category)) iRowIndex = int32_t(row);
        break;
    }
    if (!QUIB_CHECK(iRowIndex > -1, "Row not found")) return -1;
    // Callers stay below the group's row count; the statbook's own row
    // checks catch one that does not.
    return iRowIndex + int32_t(index);
}

const char* CareerCompareConcrete::GetStatName(uint32_t type, uint32_t category, uint32_t index) {
    const int32_t row = FindStatRow(type, category, index);
    return row >= 0 ? m_pStatbook->GetRowName(uint32_t(row)) : "";
}

const char* CareerCompareConcrete::GetStatLabel(uint32_t type, uint32_t category, uint32_t index) {
    const int32_t row = FindStatRow(type, category, index);
    return row >= 0 ? m_pStatbook->GetRowLabel(uint32_t(row)) : "";
}

const char* CareerCompareConcrete::GetStatCell(uint32_t type, uint32_t category, uint32_t index, uint32_t slot) {
    const int32_t row = FindStatRow(type, category, index);
    return row >= 0 ? m_pStatbook->GetCell(uint32_t(row), slot) : "";
}

const char* CareerCompareConcrete::GetStatCell(uint32_t type, uint32_t category, uint32_t index) {
    return GetStatCell(type, category, index, GetCurrentSlot());
}

// Null means there is no such row, which keeps it apart from a row whose label is empty;
// GetCategoryLabel needs the difference for its fallback.
const char* CareerCompareConcrete::AdminLabel(const char* name) {
    const int32_t row = m_pStatbook->FindAdminRow(name);
    return row >= 0 ? m_pStatbook->GetRowLabel(uint32_t(row)) : nullptr;
}

const char* CareerCompareConcrete::GetTypeLabel(uint32_t type) {
    if (!CheckType(type)) return "";
    char name[16];
    Snprintf(name, sizeof name, "TYPE%d", int(type));
    const char* label = AdminLabel(name);
    return label != nullptr ? label : "";
}

const char* CareerCompareConcrete::GetCategoryLabel(uint32_t type, uint32_t category) {
    if (!CheckType(type)) return "";
    char name[16];
    Snprintf(name, sizeof name, "CATEGORY%d_%d", int(type), int(category));
    // For type 1 and category 3, "CATEGORY1_3" is tried before "CATEGORY3". A specific row with an
    // empty label still wins.
    if (const char* label = AdminLabel(name)) return label;
    Snprintf(name, sizeof name, "CATEGORY%d", int(category));
    const char* label = AdminLabel(name);
    return label != nullptr ? label : "";
}

const char* CareerCompareConcrete::GetTypeView(uint32_t type) {
    if (!CheckType(type)) return "";
    char name[16];
    Snprintf(name, sizeof name, "TYPE%d", int(type));
    const int32_t row = m_pStatbook->FindAdminRow(name);
    if (row < 0) return "";
    const char* params = m_pStatbook->GetRowParams(uint32_t(row));
    // The view starts after the first two characters, so "xyab" gives "ab" and a text of two
    // characters or fewer gives "". The result points into the statbook's own text and is not a
    // copy.
    return strlen(params) > 2 ? params + 2 : "";
}

}  // namespace Quib
