/*
 * pelld's games: the games that players host, join, start and leave, and
 * the settings their hosts change. A game lives while it has a player; the
 * host's leaving hands the game to the next player.
 *
 * Pushes: 'game' (the whole game text; TAG=play on the update of each
 * start of its match, and on no other) to its players after every change;
 * '+gam' (the same text) to every logged-in user, or with IDENT only when
 * the game ends; 'user' (PERS, UID, GID and G,
 * the game id or 0) to a player who enters or leaves a game, and to every
 * user who follows the lobby's users; 'kick' (GAME) to a player the host
 * removes; 'ginv' (FROM, IDENT, NAME, TEXT) to a persona its host invites,
 * and 'gans' (FROM, IDENT, ANSW) to the host when the persona answers.
 */
#ifndef PELLNET_SERVER_GAMES_SERVICE_H
#define PELLNET_SERVER_GAMES_SERVICE_H

#include <cstdint>
#include <string>
#include <vector>

#include "pellnet/server/lobby_server.h"

namespace pelld {

struct Session;
struct Answer;

struct GamePlayer {
    uint64_t session = 0;
    std::string persona;
    int32_t userId = 0;
    int32_t gamePort = 0;
    // The port its game texts name for it, when not gamePort (tests'
    // control requests, GAMEPORT: a relay in between); 0 for gamePort.
    int32_t shownPort = 0;
    std::string userParams;
};

struct GameGuest {
    std::string name;
    int32_t parent = 0;
};

struct Game {
    int32_t ident = 0;
    std::string name;
    std::string host;   // the host's persona, as the game text shows it
    std::string owner;  // the persona of the player who made it
    uint64_t hostSession = 0;  // the host: its lobby session, which rights go by
    int32_t ownerUser = 0;     // the user id of the account that made it
    uint32_t ownerAddress = 0;  // the address it was made from (network order): its place in all is charged to both
    std::string password;
    std::string params;
    int32_t room = 0;
    uint32_t sysflags = 0;
    int32_t minSize = 1;
    int32_t maxSize = 2;
    int32_t privSlots = 0;
    uint32_t custflags = 0;
    int32_t when = 0;  // epoch seconds: when it was hosted, then the second its match started
    uint64_t match = 0;  // the number of its match (match_results.h), 0 before a start
    bool started = false;
    int32_t serverPort = 0;  // the rebroadcaster's UDP port: it relays the game and takes one seat
    std::vector<GamePlayer> players;
    std::vector<GameGuest> guests;
    std::vector<int32_t> turnedOut;  // accounts its host kicked: they do not come back
    // The COUNT its texts name in place of its players' (tests' control
    // requests, GAMECOUNT): "+N" names N more, any other text stands as it
    // is; empty, the players'.
    std::string countLie;
    bool countLieAtStart = false;  // only the update that starts its match names it
};

// An invitation the host of a game sent that the invited persona has not
// answered yet.
struct GameInvite {
    int32_t game = 0;
    std::string from;     // the host's persona, as the answer names it
    int32_t fromUser = 0;  // the accounts of the host and the invited
    int32_t toUser = 0;
    uint32_t fromAddress = 0;  // the host's address (network order): the place is charged to it
};

// A matchup that found no open game: the request waits for a second
// searcher, for whom the server then hosts it.
struct OpenSearch {
    uint64_t session = 0;
    std::string request;
};

struct GamesState {
    std::vector<Game> games;
    std::vector<GameInvite> invites;
    int32_t nextIdent = 1;
    std::vector<OpenSearch> searches;
    std::string countLie;  // what the next game made names as COUNT (Game::countLie)
    bool countLieAtStart = false;
    // The game ports the texts name for these personas (GamePlayer::shownPort).
    std::vector<std::pair<std::string, int32_t>> shownPorts;
};
// At most this many personas have a game port of their texts' own.
constexpr size_t kMaxShownPorts = 8;
// The control request GAMEPORT: `persona`'s texts name `port` (0: its own
// again), in every game now and in those it joins later; false when the
// list is full.
bool ShowGamePort(GamesState& games, const std::string& persona, int32_t port);

bool ServeGames(LobbyServer::Impl& server, Session& session, uint32_t command, const char* body, Answer* answer);
// The player's session went away: it leaves its game.
void CloseGamesSession(LobbyServer::Impl& server, Session& session);
// The game the session plays in (its ident), 0 when none.
int32_t GameOfSession(const GamesState& games, uint64_t session);
// The game's text as 'game' and '+gam' carry it.
std::string DescribeGame(const Game& game);
// Whether a game of these system and custom flags suits a matchup request:
// its system flags under the request's SYSMASK (the ranked filter) and,
// when the request has a CUSTMASK, its custom flags under that mask equal
// the request's.
bool SuitsMatchup(uint32_t sysflags, uint32_t custflags, const char* request);

}  // namespace pelld

#endif
