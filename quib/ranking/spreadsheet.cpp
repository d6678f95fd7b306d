// Spreadsheet leaderboards; see spreadsheet.h.
#include "quib/ranking/spreadsheet.h"

#include <cstring>

#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/gameparams/stats_strategy.h"
#include "quib/lobby/lobby.h"
#include "quib/core/util/safe_string.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"
#include "quib/users/user_manager.h"

namespace Quib {
namespace {

// Shows a downloaded leaderboard as a table of rows and columns that can be formatted and sorted.
// The data stays in the ranking module, whose handle is shared, so its reads select this board
// first. Sorting moves nothing there: it rewrites m_aRowOrder, which maps a shown row to the
// module's row. The player's own row, kOwnRow, stands outside that order and comes from the texts
// saved during the download. GetCell and GetRowName can return the same member buffer, so a result
// must be copied before the next call.
class TextOrderComparator final : public TextComparator {
  public:
    int32_t Compare(const char* a, const char* b) override { return StringNoCaseCompare(a, b); }
};

// Compares cells as numbers, so 9 comes before 10, where text order would put 10 first.
class NumericOrderComparator final : public TextComparator {
  public:
    int32_t Compare(const char* a, const char* b) override {
        const double x = ConvertAToF(a), y = ConvertAToF(b);
        if (x < y) return -1;
        return x == y ? 0 : 1;
    }
};

TextOrderComparator gTextOrder;
NumericOrderComparator gNumericOrder;

const char* EmptyCellText() {
    const CoreGameParameters* parameters = GetCoreGameParameters();
    return parameters != nullptr ? parameters->m_Server.m_strStatsParametersEmptyCell : "-";
}

constexpr uint32_t kNum = PELL_FOURCC('~', 'n', 'u', 'm');
constexpr uint32_t kPct = PELL_FOURCC('~', 'p', 'c', 't');
constexpr uint32_t kRnk = PELL_FOURCC('~', 'r', 'n', 'k');
constexpr uint32_t kSortCellSize = 128;

// The empty cell as the lobby shows it in a column of `type`; without a
// lobby, as the parameters give it.
void LocalizedEmptyCell(uint32_t type, char (&out)[kSortCellSize]) {
    Facade* facade = Facade::GetInstance();
    // A lobby that is not available or not of the expected type ends up null and falls back to the
    // unlocalized text.
    Lobby* lobby = facade != nullptr && facade->IsLobbyAvailable() ? dynamic_cast<Lobby*>(facade->GetLobby()) : nullptr;
    if (lobby != nullptr)
        lobby->Localize(type, EmptyCellText(), out, int32_t(sizeof out));
    else
        StringnCopyTerminated(out, EmptyCellText(), sizeof out);
}

}  // namespace

TextComparator* SpreadsheetUtility::TextOrder() { return &gTextOrder; }
TextComparator* SpreadsheetUtility::NumericOrder() { return &gNumericOrder; }

// A nonzero style hands the choice to the host's strategy; style 0 picks by data type. The result
// is null when a styled column has no strategy or the strategy offers none, and callers must allow
// for that.
TextComparator* SpreadsheetUtility::GetComparator(const SpreadsheetColumnInfo& info) {
    TextComparator* comparator = nullptr;
    if (info.m_iStyle != 0) {
        if (SpreadsheetStrategy* strategy = GetSpreadsheetStrategy()) comparator = strategy->GetComparator(info);
    } else {
        comparator = info.m_eDataType == SpreadsheetColumnInfo::kNumeric ? NumericOrder() : TextOrder();
    }
    QUIB_CHECK(comparator != NULL, "Comparator is NULL");
    return comparator;
}

SpreadsheetLeaderboardConcrete::SpreadsheetLeaderboardConcrete(LeaderboardInfo* info, int32_t category, int32_t index,
                                                               int32_t leaderboard, List<StringConcrete>* ownRow)
    : m_iCategory(category), m_iIndex(index), m_iLeaderboard(leaderboard), m_pOwnRow(ownRow), m_pInfo(info) {
    // The identity order shows row i as the module's row i until Sort changes it.
    for (int32_t i = 0; i < kMaxRows; ++i) m_aRowOrder[i] = i;
}

LobbyRankRefT* SpreadsheetLeaderboardConcrete::Select() {
    LobbyRankRefT* rank = m_pInfo->GetRankHandle();
    LobbyRankSelect(rank, m_iCategory, m_iIndex, m_iLeaderboard);
    return rank;
}

// Turns a shown row into the module's row. kOwnRow is tested first because it is a marker and not
// an index. Rows outside the order array pass unchanged, since Sort does not cover them.
int32_t SpreadsheetLeaderboardConcrete::RankingRow(int32_t row) const {
    if (row == kOwnRow) return kOwnRow;
    return row >= 0 && row < kMaxRows ? m_aRowOrder[row] : row;
}

// Reads a cell before formatting. It takes the module's row, so callers map shown rows through
// RankingRow first. The out buffer must hold kCellSize bytes; a column out of range or a failed
// read leaves it empty.
void SpreadsheetLeaderboardConcrete::RawCell(int32_t rankingRow, int32_t column, char* out) {
    out[0] = '\0';
    if (rankingRow == kOwnRow) {
        if (m_pOwnRow != nullptr && column >= 0 && uint32_t(column) < m_pOwnRow->GetNumberOfElements())
            if (StringConcrete* text = m_pOwnRow->GetElementAt(uint32_t(column)))
                StringnCopyTerminated(out, text->GetString(), kCellSize);
        return;
    }
    LobbyRankRefT* rank = Select();
    if (column < 0 || column >= LobbyRankColumnCount(rank)) return;
    if (!QUIB_CHECK(LobbyRankData(rank, column, rankingRow, out, kCellSize) != NULL, "LobbyRankData failed"))
        out[0] = '\0';
}

const char* SpreadsheetLeaderboardConcrete::GetCell(int32_t row, int32_t column) {
    char raw[kCellSize];
    RawCell(RankingRow(row), column, raw);
    // Selected again because RawCell returns without selecting anything for the own row, and the
    // column queries below need this board.
    LobbyRankRefT* rank = Select();
    const uint32_t type = LobbyRankColumnType(rank, column);
    char parameter[kCellSize] = "";
    LobbyRankColumnParm(rank, column, parameter, sizeof parameter);
    // The host formats the cell (its default copies it).
    if (StatsStrategy* stats = GetStatsStrategy())
        stats->ExtractStringStat(ConvertAToI(parameter), raw, m_strCell, kCellSize);
    else
        StringnCopyTerminated(m_strCell, raw, kCellSize);
    // A rank of zero means no rank and shows the empty text. The test uses the raw cell, since the
    // host may have formatted the number, and skips an empty raw cell, which is not a written
    // zero.
    if (type == kRnk && raw[0] != '\0' && ConvertAToF(raw) == 0.0) StringnCopyTerminated(m_strCell, EmptyCellText(), kCellSize);
    return m_strCell;
}

// The column type sets the data type and a default alignment, then field A of the column's
// parameter may override the alignment alone. A percentage column with A=L thus stays numeric but
// is left-aligned.
void SpreadsheetLeaderboardConcrete::GetColumnInfo(SpreadsheetColumnInfo& out, int32_t column) {
    LobbyRankRefT* rank = Select();
    const uint32_t type = LobbyRankColumnType(rank, column);
    if (type == kNum || type == kRnk) {
        out.m_eDataType = SpreadsheetColumnInfo::kNumeric;
        out.m_eAlignment = SpreadsheetColumnInfo::kCentre;
    } else if (type == kPct) {
        out.m_eDataType = SpreadsheetColumnInfo::kNumeric;
        out.m_eAlignment = SpreadsheetColumnInfo::kRight;
    } else {
        out.m_eDataType = SpreadsheetColumnInfo::kText;
        out.m_eAlignment = SpreadsheetColumnInfo::kLeft;
    }
    char parameter[kCellSize] = "";
    LobbyRankColumnParm(rank, column, parameter, sizeof parameter);
    const char* field = TagFieldFind(parameter, "A");
    if (field != nullptr) {
        char letter[4] = "";
        const int32_t read = TagFieldGetString(field, letter, sizeof letter, "");
        // A field that cannot be read, or an unknown letter, is reported and leaves the type's
        // default in place.
        if (!QUIB_CHECK(read >= 0, "Leaderboard alignment invalid.")) {
        } else if (letter[0] == 'C' || letter[0] == 'c') {
            out.m_eAlignment = SpreadsheetColumnInfo::kCentre;
        } else if (letter[0] == 'L' || letter[0] == 'l') {
            out.m_eAlignment = SpreadsheetColumnInfo::kLeft;
        } else if (letter[0] == 'R' || letter[0] == 'r') {
            out.m_eAlignment = SpreadsheetColumnInfo::kRight;
        } else if (letter[0] != '\0') {
            QUIB_FAIL("cAlign", "Leaderboard alignment %c invalid.", letter[0]);
        }
    }
    out.m_iWidth = LobbyRankColumnWidth(rank, column);
    out.m_iStyle = LobbyRankColumnStyle(rank, column);
}

void SpreadsheetLeaderboardConcrete::Sort(int32_t column, bool descending) {
    SpreadsheetColumnInfo info;
    GetColumnInfo(info, column);
    TextComparator* comparator = SpreadsheetUtility::GetComparator(info);
    int32_t rows = GetRowCount();
    if (rows <= 0) return;
    // The order array covers kMaxRows rows; any beyond that keep their place.
    if (rows > kMaxRows) rows = kMaxRows;
    // Must happen before the cells are read: GetCell maps through this array, and an earlier sort
    // would otherwise make the r used below differ from the module's row.
    for (int32_t i = 0; i < kMaxRows; ++i) m_aRowOrder[i] = i;
    // Without a comparator the order stays as the server sent it.
    if (comparator == nullptr) return;
    char empty[kSortCellSize];
    LocalizedEmptyCell(LobbyRankColumnType(Select(), column), empty);
    char cells[kMaxRows][kSortCellSize];
    // Copied because GetCell reuses its buffer. Sorting works on the formatted text, the same form
    // in which empty cells are recognised.
    for (int32_t r = 0; r < rows; ++r) StringnCopyTerminated(cells[r], GetCell(r, column), kSortCellSize);
    // A stable insertion sort; cells equal to the empty text go last.
    int32_t order[kMaxRows];
    int32_t placed = 0;
    for (int32_t r = 0; r < rows; ++r) {
        // The default place is the end, which is where an empty cell stays.
        int32_t at = placed;
        if (StringCompare(cells[r], empty) != 0) {
            for (int32_t p = 0; p < placed; ++p) {
                const char* other = cells[order[p]];
                // A filled cell goes before any placed empty one. The direction is reversed only
                // between filled cells, so empty ones come last either way. With 5, -, 9, 7 sorted
                // as numbers, descending, and - as the empty text, the order grows as 0; 0 1; 2 0
                // 1; 2 3 0 1, which shows 9, 7, 5, -.
                int32_t result = StringCompare(other, empty) == 0 ? -1 : comparator->Compare(cells[r], other);
                if (descending && StringCompare(other, empty) != 0) result = -result;
                // Strictly less, so equal cells keep their earlier order in both directions.
                if (result < 0) {
                    at = p;
                    break;
                }
            }
        }
        // Shifts from the end down so that no entry is overwritten before it has moved.
        for (int32_t p = placed; p > at; --p) order[p] = order[p - 1];
        order[at] = r;
        ++placed;
    }
    for (int32_t r = 0; r < rows; ++r) m_aRowOrder[r] = order[r];
}

int32_t SpreadsheetLeaderboardConcrete::GetRowCount() { return LobbyRankRowCount(Select()); }
int32_t SpreadsheetLeaderboardConcrete::GetColumnCount() { return LobbyRankColumnCount(Select()); }
const char* SpreadsheetLeaderboardConcrete::GetColumnName(int32_t column) {
    return LobbyRankColumnName(Select(), column, 0, 0);
}
const char* SpreadsheetLeaderboardConcrete::GetColumnDescription(int32_t column) {
    return LobbyRankColumnDescript(Select(), column, 0, 0);
}

// The own row takes the local user's login name, or an empty text without one. Other rows use the
// raw text of column 1, since GetRowUser looks users up by this name and host formatting could
// alter it.
const char* SpreadsheetLeaderboardConcrete::GetRowName(int32_t row) {
    if (row == kOwnRow) {
        FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
        auto* local = facade != nullptr ? static_cast<UserLocal*>(facade->GetUserLocal()) : nullptr;
        const char* name = local != nullptr ? local->GetLoginName() : nullptr;
        return name != nullptr ? name : "";
    }
    char raw[kCellSize];
    RawCell(RankingRow(row), 1, raw);
    StringnCopyTerminated(m_strCell, raw, kCellSize);
    return m_strCell;
}

// Finds the user behind a shown row: the local user for the own row, otherwise a lookup by row
// name. Null when the facade, the local user or the user manager is absent.
User* SpreadsheetLeaderboardConcrete::GetRowUser(int32_t row) {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr) return nullptr;
    if (row == kOwnRow) {
        auto* local = static_cast<UserLocal*>(facade->GetUserLocal());
        return local != nullptr ? local->GetUser() : nullptr;
    }
    auto* users = static_cast<UserManager*>(facade->GetUserManager());
    return users != nullptr ? users->GetUser(GetRowName(row)) : nullptr;
}

}  // namespace Quib
