/*
 * Turns a list of found games into rows and columns of text and sorts the rows without touching
 * the list. Set fills an index table with 0, 1, 2 and so on, Sort has a merge sorter rearrange
 * that table through ResultPermutor, and GetAt maps a row through it to a game. Sorting compares
 * the same texts that FormatColumn produces, so changing a column's text also changes its sort
 * order.
 */
#include "quibinterface/common/matchup_results.h"

#include <cstdlib>

#include "quib/core/base/debug_report.h"
#include "quib/core/container/merge_sorter.h"
#include "quib/core/util/safe_string.h"
#include "pellnet/wire_values.h"

using namespace Quib;

namespace {

constexpr uint32_t kFirstSettingColumn = 4;

// Columns 1 to 3 are texts the screens localise; every other is a number.
bool IsTextColumn(uint32_t column) { return column >= 1 && column <= 3; }

class ResultPermutor final : public Permutor {
  public:
    ResultPermutor(List<GameSessionSummary>* list, uint32_t* order, uint32_t column, bool ascending)
        : m_pList(list), m_pOrder(order), m_uColumn(column), m_bAscending(ascending) {}

    // The sorter passes positions in the order table, not list indices, so both go through
    // m_pOrder first. With the order {2, 0, 1}, comparing 0 and 1 weighs list elements 2 and 0.
    int Compare(uint32_t i, uint32_t j) override {
        char a[MatchupResults::kColumnSize] = {};
        char b[MatchupResults::kColumnSize] = {};
        GameSessionSummary* first = m_pList->GetElementAt(m_pOrder[i]);
        GameSessionSummary* second = m_pList->GetElementAt(m_pOrder[j]);
        MatchupResults::FormatColumn(first, first->GetHostName(), m_uColumn, a);
        MatchupResults::FormatColumn(second, second->GetHostName(), m_uColumn, b);
        int result;
        if (IsTextColumn(m_uColumn)) {
            result = StringNoCaseCompare(a, b);
        } else {
            const int32_t l = pellnet::ParseWireValue(a, 0), r = pellnet::ParseWireValue(b, 0);
            // Compares instead of subtracting, because the difference of two int32_t values can
            // overflow. For 7 and 3 this gives 1 - 0 = 1, for equal values 0.
            result = (l > r) - (l < r);
        }
        return m_bAscending ? result : -result;
    }
    void Swap(uint32_t i, uint32_t j) override {
        const uint32_t held = m_pOrder[i];
        m_pOrder[i] = m_pOrder[j];
        m_pOrder[j] = held;
    }

  private:
    List<GameSessionSummary>* m_pList;
    uint32_t* m_pOrder;
    uint32_t m_uColumn;
    bool m_bAscending;
};

}  // namespace

bool MatchupResults::FormatColumn(GameSessionSummary* game, const char* name, uint32_t column,
                                  char (&out)[kColumnSize]) {
    out[0] = '\0';
    if (game == nullptr || column >= kColumnCount) return false;
    switch (column) {
        case 0:
            Snprintf(out, sizeof out, "%d", static_cast<int>(game->GetId()));
            break;
        case 1: {
            const char* text = "QUIB_WAITING";
            // The first match wins, so a game that is both full and locked reads QUIB_UNAVAIL.
            if (game->IsFull() || game->IsDeleted())
                text = "QUIB_UNAVAIL";
            else if (game->HasSystemFlag16())
                text = "QUIB_PRIVATE";
            else if (game->IsLocked())
                text = "QUIB_LOCKED";
            StringnCopyTerminated(out, text, sizeof out);
            break;
        }
        case 2:
            Snprintf(out, sizeof out, "%s", name != nullptr ? name : "");
            break;
        case 3:
            StringnCopyTerminated(out, game->HasSystemFlag18() ? "QUIB_YES" : "QUIB_NO", sizeof out);
            break;
        default: {
            const int32_t* settings = game->GetGameStateValues();
            // Column 4 reads settings[0], and column 19, the last that passes the check above,
            // reads settings[15].
            const int32_t value = settings != nullptr ? settings[column - kFirstSettingColumn] : 0;
            Snprintf(out, sizeof out, "%d", static_cast<int>(value));
            break;
        }
    }
    return true;
}

bool MatchupResults::IsJoinable(GameSessionSummary* game) {
    // A locked game still counts as joinable, although its availability column can read
    // QUIB_LOCKED.
    return game != nullptr && !game->IsFull() && !game->IsDeleted() && !game->HasSystemFlag16();
}

void MatchupResults::Set(List<GameSessionSummary>* list) {
    m_pList = list;
    m_uCount = 0;
    if (list == nullptr) return;
    m_uCount = list->GetNumberOfElements();
    if (!QUIB_CHECK(m_uCount <= LobbyGames::kMaxSearchResults, "More search results than the table holds"))
        m_uCount = LobbyGames::kMaxSearchResults;
    // The identity order makes row n show list element n until the first Sort.
    for (uint32_t i = 0; i < m_uCount; ++i) m_aOrder[i] = i;
}

bool MatchupResults::IsIntact() {
    if (m_pList == nullptr) return false;
    const uint32_t count = m_pList->GetNumberOfElements();
    // Set cuts a longer list to kMaxSearchResults rows, so in that case the two counts differ
    // without the list having changed.
    const bool capped = count > LobbyGames::kMaxSearchResults && m_uCount == LobbyGames::kMaxSearchResults;
    return QUIB_CHECK_AS(count == m_uCount || capped, "m_uCount == list count",
                         "List cannot changed under the permutor.  This permutor can't handle that.");
}

GameSessionSummary* MatchupResults::GetAt(int32_t row) {
    if (row < 0 || static_cast<uint32_t>(row) >= m_uCount || !IsIntact()) return nullptr;
    return m_pList->GetElementAt(m_aOrder[row]);
}

void MatchupResults::Sort(uint32_t column, bool ascending) {
    if (!IsIntact()) return;
    ResultPermutor permutor(m_pList, m_aOrder, column, ascending);
    MergeSorter sorter;
    sorter.Sort(&permutor, m_uCount);
}
