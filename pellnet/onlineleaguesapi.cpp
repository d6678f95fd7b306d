// Online leagues over the lobby connection; see onlineleaguesapi.h.
#include "pellnet/onlineleaguesapi.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pellnet/league_requests.h"
#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"
#include "pellnet/wire_values.h"

// Sends league requests over the lobby connection and turns the tagged text of the replies into
// fixed records. The request calls go through SendText or SendForLeague to Send, which hands them
// to LeagueRequests under a slot for that kind of reply. The Get calls read the text held in the
// slot and decode it afresh each time, so they belong after the request's callback. The Decode
// calls use no API object and work on any text of the same form. The checks here stop the build
// when a record's layout drifts from its size constant.
static_assert(sizeof(OnlineLeaguesLeagueT) == ONLINELEAGUES_LEAGUE_SIZE);
static_assert(sizeof(OnlineLeaguesUserStatT) == ONLINELEAGUES_USERSTAT_SIZE);
static_assert(sizeof(OnlineLeaguesHistoryT) == ONLINELEAGUES_HISTORY_SIZE);
static_assert(sizeof(OnlineLeaguesSummaryT) == ONLINELEAGUES_SUMMARY_SIZE);

namespace {

// Indexes LeagueRequests' slots, one for each kind of reply. Fetching a league and creating one
// share kLeague, so OnlineLeaguesApiGetLeague and OnlineLeaguesApiGetNews serve the reply to
// either.
enum Slot : int32_t { kSettings, kLeague, kSearch, kModify, kUserStats, kHistory };

// Counts the terminator, so an id may have up to 31 characters.
constexpr int32_t kIdSize = 32;

}  // namespace

struct OnlineLeaguesApiRefT {
    pellnet::LeagueRequests Requests;
};

namespace {

// The fallback is 0, so a record does not show whether a field was sent as 0 or fell back to it.
int32_t Number(const char* text, const char* key) { return pellnet::ReadWireValue(TagFieldFind(text, key), 0); }

void String(const char* text, const char* key, char* out, int32_t size) {
    TagFieldGetString(TagFieldFind(text, key), out, size, "");
}

int32_t MapCode(int32_t code) { return OnlineLeaguesApiStatusFromCode(code); }

// Undoes the cast made in Send. A function may be called only through its real type, so the
// completion is turned back into an OnlineLeaguesApiCallbackT before the call. The handle is the
// API object that OnlineLeaguesApiCreate gave to Init, which makes the cast from void* valid.
void Invoke(pellnet::LeagueCompletionT completion, void* handle, int32_t status, void* user) {
    reinterpret_cast<OnlineLeaguesApiCallbackT*>(completion)(static_cast<OnlineLeaguesApiRefT*>(handle), status, user);
}

// The common way out for requests. LeagueRequests stores a general completion type, so the
// callback is cast here and cast back in Invoke; the two casts must change together. This API's
// own error values go along, which keeps the shared class free of them.
int32_t Send(OnlineLeaguesApiRefT* api, Slot slot, uint32_t command, const char* text,
             OnlineLeaguesApiCallbackT* callback, void* user) {
    return api->Requests.Send(slot, command, text, reinterpret_cast<pellnet::LeagueCompletionT>(callback), user,
                              ONLINELEAGUES_ERR_PENDING, ONLINELEAGUES_ERR_SEND);
}

// A request that names one league only.
int32_t SendForLeague(OnlineLeaguesApiRefT* api, Slot slot, uint32_t command, const char* id,
                      OnlineLeaguesApiCallbackT* callback, void* user) {
    // The id is measured before anything is sent, so one that is too long is refused rather than
    // cut to the name of some other league.
    if (api == nullptr || id == nullptr || strlen(id) >= kIdSize) return ONLINELEAGUES_ERR_BADARG;
    char text[128] = "";
    TagFieldSetString(text, sizeof text, "ID", id);
    return Send(api, slot, command, text, callback, user);
}

// Passes on a request the caller has already written as tagged text. Only NULL is refused; the
// fields themselves are not checked here.
int32_t SendText(OnlineLeaguesApiRefT* api, Slot slot, uint32_t command, const char* request,
                 OnlineLeaguesApiCallbackT* callback, void* user) {
    if (api == nullptr || request == nullptr) return ONLINELEAGUES_ERR_BADARG;
    return Send(api, slot, command, request, callback, user);
}

// The same count serves the search, member and history lists, so the text given must be the reply
// for the list in question.
int32_t Items(const char* text) { return pellnet::ReadWireCount(text, pellnet::WireCount::kOnlineLeagueItems); }

// With 3 items, indexes 0 to 2 pass, while -1 and 3 do not.
bool InList(const char* text, int32_t index) { return index >= 0 && index < Items(text); }

}  // namespace

