// Interactive leagues over the lobby connection; see leagueapi.h.
#include "pellnet/leagueapi.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pellnet/league_requests.h"
#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"
#include "pellnet/wire_values.h"

namespace {

// Sends league requests and answers the getters straight from the text of the last successful
// reply, without keeping parsed lists. Each kind of request has its own slot, so different kinds
// may wait side by side while a second one of the same kind is refused. Getters for teams, games,
// statistics and online users go through ForSchedule, which treats a reply for another schedule as
// no data. They are of use only once the matching fetch has completed.
enum Slot : int32_t { kSummaries, kFavorites, kSetTeam, kTeams, kGames, kStats, kOnline };

}  // namespace

// Summary and Game are the single records that LeagueSummary and LeagueGame point their callers
// at, so the next successful call of the same getter overwrites what an earlier pointer shows.
struct LeagueApiRefT {
    pellnet::LeagueRequests Requests;
    LeagueSummaryT Summary;
    LeagueGameT Game;
};

namespace {

int32_t Number(const char* text, const char* key, int32_t fallback = 0) {
    return pellnet::ReadWireValue(TagFieldFind(text, key), fallback);
}

// Reached only for non-zero codes, since the reply handler reports 0 itself. Codes other than the
// two named here all become LEAGUEAPI_STATUS_FAILED.
int32_t MapCode(int32_t code) {
    if (uint32_t(code) == PELL_FOURCC('n', 'f', 'n', 'd')) return LEAGUEAPI_STATUS_NOTFOUND;
    if (uint32_t(code) == PELL_FOURCC('t', 'm', 'n', 'y')) return LEAGUEAPI_STATUS_TOOMANY;
    return LEAGUEAPI_STATUS_FAILED;
}

// Undoes the cast made in Send. A function pointer may be stored as another function type, but it
// must be called through its own type, so the two casts have to stay in step.
void Invoke(pellnet::LeagueCompletionT completion, void* handle, int32_t status, void* user) {
    reinterpret_cast<LeagueApiCallbackT*>(completion)(static_cast<LeagueApiRefT*>(handle), status, user);
}

// A null callback is accepted: the reply is still stored for the getters and nobody is told. A
// slot that is still waiting gives LEAGUEAPI_ERR_PENDING and leaves the first request as it was.
int32_t Send(LeagueApiRefT* api, Slot slot, uint32_t command, const char* text, LeagueApiCallbackT* callback,
             void* user) {
    if (api == nullptr) return LEAGUEAPI_ERR_BADARG;
    return api->Requests.Send(slot, command, text, reinterpret_cast<pellnet::LeagueCompletionT>(callback), user,
                              LEAGUEAPI_ERR_PENDING, LEAGUEAPI_ERR_SEND);
}

// The reply of the slot when it answers for the schedule, else null.
const char* ForSchedule(LeagueApiRefT* api, Slot slot, int32_t schedule) {
    if (api == nullptr) return nullptr;
    const char* text = api->Requests.Text(slot);
    // The tag's presence is tested apart from its value, because Number falls back to 0: without
    // that test an empty slot would pass as a reply for schedule 0.
    if (TagFieldFind(text, "SCHED") == nullptr || Number(text, "SCHED") != schedule) return nullptr;
    return text;
}

int32_t Items(const char* text) { return pellnet::ReadWireCount(text, pellnet::WireCount::kLeagueItems); }

// Null is allowed so that callers can pass on the result of ForSchedule unchecked. The null test
// must come first, before Items reads the text.
bool InList(const char* text, int32_t index) { return text != nullptr && index >= 0 && index < Items(text); }

// The n-th team of a reply whose items are keyed "T<n>.ID".
int32_t FindTeamItem(const char* text, int32_t team) {
    // The answer is the item's position and not a team id; the caller builds further keys from it,
    // such as "T2.ONLN" for position 2.
    const int32_t count = Items(text);
    for (int32_t i = 0; i < count; ++i)
        if (pellnet::ItemNumber(text, "T", i, "ID", -1) == team) return i;
    return -1;
}

}  // namespace

