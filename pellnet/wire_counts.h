/*
 * Every count, size, length or index that the client reads off a server's
 * answer or push, in one table. Nothing believes such a number past what
 * came: each is read through ReadWireCount (TagFieldGetCount), which gives
 * 0 for an absent, negative or unreadable number, at most the cap of its
 * row (what the reader holds or shows), and, for items that follow in the
 * same text, at most the fields that came. A reader of a new count adds its
 * row here; the wire-count tests drive every row with the numbers a lying
 * server sends (2^31-1, -1, 2^32+1, more than follow).
 *
 * Counts of items pushed after the answer (a search's games) are bounded by
 * the cap alone: the wait for them ends at its own time-out.
 */
#ifndef PELLNET_WIRE_COUNTS_H
#define PELLNET_WIRE_COUNTS_H

#include <cstdint>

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
};

struct WireCountField {
    WireCount id;
    const char *pKey;  // the field (a pattern where the key names an item: "CAT%d.IDX")
    int32_t iCap;
    int32_t iFlags;  // TAGFIELD_COUNT_ITEMS_HERE: the counted items follow in the same text
    const char *pReadIn;
};

inline constexpr int32_t kHere = TAGFIELD_COUNT_ITEMS_HERE;

inline constexpr WireCountField kWireCounts[] = {
    {WireCount::kRankCategories, "CATS", LOBBYRANK_MAX_CATEGORIES, kHere, "pellnet/rankapi.cpp LobbyRankCategoryCount"},
    {WireCount::kRankIndexes, "CAT%d.IDX", LOBBYRANK_MAX_INDEXES, kHere, "pellnet/rankapi.cpp LobbyRankIndexCount"},
    {WireCount::kRankVariations, "IDX%d.%d.VARS", LOBBYRANK_MAX_VARIATIONS, kHere,
     "pellnet/rankapi.cpp LobbyRankVariationCount"},
    {WireCount::kRankColumns, "COLS", LOBBYRANK_MAX_COLUMNS, kHere, "pellnet/rankapi.cpp LobbyRankColumnCount"},
    {WireCount::kRankRows, "ROWS", LOBBYRANK_MAX_ROWS, kHere, "pellnet/rankapi.cpp IndexRows"},
    {WireCount::kStatbookViews, "VIEWS", LOBBYSTATBOOK_MAX_VIEWS, kHere, "pellnet/statbook_text.cpp StatbookReadViews"},
    {WireCount::kStatbookRows, "ROWS", LOBBYSTATBOOK_MAX_ROWS, kHere, "pellnet/statbook_text.cpp StatbookReadRows"},
    {WireCount::kStatbookCells, "CELLS", LOBBYSTATBOOK_MAX_ROWS, kHere, "pellnet/statbook_text.cpp StatbookReadCells"},
    {WireCount::kTrophies, "COUNT", LOBBYTROPHY_MAX_TROPHIES, kHere, "pellnet/trophyapi.cpp LobbyApiGetTrophyCount"},
    {WireCount::kRoomCategories, "N", LOBBYAPI_MAX_CATEGORIES, kHere, "pellnet/roomapi.cpp DownloadThunk"},
    {WireCount::kGamePlayers, "COUNT", LOBBYAPI_MAX_PLAYERS, kHere, "pellnet/playrecord.cpp LobbyApiExtractPlayRecord"},
    {WireCount::kGameMinSize, "MINSIZE", LOBBYAPI_MAX_PLAYERS, 0, "pellnet/playrecord.cpp LobbyApiExtractPlayRecord"},
    {WireCount::kGameMaxSize, "MAXSIZE", LOBBYAPI_MAX_PLAYERS, 0, "pellnet/playrecord.cpp LobbyApiExtractPlayRecord"},
    {WireCount::kGamePrivateSlots, "PRIV", LOBBYAPI_MAX_PLAYERS, 0, "pellnet/playrecord.cpp LobbyApiExtractPlayRecord"},
    {WireCount::kLeagueItems, "COUNT", LEAGUEAPI_MAX_ITEMS, kHere,
     "pellnet/leagueapi.cpp summaries, favourites, teams, games, online users"},
    {WireCount::kLeagueRivals, "RIVALS", LEAGUEAPI_MAX_ITEMS, kHere, "pellnet/leagueapi.cpp LeagueTeamRivalsCount"},
    {WireCount::kOnlineLeagueItems, "COUNT", ONLINELEAGUES_MAX_ITEMS, kHere,
     "pellnet/onlineleaguesapi.cpp searches, standings, history"},
    {WireCount::kSearchedGames, "COUNT", LOBBYAPI_GAME_MAX_SEARCH_COUNT, 0,
     "quib/lobby/games/search_games.cpp SearchGamesOperation::OnReply"},
    {WireCount::kGamecastGames, "COUNT", LOBBYAPI_GAME_MAX_SEARCH_COUNT, 0,
     "quib/extensions/gamecast/gamecast_operations.cpp GamecastSearchOperation::OnReply"},
    {WireCount::kGamecastPlayers, "COUNT", LOBBYAPI_MAX_PLAYERS, kHere,
     "quib/extensions/gamecast/gamecast_game_concrete.cpp GamecastGameConcrete"},
    {WireCount::kSessionGuests, "GUESTS", LOBBYAPI_MAX_GUESTS, kHere,
     "quib/game/session/game_session.cpp GameSessionConcrete::UpdateGuests"},
    {WireCount::kSummaryGuests, "GUESTS", LOBBYAPI_MAX_GUESTS, 0,
     "quib/game/session/game_session_summary.cpp GameSessionSummaryConcrete"},
    {WireCount::kMatchupSize, "MAXSIZE", LOBBYAPI_MAX_PLAYERS, 0, "quib/lobby/games/matchup.cpp the matchup's answer"},
    {WireCount::kMatchupPrivate, "PRIV", LOBBYAPI_MAX_PLAYERS, 0, "quib/lobby/games/matchup.cpp the matchup's answer"},
};

inline constexpr int32_t kWireCountRows = int32_t(sizeof kWireCounts / sizeof kWireCounts[0]);

constexpr bool WireCountsInOrder() {
    for (int32_t i = 0; i < kWireCountRows; ++i)
        if (int32_t(kWireCounts[i].id) != i) return false;
    return true;
}
static_assert(WireCountsInOrder(), "a row's place in the table is its id");

constexpr const WireCountField &WireCountRow(WireCount id) { return kWireCounts[int32_t(id)]; }

// The row's count in `text`; `key` stands for the row's key where the key
// names an item (the row's pattern filled in).
inline int32_t ReadWireCount(const char *text, WireCount id, const char *key = nullptr) {
    const WireCountField &row = WireCountRow(id);
    return TagFieldGetCount(text, key != nullptr ? key : row.pKey, row.iCap, row.iFlags);
}

}  // namespace pellnet

#endif
