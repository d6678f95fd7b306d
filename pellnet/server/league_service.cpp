// pelld's leagues; see league_service.h and docs/pellnet.md.
#include "pellnet/server/league_service.h"

#include <cctype>
#include <ctime>

#include "pellnet/server/lobby_server_impl.h"
#include "pellnet/server/match_results.h"

namespace pelld {
namespace {

// Answers the league commands from the LeagueState in impl.league, where interactive leagues
// (schedules and each account's favourite team) and online leagues (members, records, history) are
// held side by side. ServeLeague picks the handler by command code, and a handler reads its fields
// from the body and returns an Answer with a code, 0 for success, and a text. Schedules come in
// through 'ilcf', while games reach an online league through 'olcf' or CountLeagueResult, which
// share CountGame and AddToHistory. List replies end with COUNT, the number of items really
// written.
constexpr size_t kMaxTeams = 100;
constexpr size_t kMaxGames = 200;
constexpr size_t kMaxHistory = 20;
constexpr size_t kMaxResults = 50;
constexpr int32_t kMaxMembers = 32;
constexpr size_t kMaxLeagues = 1000;

int32_t Num(const char* body, const char* key, int32_t fallback = 0) {
    return TagFieldGetNumber(TagFieldFind(body, key), fallback);
}

bool Has(const char* body, const char* key) { return TagFieldFind(body, key) != nullptr; }

// Lists stop while one more item and the count still fit in the reply.
bool Room(const Text& t) { return strlen(t.buf) + 640 < sizeof t.buf; }

// Reads at most `max` numbers. An empty or unreadable part counts as 0, so "3,,5" gives 3, 0, 5,
// while a comma at the very end adds nothing: "3," gives 3.
std::vector<int32_t> Numbers(const std::string& text, size_t max) {
    std::vector<int32_t> out;
    size_t start = 0;
    while (start < text.size() && out.size() < max) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(int32_t(strtol(text.substr(start, end - start).c_str(), nullptr, 10)));
        start = end + 1;
    }
    return out;
}

// Keys are formatted rather than concatenated: g++ 12 at -O3 warns falsely
// on a literal added to a std::to_string.
std::string Key(const char* prefix, size_t index, const char* field) {
    char key[64];
    // Key("S", 0, "ID") gives "S0.ID". snprintf cuts a longer key at the buffer's end.
    snprintf(key, sizeof key, "%s%zu.%s", prefix, index, field);
    return key;
}

std::string Named(const char* prefix, long number) {
    char key[48];
    snprintf(key, sizeof key, "%s%ld", prefix, number);
    return key;
}

bool ContainsNoCase(const std::string& text, const std::string& part) {
    // An empty filter matches everything, which lets FindLeagues pass fields the request left out.
    if (part.empty()) return true;
    auto lower = [](std::string s) {
        // The cast matters: tolower is undefined for a negative char other than EOF.
        for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return lower(text).find(lower(part)) != std::string::npos;
}

// ---- interactive leagues ----

Answer ConfigureSchedule(LeagueState& state, uint32_t command, const char* body) {
    // Without SCHED there is no id to store under, so nothing is changed.
    if (!Has(body, "SCHED")) return Answer{command, Code("miss"), ""};
    IlSchedule s;
    s.id = Num(body, "SCHED");
    s.slot = Num(body, "SLOT");
    s.name = Field(body, "NAME", 127);
    s.logo = Field(body, "LOGO", 127);
    s.start = Num(body, "START");
    s.end = Num(body, "END");
    s.state = Num(body, "STATE", 1);
    s.maxChanges = Num(body, "MAXCHG");
    s.peakStart = Num(body, "PKS");
    s.peakEnd = Num(body, "PKE");
    s.teams = Numbers(Field(body, "TEAMS", kMaxText), kMaxTeams);
    // GAMES=id:home:away:play:end:state;...
    const std::string games = Field(body, "GAMES", kMaxText);
    size_t start = 0;
    while (start < games.size() && s.games.size() < kMaxGames) {
        size_t end = games.find(';', start);
        if (end == std::string::npos) end = games.size();
        std::string item = games.substr(start, end - start);
        // Turning the colons into commas lets Numbers read the item: "7:1:2:100:200:0" becomes
        // game 7, home 1, away 2, play 100, end 200, state 0.
        for (char& c : item)
            if (c == ':') c = ',';
        const std::vector<int32_t> v = Numbers(item, 6);
        // An item with fewer than six numbers is left out without an error; a seventh and later
        // ones are not read.
        if (v.size() == 6) s.games.push_back(IlGame{v[0], v[1], v[2], v[3], v[4], v[5]});
        start = end + 1;
    }
    // The keys carry the team's number, as in STATS.7 or RIVALS.7, and are looked up just for
    // teams listed in TEAMS.
    for (int32_t team : s.teams) {
        const std::string stats = Named("STATS.", team), rivals = Named("RIVALS.", team);
        if (Has(body, stats.c_str())) s.stats[team] = Field(body, stats.c_str(), 255);
        if (Has(body, rivals.c_str())) s.rivals[team] = Numbers(Field(body, rivals.c_str(), kMaxText), kMaxTeams);
    }
    // Replaces a schedule of the same id as a whole. Favourites are held apart in state.favorites
    // and so outlive the replacement.
    state.schedules[s.id] = s;
    return Answer{command, 0, ""};
}

// Counts accounts, whether signed in or not, by going through all the favourites; 'ilon' is the
// count of those online.
int32_t TeamUsers(const LeagueState& state, int32_t schedule, int32_t team) {
    int32_t users = 0;
    for (const auto& [account, choices] : state.favorites) {
        const auto it = choices.find(schedule);
        if (it != choices.end() && it->second.team == team) ++users;
    }
    return users;
}

// 'ilsm' and 'ilfv' are answered first, because they cover all schedules. The commands after them
// need SCHED to name a known one.
Answer ServeInteractive(LobbyServer::Impl& impl, LeagueState& state, Session& s, uint32_t command, const char* body) {
    // Makes an empty entry for an account that has none yet. The reference stays valid, since a
    // std::map does not move its entries.
    std::map<int32_t, IlFavorite>& mine = state.favorites[s.account];
    Text t;
    if (command == Code("ilsm")) {
        size_t i = 0;
        for (const auto& [id, schedule] : state.schedules) {
            if (!Room(t)) break;
            const auto choice = mine.find(id);
            t.Num(Key("S", i, "ID").c_str(), id).Num(Key("S", i, "SLOT").c_str(), schedule.slot);
            t.Str(Key("S", i, "NAME").c_str(), schedule.name).Str(Key("S", i, "LOGO").c_str(), schedule.logo);
            t.Num(Key("S", i, "START").c_str(), schedule.start).Num(Key("S", i, "END").c_str(), schedule.end);
            t.Num(Key("S", i, "STATE").c_str(), schedule.state);
            t.Num(Key("S", i, "CHG").c_str(), choice != mine.end() ? choice->second.changes : 0);
            t.Num(Key("S", i, "MAXCHG").c_str(), schedule.maxChanges);
            t.Num(Key("S", i, "PKS").c_str(), schedule.peakStart).Num(Key("S", i, "PKE").c_str(), schedule.peakEnd);
            // -1 tells that the account has made no choice in this schedule.
            t.Num(Key("S", i, "FAV").c_str(), choice != mine.end() ? choice->second.team : -1);
            ++i;
        }
        t.Num("COUNT", int32_t(i));
        return Answer{command, 0, t.buf};
    }
    if (command == Code("ilfv")) {
        size_t i = 0;
        for (const auto& [schedule, choice] : mine) {
            // A negative team is no choice. Skipped entries do not raise i, so the F0, F1
            // numbering has no gaps.
            if (choice.team < 0) continue;
            if (!Room(t)) break;
            t.Num(Key("F", i, "SCHED").c_str(), schedule).Num(Key("F", i, "TEAM").c_str(), choice.team);
            ++i;
        }
        t.Num("COUNT", int32_t(i));
        return Answer{command, 0, t.buf};
    }
    const auto found = state.schedules.find(Num(body, "SCHED", -1));
    if (found == state.schedules.end()) return Answer{command, Code("nfnd"), ""};
    const IlSchedule& schedule = found->second;
    t.Num("SCHED", schedule.id);
    if (command == Code("ilft")) {
        const int32_t team = Num(body, "TEAM", -1);
        if (std::find(schedule.teams.begin(), schedule.teams.end(), team) == schedule.teams.end())
            return Answer{command, Code("nfnd"), ""};
        // Reached only for a team of this schedule, so a wrong team leaves no entry behind.
        IlFavorite& choice = mine[schedule.id];
        // Choosing the same team again succeeds without using up a change.
        if (choice.team == team) return Answer{command, 0, ""};
        // The first choice is free; each change after it counts.
        if (choice.team >= 0) {
            // With maxChanges 1, going from team 3 to 5 raises changes to 1, and going on to 7 is
            // then refused with 'tmny'.
            if (choice.changes >= schedule.maxChanges) return Answer{command, Code("tmny"), ""};
            ++choice.changes;
        }
        choice.team = team;
        impl.Log("pelld: %s favours team %d in schedule %d\n", s.persona.c_str(), team, schedule.id);
        return Answer{command, 0, ""};
    }
    if (command == Code("iltm")) {
        size_t i = 0;
        for (; i < schedule.teams.size() && Room(t); ++i) {
            t.Num(Key("T", i, "ID").c_str(), schedule.teams[i]);
            t.Num(Key("T", i, "USERS").c_str(), TeamUsers(state, schedule.id, schedule.teams[i]));
        }
        t.Num("COUNT", int32_t(i));
        return Answer{command, 0, t.buf};
    }
    if (command == Code("ilgm")) {
        const int32_t view = Num(body, "VIEW"), team = Num(body, "TEAM", -1);
        size_t i = 0;
        for (const IlGame& g : schedule.games) {
            if (!Room(t)) break;
            // VIEW 0 lists all games, any other value just those TEAM plays at home or away.
            if (view != 0 && g.home != team && g.away != team) continue;
            t.Num(Key("G", i, "ID").c_str(), g.id).Num(Key("G", i, "HOME").c_str(), g.home);
            t.Num(Key("G", i, "AWAY").c_str(), g.away).Num(Key("G", i, "PLAY").c_str(), g.play);
            t.Num(Key("G", i, "END").c_str(), g.end).Num(Key("G", i, "STATE").c_str(), g.state);
            ++i;
        }
        t.Num("COUNT", int32_t(i));
        return Answer{command, 0, t.buf};
    }
    if (command == Code("ilts")) {
        const int32_t team = Num(body, "TEAM", -1);
        const auto stats = schedule.stats.find(team);
        if (stats == schedule.stats.end()) return Answer{command, Code("nfnd"), ""};
        t.Num("TEAM", team).Str("STATS", stats->second);
        const auto rivals = schedule.rivals.find(team);
        // Stats are required for an answer, rivals are not: a team without them gets RIVALS 0.
        const size_t count = rivals != schedule.rivals.end() ? rivals->second.size() : 0;
        t.Num("RIVALS", int32_t(count));
        for (size_t i = 0; i < count; ++i) t.Num(Named("R", long(i)).c_str(), rivals->second[i]);
        return Answer{command, 0, t.buf};
    }
    // 'ilon': logged-in users of each listed team.
    const std::vector<int32_t> teams = Numbers(Field(body, "TEAMS", kMaxText), kMaxTeams);
    size_t i = 0;
    for (; i < teams.size() && Room(t); ++i) {
        int32_t online = 0;
        // Goes by sessions and their account's favourite in this schedule. A team that is not in
        // the schedule is still answered, with whatever count it has.
        for (const Session& other : impl.sessions) {
            if (!other.loggedIn) continue;
            const auto choices = state.favorites.find(other.account);
            if (choices == state.favorites.end()) continue;
            const auto choice = choices->second.find(schedule.id);
            if (choice != choices->second.end() && choice->second.team == teams[i]) ++online;
        }
        t.Num(Key("T", i, "ID").c_str(), teams[i]).Num(Key("T", i, "ONLN").c_str(), online);
    }
    t.Num("COUNT", int32_t(i));
    return Answer{command, 0, t.buf};
}

// ---- online leagues ----

OlMember* FindMember(OlLeague& league, const std::string& persona) {
    // The pointer returned points into league.members, so adding or removing a member makes it
    // invalid.
    for (OlMember& m : league.members)
        if (SameLobbyName(m.persona, persona)) return &m;
    return nullptr;
}

// Counts memberships over all leagues, founded or joined; creating and joining both hold it
// against maxLeaguesPerUser.
size_t LeaguesOf(const LeagueState& state, const std::string& persona) {
    size_t n = 0;
    for (const auto& [id, league] : state.leagues)
        for (const OlMember& m : league.members)
            if (SameLobbyName(m.persona, persona)) ++n;
    return n;
}

int32_t GmCount(const OlLeague& league) {
    int32_t n = 0;
    for (const OlMember& m : league.members) n += m.gm ? 1 : 0;
    return n;
}

void Custom(const char* body, int32_t custom[5]) {
    for (int i = 0; i < 5; ++i) custom[i] = Num(body, Named("TOGL", long(i)).c_str());
}

// The league as its requester sees it: the password only for members.
std::string LeagueText(const OlLeague& league, const std::string& persona) {
    Text t;
    // The cast is there because FindMember takes a league it could change; nothing is changed
    // through `me` here.
    const OlMember* me = FindMember(const_cast<OlLeague&>(league), persona);
    t.Str("ID", league.id).Str("NAME", league.name).Str("CHAMP", league.champion).Str("ABBR", league.abbreviation);
    t.Str("DESC", league.description).Num("DNF", league.dnf).Num("LOGO", league.logo).Num("TRHY", league.trophy);
    t.Num("WINS", league.winningCount).Num("MEMB", int32_t(league.members.size()));
    t.Num("PLAYED", int32_t(league.history.size())).Num("GAMES", league.games).Num("GM", me && me->gm ? 1 : 0);
    if (me != nullptr) t.Str("PASS", league.password);
    for (int i = 0; i < 5; ++i) t.Num(Named("OPT", long(i)).c_str(), league.custom[i]);
    t.Str("NEWS", league.news);
    return t.buf;
}

// The checks come before the league is built and stored, so a refusal leaves state.leagues as it
// was.
Answer CreateLeague(LobbyServer::Impl& impl, LeagueState& state, Session& s, uint32_t command, const char* body) {
    // Its texts keep the text rule, and its password is never cut.
    std::string name, abbreviation, description, password;
    Answer refusal;
    if (!impl.TakeText(s, command, body, "NAME", TextKind::kTitle, 31, &name, &refusal) ||
        (!Field(body, "ABBR", 1).empty() && !impl.TakeText(s, command, body, "ABBR", TextKind::kTitle, 31, &abbreviation, &refusal)) ||
        !impl.TakeText(s, command, body, "DESC", TextKind::kMessage, 1023, &description, &refusal))
        return refusal;
    if (!Credential(body, "PASS", &password) || password.size() > 15) return Answer{command, Code("ipwd"), ""};
    // Names are compared as lobby names, and the first league with the same one refuses the new
    // one.
    for (const auto& [id, league] : state.leagues)
        if (SameLobbyName(league.name, name)) return Answer{command, Code("dupl"), ""};
    if (LeaguesOf(state, s.persona) >= size_t(state.maxLeaguesPerUser)) return Answer{command, Code("maxj"), ""};
    // The leagues in all: a league is its members' and never gives way, but
    // a quarter is kept for established accounts, so no crowd of new ones
    // takes every place (shared_bound.h).
    std::vector<HeldPlace> places;
    // A league's place is charged by the address it was founded from and the user of its front
    // member. Joiners are appended, so the front is whoever has been in it longest.
    for (const auto& [id, other] : state.leagues) {
        const int32_t founder =
            other.members.empty() ? 0 : impl.server.Accounts().UserOfPersona(other.members.front().persona);
        places.push_back({impl.AccountHolder(other.founderAddress, founder), false});
    }
    // Of the 1000 places, 1000 / 4 = 250 make the kept quarter. A verdict other than kRoom refuses
    // the league.
    if (JudgeShare(places, impl.AccountHolder(s.address.s_addr, s.userId), SharedBound{kMaxLeagues, kMaxLeagues / 4})
            .kind != ShareVerdict::kRoom)
        return Answer{command, Code("serv"), ""};
    OlLeague league;
    // The counter only goes up, so the id of a deleted league is not given out again while this
    // state lives.
    league.id = Named("OL", long(state.nextLeague++));
    league.name = name;
    league.abbreviation = abbreviation;
    league.founderAddress = s.address.s_addr;
    league.description = description;
    league.password = password;
    // A size of 1 becomes 2 and 50 becomes 32; kMaxMembers is the fallback.
    league.maxSize = std::clamp(Num(body, "MAXSIZE", kMaxMembers), 2, kMaxMembers);
    league.games = Num(body, "GAMES");
    league.dnf = Num(body, "DNF");
    league.reputation = Num(body, "REP");
    league.logo = Num(body, "LOGO");
    league.trophy = Num(body, "TRHY");
    Custom(body, league.custom);
    OlMember creator;
    creator.persona = s.persona;
    creator.team = Num(body, "TEAM", -1);
    creator.gm = true;
    league.members.push_back(creator);
    // Built after the creator was added: LeagueText then finds them as a member and game manager
    // flag and password are in the reply.
    const std::string text = LeagueText(league, s.persona);
    state.leagues[league.id] = league;
    return Answer{command, 0, text};
}

Answer FindLeagues(LeagueState& state, Session& s, uint32_t command, const char* body) {
    const std::string name = Field(body, "NAME", 31), abbreviation = Field(body, "ABBR", 31);
    const bool mine = Num(body, "MYREC") != 0;
    const int32_t size = Num(body, "MAXSIZE"), games = Num(body, "GAMES");
    Text t;
    size_t i = 0;
    for (auto& [id, league] : state.leagues) {
        // The search ends at 50 hits or when the reply has no room for another, whichever comes
        // first.
        if (i >= kMaxResults || !Room(t)) break;
        if (mine && FindMember(league, s.persona) == nullptr) continue;
        if (!ContainsNoCase(league.name, name) || !ContainsNoCase(league.abbreviation, abbreviation)) continue;
        // For MAXSIZE and GAMES 0 means no filter; any other value has to match exactly.
        if (size != 0 && league.maxSize != size) continue;
        if (games != 0 && league.games != games) continue;
        bool custom = true;
        for (int k = 0; k < 5; ++k) {
            const std::string key = Named("TOGL", long(k));
            // A TOGL field filters only when it is sent, so TOGL2=0 asks for leagues whose option
            // 2 is 0, while leaving it out accepts any value.
            if (Has(body, key.c_str()) && Num(body, key.c_str()) != league.custom[k]) custom = false;
        }
        if (!custom) continue;
        t.Str(Key("L", i, "ID").c_str(), league.id).Str(Key("L", i, "NAME").c_str(), league.name);
        t.Num(Key("L", i, "MEMB").c_str(), int32_t(league.members.size()));
        t.Num(Key("L", i, "LIMIT").c_str(), league.maxSize).Num(Key("L", i, "GAMES").c_str(), league.games);
        for (int k = 0; k < 5; ++k) t.Num(Key("L", i, Named("OPT", long(k)).c_str()).c_str(), league.custom[k]);
        ++i;
    }
    t.Num("COUNT", int32_t(i));
    return Answer{command, 0, t.buf};
}

// The first check that fails decides the answer: already a member, then full, then the password,
// then the user's own limit. A full league therefore refuses without looking at the password.
Answer Join(LeagueState& state, OlLeague& league, Session& s, uint32_t command, const char* body) {
    if (FindMember(league, s.persona) != nullptr) return Answer{command, Code("amem"), ""};
    if (int32_t(league.members.size()) >= league.maxSize) return Answer{command, Code("full"), ""};
    std::string password;
    // A league with an empty password lets anyone in without reading PASS.
    if (!league.password.empty() && (!Credential(body, "PASS", &password) || password != league.password))
        return Answer{command, Code("ipwd"), ""};
    if (LeaguesOf(state, s.persona) >= size_t(state.maxLeaguesPerUser)) return Answer{command, Code("maxj"), ""};
    OlMember member;
    member.persona = s.persona;
    member.team = Num(body, "TEAM", -1);
    league.members.push_back(member);
    return Answer{command, 0, ""};
}

void Remove(OlLeague& league, const std::string& persona) {
    for (size_t i = 0; i < league.members.size(); ++i)
        if (SameLobbyName(league.members[i].persona, persona)) {
            league.members.erase(league.members.begin() + long(i));
            // Has to return right after the erase: `persona` may be a reference into the member
            // just removed, as when Modify passes other->persona.
            return;
        }
}

// One request does one of the actions, the first that applies in the order below: join, leave,
// delete, reset, remove or promote. Joining comes before the membership check and leaving before
// the check for a game manager, since neither needs what is checked next.
Answer Modify(LobbyServer::Impl& impl, LeagueState& state, Session& s, uint32_t command, const char* body) {
    const auto found = state.leagues.find(Field(body, "ID", 31));
    if (found == state.leagues.end()) return Answer{command, Code("nfnd"), ""};
    OlLeague& league = found->second;
    if (Num(body, "AUSR")) return Join(state, league, s, command, body);
    OlMember* me = FindMember(league, s.persona);
    if (me == nullptr) return Answer{command, Code("nmem"), ""};
    if (Num(body, "RSLF")) {
        // The only game manager cannot leave while others remain. Alone in the league they can,
        // and the league goes with them.
        if (me->gm && GmCount(league) == 1 && league.members.size() > 1) return Answer{command, Code("lgmr"), ""};
        Remove(league, s.persona);
        // Erasing ends the life of `league`, and `me` became invalid at the removal, so neither
        // may be used after this.
        if (league.members.empty()) state.leagues.erase(found);
        return Answer{command, 0, ""};
    }
    if (!me->gm) return Answer{command, Code("ngmr"), ""};
    if (Num(body, "DELE")) {
        // A league is deleted only when the game manager is its one member; the others have to be
        // out first.
        if (league.members.size() > 1) return Answer{command, Code("dmem"), ""};
        state.leagues.erase(found);
        return Answer{command, 0, ""};
    }
    if (Num(body, "RSET")) {
        // Assigning a fresh OlMember resets all the counters at once, so persona, team and game
        // manager flag are saved and put back.
        for (OlMember& m : league.members) {
            const OlMember kept = m;
            m = OlMember{};
            m.persona = kept.persona;
            m.team = kept.team;
            m.gm = kept.gm;
        }
        league.history.clear();
        return Answer{command, 0, ""};
    }
    if (Has(body, "RUSR") || Has(body, "MKGM")) {
        // When both fields are sent, RUSR wins and MKGM is not read.
        const bool remove = Has(body, "RUSR");
        // Read whole: a longer name never reaches the member it begins with.
        std::string persona;
        if (Answer refusal; !impl.TakeText(s, command, body, remove ? "RUSR" : "MKGM", TextKind::kPersona,
                                           kMaxPersonaText, &persona, &refusal))
            return refusal;
        OlMember* other = FindMember(league, persona);
        if (other == nullptr) return Answer{command, Code("nmem"), ""};
        if (remove) {
            Remove(league, other->persona);
        } else {
            if (other->gm) return Answer{command, Code("agmr"), ""};
            other->gm = true;
        }
        return Answer{command, 0, ""};
    }
    // NEWS, TRHY and PASS can come in one request, and a field that is not sent keeps its old
    // value.
    if (Has(body, "NEWS")) {
        std::string news;
        if (Answer refusal; !impl.TakeText(s, command, body, "NEWS", TextKind::kMessage, 255, &news, &refusal))
            return refusal;
        league.news = news;
    }
    if (Has(body, "TRHY")) league.trophy = Num(body, "TRHY");
    if (Has(body, "PASS")) {
        std::string password;
        // The same limit of 15 as at the founding, and refused rather than cut.
        if (!Credential(body, "PASS", &password) || password.size() > 15) return Answer{command, Code("ipwd"), ""};
        league.password = password;
    }
    return Answer{command, 0, ""};
}

// Serves both 'olus' (the members' records) and 'olhi' (the games played), and neither to someone
// outside the league.
Answer Standings(LobbyServer::Impl& impl, LeagueState& state, Session& s, uint32_t command, const char* body) {
    const auto found = state.leagues.find(Field(body, "ID", 31));
    if (found == state.leagues.end()) return Answer{command, Code("nfnd"), ""};
    OlLeague& league = found->second;
    if (FindMember(league, s.persona) == nullptr) return Answer{command, Code("nmem"), ""};
    Text t;
    size_t i = 0;
    if (command == Code("olhi")) {
        // Newest first, because AddToHistory puts each game at the front.
        for (; i < league.history.size() && Room(t); ++i) {
            const OlResult& r = league.history[i];
            t.Str(Key("H", i, "HOME").c_str(), r.home).Str(Key("H", i, "AWAY").c_str(), r.away);
            t.Num(Key("H", i, "HS").c_str(), r.homeScore).Num(Key("H", i, "AS").c_str(), r.awayScore);
            t.Num(Key("H", i, "WHEN").c_str(), int32_t(r.when));
        }
        t.Num("COUNT", int32_t(i));
        return Answer{command, 0, t.buf};
    }
    // Members are listed in the order they joined, not ranked by their records.
    for (; i < league.members.size() && Room(t); ++i) {
        const OlMember& m = league.members[i];
        t.Str(Key("U", i, "NAME").c_str(), m.persona).Num(Key("U", i, "GM").c_str(), m.gm ? 1 : 0);
        t.Num(Key("U", i, "DNF").c_str(), m.dnf).Num(Key("U", i, "W").c_str(), m.wins);
        t.Num(Key("U", i, "L").c_str(), m.losses).Num(Key("U", i, "T").c_str(), m.ties);
        t.Num(Key("U", i, "PF").c_str(), m.pointsFor).Num(Key("U", i, "PA").c_str(), m.pointsAgainst);
        t.Num(Key("U", i, "ONLN").c_str(), impl.PersonaOnline(m.persona) ? 1 : 0);
        t.Num(Key("U", i, "GP").c_str(), m.games).Num(Key("U", i, "TEAM").c_str(), m.team);
    }
    t.Num("COUNT", int32_t(i));
    return Answer{command, 0, t.buf};
}

// `outcome`: above 0 a win, below 0 a loss, 0 a tie.
void CountGame(OlMember& member, int32_t own, int32_t other, int32_t outcome) {
    // The points are added as given and play no part in win, loss or tie, which `outcome` alone
    // decides.
    ++member.games;
    member.pointsFor += own;
    member.pointsAgainst += other;
    if (outcome > 0) ++member.wins;
    else if (outcome < 0) ++member.losses;
    else ++member.ties;
}

OlResult& AddToHistory(OlLeague& league, const OlResult& result) {
    league.history.insert(league.history.begin(), result);
    // With 20 games held, a new one makes 21 and the oldest, at the back, is dropped.
    if (league.history.size() > kMaxHistory) league.history.pop_back();
    return league.history.front();
}

// 'olcf': MLPU=n, or a played game: ID HOME AWAY (personas) HS AS.
Answer Configure(LeagueState& state, uint32_t command, const char* body) {
    // MLPU and a game can come together. Without ID the request ends after the limit, as a
    // success.
    if (Has(body, "MLPU")) state.maxLeaguesPerUser = Num(body, "MLPU");
    if (!Has(body, "ID")) return Answer{command, 0, ""};
    const auto found = state.leagues.find(Field(body, "ID", 31));
    if (found == state.leagues.end()) return Answer{command, Code("nfnd"), ""};
    OlLeague& league = found->second;
    OlResult r{Field(body, "HOME", 15), Field(body, "AWAY", 15), Num(body, "HS"), Num(body, "AS"),
               uint32_t(time(nullptr))};
    OlMember* home = FindMember(league, r.home);
    OlMember* away = FindMember(league, r.away);
    // Both have to be members, and two different ones, or nothing is counted.
    if (home == nullptr || away == nullptr || home == away) return Answer{command, Code("nmem"), ""};
    // Gives 1, 0 or -1: for 3 to 1 it is 1 - 0 = 1, a win for home, and the negated -1 is a loss
    // for away.
    const int32_t homeOutcome = (r.homeScore > r.awayScore) - (r.homeScore < r.awayScore);
    CountGame(*home, r.homeScore, r.awayScore, homeOutcome);
    CountGame(*away, r.awayScore, r.homeScore, -homeOutcome);
    AddToHistory(league, r);
    return Answer{command, 0, ""};
}

}  // namespace

// Counts a reported match for its league. There is no one to answer here, so a match without a
// league, with an unknown league or with players who are not two different members is passed over
// silently.
void CountLeagueResult(LeagueState& state, const MatchResult& result) {
    if (result.league.empty()) return;
    const auto found = state.leagues.find(result.league);
    if (found == state.leagues.end()) return;
    OlLeague& league = found->second;
    OlMember* members[2] = {FindMember(league, result.players[0]), FindMember(league, result.players[1])};
    if (members[0] == nullptr || members[1] == nullptr || members[0] == members[1]) return;
    // The winner's index decides, not the score: winner 1 gives player 0 a loss and player 1 a
    // win, and a negative winner gives both a tie.
    for (int i = 0; i < 2; ++i)
        CountGame(*members[i], result.score[i], result.score[1 - i],
                  result.winner < 0 ? 0 : result.winner == i ? 1 : -1);
    AddToHistory(league, OlResult{members[0]->persona, members[1]->persona, result.score[0], result.score[1],
                                  uint32_t(time(nullptr))});
}

// True means the command was a league command and `*answer` is set. False leaves `*answer`
// untouched for the caller to try elsewhere.
bool ServeLeague(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body, bool control,
                 Answer* answer) {
    LeagueState& state = impl.league;
    if (command == Code("ilcf") || command == Code("olcf")) {
        // The two configuring commands change schedules, limits and records without any membership
        // check, so they are taken only with `control` set.
        if (!control) *answer = Answer{command, Code("perm"), ""};
        else *answer = command == Code("ilcf") ? ConfigureSchedule(state, command, body) : Configure(state, command, body);
        return true;
    }
    if (command == Code("ilsm") || command == Code("ilfv") || command == Code("ilft") || command == Code("iltm") ||
        command == Code("ilgm") || command == Code("ilts") || command == Code("ilon")) {
        *answer = ServeInteractive(impl, state, s, command, body);
        return true;
    }
    if (command == Code("olse")) {
        Text t;
        t.Num("MLPU", state.maxLeaguesPerUser);
        *answer = Answer{command, 0, t.buf};
        return true;
    }
    if (command == Code("olld")) {
        // Anyone may look a league up by its id; LeagueText adds the password just for a member.
        const auto found = state.leagues.find(Field(body, "ID", 31));
        *answer = found == state.leagues.end() ? Answer{command, Code("nfnd"), ""}
                                               : Answer{command, 0, LeagueText(found->second, s.persona)};
        return true;
    }
    if (command == Code("olcr")) *answer = CreateLeague(impl, state, s, command, body);
    else if (command == Code("olfd")) *answer = FindLeagues(state, s, command, body);
    else if (command == Code("olmd")) *answer = Modify(impl, state, s, command, body);
    else if (command == Code("olus") || command == Code("olhi")) *answer = Standings(impl, state, s, command, body);
    else return false;
    return true;
}

}  // namespace pelld