extern "C" LeagueApiRefT* LeagueApiCreate(LobbyApiRefT* pLobby, int32_t, int32_t) {
    if (pLobby == nullptr) return nullptr;
    void* memory = PellMemAlloc(sizeof(LeagueApiRefT));
    if (memory == nullptr) return nullptr;
    // Construction gives the slots their starting values, such as request id 0, which Send and
    // CancelAll rely on. The two plain records are cleared separately below.
    auto* api = new (memory) LeagueApiRefT;
    memset(&api->Summary, 0, sizeof api->Summary);
    memset(&api->Game, 0, sizeof api->Game);
    api->Requests.Init(pLobby, api, &MapCode, &Invoke);
    return api;
}

extern "C" void LeagueApiDestroy(LeagueApiRefT* pApi) {
    if (pApi == nullptr) return;
    // Must come before the memory is freed, since the lobby holds slot addresses as callback
    // contexts. It calls into the lobby handle, so that handle has to be alive still.
    pApi->Requests.CancelAll();
    pApi->~LeagueApiRefT();
    PellMemFree(pApi);
}

// Matches on the user data pointer, so one call may drop several requests, and null drops those
// started with null. Replies stored earlier stay readable.
extern "C" void LeagueApiCancelCB(LeagueApiRefT* pApi, void* pUserData) {
    if (pApi != nullptr) pApi->Requests.CancelUser(pUserData);
}

extern "C" int32_t LeagueSummaryFetch(LeagueApiRefT* pApi, int32_t, LeagueApiCallbackT* pCallback, void* pUserData) {
    return Send(pApi, kSummaries, PELL_FOURCC('i', 'l', 's', 'm'), "", pCallback, pUserData);
}

// 0 can mean a null handle, no reply so far or an empty list; only the fetch's completion tells
// these apart.
extern "C" int32_t LeagueSummaryCount(LeagueApiRefT* pApi) {
    return pApi != nullptr ? Items(pApi->Requests.Text(kSummaries)) : 0;
}

// Needs no handle, only a text with a count and "S<n>." items: index 1 reads "S1.ID", "S1.SLOT"
// and so on. On a bad index pOut is left untouched.
extern "C" int32_t LeagueApiDecodeSummary(const char* pText, int32_t iIndex, LeagueSummaryT* pOut) {
    if (pOut == nullptr || !InList(pText, iIndex)) return LEAGUEAPI_ERR_BADARG;
    const char* text = pText;
    LeagueSummaryT s;
    memset(&s, 0, sizeof s);
    s.iScheduleId = pellnet::ItemNumber(text, "S", iIndex, "ID");
    s.iSlot = pellnet::ItemNumber(text, "S", iIndex, "SLOT");
    pellnet::ItemString(text, "S", iIndex, "NAME", s.strName, sizeof s.strName);
    pellnet::ItemString(text, "S", iIndex, "LOGO", s.strLogo, sizeof s.strLogo);
    // ItemNumber answers a signed 32-bit number; the cast keeps its bits for the unsigned time
    // field.
    s.uStartTime = uint32_t(pellnet::ItemNumber(text, "S", iIndex, "START"));
    s.uEndTime = uint32_t(pellnet::ItemNumber(text, "S", iIndex, "END"));
    s.iState = pellnet::ItemNumber(text, "S", iIndex, "STATE");
    s.iTeamChanges = pellnet::ItemNumber(text, "S", iIndex, "CHG");
    s.iMaxTeamChanges = pellnet::ItemNumber(text, "S", iIndex, "MAXCHG");
    s.iPeakStartOffset = pellnet::ItemNumber(text, "S", iIndex, "PKS");
    s.iPeakEndOffset = pellnet::ItemNumber(text, "S", iIndex, "PKE");
    *pOut = s;
    return 0;
}

