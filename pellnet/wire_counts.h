/*
 * Every count, size, length or index that the client reads off a server's
 * answer or push, in one table. Nothing believes such a number past what
 * came: each is read through ReadWireCount (TagFieldGetCount), which gives
 * 0 for an absent, negative or unreadable number, at most the cap of its
 * row (what the reader holds or shows), and, for items that follow in the
 * same text, at most the reach of the items that came (the row's item
 * pattern). A count that comes as a bare number (a field of a statbook
 * row's parameters) is read through ReadWireCountNumber, bounded by what
 * came with it. Every other number read off the wire or a file is a plain
 * value, read through pellnet/wire_values.h. A reader of a new count adds
 * its row here; the wire-count tests drive every row with the numbers a
 * lying server sends (2^31-1, -1, 2^32+1, more than follow), and a scan of
 * the sources finds any number read past both.
 *
 * Counts of items pushed after the answer (a search's games) are bounded by
 * the cap alone: the wait for them ends at its own time-out.
 */
#ifndef PELLNET_WIRE_COUNTS_H
#define PELLNET_WIRE_COUNTS_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pellnet/leagueapi.h"
#include "pellnet/onlineleaguesapi.h"
#include "pellnet/playrecord.h"
#include "pellnet/gamecastapi.h"
#include "pellnet/rankapi.h"
#include "pellnet/roomapi.h"
#include "pellnet/statbookapi.h"
#include "pellnet/tagfield.h"
#include "pellnet/trophyapi.h"

