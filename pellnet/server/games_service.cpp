// pelld's game requests: 'ghst' host, 'gjon' join, 'gqwk' quick join,
// 'gsta' start, 'glev' leave (a player or one guest), 'gset' settings and
// kicks, 'ginv' and 'gans' invitations into a game and their answers, and
// 'gcre', the one-user game of an offline match report, which
// is played at once: the requester hears its 'play' right after the answer.
// Every text a client sends is read into bounded fields.
#include <cstdlib>
#include <ctime>

#include "pellnet/server/admission.h"
#include "pellnet/server/lobby_server_impl.h"

namespace pelld {

namespace {

constexpr int32_t kMaxPlayers = 32;
constexpr size_t kMaxGuests = 192;
constexpr size_t kMaxGuestsPerJoin = 6;
// Games and unanswered invitations in all: shared (shared_bound.h), with a
// quarter kept for established accounts (an invitation also for one from
// a friend of the invited).
constexpr size_t kMaxGames = 512;
constexpr uint32_t kLockedFlag = 0x1000;
constexpr size_t kMaxInvites = 1024;
constexpr size_t kReservedPart = 4;
constexpr size_t kGameNameLength = 35;
constexpr size_t kGuestNameLength = 15;
constexpr size_t kGamePasswordLength = 31;
// Games one account made that still run: a player plays one game at a
// time, but a game it made lives on while others play in it.
constexpr size_t kMaxGamesPerAccount = 4;
// The texts a game keeps of its host and players, as their fields hold them.
constexpr size_t kGameParamsLength = 150;
constexpr size_t kUserParamsLength = 255;
// Accounts one game remembers as turned out by its host.
constexpr size_t kMaxTurnedOut = 64;

int32_t Number(const char* body, const char* key, int32_t fallback) {
    return TagFieldGetNumber(TagFieldFind(body, key), fallback);
}

int64_t EpochSeconds() { return int64_t(time(nullptr)); }

Game* FindGame(GamesState& state, int32_t ident) {
    for (Game& g : state.games)
        if (g.ident == ident) return &g;
    return nullptr;
}

Game* FindGameByName(GamesState& state, const std::string& name) {
    for (Game& g : state.games)
        if (SameLobbyName(g.name, name)) return &g;
    return nullptr;
}

// The game a request names: NAME first, else IDENT. A name that breaks
// the text rule is refused (`refusal` set), never cut to another game's.
Game* NamedGame(LobbyServer::Impl& server, const Session& s, uint32_t command, const char* body, Answer* refusal) {
    std::string name;
    if (!server.TakeLookupName(s, command, body, "NAME", TextKind::kTitle, kGameNameLength, &name, refusal))
        return nullptr;
    if (!name.empty()) return FindGameByName(server.games, name);
    return FindGame(server.games, Number(body, "IDENT", -1));
}

Game* GameOf(GamesState& state, const Session& s) {
    for (Game& g : state.games)
        for (const GamePlayer& p : g.players)
            if (p.session == s.id) return &g;
    return nullptr;
}

int32_t PlayerIndex(const Game& g, const Session& s) {
    for (size_t i = 0; i < g.players.size(); ++i)
        if (g.players[i].session == s.id) return int32_t(i);
    return -1;
}

// `start` tags the text of the update that starts the game's match
// ("TAG=play"); every other update of a started game goes untagged.
std::string GameText(const Game& g, bool start = false) {
    Text t;
    t.Num("IDENT", g.ident).Str("NAME", g.name).Str("HOST", g.host).Str("OWNER", g.owner).Num("ROOM", g.room);
    t.Str("SESS", "pelld-" + std::to_string(g.ident)).Str("PARAMS", g.params);
    TagFieldSetFlags(t.buf, sizeof(t.buf), "SYSFLAGS", g.sysflags);
    t.Num("MINSIZE", g.minSize).Num("MAXSIZE", g.maxSize).Num("WHEN", g.when).Str("AUTH", MatchAuthText(g.match));
    if (g.countLie.empty() || (g.countLieAtStart && !start))
        t.Num("COUNT", int32_t(g.players.size()));
    else if (g.countLie[0] == '+')
        t.Num("COUNT", int32_t(g.players.size()) + int32_t(std::strtol(g.countLie.c_str() + 1, nullptr, 10)));
    else
        TagFieldSetRaw(t.buf, sizeof(t.buf), "COUNT", g.countLie.c_str());
    t.Num("PRIV", g.privSlots);
    if (g.custflags != 0) t.Num("CUSTFLAGS", int32_t(g.custflags));
    if (start) t.Str("TAG", "play");
    if (g.serverPort != 0) t.Num("GSRV", 1).Num("GSRVPORT", g.serverPort).Num("GPSREGION", 0);
    for (size_t i = 0; i < g.players.size(); ++i) {
        const GamePlayer& p = g.players[i];
        char key[16];
        snprintf(key, sizeof key, "PERS_%zu", i);
        t.Str(key, p.persona);
        snprintf(key, sizeof key, "ADDR_%zu", i);
        TagFieldSetFlags(t.buf, sizeof(t.buf), key, 0x7F000001u);
        snprintf(key, sizeof key, "IADR_%zu", i);
        TagFieldSetFlags(t.buf, sizeof(t.buf), key, 0x7F000001u);
        snprintf(key, sizeof key, "PORT_%zu", i);
        t.Num(key, p.shownPort != 0 ? p.shownPort : p.gamePort);
        snprintf(key, sizeof key, "PW0_%zu", i);
        t.Num(key, p.userId);
        snprintf(key, sizeof key, "ETXT_%zu", i);
        t.Str(key, p.persona);
        snprintf(key, sizeof key, "PPRM_%zu", i);
        t.Str(key, p.userParams);
    }
    if (!g.guests.empty()) {
        t.Num("GUESTS", int32_t(g.guests.size()));
        std::string parents;
        for (size_t i = 0; i < g.guests.size(); ++i) {
            char key[16];
            snprintf(key, sizeof key, "GUEST%zu", i);
            t.Str(key, g.guests[i].name);
            // Appended in two steps: g++ 12 at -O3 misreads the temporary of "," + text.
            if (i) parents += ',';
            parents += std::to_string(g.guests[i].parent);
        }
        TagFieldSetRaw(t.buf, sizeof(t.buf), "PARENTS", parents.c_str());
    }
    return t.buf;
}

// The user's own record, and everybody's record of the user, change their
// game: another player finds the game the user is in ("join Alice's game").
void TellUser(LobbyServer::Impl& server, Session& s, int32_t game) {
    Text t;
    t.Num("UID", s.userId).Str("PERS", s.persona).Num("GID", game).Num("G", game);
    server.Push(s, Code("user"), t.buf);
    for (Session& other : server.sessions)
        if (other.id != s.id && other.loggedIn && other.usersSubscribed) server.Push(other, Code("user"), t.buf);
}

// Players hear the whole game, the lobby hears it in its list.
void Announce(LobbyServer::Impl& server, const Game& g, bool start = false) {
    const std::string text = GameText(g, start);
    for (Session& other : server.sessions) {
        if (!other.loggedIn) continue;
        if (PlayerIndex(g, other) >= 0) server.Push(other, Code("game"), text.c_str());
        server.Push(other, Code("+gam"), text.c_str());
    }
}

void AnnounceEnd(LobbyServer::Impl& server, int32_t ident) {
    Text t;
    t.Num("IDENT", ident);
    for (Session& other : server.sessions)
        if (other.loggedIn) server.Push(other, Code("+agm"), t.buf);
}

// Takes the player out (with its guests); the game ends with its last player.
void RemovePlayer(LobbyServer::Impl& server, Game& game, size_t index) {
    const GamePlayer gone = game.players[index];
    game.players.erase(game.players.begin() + long(index));
    std::vector<GameGuest> guests;
    for (const GameGuest& guest : game.guests) {
        if (guest.parent == int32_t(index)) continue;
        guests.push_back({guest.name, guest.parent > int32_t(index) ? guest.parent - 1 : guest.parent});
    }
    game.guests = guests;
    if (Session* s = server.FindSession(gone.session)) TellUser(server, *s, 0);
    if (game.players.empty()) {
        const int32_t ident = game.ident;
        auto& games = server.games.games;
        games.erase(std::remove_if(games.begin(), games.end(), [&](const Game& g) { return g.ident == ident; }),
                    games.end());
        auto& invites = server.games.invites;
        invites.erase(std::remove_if(invites.begin(), invites.end(),
                                     [&](const GameInvite& invite) { return invite.game == ident; }),
                      invites.end());
        AnnounceEnd(server, ident);
        return;
    }
    if (game.hostSession == gone.session) {
        game.host = game.players.front().persona;
        game.hostSession = game.players.front().session;
    }
    Announce(server, game);
}

// The player leaves its game; of its own accord unless its session closes
// (whose matches the session's close decides).
void LeaveCurrent(LobbyServer::Impl& server, Session& s, bool ownAccord = true) {
    Game* game = GameOf(server.games, s);
    if (!game) return;
    const int32_t ident = game->ident;
    RemovePlayer(server, *game, size_t(PlayerIndex(*game, s)));
    if (ownAccord) MatchPlayerLeft(server, ident, s.userId);
}

// Guests named GUESTS / GUEST%d of a join, at most six, each under the
// text rule; false with the refusal when one breaks it.
bool JoinGuests(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body,
                std::vector<std::string>* names, Answer* refusal) {
    const int32_t count = std::min<int32_t>(Number(body, "GUESTS", 0), int32_t(kMaxGuestsPerJoin));
    for (int32_t i = 0; i < count; ++i) {
        char key[16];
        snprintf(key, sizeof key, "GUEST%d", i);
        std::string name;
        if (!server.TakeText(s, command, body, key, TextKind::kTitle, kGuestNameLength, &name, refusal)) return false;
        names->push_back(name);
    }
    return true;
}

// A game's password as a request gives it, whole: false when it is longer
// than a game's password (a cut one could match another).
bool GamePassword(const char* body, std::string* password) {
    return Credential(body, "PASS", password) && password->size() <= kGamePasswordLength;
}

// The player's parameters (USERPARAMS) of a join, whole under the text
// rule: false with the refusal.
bool UserParams(LobbyServer::Impl& server, const Session& s, uint32_t command, const char* body, std::string* params,
                Answer* refusal) {
    return server.TakeText(s, command, body, "USERPARAMS", TextKind::kMessage, kUserParamsLength, params, refusal);
}

void AddPlayer(LobbyServer::Impl& server, Session& s, Game& game, const char* body,
               const std::vector<std::string>& guests, const std::string& userParams) {
    GamePlayer player;
    player.session = s.id;
    player.persona = s.persona;
    player.userId = s.userId;
    player.gamePort = std::clamp(Number(body, "GPORT", 0), 0, 65535);
    for (const auto& shown : server.games.shownPorts)
        if (SameLobbyName(shown.first, s.persona)) player.shownPort = shown.second;
    player.userParams = userParams;
    game.players.push_back(player);
    const int32_t parent = int32_t(game.players.size()) - 1;
    for (const std::string& guest : guests)
        if (game.guests.size() < kMaxGuests) game.guests.push_back({guest, parent});
    TellUser(server, s, game.ident);
    Announce(server, game);
}

Answer Reply(uint32_t command, const Game& game) {
    std::string text = GameText(game);
    Text t;
    t.Num("GID", game.ident);
    return Answer{command, 0, std::string(t.buf) + " " + text};
}

// The game gives its place in all to a newcomer's: every player leaves it.
void EndGame(LobbyServer::Impl& server, int32_t ident, const char* why) {
    server.Log("pelld: game %d ended for a newcomer's: %s\n", ident, why);
    while (Game* game = FindGame(server.games, ident)) RemovePlayer(server, *game, game->players.size() - 1);
}

// Whether the host's new game finds a place among the games in all,
// ending another's when its holder holds the most; a game whose match is
// under way never gives way. Never one of its own address's: a place it
// gives up is no charge spent, but another player's game behind the same
// address.
bool GamePlace(LobbyServer::Impl& server, const Session& s) {
    std::vector<HeldPlace> places;
    for (const Game& g : server.games.games)
        places.push_back({server.AccountHolder(g.ownerAddress, g.ownerUser), !g.started});
    const ShareVerdict verdict = JudgeShare(places, server.AccountHolder(s.address.s_addr, s.userId),
                                            SharedBound{kMaxGames, kMaxGames / kReservedPart, false});
    if (verdict.kind == ShareVerdict::kFull) {
        server.Log("pelld: game of %s refused: the server runs %zu games, and none of another holds more than its share\n",
                   s.persona.c_str(), places.size());
        return false;
    }
    if (verdict.kind == ShareVerdict::kShed)
        EndGame(server, server.games.games[verdict.place].ident, "its maker's address made the most of the games");
    return true;
}

Answer Host(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    GamesState& state = server.games;
    const size_t made = size_t(std::count_if(state.games.begin(), state.games.end(),
                                             [&](const Game& g) { return g.ownerUser == s.userId; }));
    if (made >= kMaxGamesPerAccount) {
        server.Log("pelld: game of %s refused: it made %zu games that still run\n", s.persona.c_str(), made);
        return Answer{command, Code("full"), ""};
    }
    Answer refusal;
    std::string name = s.persona;
    if (!Field(body, "NAME", 1).empty() &&
        !server.TakeText(s, command, body, "NAME", TextKind::kTitle, kGameNameLength, &name, &refusal))
        return refusal;
    std::vector<std::string> guests;
    if (!JoinGuests(server, s, command, body, &guests, &refusal)) return refusal;
    std::string password;
    if (!GamePassword(body, &password)) return Answer{command, Code("size"), ""};
    std::string params, userParams;
    if (!server.TakeText(s, command, body, "PARAMS", TextKind::kMessage, kGameParamsLength, &params, &refusal) ||
        !UserParams(server, s, command, body, &userParams, &refusal))
        return refusal;
    if (FindGameByName(state, name)) return Answer{command, Code("dupl"), ""};
    // A game that asks for the rebroadcaster needs one (its port is 0 when it failed to open).
    if (Number(body, "GSRV", 0) != 0 && server.rebroadcaster.port == 0) return Answer{command, Code("gsrv"), ""};
    // Its place first: a host refused stays in the game it plays in.
    if (!GamePlace(server, s)) return Answer{command, Code("full"), ""};
    LeaveCurrent(server, s);
    Game game;
    game.ident = state.nextIdent++;
    game.name = name;
    game.host = game.owner = s.persona;
    game.hostSession = s.id;
    game.ownerUser = s.userId;
    game.ownerAddress = s.address.s_addr;
    game.password = password;
    game.params = params;
    game.room = Number(body, "ROOM", 0);
    game.sysflags = TagFieldGetFlags(TagFieldFind(body, "SYSFLAGS"), 0);
    game.maxSize = std::clamp(Number(body, "MAXSIZE", 2), 1, kMaxPlayers);
    game.minSize = std::clamp(Number(body, "MINSIZE", 1), 1, game.maxSize);
    game.privSlots = std::clamp(Number(body, "PRIV", 0), 0, game.maxSize);
    game.custflags = uint32_t(Number(body, "CUSTFLAGS", 0));
    game.when = int32_t(EpochSeconds());
    if (Number(body, "GSRV", 0) != 0) game.serverPort = server.rebroadcaster.port;
    game.countLie = state.countLie;
    game.countLieAtStart = state.countLieAtStart;
    state.countLie.clear();
    state.games.push_back(game);
    Game& stored = state.games.back();
    AddPlayer(server, s, stored, body, guests, userParams);
    return Reply(command, stored);
}

// Why the session may not join the game now (with `guests` of its own), or
// 0: a game under way or locked takes nobody; else the admission check.
uint32_t JoinRefusal(const Game& game, const Session& s, const char* body, size_t guests) {
    if (game.started) return Code("asta");
    if (game.sysflags & kLockedFlag) return Code("lock");
    Door door;
    door.password = game.password;
    door.hostUser = game.ownerUser;
    door.seats = std::max(1, game.maxSize - (game.serverPort != 0 ? 1 : 0));
    door.taken = int32_t(game.players.size());
    door.inside = PlayerIndex(game, s) >= 0;
    door.turnedOut = &game.turnedOut;
    return AdmissionRefusal(door, s, body, 1 + int32_t(guests));
}

Answer Join(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    GamesState& state = server.games;
    Game* current = GameOf(state, s);
    const int32_t ident = Number(body, "IDENT", -1);
    Game* game = FindGame(state, ident);
    if (!game) return Answer{command, Code("ngam"), ""};
    if (current == game) return Answer{command, Code("ingm"), ""};
    Answer refusal;
    std::vector<std::string> guests;
    std::string userParams;
    if (!JoinGuests(server, s, command, body, &guests, &refusal) ||
        !UserParams(server, s, command, body, &userParams, &refusal))
        return refusal;
    if (const uint32_t refused = JoinRefusal(*game, s, body, guests.size())) return Answer{command, refused, ""};
    if (current) {
        if (!Number(body, "FORCE_LEAVE", 0)) return Answer{command, Code("ingm"), ""};
        LeaveCurrent(server, s);
        game = FindGame(state, ident);
        if (!game) return Answer{command, Code("ngam"), ""};
    }
    AddPlayer(server, s, *game, body, guests, userParams);
    return Reply(command, *game);
}

// The game is chosen by its ident, since leaving the current one changes
// the list; and it is checked again after the leave, as a join is.
Answer QuickJoin(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    std::string userParams;
    if (Answer refusal; !UserParams(server, s, command, body, &userParams, &refusal)) return refusal;
    int32_t chosen = 0;
    for (const Game& game : server.games.games) {
        if (game.password.empty() && PlayerIndex(game, s) < 0 && JoinRefusal(game, s, body, 0) == 0 &&
            SuitsMatchup(game.sysflags, game.custflags, body)) {
            chosen = game.ident;
            break;
        }
    }
    if (chosen == 0) return Answer{command, Code("ngam"), ""};
    LeaveCurrent(server, s);
    Game* still = FindGame(server.games, chosen);
    if (still == nullptr || JoinRefusal(*still, s, body, 0) != 0) return Answer{command, Code("ngam"), ""};
    AddPlayer(server, s, *still, body, {}, userParams);
    return Reply(command, *still);
}

bool IsHost(const Game& game, const Session& s) { return game.hostSession == s.id; }

// The host starts the game's match; a started game's host may start it
// again (a new match of the same players), which its players hear as a new
// start.
Answer Start(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    Answer refusal{command, Code("ngam")};
    Game* game = NamedGame(server, s, command, body, &refusal);
    if (!game) return refusal;
    if (!IsHost(*game, s)) return Answer{command, Code("nght"), ""};
    // Starts and restarts are charged to the host, who makes them.
    if (const uint32_t refused = MatchStartRefusal(server, *game, s)) return Answer{command, refused, ""};
    // WHEN is the second the match starts; with the match's number (AUTH)
    // it names the match in its players' reports.
    game->when = int32_t(EpochSeconds());
    game->started = true;
    NoteMatchStart(server, *game, s);
    Announce(server, *game, true);
    return Answer{command, 0, GameText(*game)};
}

Answer Leave(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    Answer refusal{command, Code("ngam")};
    Game* game = NamedGame(server, s, command, body, &refusal);
    if (!game) return refusal;
    const int32_t index = PlayerIndex(*game, s);
    if (index < 0) return Answer{command, Code("join"), ""};
    if (TagFieldFind(body, "GUEST")) {
        std::string guest;
        if (!server.TakeText(s, command, body, "GUEST", TextKind::kTitle, kGuestNameLength, &guest, &refusal))
            return refusal;
        for (auto it = game->guests.begin(); it != game->guests.end(); ++it) {
            if (it->parent == index && SameLobbyName(it->name, guest)) {
                game->guests.erase(it);
                Announce(server, *game);
                Text t;
                t.Str("GUEST", guest);
                return Answer{command, 0, t.buf};
            }
        }
        return Answer{command, Code("join"), ""};
    }
    LeaveCurrent(server, s);
    return Answer{command, 0, ""};
}

Answer Set(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    Answer refusal{command, Code("ngam")};
    Game* game = NamedGame(server, s, command, body, &refusal);
    if (!game) return refusal;
    const int32_t index = PlayerIndex(*game, s);
    if (index < 0) return Answer{command, Code("invp"), ""};
    const bool hostOnly = TagFieldFind(body, "KICK") || TagFieldFind(body, "SYSFLAGS") || TagFieldFind(body, "PARAMS");
    if (hostOnly && !IsHost(*game, s)) return Answer{command, Code("nght"), ""};
    if (TagFieldFind(body, "KICK")) {
        std::string who;
        if (!server.TakeText(s, command, body, "KICK", TextKind::kPersona, kMaxPersonaText, &who, &refusal))
            return refusal;
        for (size_t i = 0; i < game->players.size(); ++i) {
            if (!SameLobbyName(game->players[i].persona, who)) continue;
            if (i == size_t(index)) return Answer{command, Code("invp"), ""};
            Text t;
            t.Num("GAME", game->ident);
            if (Session* kicked = server.FindSession(game->players[i].session)) server.Push(*kicked, Code("kick"), t.buf);
            // Turned out: the player may not come back into this game, and
            // its match gives the host no win by its absence.
            const int32_t user = game->players[i].userId;
            if (game->turnedOut.size() >= kMaxTurnedOut) game->turnedOut.erase(game->turnedOut.begin());
            game->turnedOut.push_back(user);
            MatchPlayerRemoved(server, game->ident, user);
            RemovePlayer(server, *game, i);
            return Answer{command, 0, GameText(*game)};
        }
        return Answer{command, Code("invp"), ""};
    }
    std::string params, userParams;
    const bool newParams = TagFieldFind(body, "PARAMS") != nullptr;
    const bool newUserParams = TagFieldFind(body, "USERPARAMS") != nullptr;
    if ((newParams &&
         !server.TakeText(s, command, body, "PARAMS", TextKind::kMessage, kGameParamsLength, &params, &refusal)) ||
        (newUserParams && !UserParams(server, s, command, body, &userParams, &refusal)))
        return refusal;
    NoteGameTraffic(server, game->ident);
    if (TagFieldFind(body, "SYSFLAGS")) game->sysflags = TagFieldGetFlags(TagFieldFind(body, "SYSFLAGS"), game->sysflags);
    if (newParams) game->params = params;
    if (newUserParams) game->players[size_t(index)].userParams = userParams;
    Announce(server, *game);
    return Answer{command, 0, GameText(*game)};
}

// Only the host of the game invites, and only a persona that is here and
// not playing in it yet; the invitation goes to that persona alone.
Answer Invite(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    Game* game = FindGame(server.games, Number(body, "IDENT", -1));
    if (!game || PlayerIndex(*game, s) < 0) return Answer{command, Code("ngam"), ""};
    if (!IsHost(*game, s)) return Answer{command, Code("nght"), ""};
    std::string persona;
    if (Answer refusal; !server.TakeText(s, command, body, "PERS", TextKind::kPersona, kMaxPersonaText, &persona, &refusal))
        return refusal;
    Session* invited = server.SignedIn(persona);
    if (!invited) return Answer{command, Code("uusr"), ""};
    if (PlayerIndex(*game, *invited) >= 0) return Answer{command, Code("ingm"), ""};
    std::string text;
    if (Answer refusal; !server.TakeText(s, command, body, "TEXT", TextKind::kMessage, 1023, &text, &refusal))
        return refusal;
    if (Answer refusal; server.MessageRefused(*invited, command, &refusal)) return refusal;
    auto& invites = server.games.invites;
    invites.erase(std::remove_if(invites.begin(), invites.end(),
                                 [&](const GameInvite& invite) {
                                     return invite.game == game->ident && invite.fromUser == s.userId &&
                                            invite.toUser == invited->userId;
                                 }),
                  invites.end());
    // The invitations in all: a friend's of the invited counts as established.
    const auto holder = [&](uint32_t address, int32_t from, int32_t to) {
        const std::string fromName = server.server.Accounts().NameOfUser(from);
        Account inviter;
        const bool friendOf = server.server.Accounts().Find(fromName, &inviter) &&
                              server.Listed(server.server.Accounts().NameOfUser(to), {"FRIEND", "FRIENDS"}, inviter.persona);
        return server.AccountHolder(address, from, friendOf);
    };
    std::vector<HeldPlace> places;
    for (const GameInvite& invite : invites) places.push_back({holder(invite.fromAddress, invite.fromUser, invite.toUser)});
    const ShareVerdict verdict = JudgeShare(places, holder(s.address.s_addr, s.userId, invited->userId),
                                            SharedBound{kMaxInvites, kMaxInvites / kReservedPart});
    if (verdict.kind == ShareVerdict::kFull) {
        server.Log("pelld: invitation of %s refused: %zu wait for an answer, and none of another holds more than its share\n",
                   s.persona.c_str(), invites.size());
        return Answer{command, Code("full"), ""};
    }
    if (verdict.kind == ShareVerdict::kShed) invites.erase(invites.begin() + long(verdict.place));
    invites.push_back(GameInvite{game->ident, s.persona, s.userId, invited->userId, s.address.s_addr});
    Text t;
    t.Str("FROM", s.persona).Num("IDENT", game->ident).Str("NAME", game->name).Str("TEXT", text);
    server.Push(*invited, Code("ginv"), t.buf);
    Text reply;
    reply.Num("IDENT", game->ident);
    return Answer{command, 0, reply.buf};
}

// The answer goes back to the host who invited; it is taken only for an
// invitation that waits for this persona.
Answer AnswerInvite(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    const int32_t ident = Number(body, "IDENT", -1);
    std::string host;
    if (Answer refusal; !server.TakeText(s, command, body, "PERS", TextKind::kPersona, kMaxPersonaText, &host, &refusal))
        return refusal;
    auto& invites = server.games.invites;
    const auto found = std::find_if(invites.begin(), invites.end(), [&](const GameInvite& invite) {
        return invite.game == ident && invite.toUser == s.userId && SameLobbyName(invite.from, host);
    });
    if (found == invites.end()) return Answer{command, Code("ninv"), ""};
    const GameInvite invite = *found;
    invites.erase(found);
    const bool accepted = Number(body, "ANSW", 0) != 0;
    if (accepted && !FindGame(server.games, ident)) return Answer{command, Code("ngam"), ""};
    Text t;
    t.Str("FROM", s.persona).Num("IDENT", ident).Num("ANSW", accepted ? 1 : 0);
    if (Session* inviter = server.SessionOfUser(invite.fromUser)) server.Push(*inviter, Code("gans"), t.buf);
    Text reply;
    reply.Num("IDENT", ident);
    return Answer{command, 0, reply.buf};
}

Answer OfflineGame(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    Game game;
    game.ident = server.games.nextIdent++;
    game.name = "offline-" + std::to_string(game.ident);
    game.host = game.owner = s.persona;
    game.hostSession = s.id;
    game.ownerUser = s.userId;
    game.sysflags = TagFieldGetFlags(TagFieldFind(body, "SYSFLAGS"), 0);
    if (Answer refusal;
        !server.TakeText(s, command, body, "PARAMS", TextKind::kMessage, kGameParamsLength, &game.params, &refusal))
        return refusal;
    game.minSize = game.maxSize = 1;
    game.when = int32_t(EpochSeconds());
    game.started = true;
    GamePlayer player;
    player.session = s.id;
    player.persona = s.persona;
    player.userId = s.userId;
    game.players.push_back(player);
    server.delayed.push_back(Delayed{NowMs(), s.id, server.Encode(Code("play"), 0, 0, GameText(game, true).c_str())});
    return Reply(command, game);
}

}  // namespace

bool SuitsMatchup(uint32_t sysflags, uint32_t custflags, const char* request) {
    const uint32_t sysmask = TagFieldGetFlags(TagFieldFind(request, "SYSMASK"), 0);
    if ((sysflags & sysmask) != (TagFieldGetFlags(TagFieldFind(request, "SYSFLAGS"), 0) & sysmask)) return false;
    const uint32_t custmask = uint32_t(Number(request, "CUSTMASK", 0));
    return (custflags & custmask) == (uint32_t(Number(request, "CUSTFLAGS", 0)) & custmask);
}

bool ServeGames(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body, Answer* answer) {
    switch (command) {
    case Code("ghst"): *answer = Host(server, s, command, body); return true;
    case Code("gjon"): *answer = Join(server, s, command, body); return true;
    case Code("gqwk"): *answer = QuickJoin(server, s, command, body); return true;
    case Code("gsta"): *answer = Start(server, s, command, body); return true;
    case Code("glev"): *answer = Leave(server, s, command, body); return true;
    case Code("gset"): *answer = Set(server, s, command, body); return true;
    case Code("gcre"): *answer = OfflineGame(server, s, command, body); return true;
    case Code("ginv"): *answer = Invite(server, s, command, body); return true;
    case Code("gans"): *answer = AnswerInvite(server, s, command, body); return true;
    default: return false;
    }
}

void CloseGamesSession(LobbyServer::Impl& server, Session& session) {
    auto& searches = server.games.searches;
    searches.erase(std::remove_if(searches.begin(), searches.end(),
                                  [&](const OpenSearch& open) { return open.session == session.id; }),
                   searches.end());
    LeaveCurrent(server, session, false);
}

int32_t GameOfSession(const GamesState& games, uint64_t session) {
    for (const Game& g : games.games)
        for (const GamePlayer& p : g.players)
            if (p.session == session) return g.ident;
    return 0;
}

std::string DescribeGame(const Game& game) { return GameText(game); }

bool ShowGamePort(GamesState& games, const std::string& persona, int32_t port) {
    auto& shown = games.shownPorts;
    const auto same = [&](const std::pair<std::string, int32_t>& entry) { return SameLobbyName(entry.first, persona); };
    shown.erase(std::remove_if(shown.begin(), shown.end(), same), shown.end());
    if (port != 0) {
        if (shown.size() >= kMaxShownPorts) return false;
        shown.emplace_back(persona, port);
    }
    for (Game& g : games.games)
        for (GamePlayer& p : g.players)
            if (SameLobbyName(p.persona, persona)) p.shownPort = port;
    return true;
}

}  // namespace pelld
