// The online-leagues manager; see online_leagues_manager.h.
#include "quib/extensions/onlineleagues/online_leagues_manager.h"

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/extensions/common/extension_network.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/container/list_array_base.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/onlineleagues/online_leagues_game_facade.h"
#include "quib/extensions/onlineleagues/online_leagues_requests.h"
#include "quib/extensions/onlineleagues/online_leagues_statbook.h"
#include "quib/extensions/onlineleagues/online_leagues_summary.h"
#include "quib/users/user_manager.h"

namespace Quib {
namespace {

// Turns league calls into tagged text requests and copies finished results out of the network
// library. The constructor builds the library handle first, then the league, the statistics book
// and the user actions; if the handle can't be made, the rest stay null. Search and create calls
// fill a temporary dictionary and pass its text to a request, whose Operation goes back to the
// caller. When that has finished, ApplyLoadedLeague or GetSearchResults fetches the data from the
// same handle. Methods that read from the library therefore test both the handle object and what
// its Get returns.
constexpr uint32_t kSearchTextSize = 2048;
constexpr uint32_t kSettingsSize = 128;
constexpr uint32_t kEventSearch = PELL_FOURCC('S', 'R', 'C', 'H');
constexpr uint32_t kEventCreate = PELL_FOURCC('C', 'R', 'E', 'A');

// Null when there is no facade, which callers must allow for. The manager is looked up on each
// call rather than stored, so no stale pointer is kept between construction and destruction.
UserManager* Users() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? static_cast<UserManager*>(facade->GetUserManager()) : nullptr;
}

// Prefers the extension's own memory and falls back to the default, so list allocations work even
// when no strategy was set for this extension.
MemoryStrategy* ListMemory() {
    MemoryStrategy* memory = GetOnlineLeaguesMemoryStrategy();
    return memory != nullptr ? memory : GetDefaultMemoryStrategy();
}

// The value is printed as unsigned to match %u, so -1 would be logged as 4294967295. The longest
// text used here, "Trophy." with ten digits, takes 18 bytes with its null and fits the 32.
void LogNumber(uint32_t event, const char* format, int32_t value) {
    char text[32];
    Snprintf(text, sizeof text, format, uint32_t(value));
    LogOnlineLeaguesEvent(event, text);
}

}  // namespace

// An early return leaves a usable but empty object: GetLeague and GetStatbook then return null,
// and no actions are registered.
OnlineLeaguesManagerConcrete::OnlineLeaguesManagerConcrete() {
    LobbyApiRefT* lobby = GetExtensionLobbyApi();
    if (!QUIB_CHECK_AS(lobby != NULL, "pLobbyApi != NULL", "Initialization of OnlineLeaguesManagerConcrete requires LobbyApi."))
        return;
    MemoryStrategy* memory = GetDefaultMemoryStrategy();
    m_pOnlineLeaguesApi = new (__FILE__, __LINE__, 0, memory) OnlineLeaguesApiHandle(lobby);
    // The wrapper can exist while the library handle inside it does not, so both are tested. After
    // this return the member may still be set, which is why later methods repeat the double test.
    if (!QUIB_CHECK_AS(m_pOnlineLeaguesApi != nullptr && m_pOnlineLeaguesApi->Get() != NULL,
                       "m_pOnlineLeaguesApi != NULL", "OnlineLeaguesApi wasn't created."))
        return;
    m_pLeague = new (__FILE__, __LINE__, 0, memory) OnlineLeaguesLeagueConcrete(m_pOnlineLeaguesApi);
    if (OnlineLeaguesStatbook* statbook = NewOnlineLeaguesStatbook()) m_pStatbook = AutoRelease(statbook);
    UserManager* users = Users();
    // The enum value doubles as the array index, from 0 to kCount - 1. Each action is kept even
    // when there is no user manager, and a null one is simply not registered.
    for (int32_t i = 0; i < int32_t(OnlineLeaguesActionKind::kCount); ++i) {
        m_apActions[i] = NewOnlineLeaguesAction(OnlineLeaguesActionKind(i));
        if (users != nullptr && m_apActions[i] != nullptr) users->AddUserAction(m_apActions[i]);
    }
}

// The league and statistics book go first and the library handle last, so whatever is released
// before it can still reach the library. This also holds if members are later declared in another
// order.
OnlineLeaguesManagerConcrete::~OnlineLeaguesManagerConcrete() {
    m_pLeague = nullptr;
    m_pStatbook = nullptr;
    UserManager* users = Users();
    for (RefPtr<OnlineLeaguesUserAction>& action : m_apActions) {
        // The action is taken out of the user manager while this object still holds its reference;
        // clearing the entry first would leave no pointer to remove.
        if (users != nullptr && action != nullptr) users->RemoveUserAction(action);
        action = nullptr;
    }
    m_pOnlineLeaguesApi = nullptr;
}

