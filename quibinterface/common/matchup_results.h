// MatchupResults: the match-up screen's table of found games. It keeps the
// game session manager's list of found sessions and a sorted order over it
// (the list itself is never reordered), and formats a game as the screen's
// columns: identifier, availability, name, ranked, then the sixteen game
// settings. The list must not change under the order: a count that differs
// from the one sorted is reported and the view answers nothing.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/game/session/game_session_summary.h"
#include "quib/lobby/games/lobby_games.h"

class MatchupResults {
  public:
    static constexpr uint32_t kColumnCount = 20;
    static constexpr uint32_t kColumnSize = 65;  // 64 characters and a terminator
    static constexpr uint32_t kNameColumn = 2;

    // The text of `column` for a game called `name`; false past the last
    // column (the row ends there).
    static bool FormatColumn(Quib::GameSessionSummary* game, const char* name, uint32_t column,
                             char (&out)[kColumnSize]);
    // Whether the game can be joined from the table: not full, unavailable or
    // private.
    static bool IsJoinable(Quib::GameSessionSummary* game);

    // Takes the list in its own order; null clears.
    void Set(Quib::List<Quib::GameSessionSummary>* list);
    void Clear() { Set(nullptr); }
    bool HasResults() const { return m_pList != nullptr; }
    uint32_t GetCount() const { return m_pList != nullptr ? m_uCount : 0; }
    // The game at sorted `row`, or null.
    Quib::GameSessionSummary* GetAt(int32_t row);
    void Sort(uint32_t column, bool ascending);

  private:
    bool IsIntact();

    Quib::RefPtr<Quib::List<Quib::GameSessionSummary>> m_pList;
    uint32_t m_uCount = 0;
    uint32_t m_aOrder[Quib::LobbyGames::kMaxSearchResults] = {};
};