// Maps a lobby reply code to a status of this API. A server error, a timeout and a lost connection
// share one status, so a callback cannot tell them apart.
extern "C" int32_t OnlineLeaguesApiStatusFromCode(int32_t iCode) {
    static const struct {
        uint32_t code;
        int32_t status;
    } kCodes[] = {
        {PELL_FOURCC('n', 'f', 'n', 'd'), ONLINELEAGUES_STATUS_NOTFOUND},
        {PELL_FOURCC('s', 'e', 'r', 'v'), ONLINELEAGUES_STATUS_SERVER},
        {LOBBYAPI_CODE_TIMEOUT, ONLINELEAGUES_STATUS_SERVER},
        {LOBBYAPI_CODE_DISCONNECT, ONLINELEAGUES_STATUS_SERVER},
        {PELL_FOURCC('d', 'm', 'e', 'm'), ONLINELEAGUES_STATUS_DELTOOMANY},
        {PELL_FOURCC('d', 'u', 'p', 'l'), ONLINELEAGUES_STATUS_DUPLICATE},
        {PELL_FOURCC('p', 'r', 'o', 'f'), ONLINELEAGUES_STATUS_PROFANITY},
        {PELL_FOURCC('i', 'p', 'w', 'd'), ONLINELEAGUES_STATUS_BADPASSWORD},
        {PELL_FOURCC('n', 'm', 'e', 'm'), ONLINELEAGUES_STATUS_NOTMEMBER},
        {PELL_FOURCC('n', 'g', 'm', 'r'), ONLINELEAGUES_STATUS_NOTGM},
        {PELL_FOURCC('a', 'g', 'm', 'r'), ONLINELEAGUES_STATUS_ALREADYGM},
        {PELL_FOURCC('a', 'm', 'e', 'm'), ONLINELEAGUES_STATUS_ALREADYMEMBER},
        {PELL_FOURCC('m', 'a', 'x', 'j'), ONLINELEAGUES_STATUS_MAXJOINED},
        {PELL_FOURCC('d', 'n', 'f', 'h'), ONLINELEAGUES_STATUS_DNF},
        {PELL_FOURCC('l', 'g', 'm', 'r'), ONLINELEAGUES_STATUS_LASTGM},
        {PELL_FOURCC('f', 'u', 'l', 'l'), ONLINELEAGUES_STATUS_FULL},
    };
    // Zero is success and has to be answered before the search, which would otherwise end in
    // UNKNOWN.
    if (iCode == 0) return 0;
    // The code arrives signed while the table holds unsigned four-character codes, hence the cast.
    // A code that is not in the table falls through to UNKNOWN, so a new one needs an entry here
    // to get its own status.
    for (const auto& entry : kCodes)
        if (uint32_t(iCode) == entry.code) return entry.status;
    return ONLINELEAGUES_STATUS_UNKNOWN;
}

extern "C" OnlineLeaguesApiRefT* OnlineLeaguesApiCreate(LobbyApiRefT* pLobby) {
    if (pLobby == nullptr) return nullptr;
    void* memory = PellMemAlloc(sizeof(OnlineLeaguesApiRefT));
    if (memory == nullptr) return nullptr;
    auto* api = new (memory) OnlineLeaguesApiRefT;
    // Requests keeps this address as the handle for callbacks, so the object must stay where it is
    // until OnlineLeaguesApiDestroy.
    api->Requests.Init(pLobby, api, &MapCode, &Invoke);
    return api;
}

extern "C" void OnlineLeaguesApiDestroy(OnlineLeaguesApiRefT* pApi) {
    if (pApi == nullptr) return;
    // Comes before the destructor and the free, because waiting requests would otherwise refer to
    // an object that is gone.
    pApi->Requests.CancelAll();
    pApi->~OnlineLeaguesApiRefT();
    PellMemFree(pApi);
}