Operation* OnlineLeaguesManagerConcrete::LoadSettings(OnlineLeaguesCallback* callback) {
    return RunOnlineLeaguesRequest(NewSettingsRequest(m_pOnlineLeaguesApi, callback));
}

// Returns -1 when there is no handle or the settings can't be read, which a caller must tell apart
// from a real limit. It starts no request itself, so run LoadSettings first.
int32_t OnlineLeaguesManagerConcrete::GetMaxLeaguesPerUser() {
    char settings[kSettingsSize] = "";
    if (m_pOnlineLeaguesApi == nullptr || m_pOnlineLeaguesApi->Get() == nullptr ||
        OnlineLeaguesApiGetSettings(m_pOnlineLeaguesApi->Get(), settings, sizeof settings) != 0)
        return -1;
    return pellnet::ReadWireValue(TagFieldFind(settings, "MLPU"), 0);
}

Operation* OnlineLeaguesManagerConcrete::LoadLeague(const char* leagueId, OnlineLeaguesCallback* callback) {
    return RunOnlineLeaguesRequest(NewLeagueRequest(m_pOnlineLeaguesApi, leagueId != nullptr ? leagueId : "", callback));
}

// The && chain fills the record in its last test, so SetLeagueData sees it only after every
// pointer was present and the library returned 0. On failure the league keeps its earlier data and
// is still returned, so a non-null result does not prove that new data arrived. The same object is
// reused for each load, and pointers to it that callers already hold show the new league.
OnlineLeaguesLeague* OnlineLeaguesManagerConcrete::ApplyLoadedLeague() {
    OnlineLeaguesLeagueT record;
    if (m_pOnlineLeaguesApi != nullptr && m_pOnlineLeaguesApi->Get() != nullptr && m_pLeague != nullptr &&
        OnlineLeaguesApiGetLeague(m_pOnlineLeaguesApi->Get(), &record) == 0)
        m_pLeague->SetLeagueData(record);
    return m_pLeague;
}

Operation* OnlineLeaguesManagerConcrete::SearchLeagues(const OnlineLeaguesSearchParams& params,
                                                       OnlineLeaguesCallback* callback) {
    // The three checks here only report, since their results are not used; the search goes on
    // afterwards.
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Search leagues callback missing.");
    QUIB_CHECK_AS(params.uMaximumUsers <= OnlineLeaguesSearchParams::LEAGUES_USERS_ANY,
                  "params.uMaximumUsers <= LEAGUES_USERS_ANY", "Number of users must be between 0 and LEAGUES_USERS_ANY");
    QUIB_CHECK_AS(params.uGamesPlayed <= OnlineLeaguesSearchParams::GAMES_PLAYED_ANY,
                  "params.uGamesPlayed <= GAMES_PLAYED_ANY", "GamesPlayed must be between 0 and GAMES_PLAYED_ANY");
    RefPtr<Dictionary> request = NewOnlineLeaguesDictionary(kSearchTextSize);
    // Nothing has been given the callback at this point, so a caller must take the null return
    // itself as the failure.
    if (request == nullptr) return nullptr;
    request->SetString("NAME", params.strName != nullptr ? params.strName : "");
    request->SetString("ABBR", params.strAbbreviation != nullptr ? params.strAbbreviation : "");
    // Zero means no filter and leaves the tag out. A value of 32 is LEAGUES_USERS_ANY, yet it is
    // sent as a number like any other; GAMES works the same way.
    if (params.uMaximumUsers != 0) request->SetInteger("MAXSIZE", int32_t(params.uMaximumUsers));
    if (params.uGamesPlayed != 0) request->SetInteger("GAMES", int32_t(params.uGamesPlayed));
    if (params.pCustomValues != nullptr) request->Merge(params.pCustomValues);
    // The label depends on uMaximumUsers alone: a search with 0 users and 10 games is logged as
    // "Basic".
    LogOnlineLeaguesEvent(kEventSearch, params.uMaximumUsers != 0 ? "Advanced" : "Basic");
    return RunOnlineLeaguesRequest(NewSearchRequest(m_pOnlineLeaguesApi, request->GetData(), callback));
}

