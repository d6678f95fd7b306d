// pelld's count of played matches; see match_results.h.
#include "pellnet/server/match_results.h"

#include "pellnet/server/league_service.h"
#include "pellnet/server/lobby_server_impl.h"
#include "pellnet/server/ranking_service.h"
#include "pellnet/server/shared_bound.h"

namespace pelld {
namespace {

constexpr const char kAuthPrefix[] = "pelld:";

int MatchPlayer(const PlayedMatch& match, const std::string& persona) {
    for (int i = 0; i < 2; ++i)
        if (SameLobbyName(match.players[i], persona)) return i;
    return -1;
}

int PlayerOfUser(const PlayedMatch& match, int32_t user) {
    return user == 0 ? -1 : match.users[0] == user ? 0 : match.users[1] == user ? 1 : -1;
}

// Whether the report names this match: its start second and, when the
// report names one (AUTH pelld:N), its number.
bool NamesMatch(const PlayedMatch& match, const char* report) {
    const char* when = TagFieldFind(report, "WHEN");
    if (when == nullptr || TagFieldGetEpoch(when, 0) != match.when) return false;
    const std::string auth = Field(report, "AUTH", 31);
    if (auth.compare(0, sizeof kAuthPrefix - 1, kAuthPrefix) != 0) return true;
    return auth == MatchAuthText(match.number);
}

// The report's word in the match's player order; false when it does not
// describe this match (another name, other players, no scores).
bool ReadReport(const PlayedMatch& match, const char* report, MatchReport* out) {
    if (!NamesMatch(match, report)) return false;
    const std::string names[2] = {Field(report, "NAME0", 31), Field(report, "NAME1", 31)};
    const int first = MatchPlayer(match, names[0]);
    const int second = MatchPlayer(match, names[1]);
    if (first < 0 || second < 0 || first == second) return false;
    const char* scoreKeys[2] = {"SCORE0", "SCORE1"};
    const char* vanishKeys[2] = {"DISC0", "DISC1"};
    const int order[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const int32_t score = TagFieldGetNumber(TagFieldFind(report, scoreKeys[i]), -1);
        if (score < 0 || score > kMaxReportScore) return false;
        out->score[order[i]] = score;
        out->vanished[order[i]] = TagFieldGetNumber(TagFieldFind(report, vanishKeys[i]), 0) != 0;
    }
    if (TagFieldGetNumber(TagFieldFind(report, "GTYP"), 0) == 1) out->league = Field(report, "OLID", 31);
    if (TagFieldFind(report, "END") != nullptr) {
        const std::string end = Field(report, "END", 7);
        if (end != "LEFT" && end != "OVER" && end != "LOST") return false;
        out->serverLost = end == "LOST";
    }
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

// A match as the log names it: by its game, or, restored from the data
// folder (its game is gone), by its number.
std::string MatchLabel(const PlayedMatch& match) {
    return match.game != 0 ? std::to_string(match.game) : MatchAuthText(match.number);
}

void Disputed(LobbyServer::Impl& impl, PlayedMatch& match, const char* why) {
    match.settled = true;
    impl.Log("pelld: match %s of %s and %s disputed (%s): no result\n", MatchLabel(match).c_str(),
             match.players[0].c_str(), match.players[1].c_str(), why);
}

// The account played a settled match against `other`: kept, when `other`
// is established, until it makes the account established.
void NoteOpponent(MatchResultsState& state, int32_t user, int32_t other, bool otherEstablished) {
    if (!otherEstablished) return;
    std::vector<int32_t>& known = state.opponents[user];
    if (known.size() < kEstablishingOpponents && std::find(known.begin(), known.end(), other) == known.end())
        known.push_back(other);
}

// The match goes without a result, for `why`.
void Unsettled(LobbyServer::Impl& impl, PlayedMatch& match, const char* why) {
    match.settled = true;
    impl.Log("pelld: match %s of %s and %s %s: no result\n", MatchLabel(match).c_str(), match.players[0].c_str(),
             match.players[1].c_str(), why);
}

// The match is decided on `report` (both players' word, or the only one).
void Settle(LobbyServer::Impl& impl, PlayedMatch& match, const MatchReport& report, const char* how) {
    MatchResult result;
    if (!ResultOf(match, report, &result)) return Disputed(impl, match, "both players marked vanished");
    match.settled = true;
    // Standing as it was before this match: two newcomers vouch for nobody.
    const AccountStore& accounts = impl.server.Accounts();
    const bool established[2] = {EstablishedAccount(impl.matchResults, accounts, match.users[0]),
                                 EstablishedAccount(impl.matchResults, accounts, match.users[1])};
    NoteOpponent(impl.matchResults, match.users[0], match.users[1], established[1]);
    NoteOpponent(impl.matchResults, match.users[1], match.users[0], established[0]);
    for (int i = 0; i < 2; ++i)
        if (!established[i] && EstablishedAccount(impl.matchResults, accounts, match.users[i]))
            KeptStandingEarned(impl, accounts.NameOfUser(match.users[i]));
    CountMatchResult(impl.ranking, impl.statbooks, result);
    CountLeagueResult(impl.league, result);
    impl.Log("pelld: match %s: %s %d, %s %d (%s), %s\n", MatchLabel(match).c_str(), match.players[0].c_str(),
             result.score[0], match.players[1].c_str(), result.score[1],
             result.winner < 0 ? "a draw" : result.winner == 0 ? "the first wins" : "the second wins", how);
}

// The player's account is signed in, from whatever session, and was heard
// within the report bound, or read what it was sent (a player busy reading
// what others pour on it is there).
bool PresentAndActive(LobbyServer::Impl& impl, const PlayedMatch& match, int player, int64_t nowMs) {
    const Session* s = impl.SessionOfUser(match.users[player]);
    return s != nullptr && !s->closing && nowMs - std::max(s->lastHeard, s->lastTook) < impl.matchResults.reportWaitMs;
}

// Decides what can be decided now: both reports in, or one report and the
// other player gone of its own accord, or absent or silent past the bound;
// never on the lone word of a player who removed the other.
void TrySettle(LobbyServer::Impl& impl, PlayedMatch& match, int64_t nowMs) {
    if (match.settled) return;
    const MatchReport* reports = match.reports;
    // A lost lobby server ends the match for nobody on both sides: no
    // result, whatever the other report says or whether it comes.
    for (int i = 0; i < 2; ++i)
        if (reports[i].in && reports[i].serverLost) return Unsettled(impl, match, "lost its lobby server");
    if (reports[0].in && reports[1].in) {
        if (Agree(reports[0], reports[1])) return Settle(impl, match, reports[0], "both reports agree");
        const bool eachBlamesTheOther = reports[0].vanished[1] && reports[1].vanished[0];
        return Disputed(impl, match, eachBlamesTheOther ? "each marked the other vanished" : "the reports disagree");
    }
    for (int i = 0; i < 2; ++i) {
        if (!reports[i].in || reports[1 - i].in || match.removed[1 - i]) continue;
        if (match.left[1 - i]) return Settle(impl, match, reports[i], "one report, the other player signed out or left");
        const int64_t evidence = std::max(match.firstReportMs, match.lastTrafficMs);
        if (nowMs - evidence >= impl.matchResults.reportWaitMs && !PresentAndActive(impl, match, 1 - i, nowMs))
            return Settle(impl, match, reports[i], "one report, the other player sent none in time");
    }
}

// A player left: the match settles on a lone report. When both left and
// nobody reported yet, a report may still come within the bound (see
// SettleDueMatches), from when the second went.
void PlayerGone(LobbyServer::Impl& impl, PlayedMatch& match) {
    TrySettle(impl, match, NowMs());
    if (!match.settled && match.left[0] && match.left[1] && match.bothLeftMs == 0) match.bothLeftMs = NowMs();
}

// The host of the game's players of a two-player game: its index, -1 none.
int HostIndex(const Game& game, const Session& host) {
    for (size_t i = 0; i < game.players.size(); ++i)
        if (game.players[i].session == host.id) return int(i);
    return -1;
}

bool SamePlayers(const PlayedMatch& match, const Game& game) {
    const int32_t a = game.players[0].userId, b = game.players[1].userId;
    return (match.users[0] == a && match.users[1] == b) || (match.users[0] == b && match.users[1] == a);
}

// The match of this game and its players that a new start supersedes: one
// that nobody reported yet.
PlayedMatch* Superseded(MatchResultsState& state, const Game& game) {
    for (PlayedMatch& match : state.matches)
        if (!match.settled && match.game == game.ident && !match.reports[0].in && !match.reports[1].in &&
            SamePlayers(match, game))
            return &match;
    return nullptr;
}

void ForgetOldSettled(std::deque<PlayedMatch>& matches) {
    size_t settled = size_t(std::count_if(matches.begin(), matches.end(), [](const PlayedMatch& m) { return m.settled; }));
    for (auto it = matches.begin(); settled > kMaxSettledMatches && it != matches.end();) {
        if (it->settled) {
            it = matches.erase(it);
            --settled;
        } else {
            ++it;
        }
    }
}

// The holder a match is charged to: its host's address and account.
PlaceHolder HolderOf(LobbyServer::Impl& impl, uint32_t address, int32_t user) {
    return PlaceHolder{address, std::to_string(user), EstablishedAccount(impl.matchResults, impl.server.Accounts(), user)};
}

}  // namespace

bool EstablishedAccount(const MatchResultsState& state, const AccountStore& accounts, int32_t user) {
    if (accounts.FromAccountsFile(user) || state.keptStanding.count(user) != 0) return true;
    const auto found = state.opponents.find(user);
    return found != state.opponents.end() && found->second.size() >= kEstablishingOpponents;
}

std::string MatchAuthText(uint64_t number) {
    return number == 0 ? std::string("pelld") : kAuthPrefix + std::to_string(number);
}

uint32_t MatchStartRefusal(LobbyServer::Impl& impl, const Game& game, const Session& host) {
    if (game.players.size() != 2 || HostIndex(game, host) < 0) return 0;
    MatchResultsState& state = impl.matchResults;
    if (!impl.matchNumbers.Ready()) {
        impl.Log("pelld: match of game %d refused: no match number (%s)\n", game.ident,
                 impl.matchNumbers.StartError().empty() ? impl.matchNumbers.WriteError().c_str()
                                                        : impl.matchNumbers.StartError().c_str());
        return Code("nmat");
    }
    if (!state.starts[host.userId].Ready(NowMs(), kMatchStartsPerMinute / 60.0, kMatchStartsAtOnce)) {
        impl.Log("pelld: match of game %d refused: %s started as many matches as one may in a while\n", game.ident,
                 host.persona.c_str());
        return Code("rate");
    }
    const PlayedMatch* superseded = Superseded(state, game);
    // The census of the shared places: every match without a result but
    // the one this start supersedes; one with a report may not give way.
    std::vector<HeldPlace> places;
    std::vector<PlayedMatch*> held;
    size_t mine = 0;
    for (PlayedMatch& match : state.matches) {
        if (match.settled || &match == superseded) continue;
        mine += match.hostUser == host.userId;
        places.push_back({HolderOf(impl, match.hostAddress, match.hostUser),
                          !match.reports[0].in && !match.reports[1].in});
        held.push_back(&match);
    }
    if (mine >= kMaxOpenMatchesPerAccount) {
        impl.Log("pelld: match of game %d refused: %s started %zu matches without a result\n", game.ident,
                 host.persona.c_str(), mine);
        return Code("full");
    }
    const ShareVerdict verdict = JudgeShare(places, HolderOf(impl, host.address.s_addr, host.userId),
                                            SharedBound{state.openBound, state.openBound / kOpenMatchesReservedPart});
    if (verdict.kind == ShareVerdict::kFull) {
        impl.Log("pelld: match of game %d refused: the server keeps %zu matches without a result, and none of "
                 "another holds more than its share\n",
                 game.ident, places.size());
        return Code("full");
    }
    if (verdict.kind == ShareVerdict::kShed)
        Unsettled(impl, *held[verdict.place], "given up for a start: its host's address started the most");
    return 0;
}

void NoteMatchStart(LobbyServer::Impl& impl, Game& game, const Session& host) {
    game.match = 0;
    if (game.players.size() != 2 || HostIndex(game, host) < 0) return;
    MatchResultsState& state = impl.matchResults;
    game.match = impl.matchNumbers.Next();
    if (game.match == 0) {
        impl.Log("pelld: match of game %d counts nothing: no match number (%s)\n", game.ident,
                 impl.matchNumbers.WriteError().c_str());
        return;
    }
    if (PlayedMatch* old = Superseded(state, game)) Unsettled(impl, *old, "superseded by a restart");
    state.starts[host.userId].Take(NowMs(), kMatchStartsPerMinute / 60.0, kMatchStartsAtOnce);
    PlayedMatch match;
    match.game = game.ident;
    match.when = uint32_t(game.when);
    match.number = game.match;
    match.hostUser = host.userId;
    match.hostAddress = host.address.s_addr;
    match.startMs = match.lastTrafficMs = NowMs();
    for (int i = 0; i < 2; ++i) {
        match.players[i] = game.players[size_t(i)].persona;
        match.users[i] = game.players[size_t(i)].userId;
    }
    state.matches.push_back(match);
    ForgetOldSettled(state.matches);
}

void NoteGameTraffic(LobbyServer::Impl& impl, int32_t game) {
    const int64_t now = NowMs();
    for (PlayedMatch& match : impl.matchResults.matches)
        if (!match.settled && match.game == game) match.lastTrafficMs = now;
}

uint32_t TakeMatchReport(LobbyServer::Impl& impl, const Session& reporter, const char* report) {
    // The newest match of this player's account that the report names.
    auto& matches = impl.matchResults.matches;
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        PlayedMatch& match = *it;
        const int self = PlayerOfUser(match, reporter.userId);
        MatchReport word;
        if (self < 0 || !ReadReport(match, report, &word)) continue;
        if (match.reports[self].in || match.settled) {
            impl.Log("pelld: report of %s on match %s ignored: %s\n", reporter.persona.c_str(),
                     MatchLabel(match).c_str(), match.reports[self].in ? "reported already" : "decided already");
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

void MatchPlayerLeft(LobbyServer::Impl& impl, int32_t game, int32_t user) {
    if (impl.stopping) return;
    for (PlayedMatch& match : impl.matchResults.matches) {
        const int player = PlayerOfUser(match, user);
        if (match.settled || match.game != game || player < 0) continue;
        match.left[player] = true;
        PlayerGone(impl, match);
    }
}

void MatchPlayerRemoved(LobbyServer::Impl& impl, int32_t game, int32_t user) {
    if (impl.stopping) return;
    for (PlayedMatch& match : impl.matchResults.matches) {
        const int player = PlayerOfUser(match, user);
        if (!match.settled && match.game == game && player >= 0) match.removed[player] = true;
    }
}

void MatchSessionClosed(LobbyServer::Impl& impl, const Session& session) {
    if (!session.loggedIn || impl.stopping) return;
    // Dropped for its own doing: no word, the bound decides.
    if (session.droppedByServer && !session.droppedForOthers) return;
    for (PlayedMatch& match : impl.matchResults.matches) {
        const int player = PlayerOfUser(match, session.userId);
        if (match.settled || player < 0) continue;
        if (session.droppedForOthers) {
            match.removed[player] = true;
            continue;
        }
        match.left[player] = true;
        PlayerGone(impl, match);
    }
}

void SettleDueMatches(LobbyServer::Impl& impl, int64_t nowMs) {
    for (PlayedMatch& match : impl.matchResults.matches) {
        if (match.settled) continue;
        if (match.firstReportMs != 0) TrySettle(impl, match, nowMs);
        if (!match.settled && match.bothLeftMs != 0 && !match.reports[0].in && !match.reports[1].in &&
            nowMs - match.bothLeftMs >= impl.matchResults.reportWaitMs)
            Unsettled(impl, match, "left by both players without a report");
        const int64_t evidence = std::max(match.firstReportMs, match.lastTrafficMs);
        if (!match.settled && nowMs - evidence >= impl.matchResults.expiryMs)
            Unsettled(impl, match, "expired unsettled");
    }
}

}  // namespace pelld