extern "C" void OnlineLeaguesApiCancelCB(OnlineLeaguesApiRefT* pApi, void* pUserData) {
    if (pApi != nullptr) pApi->Requests.CancelUser(pUserData);
}

// Has no fields to send, so it passes an empty text; SendText would refuse NULL.
extern "C" int32_t OnlineLeaguesApiFetchSettings(OnlineLeaguesApiRefT* pApi, OnlineLeaguesApiCallbackT* pCallback,
                                                 void* pUserData) {
    return SendText(pApi, kSettings, PELL_FOURCC('o', 'l', 's', 'e'), "", pCallback, pUserData);
}

extern "C" int32_t OnlineLeaguesApiGetSettings(OnlineLeaguesApiRefT* pApi, char* pBuffer, int32_t iSize) {
    if (pApi == nullptr || pBuffer == nullptr || iSize <= 0) return ONLINELEAGUES_ERR_BADARG;
    // An empty reply is answered as PENDING, so the caller can tell it from settings that were
    // received.
    if (pApi->Requests.aSlots[kSettings].Reply.Size() == 0) return ONLINELEAGUES_ERR_PENDING;
    // Copies the raw text without decoding it. A text longer than the buffer is cut to iSize - 1
    // characters and the answer is still 0, so the buffer has to be large enough for the whole
    // text.
    snprintf(pBuffer, size_t(iSize), "%s", pApi->Requests.Text(kSettings));
    return 0;
}

extern "C" int32_t OnlineLeaguesApiFetchLeague(OnlineLeaguesApiRefT* pApi, const char* pLeagueId,
                                               OnlineLeaguesApiCallbackT* pCallback, void* pUserData) {
    return SendForLeague(pApi, kLeague, PELL_FOURCC('o', 'l', 'l', 'd'), pLeagueId, pCallback, pUserData);
}

extern "C" int32_t OnlineLeaguesApiNewLeague(OnlineLeaguesApiRefT* pApi, const char* pRequest,
                                             OnlineLeaguesApiCallbackT* pCallback, void* pUserData) {
    return SendText(pApi, kLeague, PELL_FOURCC('o', 'l', 'c', 'r'), pRequest, pCallback, pUserData);
}

extern "C" int32_t OnlineLeaguesApiDecodeLeague(const char* pText, OnlineLeaguesLeagueT* pLeague) {
    // ID is the one field a league must have. Without it the text is refused and *pLeague keeps
    // its old content; OnlineLeaguesApiGetLeague relies on this to notice that no league is there
    // yet.
    if (pText == nullptr || pLeague == nullptr || TagFieldFind(pText, "ID") == nullptr) return ONLINELEAGUES_ERR_BADARG;
    const char* text = pText;
    OnlineLeaguesLeagueT league;
    // The record is built in a zeroed local and copied out at the end, so bytes that no field
    // fills are 0 and not leftovers of the stack.
    memset(&league, 0, sizeof league);
    String(text, "ID", league.strLeagueId, sizeof league.strLeagueId);
    String(text, "NAME", league.strName, sizeof league.strName);
    String(text, "CHAMP", league.strChampion, sizeof league.strChampion);
    String(text, "ABBR", league.strAbbreviation, sizeof league.strAbbreviation);
    String(text, "DESC", league.strDescription, sizeof league.strDescription);
    league.iMaxDnf = Number(text, "DNF");
    league.iLogo = Number(text, "LOGO");
    league.iTrophy = Number(text, "TRHY");
    league.iWinningCount = Number(text, "WINS");
    league.iNumMembers = Number(text, "MEMB");
    league.iNumGames = Number(text, "PLAYED");
    String(text, "PASS", league.strPassword, sizeof league.strPassword);
    league.iGamesToPlay = Number(text, "GAMES");
    league.iIsGM = Number(text, "GM");
    // Reads the keys OPT0 to OPT4 into aCustom[0] to aCustom[4]. A key takes 5 bytes with its
    // terminator, well within the 8 of the buffer.
    for (int32_t i = 0; i < 5; ++i) {
        char key[8];
        snprintf(key, sizeof key, "OPT%d", i);
        league.aCustom[i] = Number(text, key);
    }
    *pLeague = league;
    return 0;
}