namespace pellnet {

enum class WireCount : int32_t {
    kRankCategories,
    kRankIndexes,
    kRankVariations,
    kRankColumns,
    kRankRows,
    kStatbookViews,
    kStatbookRows,
    kStatbookCells,
    kTrophies,
    kRoomCategories,
    kGamePlayers,
    kGameMinSize,
    kGameMaxSize,
    kGamePrivateSlots,
    kLeagueItems,
    kLeagueRivals,
    kOnlineLeagueItems,
    kSearchedGames,
    kGamecastGames,
    kGamecastPlayers,
    kSessionGuests,
    kSummaryGuests,
    kMatchupSize,
    kMatchupPrivate,
    kCareerRowsPerPage,
    kCareerPage,
};

struct WireCountField {
    WireCount id;
    const char *pKey;  // the field (a pattern where the key names an item: "CAT%d.IDX")
    int32_t iCap;
    // The counted items' key (TagFieldGetCount), its item number last; NULL
    // when the items do not follow in the same text. Bare: the count comes
    // as a bare number, bounded by what the reader says came.
    const char *pItem;
    const char *pReadIn;
};

// A row read with ReadWireCountNumber.
inline constexpr char kBare[] = "(bare)";

inline constexpr WireCountField kWireCounts[] = {
    {WireCount::kRankCategories, "CATS", LOBBYRANK_MAX_CATEGORIES, "CAT%d", "pellnet/rankapi.cpp LobbyRankCategoryCount"},
    {WireCount::kRankIndexes, "CAT%d.IDX", LOBBYRANK_MAX_INDEXES, "IDX%d.%d", "pellnet/rankapi.cpp LobbyRankIndexCount"},
    {WireCount::kRankVariations, "IDX%d.%d.VARS", LOBBYRANK_MAX_VARIATIONS, "VAR%d.%d.%d",
     "pellnet/rankapi.cpp LobbyRankVariationCount"},
    {WireCount::kRankColumns, "COLS", LOBBYRANK_MAX_COLUMNS, "COL%d*", "pellnet/rankapi.cpp LobbyRankColumnCount"},
    {WireCount::kRankRows, "ROWS", LOBBYRANK_MAX_ROWS, "ROW%d", "pellnet/rankapi.cpp IndexRows"},
    {WireCount::kStatbookViews, "VIEWS", LOBBYSTATBOOK_MAX_VIEWS, "V%d.*", "pellnet/statbook_text.cpp StatbookReadViews"},
    {WireCount::kStatbookRows, "ROWS", LOBBYSTATBOOK_MAX_ROWS, "R%d.*", "pellnet/statbook_text.cpp StatbookReadRows"},
    {WireCount::kStatbookCells, "CELLS", LOBBYSTATBOOK_MAX_ROWS, "C%d", "pellnet/statbook_text.cpp StatbookReadCells"},
    {WireCount::kTrophies, "COUNT", LOBBYTROPHY_MAX_TROPHIES, "T%d.*", "pellnet/trophyapi.cpp LobbyApiGetTrophyCount"},
    {WireCount::kRoomCategories, "N", LOBBYAPI_MAX_CATEGORIES, "C%d", "pellnet/roomapi.cpp DownloadThunk"},
    {WireCount::kGamePlayers, "COUNT", LOBBYAPI_MAX_PLAYERS, "PERS_%d", "pellnet/playrecord.cpp LobbyApiExtractPlayRecord"},
    {WireCount::kGameMinSize, "MINSIZE", LOBBYAPI_MAX_PLAYERS, nullptr, "pellnet/playrecord.cpp LobbyApiExtractPlayRecord"},
    {WireCount::kGameMaxSize, "MAXSIZE", LOBBYAPI_MAX_PLAYERS, nullptr, "pellnet/playrecord.cpp LobbyApiExtractPlayRecord"},
    {WireCount::kGamePrivateSlots, "PRIV", LOBBYAPI_MAX_PLAYERS, nullptr, "pellnet/playrecord.cpp LobbyApiExtractPlayRecord"},
    {WireCount::kLeagueItems, "COUNT", LEAGUEAPI_MAX_ITEMS, "?%d.*",
     "pellnet/leagueapi.cpp summaries, favourites, teams, games, online users"},
    {WireCount::kLeagueRivals, "RIVALS", LEAGUEAPI_MAX_ITEMS, "R%d", "pellnet/leagueapi.cpp LeagueTeamRivalsCount"},
    {WireCount::kOnlineLeagueItems, "COUNT", ONLINELEAGUES_MAX_ITEMS, "?%d.*",
     "pellnet/onlineleaguesapi.cpp searches, standings, history"},
    {WireCount::kSearchedGames, "COUNT", LOBBYAPI_GAME_MAX_SEARCH_COUNT, nullptr,
     "quib/lobby/games/search_games.cpp SearchGamesOperation::OnReply"},
    {WireCount::kGamecastGames, "COUNT", LOBBYAPI_GAME_MAX_SEARCH_COUNT, nullptr,
     "quib/extensions/gamecast/gamecast_operations.cpp GamecastSearchOperation::OnReply"},
    {WireCount::kGamecastPlayers, "COUNT", LOBBYAPI_MAX_PLAYERS, "OPPO%d",
     "quib/extensions/gamecast/gamecast_game_concrete.cpp GamecastGameConcrete"},
    {WireCount::kSessionGuests, "GUESTS", LOBBYAPI_MAX_GUESTS, "GUEST%d",
     "quib/game/session/game_session.cpp GameSessionConcrete::UpdateGuests"},
    {WireCount::kSummaryGuests, "GUESTS", LOBBYAPI_MAX_GUESTS, nullptr,
     "quib/game/session/game_session_summary.cpp GameSessionSummaryConcrete"},
    {WireCount::kMatchupSize, "MAXSIZE", LOBBYAPI_MAX_PLAYERS, nullptr, "quib/lobby/games/matchup.cpp the matchup's answer"},
    {WireCount::kMatchupPrivate, "PRIV", LOBBYAPI_MAX_PLAYERS, nullptr, "quib/lobby/games/matchup.cpp the matchup's answer"},
    // Fields of a career statbook's row parameters: LAYOUT's rows per page,
    // and a data row's page.
    {WireCount::kCareerRowsPerPage, "LAYOUT|4", LOBBYSTATBOOK_MAX_ROWS, kBare,
     "quib/extensions/career/career_spreadsheet_concrete.cpp CareerSpreadsheetConcrete::LoadCompleted"},
    {WireCount::kCareerPage, "|1", LOBBYSTATBOOK_MAX_ROWS, kBare,
     "quib/extensions/career/career_spreadsheet_concrete.cpp CareerSpreadsheetConcrete::LoadCompleted"},
};

inline constexpr int32_t kWireCountRows = int32_t(sizeof kWireCounts / sizeof kWireCounts[0]);

constexpr bool WireCountsInOrder() {
    for (int32_t i = 0; i < kWireCountRows; ++i)
        if (int32_t(kWireCounts[i].id) != i) return false;
    return true;
}
static_assert(WireCountsInOrder(), "a row's place in the table is its id");

constexpr const WireCountField &WireCountRow(WireCount id) { return kWireCounts[int32_t(id)]; }

// `pattern` with its first `fill` "%d" replaced by the numbers given.
inline void FillItemNumbers(char (&out)[64], const char *pattern, int32_t fill, int32_t first, int32_t second) {
    size_t at = 0;
    int32_t filled = 0;
    for (const char *p = pattern; *p != '\0' && at + 12 < sizeof out; ++p) {
        if (p[0] == '%' && p[1] == 'd' && filled < fill) {
            at += size_t(snprintf(out + at, sizeof out - at, "%d", filled == 0 ? first : second));
            ++filled;
            ++p;
            continue;
        }
        out[at++] = *p;
    }
    out[at] = '\0';
}

inline int32_t NumbersIn(const char *pattern) {
    int32_t n = 0;
    for (const char *p = strstr(pattern, "%d"); p != nullptr; p = strstr(p + 2, "%d")) ++n;
    return n;
}

// The row's count in `text`. Where the row's key names items ("CAT%d.IDX"),
// `outer` and `inner` are their numbers, filled into the key and into the
// item pattern before the item's own number.
inline int32_t ReadWireCount(const char *text, WireCount id, int32_t outer = 0, int32_t inner = 0) {
    const WireCountField &row = WireCountRow(id);
    if (row.pItem == kBare) return 0;
    const int32_t numbers = NumbersIn(row.pKey);
    char key[64];
    FillItemNumbers(key, row.pKey, numbers, outer, inner);
    if (row.pItem == nullptr) return TagFieldGetCount(text, key, row.iCap, nullptr);
    char item[64];
    FillItemNumbers(item, row.pItem, numbers, outer, inner);
    return TagFieldGetCount(text, key, row.iCap, item);
}

// The row's count that came as a bare number (decimal, sign allowed):
// 0 when absent (NULL), not a number or negative, at most the row's cap and
// at most `came`, the items the reader holds for it.
inline int32_t ReadWireCountNumber(const char *number, WireCount id, int32_t came) {
    const WireCountField &row = WireCountRow(id);
    if (row.pItem != kBare || number == nullptr || came <= 0) return 0;
    int32_t count = TagFieldGetNumber(number, 0);
    if (count <= 0) return 0;
    if (count > row.iCap) count = row.iCap;
    return count < came ? count : came;
}

}  // namespace pellnet

#endif