// The pointer leads into the handle: copy the record before asking for another index, and do not
// use it after LeagueApiDestroy. A null answer leaves the record as it was last filled.
extern "C" const LeagueSummaryT* LeagueSummary(LeagueApiRefT* pApi, int32_t iIndex) {
    if (pApi == nullptr) return nullptr;
    return LeagueApiDecodeSummary(pApi->Requests.Text(kSummaries), iIndex, &pApi->Summary) == 0 ? &pApi->Summary
                                                                                                : nullptr;
}

extern "C" int32_t LeagueUserFavoriteTeamsFetch(LeagueApiRefT* pApi, LeagueApiCallbackT* pCallback, void* pUserData) {
    return Send(pApi, kFavorites, PELL_FOURCC('i', 'l', 'f', 'v'), "", pCallback, pUserData);
}

extern "C" int32_t LeagueUserFavoriteTeamCount(LeagueApiRefT* pApi) {
    return pApi != nullptr ? Items(pApi->Requests.Text(kFavorites)) : 0;
}

extern "C" int32_t LeagueUserFavoriteTeam(LeagueApiRefT* pApi, int32_t iScheduleId) {
    if (pApi == nullptr) return -1;
    // The favourite-team reply lists "F<n>.SCHED"/"F<n>.TEAM"; before one
    // arrived, each summary item carries the requester's "FAV".
    const char* favorites = pApi->Requests.Text(kFavorites);
    // The presence of COUNT decides, not its value. A favourites reply with no entries is thus
    // final and answers -1, even if an older summary still carries a FAV for this schedule.
    if (TagFieldFind(favorites, "COUNT") != nullptr) {
        const int32_t count = Items(favorites);
        for (int32_t i = 0; i < count; ++i)
            if (pellnet::ItemNumber(favorites, "F", i, "SCHED", -1) == iScheduleId)
                return pellnet::ItemNumber(favorites, "F", i, "TEAM", -1);
        return -1;
    }
    const char* text = pApi->Requests.Text(kSummaries);
    const int32_t count = Items(text);
    for (int32_t i = 0; i < count; ++i)
        if (pellnet::ItemNumber(text, "S", i, "ID", -1) == iScheduleId)
            return pellnet::ItemNumber(text, "S", i, "FAV", -1);
    return -1;
}

// The reply lands in a slot that no getter reads. LeagueUserFavoriteTeam therefore goes on
// reporting the old team until the favourites, or the summaries if no favourites were ever
// received, are fetched again.
extern "C" int32_t LeagueUserSetTeam(LeagueApiRefT* pApi, int32_t iScheduleId, int32_t iTeamId,
                                     LeagueApiCallbackT* pCallback, void* pUserData) {
    // Starts as an empty string because the setters add their fields to the text already there.
    char text[64] = "";
    TagFieldSetNumber(text, sizeof text, "SCHED", iScheduleId);
    TagFieldSetNumber(text, sizeof text, "TEAM", iTeamId);
    return Send(pApi, kSetTeam, PELL_FOURCC('i', 'l', 'f', 't'), text, pCallback, pUserData);
}

// One slot serves all schedules: once a reply for schedule 8 has replaced the one for 7,
// LeagueTeamCount answers 0 for 7 until it is fetched again.
extern "C" int32_t LeagueTeamFetch(LeagueApiRefT* pApi, int32_t iScheduleId, LeagueApiCallbackT* pCallback,
                                   void* pUserData) {
    char text[32] = "";
    TagFieldSetNumber(text, sizeof text, "SCHED", iScheduleId);
    return Send(pApi, kTeams, PELL_FOURCC('i', 'l', 't', 'm'), text, pCallback, pUserData);
}

extern "C" int32_t LeagueTeamCount(LeagueApiRefT* pApi, int32_t iScheduleId) {
    const char* text = ForSchedule(pApi, kTeams, iScheduleId);
    return text != nullptr ? Items(text) : 0;
}

// Turns a list position into a team id; -1 covers a bad position as well as a reply for another
// schedule.
extern "C" int32_t LeagueTeam(LeagueApiRefT* pApi, int32_t iScheduleId, int32_t iIndex) {
    const char* text = ForSchedule(pApi, kTeams, iScheduleId);
    return InList(text, iIndex) ? pellnet::ItemNumber(text, "T", iIndex, "ID", -1) : -1;
}