extern "C" int32_t OnlineLeaguesApiGetLeague(OnlineLeaguesApiRefT* pApi, OnlineLeaguesLeagueT* pLeague) {
    if (pApi == nullptr || pLeague == nullptr) return ONLINELEAGUES_ERR_BADARG;
    // Both pointers were checked above, so the only failure left in the decoder is a text without
    // an ID. That is reported as PENDING instead of BADARG, since the caller's arguments were
    // fine.
    return OnlineLeaguesApiDecodeLeague(pApi->Requests.Text(kLeague), pLeague) == 0 ? 0 : ONLINELEAGUES_ERR_PENDING;
}

extern "C" int32_t OnlineLeaguesApiGetNews(OnlineLeaguesApiRefT* pApi, char* pBuffer, int32_t iSize) {
    if (pApi == nullptr || pBuffer == nullptr || iSize <= 0) return ONLINELEAGUES_ERR_BADARG;
    // The news is a field of the league reply and has no request of its own. Unlike
    // OnlineLeaguesApiGetLeague, this answers 0 even when the field is absent, and the buffer then
    // holds the empty fallback.
    String(pApi->Requests.Text(kLeague), "NEWS", pBuffer, iSize);
    return 0;
}

extern "C" int32_t OnlineLeaguesApiFindLeague(OnlineLeaguesApiRefT* pApi, const char* pRequest,
                                              OnlineLeaguesApiCallbackT* pCallback, void* pUserData) {
    return SendText(pApi, kSearch, PELL_FOURCC('o', 'l', 'f', 'd'), pRequest, pCallback, pUserData);
}

extern "C" int32_t OnlineLeaguesApiGetNumSummary(OnlineLeaguesApiRefT* pApi) {
    // A NULL object counts as an empty list, so a loop over the results runs zero times.
    return pApi != nullptr ? Items(pApi->Requests.Text(kSearch)) : 0;
}

extern "C" int32_t OnlineLeaguesApiDecodeSummary(const char* pText, int32_t iIndex, OnlineLeaguesSummaryT* pOut) {
    // The index is checked against the count in the same text, and a refused call leaves *pOut as
    // it was.
    if (pText == nullptr || pOut == nullptr || !InList(pText, iIndex)) return ONLINELEAGUES_ERR_BADARG;
    const char* text = pText;
    OnlineLeaguesSummaryT summary;
    memset(&summary, 0, sizeof summary);
    // Search results are read under the item prefix "L"; members use "U" and games "H". The prefix
    // has to match the list the text holds.
    pellnet::ItemString(text, "L", iIndex, "ID", summary.strLeagueId, sizeof summary.strLeagueId);
    pellnet::ItemString(text, "L", iIndex, "NAME", summary.strName, sizeof summary.strName);
    summary.iNumMembers = pellnet::ItemNumber(text, "L", iIndex, "MEMB");
    summary.iMaxMembers = pellnet::ItemNumber(text, "L", iIndex, "LIMIT");
    summary.iGames = pellnet::ItemNumber(text, "L", iIndex, "GAMES");
    for (int32_t i = 0; i < 5; ++i) {
        char key[8];
        snprintf(key, sizeof key, "OPT%d", i);
        summary.aCustom[i] = pellnet::ItemNumber(text, "L", iIndex, key);
    }
    *pOut = summary;
    return 0;
}

extern "C" int32_t OnlineLeaguesApiGetSummaryLeague(OnlineLeaguesApiRefT* pApi, int32_t iIndex, OnlineLeaguesSummaryT* pOut) {
    if (pApi == nullptr) return ONLINELEAGUES_ERR_BADARG;
    return OnlineLeaguesApiDecodeSummary(pApi->Requests.Text(kSearch), iIndex, pOut);
}

extern "C" int32_t OnlineLeaguesApiModify(OnlineLeaguesApiRefT* pApi, const char* pRequest,
                                          OnlineLeaguesApiCallbackT* pCallback, void* pUserData) {
    // Has a slot of its own, so its reply does not replace the league held in kLeague. To see the
    // changed league, fetch it again.
    return SendText(pApi, kModify, PELL_FOURCC('o', 'l', 'm', 'd'), pRequest, pCallback, pUserData);
}

