/*
 * pelld's statistics books and trophies. The views list ('sbvi'), a view's
 * layout ('sbly') and a player's cells of a view ('sbdt'; 'nsbk' when the
 * player has none), and a player's trophies ('trpy'; 'iper' for a persona
 * the service does not know). The operator or a test sets them up with
 * 'sbst' and 'trst' (control on only); the texts are kept as given and
 * answered as they are. The lobby may also keep the book of reported
 * results, whose cells follow the results board.
 */
#ifndef PELLNET_SERVER_STATBOOK_SERVICE_H
#define PELLNET_SERVER_STATBOOK_SERVICE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pellnet/server/lobby_names.h"
#include "pellnet/server/lobby_server.h"

namespace pelld {

struct Session;
struct Answer;

struct StatbookView {
    std::string name;
    std::string description;
    std::string style;
    std::string layout;             // the 'sbly' answer
    ByLobbyName<std::string> data;  // persona -> the 'sbdt' answer
};

struct StatbookState {
    std::vector<StatbookView> views;    // in the order they were first set
    ByLobbyName<std::string> trophies;  // persona -> the 'trpy' answer
};

// The book of reported results: a view "Results" whose cells are a
// player's matches won, lost and drawn, as the results board counts them.
inline constexpr const char* kResultsView = "Results";
void AddResultsView(StatbookState& state);
// A player's cells of the results book; nothing without the book.
void SetResultsCells(StatbookState& state, const std::string& persona, int32_t won, int32_t lost, int32_t drawn);
void ForgetResultsCells(StatbookState& state, const std::string& persona);

// True for the commands of this area, with the answer filled in.
bool ServeStatbook(LobbyServer::Impl& impl, Session& session, uint32_t command, const char* body, bool control,
                   Answer* answer);

}  // namespace pelld

#endif
