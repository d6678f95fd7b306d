// pelld's count of played matches; see match_results.h.
#include "pellnet/server/match_results.h"

#include "pellnet/server/league_service.h"
#include "pellnet/server/lobby_server_impl.h"
#include "pellnet/server/ranking_service.h"

namespace pelld {
namespace {

// Scores beyond this are no score a game gives: such a report is refused.
constexpr int32_t kMaxScore = 1000000;

bool SamePersona(const std::string& a, const std::string& b) { return LobbyNameCmp(a.c_str(), b.c_str()) == 0; }

int MatchPlayer(const PlayedMatch& match, const std::string& persona) {
    for (int i = 0; i < 2; ++i)
        if (SamePersona(match.players[i], persona)) return i;
    return -1;
}

// The report's word in the match's player order; false when it does not
// describe this match (other players, no start time, no scores).
bool ReadReport(const PlayedMatch& match, const char* report, MatchReport* out) {
    const char* when = TagFieldFind(report, "WHEN");
    if (when == nullptr || TagFieldGetEpoch(when, 0) != match.when) return false;
    const std::string names[2] = {Field(report, "NAME0", 31), Field(report, "NAME1", 31)};
    const int first = MatchPlayer(match, names[0]);
    const int second = MatchPlayer(match, names[1]);
    if (first < 0 || second < 0 || first == second) return false;
    const char* scoreKeys[2] = {"SCORE0", "SCORE1"};
    const char* vanishKeys[2] = {"DISC0", "DISC1"};
    const int order[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const int32_t score = TagFieldGetNumber(TagFieldFind(report, scoreKeys[i]), -1);
        if (score < 0 || score > kMaxScore) return false;
        out->score[order[i]] = score;
        out->vanished[order[i]] = TagFieldGetNumber(TagFieldFind(report, vanishKeys[i]), 0) != 0;
    }
    if (TagFieldGetNumber(TagFieldFind(report, "GTYP"), 0) == 1) out->league = Field(report, "OLID", 31);
    out->in = true;
    return true;
}

bool Agree(const MatchReport& a, const MatchReport& b) {
    return a.score[0] == b.score[0] && a.score[1] == b.score[1] && a.vanished[0] == b.vanished[0] &&
           a.vanished[1] == b.vanished[1] && a.league == b.league;
}

// The result one report gives: a player who vanished mid-match forfeits
// (the score stood when they went); else the scores decide. False when it
// marks both players vanished, which gives nobody the win.
bool ResultOf(const PlayedMatch& match, const MatchReport& report, MatchResult* result) {
    if (report.vanished[0] && report.vanished[1]) return false;
    result->players[0] = match.players[0];
    result->players[1] = match.players[1];
    result->score[0] = report.score[0];
    result->score[1] = report.score[1];
    result->league = report.league;
    if (report.vanished[0] || report.vanished[1])
        result->winner = report.vanished[0] ? 1 : 0;
    else
        result->winner = report.score[0] > report.score[1] ? 0 : report.score[0] < report.score[1] ? 1 : -1;
    return true;
}

void Disputed(LobbyServer::Impl& impl, PlayedMatch& match, const char* why) {
    match.settled = true;
    impl.Log("pelld: match %d of %s and %s disputed (%s): no result\n", match.game, match.players[0].c_str(),
             match.players[1].c_str(), why);
}

// The match is decided on `report` (both players' word, or the only one).
void Settle(LobbyServer::Impl& impl, PlayedMatch& match, const MatchReport& report, const char* how) {
    MatchResult result;
    if (!ResultOf(match, report, &result)) return Disputed(impl, match, "both players marked vanished");
    match.settled = true;
    CountMatchResult(impl.ranking, impl.statbooks, result);
    CountLeagueResult(impl.league, result);
    impl.Log("pelld: match %d: %s %d, %s %d (%s), %s\n", match.game, match.players[0].c_str(), result.score[0],
             match.players[1].c_str(), result.score[1],
             result.winner < 0 ? "a draw" : result.winner == 0 ? "the first wins" : "the second wins", how);
}

// The player is in the match's game with the session that played it, and
// was heard within the report bound.
bool PresentAndActive(LobbyServer::Impl& impl, const PlayedMatch& match, int player, int64_t nowMs) {
    const Session* s = impl.FindSession(match.sessions[player]);
    return s != nullptr && !s->closing && GameOfSession(impl.games, s->id) == match.game &&
           nowMs - s->lastHeard < impl.matchResults.reportWaitMs;
}

// Decides what can be decided now: both reports in, or one report and the
// other player gone of its own accord, or absent or silent past the bound.
void TrySettle(LobbyServer::Impl& impl, PlayedMatch& match, int64_t nowMs) {
    if (match.settled) return;
    const MatchReport* reports = match.reports;
    if (reports[0].in && reports[1].in) {
        if (Agree(reports[0], reports[1])) return Settle(impl, match, reports[0], "both reports agree");
        const bool eachBlamesTheOther = reports[0].vanished[1] && reports[1].vanished[0];
        return Disputed(impl, match, eachBlamesTheOther ? "each marked the other vanished" : "the reports disagree");
    }
    for (int i = 0; i < 2; ++i) {
        if (!reports[i].in || reports[1 - i].in) continue;
        if (match.left[1 - i]) return Settle(impl, match, reports[i], "one report, the other player signed out or left");
        const int64_t evidence = std::max(match.firstReportMs, match.lastTrafficMs);
        if (nowMs - evidence >= impl.matchResults.reportWaitMs && !PresentAndActive(impl, match, 1 - i, nowMs))
            return Settle(impl, match, reports[i], "one report, the other player sent none in time");
    }
}

}  // namespace

uint32_t MatchStartRefusal(LobbyServer::Impl& impl, const Game& game) {
    if (game.players.size() != 2) return 0;
    for (const GamePlayer& player : game.players) {
        if (!impl.matchResults.starts[player.userId].Ready(NowMs(), kMatchStartsPerMinute / 60.0, kMatchStartsAtOnce)) {
            impl.Log("pelld: match of game %d refused: %s started as many matches as one may in a while\n", game.ident,
                     player.persona.c_str());
            return Code("rate");
        }
    }
    for (const GamePlayer& player : game.players) {
        size_t open = 0;
        for (const PlayedMatch& match : impl.matchResults.matches)
            open += !match.settled && (match.users[0] == player.userId || match.users[1] == player.userId);
        if (open >= kMaxOpenMatchesPerAccount) {
            impl.Log("pelld: match of game %d refused: %s has %zu matches without a result\n", game.ident,
                     player.persona.c_str(), open);
            return Code("full");
        }
    }
    return 0;
}

void NoteMatchStart(LobbyServer::Impl& impl, const Game& game) {
    if (game.players.size() != 2) return;
    auto& matches = impl.matchResults.matches;
    if (matches.size() >= kMaxRememberedMatches) {
        auto gone = std::find_if(matches.begin(), matches.end(), [](const PlayedMatch& m) { return m.settled; });
        if (gone == matches.end()) {
            gone = matches.begin();
            impl.Log("pelld: match %d of %s and %s forgotten unsettled: too many matches without a result\n",
                     gone->game, gone->players[0].c_str(), gone->players[1].c_str());
        }
        matches.erase(gone);
    }
    for (const GamePlayer& player : game.players)
        impl.matchResults.starts[player.userId].Take(NowMs(), kMatchStartsPerMinute / 60.0, kMatchStartsAtOnce);
    PlayedMatch match;
    match.game = game.ident;
    match.when = uint32_t(game.when);
    match.lastTrafficMs = NowMs();
    for (int i = 0; i < 2; ++i) {
        match.players[i] = game.players[size_t(i)].persona;
        match.users[i] = game.players[size_t(i)].userId;
        match.sessions[i] = game.players[size_t(i)].session;
    }
    matches.push_back(match);
}

void NoteGameTraffic(LobbyServer::Impl& impl, int32_t game) {
    const int64_t now = NowMs();
    for (PlayedMatch& match : impl.matchResults.matches)
        if (!match.settled && match.game == game) match.lastTrafficMs = now;
}

uint32_t TakeMatchReport(LobbyServer::Impl& impl, const Session& reporter, const char* report) {
    // The newest match of this player's account that the report describes.
    auto& matches = impl.matchResults.matches;
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        PlayedMatch& match = *it;
        const int self = match.users[0] == reporter.userId ? 0 : match.users[1] == reporter.userId ? 1 : -1;
        MatchReport word;
        if (self < 0 || !ReadReport(match, report, &word)) continue;
        if (match.reports[self].in || match.settled) {
            impl.Log("pelld: report of %s on match %d ignored: %s\n", reporter.persona.c_str(), match.game,
                     match.reports[self].in ? "reported already" : "decided already");
            return Code("dupl");
        }
        match.reports[self] = word;
        if (match.firstReportMs == 0) match.firstReportMs = NowMs();
        TrySettle(impl, match, NowMs());
        return 0;
    }
    impl.Log("pelld: report of %s ignored: no match of %s that pelld hosted\n", reporter.persona.c_str(),
             reporter.persona.c_str());
    return Code("ngam");
}

void MatchPlayerLeft(LobbyServer::Impl& impl, int32_t game, uint64_t session) {
    for (PlayedMatch& match : impl.matchResults.matches) {
        if (match.settled || match.game != game) continue;
        for (int i = 0; i < 2; ++i)
            if (match.sessions[i] == session) match.left[i] = true;
        TrySettle(impl, match, NowMs());
    }
}

void MatchSessionClosed(LobbyServer::Impl& impl, const Session& session) {
    if (session.droppedByServer) return;  // no word: the bound decides
    for (PlayedMatch& match : impl.matchResults.matches) {
        if (match.settled) continue;
        for (int i = 0; i < 2; ++i)
            if (match.sessions[i] == session.id) match.left[i] = true;
        TrySettle(impl, match, NowMs());
    }
}

void SettleDueMatches(LobbyServer::Impl& impl, int64_t nowMs) {
    for (PlayedMatch& match : impl.matchResults.matches)
        if (!match.settled && match.firstReportMs != 0) TrySettle(impl, match, nowMs);
}

}  // namespace pelld