// The list may be shorter than the count, because copying stops at the first record the library
// fails to give: with a count of 5 and a failure at index 3, it holds records 0 to 2. Without a
// handle the list comes back empty, not null.
ListArrayBase* OnlineLeaguesManagerConcrete::GetSearchResults() {
    const int32_t count = GetNumSummary();
    auto* list = new (__FILE__, __LINE__, 0, ListMemory())
        ListArrayBase(uint32_t(count > 0 ? count : 0), ListMemory());
    if (list == nullptr || m_pOnlineLeaguesApi == nullptr || m_pOnlineLeaguesApi->Get() == nullptr) return list;
    OnlineLeaguesSummaryT record;
    for (int32_t i = 0; i < count && OnlineLeaguesApiGetSummaryLeague(m_pOnlineLeaguesApi->Get(), i, &record) == 0; ++i) {
        auto* summary = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) OnlineLeaguesLeagueSummaryConcrete();
        if (summary == nullptr) break;
        // One local record is reused on every pass, so the summary has to take its own copy of the
        // data.
        summary->SetSummaryData(record);
        list->AddElement(summary);
    }
    return list;
}

// Asks the library again on every call, so the answer follows the latest search; the member just
// remembers the last one.
int32_t OnlineLeaguesManagerConcrete::GetNumSummary() {
    m_iNumSummary = m_pOnlineLeaguesApi != nullptr && m_pOnlineLeaguesApi->Get() != nullptr
                        ? OnlineLeaguesApiGetNumSummary(m_pOnlineLeaguesApi->Get())
                        : 0;
    return m_iNumSummary;
}

// The first argument is ignored: the request carries only MYREC and no user name. It is an
// ordinary search request, so its results are read with GetSearchResults too.
Operation* OnlineLeaguesManagerConcrete::SearchUserLeagues(const char*, OnlineLeaguesCallback* callback) {
    RefPtr<Dictionary> request = NewOnlineLeaguesDictionary(128);
    if (request == nullptr) return nullptr;
    request->SetInteger("MYREC", 1);
    LogOnlineLeaguesEvent(kEventSearch, "MyLeagues");
    return RunOnlineLeaguesRequest(NewSearchRequest(m_pOnlineLeaguesApi, request->GetData(), callback));
}

Operation* OnlineLeaguesManagerConcrete::CreateLeague(const OnlineLeaguesCreateParams& p,
                                                      OnlineLeaguesCallback* callback) {
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Create league callback missing.");
    RefPtr<Dictionary> request = NewOnlineLeaguesDictionary(kSearchTextSize);
    if (request == nullptr) return nullptr;
    // Replaces null once, because the text is both sent and then examined through password[0]
    // below.
    const char* password = p.strPassword != nullptr ? p.strPassword : "";
    request->SetString("NAME", p.strName != nullptr ? p.strName : "");
    request->SetString("ABBR", p.strAbbreviation != nullptr ? p.strAbbreviation : "");
    request->SetString("DESC", p.strDescription != nullptr ? p.strDescription : "");
    request->SetString("PASS", password);
    // Unlike in a search, the numbers are sent even when they are 0.
    request->SetInteger("MAXSIZE", p.iMaxSize);
    request->SetInteger("GAMES", p.iGames);
    request->SetInteger("DNF", p.iMaxDnf);
    request->SetInteger("REP", p.iReputation);
    request->SetInteger("LOGO", p.iLogo);
    request->SetInteger("TRHY", p.iTrophy);
    request->SetInteger("TEAM", p.iTeam);
    OnlineLeaguesStrategy* strategy = GetOnlineLeaguesStrategy();
    // The league stores its scoring when it is created, so each of the three values needs a
    // fallback: 2, 0 and 1 without a strategy.
    request->SetInteger("WINPTS", strategy != nullptr ? strategy->GetPointsPerWin() : 2);
    request->SetInteger("LOSSPTS", strategy != nullptr ? strategy->GetPointsPerLoss() : 0);
    request->SetInteger("TIEPTS", strategy != nullptr ? strategy->GetPointsPerTie() : 1);
    // Only whether a password was given is logged, not its text.
    LogOnlineLeaguesEvent(kEventCreate, password[0] != '\0' ? "Private" : "Public");
    LogNumber(kEventCreate, "Users.%u", p.iMaxSize);
    LogNumber(kEventCreate, "DNF.%u", p.iMaxDnf);
    LogNumber(kEventCreate, "REP.%u", p.iReputation);
    LogNumber(kEventCreate, "Logo.%u", p.iLogo);
    LogNumber(kEventCreate, "Trophy.%u", p.iTrophy);
    LogNumber(PELL_FOURCC('J', 'O', 'I', 'N'), "Team.%u", p.iTeam);
    // Merged after logging, so the numbers logged are those from the parameters, whatever the
    // custom values contain.
    if (p.pCustomValues != nullptr) request->Merge(p.pCustomValues);
    return RunOnlineLeaguesRequest(NewCreateRequest(m_pOnlineLeaguesApi, request->GetData(), callback));
}

// Lends a pointer without handing over ownership; null if setup stopped early or the book could
// not be made.
OnlineLeaguesStatbook* OnlineLeaguesManagerConcrete::GetStatbook() { return m_pStatbook; }

}  // namespace Quib