extern "C" int32_t OnlineLeaguesApiFetchUserStats(OnlineLeaguesApiRefT* pApi, const char* pLeagueId,
                                                  OnlineLeaguesApiCallbackT* pCallback, void* pUserData) {
    return SendForLeague(pApi, kUserStats, PELL_FOURCC('o', 'l', 'u', 's'), pLeagueId, pCallback, pUserData);
}

extern "C" int32_t OnlineLeaguesApiDecodeUserStat(const char* pText, int32_t iIndex, OnlineLeaguesUserStatT* pOut) {
    if (pText == nullptr || pOut == nullptr || !InList(pText, iIndex)) return ONLINELEAGUES_ERR_BADARG;
    const char* text = pText;
    OnlineLeaguesUserStatT stat;
    memset(&stat, 0, sizeof stat);
    pellnet::ItemString(text, "U", iIndex, "NAME", stat.strUserName, sizeof stat.strUserName);
    stat.iIsGM = pellnet::ItemNumber(text, "U", iIndex, "GM");
    stat.iDnf = pellnet::ItemNumber(text, "U", iIndex, "DNF");
    // Here "L" is the key for losses inside a member's item, not the prefix of the search results.
    stat.iWins = pellnet::ItemNumber(text, "U", iIndex, "W");
    stat.iLosses = pellnet::ItemNumber(text, "U", iIndex, "L");
    stat.iTies = pellnet::ItemNumber(text, "U", iIndex, "T");
    stat.iPointsFor = pellnet::ItemNumber(text, "U", iIndex, "PF");
    stat.iPointsAgainst = pellnet::ItemNumber(text, "U", iIndex, "PA");
    stat.iOnline = pellnet::ItemNumber(text, "U", iIndex, "ONLN");
    stat.iGames = pellnet::ItemNumber(text, "U", iIndex, "GP");
    // Falls back to -1 where the other numbers fall back to 0, so a member without a team is not
    // taken for one with team 0.
    stat.iTeamId = pellnet::ItemNumber(text, "U", iIndex, "TEAM", -1);
    *pOut = stat;
    return 0;
}

extern "C" int32_t OnlineLeaguesApiGetUserStat(OnlineLeaguesApiRefT* pApi, int32_t iIndex, OnlineLeaguesUserStatT* pOut) {
    if (pApi == nullptr) return ONLINELEAGUES_ERR_BADARG;
    return OnlineLeaguesApiDecodeUserStat(pApi->Requests.Text(kUserStats), iIndex, pOut);
}

extern "C" int32_t OnlineLeaguesApiFetchHistory(OnlineLeaguesApiRefT* pApi, const char* pLeagueId,
                                                OnlineLeaguesApiCallbackT* pCallback, void* pUserData) {
    return SendForLeague(pApi, kHistory, PELL_FOURCC('o', 'l', 'h', 'i'), pLeagueId, pCallback, pUserData);
}

extern "C" int32_t OnlineLeaguesApiDecodeHistory(const char* pText, int32_t iIndex, OnlineLeaguesHistoryT* pOut) {
    // Same rule as for the other lists: in a history of 2 games, index 2 is refused and *pOut
    // stays untouched.
    if (pText == nullptr || pOut == nullptr || !InList(pText, iIndex)) return ONLINELEAGUES_ERR_BADARG;
    const char* text = pText;
    OnlineLeaguesHistoryT item;
    memset(&item, 0, sizeof item);
    pellnet::ItemString(text, "H", iIndex, "HOME", item.strHome, sizeof item.strHome);
    pellnet::ItemString(text, "H", iIndex, "AWAY", item.strAway, sizeof item.strAway);
    item.iHomeScore = pellnet::ItemNumber(text, "H", iIndex, "HS");
    item.iAwayScore = pellnet::ItemNumber(text, "H", iIndex, "AS");
    item.uPlayed = uint32_t(pellnet::ItemNumber(text, "H", iIndex, "WHEN"));
    *pOut = item;
    return 0;
}

extern "C" int32_t OnlineLeaguesApiGetHistoryItem(OnlineLeaguesApiRefT* pApi, int32_t iIndex, OnlineLeaguesHistoryT* pOut) {
    // Only the object is checked here; the decoder checks the index and pOut.
    if (pApi == nullptr) return ONLINELEAGUES_ERR_BADARG;
    return OnlineLeaguesApiDecodeHistory(pApi->Requests.Text(kHistory), iIndex, pOut);
}
