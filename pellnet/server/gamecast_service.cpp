/*
 * Answers the four gamecast commands: a search for started games by persona, subscribing to a
 * game, unsubscribing, and a player's update passed on to the game's watchers. ServeGamecast picks
 * the handler, and the handlers share one flat list of session and game pairs in server.gamecast.
 * The number of pairs for a game decides when its players are told: '$sup' when the first watcher
 * comes, '$nup' when the last one goes. Broadcasts also fill the recent opponents that a later
 * search can draw on, and CloseGamecast takes a session's pairs out of the list.
 */
#include "pellnet/server/gamecast_service.h"

#include "pellnet/gamecastapi.h"
#include "pellnet/server/lobby_server_impl.h"

namespace pelld {
namespace {

// Subscriptions of one watcher, watchers of one game, and the opponents a
// persona remembers.
constexpr size_t kMaxSubscriptions = 16;
constexpr size_t kMaxViewers = 32;
constexpr size_t kMaxRecentOpponents = 10;
// The longest update a watcher is sent, as its push holds it.
constexpr size_t kMaxGamecastUpdate = kMaxText / 2;

int32_t Number(const char* body, const char* key, int32_t fallback) {
    return TagFieldGetNumber(TagFieldFind(body, key), fallback);
}

// Null stands both for an unknown ident and for a game not yet started. The pointer leads into the
// server's own list, so it holds only as long as that list is unchanged.
const Game* FindStarted(const LobbyServer::Impl& server, int32_t ident) {
    for (const Game& game : server.games.games)
        if (game.ident == ident && game.started) return &game;
    return nullptr;
}

// Counted afresh from the list on each call, so no separate counter has to be kept in step with
// it.
size_t Viewers(const GamecastState& state, int32_t ident) {
    size_t n = 0;
    for (const GamecastSubscription& s : state.subscriptions) n += s.ident == ident ? 1 : 0;
    return n;
}

// '$sup' or '$nup' to the players of a game.
void TellPlayers(LobbyServer::Impl& server, int32_t ident, uint32_t type) {
    const Game* game = FindStarted(server, ident);
    // With no started game of this ident there is nobody to tell, and the notice is dropped
    // silently.
    if (game == nullptr) return;
    Text t;
    t.Num("IDENT", ident);
    for (const GamePlayer& player : game->players)
        if (Session* s = server.FindSession(player.session)) server.Push(*s, type, t.buf);
}

// The pair goes first and the count follows, so zero means the last watcher has left. '$nup' is
// sent whenever none remain, even if nothing was erased, so callers pass only pairs they found in
// the list.
void Unsubscribe(LobbyServer::Impl& server, uint64_t session, int32_t ident) {
    auto& subs = server.gamecast.subscriptions;
    subs.erase(std::remove_if(subs.begin(), subs.end(),
                              [&](const GamecastSubscription& s) { return s.session == session && s.ident == ident; }),
               subs.end());
    if (Viewers(server.gamecast, ident) == 0) TellPlayers(server, ident, Code("$nup"));
}

bool Contains(const std::vector<std::string>& names, const std::string& persona) {
    for (const std::string& name : names)
        if (SameLobbyName(name, persona)) return true;
    return false;
}

// The personas whose games a search shows, by its TYPE.
bool SearchedPersonas(LobbyServer::Impl& server, Session& s, const char* body, std::vector<std::string>* personas) {
    // False is kept for an unknown TYPE, which Search refuses with 'parm'. A view, board or list
    // that doesn't exist returns true with no personas, so the search succeeds with COUNT 0.
    switch (Number(body, "TYPE", -1)) {
        case GAMECAST_SEARCH_RANKING: {
            auto set = server.ranking.sets.find(Field(body, "VIEW", 31));
            if (set == server.ranking.sets.end()) return true;
            // Boards are keyed by the three numbers joined with dots: CI 1, II 0 and VI 2 give
            // "1.0.2".
            const std::string board = std::to_string(Number(body, "CI", 0)) + "." + std::to_string(Number(body, "II", 0)) +
                                      "." + std::to_string(Number(body, "VI", 0));
            auto rows = set->second.boards.find(board);
            if (rows == set->second.boards.end()) return true;
            // Negative values become 0, and 64 bits keep start + range from overflowing when both
            // are near the 32-bit limit. START 10 with RANGE 5 on a board of 12 rows reads rows 10
            // and 11. A row without a persona is skipped but still uses up its place in the range.
            const int64_t start = std::max(0, Number(body, "START", 0));
            const int64_t range = std::max(0, Number(body, "RANGE", 0));
            const std::vector<RankingRow>& all = rows->second.rows;
            for (int64_t i = start; i < start + range && i < int64_t(all.size()); ++i)
                if (!all[size_t(i)].persona.empty()) personas->push_back(all[size_t(i)].persona);
            return true;
        }
        case GAMECAST_SEARCH_RECENT_OPPONENTS: {
            auto recent = server.gamecast.recentOpponents.find(s.persona);
            if (recent != server.gamecast.recentOpponents.end())
                personas->assign(recent->second.begin(), recent->second.end());
            return true;
        }
        case GAMECAST_SEARCH_USER_RECORD: {
            const std::string tag = Field(body, "TAG", 15);
            // These lists belong to the account, while recent opponents are kept by persona.
            auto account = server.lists.find(s.account);
            if (account == server.lists.end()) return true;
            auto list = account->second.find(tag);
            if (list != account->second.end()) *personas = list->second;
            return true;
        }
        default:
            return false;
    }
}

Answer Search(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    std::vector<std::string> personas;
    if (!SearchedPersonas(server, s, body, &personas)) return Answer{command, Code("parm"), ""};
    const uint32_t mask = uint32_t(Number(body, "CUSTMASK", 0));
    const uint32_t flags = uint32_t(Number(body, "CUSTFLAGS", 0));
    int32_t found = 0;
    for (const Game& game : server.games.games) {
        if (found >= LOBBYAPI_GAME_MAX_SEARCH_COUNT) break;
        // Only the bits set in the mask are compared. With mask 6 and flags 5, bit 4 must be set
        // and bit 2 clear, so sysflags 12 matches and 6 does not; mask 0 accepts every started
        // game.
        if (!game.started || (game.sysflags & mask) != (flags & mask)) continue;
        bool shown = false;
        for (const GamePlayer& player : game.players) shown = shown || Contains(personas, player.persona);
        if (!shown) continue;
        Text t;
        // COUNT here is the game's number of players, numbered from OPPO0; in the answer below it
        // is the number of games queued.
        t.Num("IDENT", game.ident).Num("COUNT", int32_t(game.players.size()));
        for (size_t i = 0; i < game.players.size(); ++i)
            t.Str(("OPPO" + std::to_string(i)).c_str(), game.players[i].persona);
        // Queued behind the answer: the watcher counts them after it.
        server.delayed.push_back(Delayed{NowMs(), s.id, server.Encode(Code("+gam"), 0, 0, t.buf)});
        ++found;
    }
    Text t;
    t.Num("COUNT", found);
    return Answer{command, 0, t.buf};
}

Answer Subscribe(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    const int32_t ident = Number(body, "IDENT", 0);
    if (FindStarted(server, ident) == nullptr) return Answer{command, Code("igam"), ""};
    size_t mine = 0;
    for (const GamecastSubscription& sub : server.gamecast.subscriptions) {
        if (sub.session != s.id) continue;
        // Tested inside the loop, so repeating a subscription gives 'asub' even to a watcher who
        // is already at the limit.
        if (sub.ident == ident) return Answer{command, Code("asub"), ""};
        ++mine;
    }
    if (mine >= kMaxSubscriptions) return Answer{command, Code("mxsu"), ""};
    // The game's viewers are shared (shared_bound.h), a quarter kept for
    // established accounts: a crowd of watchers gives way to a newcomer.
    std::vector<HeldPlace> places;
    // Runs parallel to places: verdict.place is used as an index here, so both must grow together.
    // A watcher whose session is not found still takes a place, under an empty holder.
    std::vector<uint64_t> watchers;
    for (const GamecastSubscription& sub : server.gamecast.subscriptions) {
        if (sub.ident != ident) continue;
        const Session* watcher = server.FindSession(sub.session);
        places.push_back({watcher ? server.AccountHolder(watcher->address.s_addr, watcher->userId) : PlaceHolder{}});
        watchers.push_back(sub.session);
    }
    const ShareVerdict verdict = JudgeShare(places, server.AccountHolder(s.address.s_addr, s.userId),
                                            SharedBound{kMaxViewers, kMaxViewers / 4});
    if (verdict.kind == ShareVerdict::kFull) return Answer{command, Code("mxvw"), ""};
    if (verdict.kind == ShareVerdict::kShed) {
        server.Log("pelld: a viewer of game %d gives way to %s: its address watched the most\n", ident, s.persona.c_str());
        Unsubscribe(server, watchers[verdict.place], ident);
    }
    // Counted after any shedding and before the new pair is added, so zero means this watcher is
    // the first.
    const size_t viewers = Viewers(server.gamecast, ident);
    server.gamecast.subscriptions.push_back(GamecastSubscription{s.id, ident});
    if (viewers == 0) TellPlayers(server, ident, Code("$sup"));
    return Answer{command, 0, ""};
}

Answer Unsubscribe(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    const int32_t ident = Number(body, "IDENT", 0);
    for (const GamecastSubscription& sub : server.gamecast.subscriptions)
        if (sub.session == s.id && sub.ident == ident) {
            // Unsubscribe erases from the list this loop walks, so the handler must return at
            // once.
            Unsubscribe(server, s.id, ident);
            return Answer{command, 0, ""};
        }
    return Answer{command, Code("nsub"), ""};
}

void RememberOpponents(GamecastState& state, const Game& game) {
    for (const GamePlayer& player : game.players) {
        std::deque<std::string>& recent = state.recentOpponents[player.persona];
        for (const GamePlayer& other : game.players) {
            if (SameLobbyName(other.persona, player.persona)) continue;
            // Taking the name out before putting it in front keeps the newest first without
            // repeats: A, B, C becomes C, A, B after meeting C again. An eleventh name pushes out
            // the oldest.
            recent.erase(std::remove(recent.begin(), recent.end(), other.persona), recent.end());
            recent.push_front(other.persona);
            if (recent.size() > kMaxRecentOpponents) recent.pop_back();
        }
    }
}

// An update of the sender's started game goes to its watchers.
Answer Broadcast(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    const Game* game = nullptr;
    for (const Game& g : server.games.games)
        for (const GamePlayer& player : g.players)
            if (g.started && player.session == s.id) game = &g;
    if (game == nullptr) return Answer{command, Code("igam"), ""};
    // Done before the viewer check, so opponents are remembered even when the update ends in
    // 'novw'.
    RememberOpponents(server.gamecast, *game);
    if (Viewers(server.gamecast, game->ident) == 0) return Answer{command, Code("novw"), ""};
    const bool isFinal = Number(body, "FINAL", 0) != 0;
    Text t;
    t.Num("IDENT", game->ident).Num("FINAL", isFinal ? 1 : 0);
    // UPDATE is optional; without it watchers get just IDENT and FINAL. A refused text returns
    // before anything is pushed or erased, so even a final update then leaves the subscriptions in
    // place.
    if (TagFieldFind(body, "UPDATE") != nullptr) {
        std::string update;
        if (Answer refusal;
            !server.TakeText(s, command, body, "UPDATE", TextKind::kMessage, kMaxGamecastUpdate, &update, &refusal))
            return refusal;
        t.Str("UPDATE", update);
    }
    const int32_t ident = game->ident;
    // The ids are copied first, so the pushes don't depend on the subscription list staying
    // unchanged.
    std::vector<uint64_t> watchers;
    for (const GamecastSubscription& sub : server.gamecast.subscriptions)
        if (sub.ident == ident) watchers.push_back(sub.session);
    for (uint64_t id : watchers)
        if (Session* watcher = server.FindSession(id)) server.Push(*watcher, Code("$cas"), t.buf);
    // A final update ends the watching: all the game's pairs go in one pass, and the players get a
    // single '$nup'.
    if (isFinal) {
        auto& subs = server.gamecast.subscriptions;
        subs.erase(std::remove_if(subs.begin(), subs.end(), [&](const GamecastSubscription& sub) { return sub.ident == ident; }),
                   subs.end());
        TellPlayers(server, ident, Code("$nup"));
    }
    return Answer{command, 0, ""};
}

}  // namespace

// False means the command is none of these four, and *answer is left untouched.
bool ServeGamecast(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body, Answer* answer) {
    if (command == Code("gcse")) {
        *answer = Search(server, s, command, body);
    } else if (command == Code("gcsu")) {
        *answer = Subscribe(server, s, command, body);
    } else if (command == Code("gcun")) {
        *answer = Unsubscribe(server, s, command, body);
    } else if (command == Code("gcno")) {
        *answer = Broadcast(server, s, command, body);
    } else {
        return false;
    }
    return true;
}

void CloseGamecast(LobbyServer::Impl& server, Session& s) {
    // Collected beforehand because each Unsubscribe erases from the list being read.
    std::vector<int32_t> idents;
    for (const GamecastSubscription& sub : server.gamecast.subscriptions)
        if (sub.session == s.id) idents.push_back(sub.ident);
    for (int32_t ident : idents) Unsubscribe(server, s.id, ident);
}

}  // namespace pelld