// Takes the position in the team list, unlike LeagueOnlineUsersCount, which takes the team id.
extern "C" int32_t LeagueTeamUserCount(LeagueApiRefT* pApi, int32_t iScheduleId, int32_t iIndex) {
    const char* text = ForSchedule(pApi, kTeams, iScheduleId);
    return InList(text, iIndex) ? pellnet::ItemNumber(text, "T", iIndex, "USERS") : 0;
}

// The two unnamed numbers are not sent. The getters compare only the schedule, so the games they
// show belong to whichever view and team were fetched last for it.
extern "C" int32_t LeagueGameViewFetch(LeagueApiRefT* pApi, int32_t iScheduleId, int32_t iView, int32_t, int32_t,
                                       int32_t iTeamId, LeagueApiCallbackT* pCallback, void* pUserData) {
    char text[64] = "";
    TagFieldSetNumber(text, sizeof text, "SCHED", iScheduleId);
    TagFieldSetNumber(text, sizeof text, "VIEW", iView);
    TagFieldSetNumber(text, sizeof text, "TEAM", iTeamId);
    return Send(pApi, kGames, PELL_FOURCC('i', 'l', 'g', 'm'), text, pCallback, pUserData);
}

extern "C" int32_t LeagueGameCount(LeagueApiRefT* pApi, int32_t iScheduleId) {
    const char* text = ForSchedule(pApi, kGames, iScheduleId);
    return text != nullptr ? Items(text) : 0;
}

// Works on any text with a count and "G<n>." items, without a handle. An index outside the list is
// refused before pOut is written.
extern "C" int32_t LeagueApiDecodeGame(const char* pText, int32_t iIndex, LeagueGameT* pOut) {
    if (pOut == nullptr || !InList(pText, iIndex)) return LEAGUEAPI_ERR_BADARG;
    const char* text = pText;
    LeagueGameT g;
    g.iGameId = pellnet::ItemNumber(text, "G", iIndex, "ID");
    g.iHomeTeam = pellnet::ItemNumber(text, "G", iIndex, "HOME");
    g.iAwayTeam = pellnet::ItemNumber(text, "G", iIndex, "AWAY");
    g.uEndDate = uint32_t(pellnet::ItemNumber(text, "G", iIndex, "END"));
    g.uPlayDate = uint32_t(pellnet::ItemNumber(text, "G", iIndex, "PLAY"));
    g.iState = pellnet::ItemNumber(text, "G", iIndex, "STATE");
    *pOut = g;
    return 0;
}

// Points into the handle like LeagueSummary, but at a record of its own, so a summary and a game
// can be held at the same time.
extern "C" const LeagueGameT* LeagueGame(LeagueApiRefT* pApi, int32_t iScheduleId, int32_t iIndex) {
    const char* text = ForSchedule(pApi, kGames, iScheduleId);
    if (text == nullptr) return nullptr;
    return LeagueApiDecodeGame(text, iIndex, &pApi->Game) == 0 ? &pApi->Game : nullptr;
}

// The unnamed buffer and size are ignored: the statistics stay in the slot until LeagueTeamStats
// copies them out.
extern "C" int32_t LeagueTeamStatsFetch(LeagueApiRefT* pApi, int32_t iScheduleId, int32_t iTeamId, char*, int32_t,
                                        LeagueApiCallbackT* pCallback, void* pUserData) {
    char text[64] = "";
    TagFieldSetNumber(text, sizeof text, "SCHED", iScheduleId);
    TagFieldSetNumber(text, sizeof text, "TEAM", iTeamId);
    return Send(pApi, kStats, PELL_FOURCC('i', 'l', 't', 's'), text, pCallback, pUserData);
}

namespace {
// The statistics reply when it answers for the schedule and the team.
const char* StatsFor(LeagueApiRefT* api, int32_t schedule, int32_t team) {
    const char* text = ForSchedule(api, kStats, schedule);
    // The fallback of -1 keeps a reply without TEAM from passing as one for team 0.
    if (text == nullptr || Number(text, "TEAM", -1) != team) return nullptr;
    return text;
}
}  // namespace

