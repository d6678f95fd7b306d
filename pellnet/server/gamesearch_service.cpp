#include "pellnet/server/gamesearch_service.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pellnet/server/lobby_server_impl.h"

namespace pelld {
namespace {

constexpr int32_t kMaxResults = 100;

int32_t Number(const char* body, const char* key, int32_t fallback) {
    return TagFieldGetNumber(TagFieldFind(body, key), fallback);
}

// A game's name and session text, as a look-up gives them: whole, never
// cut to another game's.
constexpr size_t kGameNameLength = 35;
constexpr size_t kGameSessionLength = 63;

Answer GetGame(LobbyServer::Impl& server, const Session& s, uint32_t command, const char* body) {
    const bool byIdent = TagFieldFind(body, "IDENT") != nullptr;
    std::string name, session;
    if (Answer refusal;
        !server.TakeLookupName(s, command, body, "NAME", TextKind::kTitle, kGameNameLength, &name, &refusal) ||
        !server.TakeLookupName(s, command, body, "SESS", TextKind::kPersona, kGameSessionLength, &session, &refusal))
        return refusal;
    if (!byIdent && name.empty() && session.empty()) return Answer{command, Code("miss"), ""};
    const int32_t ident = Number(body, "IDENT", -1);
    for (const Game& game : server.games.games) {
        const bool match = byIdent ? game.ident == ident
                           : !name.empty() ? SameLobbyName(game.name, name)
                                           : "pelld-" + std::to_string(game.ident) == session;
        if (match) return Answer{command, 0, DescribeGame(game)};
    }
    return Answer{command, Code("ugam"), ""};
}

bool Matches(const Game& game, const char* body, const std::string& name) {
    const uint32_t flags = TagFieldGetFlags(TagFieldFind(body, "SYSFLAGS"), 0);
    const uint32_t mask = TagFieldGetFlags(TagFieldFind(body, "SYSMASK"), 0);
    if ((game.sysflags & mask) != (flags & mask)) return false;
    const int32_t minimum = Number(body, "MINSIZE", 0);
    const int32_t maximum = Number(body, "MAXSIZE", 0);
    if (minimum > 0 && game.maxSize < minimum) return false;
    if (maximum > 0 && game.maxSize > maximum) return false;
    if (!name.empty() && !SameLobbyName(game.name, name)) return false;
    const int32_t room = Number(body, "ROOM", 0);
    return room == 0 || game.room == room;
}

Answer Search(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    Text t;
    if (Number(body, "CANCEL", 0) == 1) {
        t.Num("COUNT", 0);
        return Answer{command, 0, t.buf};
    }
    std::string name;
    if (Answer refusal;
        !server.TakeLookupName(s, command, body, "NAME", TextKind::kTitle, kGameNameLength, &name, &refusal))
        return refusal;
    const int32_t start = std::max(0, Number(body, "START", 0));
    const int32_t wanted = std::clamp(Number(body, "COUNT", kMaxResults), 0, kMaxResults);
    int32_t skipped = 0;
    int32_t found = 0;
    for (const Game& game : server.games.games) {
        if (found >= wanted) break;
        if (game.started || !Matches(game, body, name)) continue;
        if (skipped++ < start) continue;
        // Queued behind the answer: the searcher counts them after it.
        server.delayed.push_back(Delayed{NowMs(), s.id, server.Encode(Code("+gam"), 0, 0, DescribeGame(game).c_str())});
        server.NoteListed(s, game.ident, 1);  // its client hears of the game: its end is told to it too
        ++found;
    }
    t.Num("COUNT", found);
    return Answer{command, 0, t.buf};
}

void EndOpenSearch(GamesState& games, uint64_t session) {
    games.searches.erase(std::remove_if(games.searches.begin(), games.searches.end(),
                                        [&](const OpenSearch& open) { return open.session == session; }),
                         games.searches.end());
}

// The oldest open search of another signed-in user whose game would suit
// this matchup (`body`) hosts that game (its user leaves the game it was in,
// as a matchup does); false when there is none or its game cannot be hosted.
bool HostAnOpenSearch(LobbyServer::Impl& server, const Session& s, const char* body) {
    GamesState& games = server.games;
    const auto suits = [&](const OpenSearch& open) {
        const char* request = open.request.c_str();
        return open.session != s.id &&
               SuitsMatchup(TagFieldGetFlags(TagFieldFind(request, "SYSFLAGS"), 0),
                            uint32_t(Number(request, "CUSTFLAGS", 0)), body);
    };
    while (!games.searches.empty()) {
        auto other = std::find_if(games.searches.begin(), games.searches.end(), suits);
        if (other == games.searches.end()) return false;
        const OpenSearch open = *other;
        games.searches.erase(other);
        Session* waiting = server.FindSession(open.session);
        if (waiting == nullptr || !waiting->loggedIn) continue;
        Answer hosted;
        ServeGames(server, *waiting, Code("ghst"), open.request.c_str(), &hosted);
        if (hosted.code == 0) return true;
    }
    return false;
}

// A matchup joins an open game that suits it when there is one, else meets
// another open search whose game suits it; otherwise the search stays open
// on the client's side until it gives up and ends it (MODE 3). Each matchup
// is logged with the filters and the game's own matchup values it carries.
Answer QuickMatch(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body) {
    if (Number(body, "MODE", 2) == 3) {
        EndOpenSearch(server.games, s.id);
        for (const Game& game : server.games.games)
            for (const GamePlayer& player : game.players)
                if (player.session == s.id) return Answer{command, Code("ingm"), ""};
        return Answer{command, 0, ""};
    }
    server.Log("pelld: %s asks a matchup: SYSFLAGS=%#x SYSMASK=%#x CUSTFLAGS=%d QS1=%d QS2=%d QS3=%d QS4=%d\n",
               s.persona.c_str(), unsigned(TagFieldGetFlags(TagFieldFind(body, "SYSFLAGS"), 0)),
               unsigned(TagFieldGetFlags(TagFieldFind(body, "SYSMASK"), 0)), Number(body, "CUSTFLAGS", 0), Number(body, "QS1", -1),
               Number(body, "QS2", -1), Number(body, "QS3", -1), Number(body, "QS4", -1));
    EndOpenSearch(server.games, s.id);
    Answer joined;
    ServeGames(server, s, command, body, &joined);
    if (joined.code == Code("ngam") && HostAnOpenSearch(server, s, body))
        ServeGames(server, s, command, body, &joined);
    if (joined.code != Code("ngam")) return joined;
    // The hosted game takes the searcher's own name: its request names none.
    std::vector<char> request(strlen(body) + 64, '\0');
    TagFieldDupl(request.data(), int32_t(request.size()), body);
    TagFieldDelete(request.data(), "NAME");
    server.games.searches.push_back(OpenSearch{s.id, request.data()});
    Text t;
    t.Num("MAXSIZE", Number(body, "MAXSIZE", 2)).Num("PRIV", Number(body, "PRIV", 0));
    return Answer{command, 0, t.buf};
}

}  // namespace

bool ServeGameSearch(LobbyServer::Impl& server, Session& s, uint32_t command, const char* body, Answer* answer) {
    switch (command) {
    case Code("gget"): *answer = GetGame(server, s, command, body); return true;
    case Code("gsea"): *answer = Search(server, s, command, body); return true;
    case Code("gqwk"): *answer = QuickMatch(server, s, command, body); return true;
    default: return false;
    }
}

}  // namespace pelld
