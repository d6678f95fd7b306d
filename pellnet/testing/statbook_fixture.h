/*
 * Setting up pelld's statistics books and trophies from a test: the texts
 * of a layout, of a player's cells and of trophies built from plain lists,
 * and the control requests that hand them to the server through a logged-in
 * lobby handle. Every wait is bounded.
 */
#ifndef PELLNET_TESTING_STATBOOK_FIXTURE_H
#define PELLNET_TESTING_STATBOOK_FIXTURE_H

#include <string>
#include <vector>

#include "pellnet/lobbyapi.h"

namespace pellnet::testing {

struct StatbookRow {
    std::string name;
    std::string label;
    std::string params;
};

struct TrophyEntry {
    int32_t ident;
    std::string name;
    std::string description;
    std::string image;
    int32_t when;
    int32_t level;
};

// ROWS=n Ri.NAME Ri.LABL Ri.PARM.
std::string StatbookLayoutText(const std::vector<StatbookRow>& rows);
// CELLS=n Ci; a cell written as "\x01" has no value.
std::string StatbookCellsText(const std::vector<std::string>& cells);
inline constexpr const char kNoCell[] = "\x01";
// COUNT=n Ti.ID Ti.NAME Ti.DESC Ti.IMG Ti.WHEN Ti.LEVL.
std::string TrophiesText(const std::vector<TrophyEntry>& trophies);

// One request and its answer's code (0 success), or -1 when none came.
int32_t StatbookRequest(LobbyApiRefT* pLobby, uint32_t uCommand, const std::string& text);
// 'sbst': a view with its description, style and layout.
bool SetStatbookView(LobbyApiRefT* pLobby, const std::string& view, const std::string& description,
                     const std::string& style, const std::vector<StatbookRow>& layout);
// 'sbst': a player's cells of a view.
bool SetStatbookCells(LobbyApiRefT* pLobby, const std::string& view, const std::string& user,
                      const std::vector<std::string>& cells);
// 'trst': a player's trophies.
bool SetTrophies(LobbyApiRefT* pLobby, const std::string& persona, const std::vector<TrophyEntry>& trophies);

}  // namespace pellnet::testing

#endif