// The two unnamed pointers are never written, so callers must not read results from them. A reply
// without STATS still answers 0, with an empty text.
extern "C" int32_t LeagueTeamStats(LeagueApiRefT* pApi, int32_t iScheduleId, int32_t iTeamId, int32_t*, int32_t*,
                                   char* pText, int32_t iSize) {
    if (pText == nullptr || iSize <= 0) return LEAGUEAPI_ERR_BADARG;
    const char* text = StatsFor(pApi, iScheduleId, iTeamId);
    // A null handle, no reply yet, another schedule and another team all end here with the same
    // error.
    if (text == nullptr) return LEAGUEAPI_ERR_BADARG;
    TagFieldGetString(TagFieldFind(text, "STATS"), pText, iSize, "");
    return 0;
}

extern "C" int32_t LeagueTeamRivalsCount(LeagueApiRefT* pApi, int32_t iScheduleId, int32_t iTeamId) {
    const char* text = StatsFor(pApi, iScheduleId, iTeamId);
    return text != nullptr ? pellnet::ReadWireCount(text, pellnet::WireCount::kLeagueRivals) : 0;
}

// The bound comes from LeagueTeamRivalsCount, which picks the same stored reply by the same
// schedule and team. Rival keys have no dot: index 3 reads "R3".
extern "C" int32_t LeagueTeamRivalsIdx(LeagueApiRefT* pApi, int32_t iScheduleId, int32_t iTeamId, int32_t iIndex) {
    const char* text = StatsFor(pApi, iScheduleId, iTeamId);
    if (text == nullptr || iIndex < 0 || iIndex >= LeagueTeamRivalsCount(pApi, iScheduleId, iTeamId)) return -1;
    char key[32];
    snprintf(key, sizeof key, "R%d", iIndex);
    return Number(text, key, -1);
}

extern "C" int32_t LeagueOnlineUsersFetch(LeagueApiRefT* pApi, int32_t iScheduleId, const int32_t* pTeams,
                                          int32_t iCount, LeagueApiCallbackT* pCallback, void* pUserData) {
    // A count of 0 is valid, with or without a list, and sends an empty TEAMS field.
    if (iCount < 0 || iCount > LEAGUEAPI_MAX_ONLINE_TEAMS || (iCount > 0 && pTeams == nullptr))
        return LEAGUEAPI_ERR_BADARG;
    // Twelve characters per team hold the longest number, "-2147483648" with 11, and its comma;
    // one more is for the terminator. The loop relies on this: snprintf answers the length it
    // wanted, so a cut number would push used past the end.
    char teams[LEAGUEAPI_MAX_ONLINE_TEAMS * 12 + 1] = "";
    size_t used = 0;
    for (int32_t i = 0; i < iCount; ++i)
        used += size_t(snprintf(teams + used, sizeof teams - used, "%s%d", i > 0 ? "," : "", pTeams[i]));
    // The extra 64 characters leave room for SCHED and the field names around the longest team
    // list.
    char text[sizeof teams + 64] = "";
    TagFieldSetNumber(text, sizeof text, "SCHED", iScheduleId);
    TagFieldSetString(text, sizeof text, "TEAMS", teams);
    return Send(pApi, kOnline, PELL_FOURCC('i', 'l', 'o', 'n'), text, pCallback, pUserData);
}

// Looks the team up by id, then reads ONLN at the position found. A team missing from the reply
// gives 0, the same as a team with nobody online.
extern "C" int32_t LeagueOnlineUsersCount(LeagueApiRefT* pApi, int32_t iScheduleId, int32_t iTeamId) {
    const char* text = ForSchedule(pApi, kOnline, iScheduleId);
    if (text == nullptr) return 0;
    const int32_t item = FindTeamItem(text, iTeamId);
    return item >= 0 ? pellnet::ItemNumber(text, "T", item, "ONLN") : 0;
}
