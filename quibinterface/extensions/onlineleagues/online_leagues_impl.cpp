// The online-leagues service; see online_leagues_impl.h.
#include "quibinterface/extensions/onlineleagues/online_leagues_impl.h"

#include <cstdio>
#include <cstdlib>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/onlineleagues/online_leagues_facade.h"
#include "quib/extensions/onlineleagues/online_leagues_statbook.h"
#include "quib/extensions/onlineleagues/online_leagues_summary.h"
#include "quib/users/user_local.h"
#include "quibinterface/trell_api_helper/data_collections.h"
#include "pellnet/wire_values.h"

using namespace Quib;

namespace {

constexpr uint32_t kDictionarySize = 256;
// Room for 12 characters and the terminator.
constexpr uint32_t kLocalNameSize = 13;
// Characters without the terminator; the buffers add one for it.
constexpr uint32_t kRecentTextSize = 24;

// Asked for anew at each use and null while the facade does not exist, so callers have to test it.
OnlineLeaguesManager* Manager() {
    OnlineLeaguesFacadeConcrete* facade = OnlineLeaguesFacadeConcrete::GetInstance();
    return facade != nullptr ? facade->GetOnlineLeaguesManager() : nullptr;
}

// Null without a manager or without a current league. The league methods below test just this one
// pointer, which covers both cases.
OnlineLeaguesLeague* League() {
    OnlineLeaguesManager* manager = Manager();
    return manager != nullptr ? manager->GetLeague() : nullptr;
}

// Lets null strings from callers pass as empty ones, so the manager and league calls wrapped with
// it do not see a null pointer.
const char* Text(const char* text) { return text != nullptr ? text : ""; }

// Reasons for the shared change event. JoinLeague also produces code 1 itself, for a league that
// is not in the results. Codes without a case, such as 2 and 3, get the general text.
const char* ModifyFailure(int32_t code) {
    switch (code) {
    case 1: return "QUIB_OL_LEAGUE_INVALID";
    case 4: return "QUIB_OL_PROFANE_TEXT";
    case 5: return "QUIB_OL_MEMBER_MAX_LEAGUES";
    case 6: return "QUIB_OL_NOT_A_MEMBER";
    case 7: return "QUIB_OL_NOT_A_GM";
    case 8: return "QUIB_OL_LEAGUE_FULL";
    case 9: return "QUIB_OL_INVALID_PASSWORD";
    case 10: return "QUIB_OL_ALREADY_GM";
    case 11: return "QUIB_OL_ALREADY_MEMBER";
    case 12: return "QUIB_OL_DNF_TOO_HIGH";
    case 13: return "QUIB_OL_LAST_GM";
    case 14: return "QUIB_OL_SERVER_ERROR";
    case 15: return "QUIB_OL_REP_TOO_LOW";
    case 16: return "QUIB_OL_DISSOLVE_FAIL_MEMBERS";
    default: return "QUIB_OL_MODIFY_FAILURE";
    }
}

// Standings and recent games share codes 1 to 3.
const char* ListFailure(int32_t code, const char* other) {
    // The numbers mean something else than in ModifyFailure: code 2 is the server error here and
    // 14 there. The caller supplies the text for the remaining codes.
    switch (code) {
    case 1: return "QUIB_OL_LEAGUE_INVALID";
    case 2: return "QUIB_OL_SERVER_ERROR";
    case 3: return "QUIB_OL_NOT_A_MEMBER";
    default: return other;
    }
}

// A third numbering, again not interchangeable: 6 is the server error here but a missing
// membership in ModifyFailure.
const char* CreateFailure(int32_t code) {
    switch (code) {
    case 2: return "QUIB_OL_CREATE_FAILURE_DUPL";
    case 4: return "QUIB_OL_PROFANE_TEXT";
    case 5: return "QUIB_OL_MEMBER_MAX_LEAGUES";
    case 6: return "QUIB_OL_SERVER_ERROR";
    default: return "QUIB_OL_CREATE_FAILURE";
    }
}

// Stores a value under a key made from the index, so index 3 becomes "TOGL3". The longest key,
// "TOGL-2147483648", has 15 characters and just fits the 16 bytes with its terminator. Before
// Initialize there is no dictionary and the value is dropped.
void SetToggle(DictionaryConcrete* values, int32_t index, int32_t value) {
    if (values == nullptr) return;
    char key[16];
    Snprintf(key, sizeof key, "TOGL%d", index);
    values->SetInteger(key, value);
}

}  // namespace

// Orders search results by the service's column: the name without case,
// every other column by its number ("%d/%d" by the member count).
class COnlineLeagues::ResultComparator final : public Comparator {
  public:
    int Compare(Base* a, Base* b) override {
        char left[64], right[64];
        FormatSummary(a, code, left, sizeof left);
        FormatSummary(b, code, right, sizeof right);
        // The summaries are compared through their display text, so the numbers have to be read
        // back from it: with "9/32" and "12/20", 9 sorts before 12, which a text comparison would
        // reverse.
        const int32_t l = pellnet::ParseWireValue(left, 0), r = pellnet::ParseWireValue(right, 0);
        // The difference of two comparisons gives -1, 0 or 1 and cannot overflow, as l - r could
        // for values far apart.
        const int result = code == 1 ? StringNoCaseCompare(left, right) : (l > r) - (l < r);
        return ascending ? result : -result;
    }
    // A type number as FormatSummary takes it, one more than the script's column.
    int32_t code = 1;
    bool ascending = true;
};

// Gives each callback its owner and its kind, whose value is the index into both the callback and
// the operation array.
COnlineLeagues::COnlineLeagues() {
    for (int32_t i = 0; i < kKinds; ++i) {
        m_aCallbacks[i].m_pOwner = this;
        m_aCallbacks[i].m_eKind = Kind(i);
    }
}

// Terminate returns at once if it has already run, so an explicit call before destruction does no
// harm.
COnlineLeagues::~COnlineLeagues() { Terminate(); }

// A second call without Terminate in between changes nothing, which keeps the stored search and
// create values and the chosen sort order. A real start begins with empty dictionaries and sorting
// by name, ascending.
void COnlineLeagues::Initialize() {
    if (m_bInitialized) return;
    m_bInitialized = true;
    m_pSearchValues = DictionaryConcrete::Create(kDictionarySize, GetDefaultMemoryStrategy());
    m_pCreateValues = DictionaryConcrete::Create(kDictionarySize, GetDefaultMemoryStrategy());
    if (m_pComparator == nullptr) m_pComparator = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) ResultComparator();
    m_iSortCode = 1;
    m_bAscending = true;
}

void COnlineLeagues::Terminate() {
    // Also makes the destructor's call harmless for a service that was never initialized.
    if (!m_bInitialized) return;
    m_pSearchValues = nullptr;
    m_pCreateValues = nullptr;
    // Cleared so that a cancellation asked for in this session is not applied to the first search
    // of the next one.
    m_bSearchCancelled = false;
    // Cancelled, not only dropped: a request that ended after the service
    // went would call back into it.
    for (RefPtr<Operation>& operation : m_apOperations) {
        if (operation != nullptr) operation->Cancel();
        operation = nullptr;
    }
    m_pComparator = nullptr;
    m_pResults = nullptr;
    m_bInitialized = false;
}

void COnlineLeagues::SetSearchValue(int32_t index, int32_t value) { SetToggle(m_pSearchValues, index, value); }

// Empties the dictionary but keeps it, so further values can be set straight away.
void COnlineLeagues::ClearSearchValue() {
    if (m_pSearchValues != nullptr) m_pSearchValues->Clear();
}

// Searches by name, abbreviation, two limits and the toggles gathered by SetSearchValue. The
// outcome arrives through the kSearch callback.
void COnlineLeagues::SearchLeagues(const char* name, const char* abbreviation, int32_t maxUsers, int32_t gamesPlayed) {
    OnlineLeaguesSearchParams params;
    params.strName = Text(name);
    params.strAbbreviation = Text(abbreviation);
    // Turns -1 into 0 before the cast; cast directly, it would become 4294967295.
    params.uMaximumUsers = uint32_t(maxUsers == -1 ? 0 : maxUsers);
    params.uGamesPlayed = uint32_t(gamesPlayed == -1 ? 0 : gamesPlayed);
    params.pCustomValues = m_pSearchValues;
    OnlineLeaguesManager* manager = Manager();
    // One search runs at a time, and SearchUserLeagues uses the same slot. A request made
    // meanwhile is dropped without an event, and the slot is free again once the running search
    // has succeeded or failed.
    if (manager == nullptr || m_apOperations[kSearch] != nullptr) return;
    m_apOperations[kSearch] = manager->SearchLeagues(params, &m_aCallbacks[kSearch]);
}

// Only marks the running search. The request goes on, and its end, good or bad, is then reported
// as cancelled. Until that moment a new search is still refused. With no search running the call
// has no effect, so the mark cannot hit a later search.
void COnlineLeagues::CancelSearch() {
    if (m_apOperations[kSearch] != nullptr) m_bSearchCancelled = true;
}

// Column 0 is the name and becomes code 1. From the initial state, column 0 therefore turns the
// order to descending, column 2 then sorts by games ascending, and column 2 once more sorts them
// descending.
void COnlineLeagues::SortSearchResults(int32_t column) {
    if (m_iSortCode != column + 1) {
        m_iSortCode = column + 1;
        m_bAscending = true;
    } else {
        m_bAscending = !m_bAscending;
    }
    // The result list sorts with this same comparator object, so its fields must be updated before
    // Sort runs.
    if (auto* comparator = static_cast<ResultComparator*>(m_pComparator.Get())) {
        comparator->code = m_iSortCode;
        comparator->ascending = m_bAscending;
    }
    if (m_pResults != nullptr) m_pResults->Sort();
}

int32_t COnlineLeagues::GetNumberOfSearchResults() {
    return m_pResults != nullptr ? int32_t(m_pResults->GetNumberOfElements()) : 0;
}

// Writes one column of a summary as text, both for the script's rows and for the comparator. Types
// 0 to 3 are id, name, members and games; from 4 on they are custom options counted from 0, so
// type 6 shows option 2.
void COnlineLeagues::FormatSummary(Base* object, int32_t type, char* text, uint32_t size) {
    auto* summary = static_cast<OnlineLeaguesLeagueSummary*>(object);
    // Set first, so that a null summary leaves a valid empty string.
    text[0] = '\0';
    if (summary == nullptr) return;
    switch (type) {
    case 0: Snprintf(text, size, "%s", summary->GetLeagueId()); break;
    case 1: Snprintf(text, size, "%s", summary->GetName()); break;
    case 2: Snprintf(text, size, "%d/%d", summary->GetNumMembers(), summary->GetMaxMembers()); break;
    case 3: Snprintf(text, size, "%d", summary->GetNumGames()); break;
    default: Snprintf(text, size, "%d", summary->GetCustomOption(type - 4)); break;
    }
}

// The index refers to the sorted order, so a row can change its index after SortSearchResults.
// Without a summary at the index the collection is left untouched.
void COnlineLeagues::GetSearchResult(int32_t index, ISetStringVector* out) {
    // The sign is tested before the cast, which would turn -1 into a huge position.
    Base* summary = m_pResults != nullptr && index >= 0 ? m_pResults->GetElementAt(uint32_t(index)) : nullptr;
    if (summary == nullptr || out == nullptr) return;
    // Nine columns: the id, the name, members, games and the custom options 0 to 4.
    out->SetNumEntries(9);
    for (int32_t type = 0; type < 9; ++type) {
        char text[64];
        FormatSummary(summary, type, text, sizeof text);
        out->SetString(type, text);
    }
}

// The loaded league becomes the current one in Succeeded, which applies it before it sends the
// event; until then the getters still read the previous league.
void COnlineLeagues::LoadLeague(const char* leagueId) {
    if (OnlineLeaguesManager* manager = Manager())
        m_apOperations[kLeague] = manager->LoadLeague(Text(leagueId), &m_aCallbacks[kLeague]);
}

const char* COnlineLeagues::GetLeaguePassword() {
    OnlineLeaguesLeague* league = League();
    return league != nullptr ? league->GetPassword() : "";
}

// Looks the id up among the last search results, because the join is a call on the summary object.
// The first id that matches, without regard to case, is used and ends the method.
void COnlineLeagues::JoinLeague(const char* leagueId, const char* password, int32_t team) {
    // Without any results the count is 0, the loop is skipped and the join is refused below.
    const uint32_t count = m_pResults != nullptr ? m_pResults->GetNumberOfElements() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto* summary = static_cast<OnlineLeaguesLeagueSummary*>(m_pResults->GetElementAt(i));
        if (summary == nullptr || StringNoCaseCompare(summary->GetLeagueId(), Text(leagueId)) != 0) continue;
        OnlineLeaguesManager* manager = Manager();
        if (manager != nullptr)
            m_apOperations[kModify] =
                summary->JoinLeague(manager->GetApiHandle(), Text(password), team, &m_aCallbacks[kModify]);
        return;
    }
    // Not among the last results: refused without asking the server.
    m_aCallbacks[kModify].OnFailure(1);
}

// Finds leagues by the local user's login name. It shares slot and callback with SearchLeagues, so
// the results replace m_pResults and raise the same events.
void COnlineLeagues::SearchUserLeagues() {
    Facade* facade = Facade::GetInstance();
    if (!QUIB_CHECK_AS(facade != nullptr && facade->IsLocalUserAvailable(), "pfacade->IsLocalUserAvailable()",
                       "Local user not available"))
        return;
    char name[kLocalNameSize] = "";
    auto* local = static_cast<UserLocal*>(facade->GetUserLocal());
    const char* persona = local != nullptr ? local->GetLoginName() : nullptr;
    // Copies at most 12 characters of the name and terminates it; a longer login name is cut, and
    // a missing one is searched for as an empty string.
    StringnCopyTerminated(name, persona != nullptr ? persona : "", sizeof name);
    OnlineLeaguesManager* manager = Manager();
    if (manager == nullptr || m_apOperations[kSearch] != nullptr) return;
    m_apOperations[kSearch] = manager->SearchUserLeagues(name, &m_aCallbacks[kSearch]);
}

const char* COnlineLeagues::GetLeagueNews() {
    OnlineLeaguesLeague* league = League();
    return league != nullptr ? league->GetLeagueNews() : "";
}

void COnlineLeagues::LoadRecentGames() {
    OnlineLeaguesLeague* league = League();
    // A second request while one is running is ignored, and the running one still reports its end.
    if (league == nullptr || m_apOperations[kRecentGames] != nullptr) return;
    m_apOperations[kRecentGames] = league->LoadRecentGames(&m_aCallbacks[kRecentGames]);
}

int32_t COnlineLeagues::GetNumberOfRecentGames() {
    OnlineLeaguesLeague* league = League();
    return league != nullptr ? int32_t(league->GetNumRecentGames()) : 0;
}

// Returns a game as four strings: the first text with its number, then the second text with its
// number.
void COnlineLeagues::GetRecentGame(int32_t index, ISetStringVector* out) {
    OnlineLeaguesLeague* league = League();
    // The negative test has to precede the unsigned comparison. An index outside the list leaves
    // the collection untouched.
    if (league == nullptr || out == nullptr || index < 0 || uint32_t(index) >= league->GetNumRecentGames()) return;
    char first[kRecentTextSize + 1] = "", second[kRecentTextSize + 1] = "", number[16];
    int32_t firstNumber = 0, secondNumber = 0;
    league->GetRecentGame(uint32_t(index), first, sizeof first, &firstNumber, second, sizeof second, &secondNumber);
    out->SetNumEntries(4);
    out->SetString(0, first);
    Snprintf(number, sizeof number, "%d", firstNumber);
    out->SetString(1, number);
    out->SetString(2, second);
    Snprintf(number, sizeof number, "%d", secondNumber);
    out->SetString(3, number);
}

// The rows can be read after the success event, once Succeeded has had the league take the result
// in.
void COnlineLeagues::LoadStandings() {
    if (OnlineLeaguesLeague* league = League())
        m_apOperations[kStandings] = league->LoadStandings(&m_aCallbacks[kStandings]);
}

int32_t COnlineLeagues::GetNumberOfStandings() {
    OnlineLeaguesLeague* league = League();
    return league != nullptr ? int32_t(league->GetNumStandings()) : 0;
}

const char* COnlineLeagues::GetStandingsCell(int32_t row, int32_t column) {
    OnlineLeaguesLeague* league = League();
    return league != nullptr ? league->GetStandingsCell(row, column) : "";
}

// Reorders the rows inside the league, so GetStandingsCell sees the new order by row number. No
// event is sent.
void COnlineLeagues::SortStandings(int32_t column, bool ascending) {
    if (OnlineLeaguesLeague* league = League()) league->SortLeagueStandings(column, ascending);
}

// Like the other changes to a league and JoinLeague, this uses the kModify slot and callback. They
// all end in the same pair of events, which do not say which change they belong to, so a caller
// should wait for one change to end before starting another.
void COnlineLeagues::SetPassword(const char* text) {
    if (OnlineLeaguesLeague* league = League())
        m_apOperations[kModify] = league->SetPassword(Text(text), &m_aCallbacks[kModify]);
}

void COnlineLeagues::SetLeagueNews(const char* text) {
    if (OnlineLeaguesLeague* league = League())
        m_apOperations[kModify] = league->SetLeagueNews(Text(text), &m_aCallbacks[kModify]);
}

void COnlineLeagues::SetTrophyID(int32_t trophy) {
    if (OnlineLeaguesLeague* league = League())
        m_apOperations[kModify] = league->SetTrophyID(uint32_t(trophy), &m_aCallbacks[kModify]);
}

void COnlineLeagues::ResetLeague() {
    if (OnlineLeaguesLeague* league = League()) m_apOperations[kModify] = league->ResetLeague(&m_aCallbacks[kModify]);
}

void COnlineLeagues::DisbandLeague() {
    if (OnlineLeaguesLeague* league = League()) m_apOperations[kModify] = league->DisbandLeague(&m_aCallbacks[kModify]);
}

void COnlineLeagues::RemoveUserFromLeague(const char* userName) {
    if (OnlineLeaguesLeague* league = League())
        m_apOperations[kModify] = league->RemoveUser(Text(userName), &m_aCallbacks[kModify]);
}

void COnlineLeagues::MakeUserGM(const char* userName) {
    if (OnlineLeaguesLeague* league = League())
        m_apOperations[kModify] = league->MakeUserGM(Text(userName), &m_aCallbacks[kModify]);
}

// These values live in their own dictionary, so setting up a new league does not disturb the
// search values.
void COnlineLeagues::SetCreateCustomValue(int32_t index, int32_t value) { SetToggle(m_pCreateValues, index, value); }

void COnlineLeagues::ClearCreateCustomValues() {
    if (m_pCreateValues != nullptr) m_pCreateValues->Clear();
}

// Collects the texts, the numeric settings and the toggles from SetCreateCustomValue into one
// request. On success the new league is applied as the current one.
void COnlineLeagues::CreateLeague(const char* name, const char* abbreviation, const char* description,
                                  const char* password, IGetDataCollection* settings) {
    OnlineLeaguesCreateParams params;
    params.strName = Text(name);
    params.strAbbreviation = Text(abbreviation);
    params.strDescription = Text(description);
    params.strPassword = Text(password);
    // Without settings these fields keep the values the parameter object was constructed with.
    if (settings != nullptr) {
        params.iMaxSize = settings->GetInt32("maxUsers");
        params.iGames = settings->GetInt32("gamesToPlay");
        params.iMaxDnf = settings->GetInt32("maxDNF");
        params.iReputation = settings->GetInt32("minRep");
        params.iLogo = settings->GetInt32("logoID");
        params.iTrophy = settings->GetInt32("trophyID");
        params.iTeam = settings->GetInt32("teamOLID");
    }
    params.pCustomValues = m_pCreateValues;
    OnlineLeaguesManager* manager = Manager();
    // A second creation is ignored while one is running, so calling twice does not create two
    // leagues.
    if (manager == nullptr || m_apOperations[kCreate] != nullptr) return;
    m_apOperations[kCreate] = manager->CreateLeague(params, &m_aCallbacks[kCreate]);
}

// Gives a collection with exactly one entry. Without a league the entry is not made, and the
// script can tell from that.
void COnlineLeagues::GetLeagueInfo(ISetDataCollectionVector* out) {
    OnlineLeaguesLeague* league = League();
    if (league == nullptr || out == nullptr) return;
    out->SetNumEntries(1);
    out->SetInt32(0, "logo", league->GetLogo());
    out->SetUTF8String(0, "name", league->GetName());
    out->SetUTF8String(0, "abbreviation", league->GetAbbreviation());
    out->SetUTF8String(0, "description", league->GetDescription());
    out->SetUTF8String(0, "champion", league->GetChampion());
    char wins[16] = "";
    // The count is passed as text so that it can be empty: 3 gives "3", while 0 gives "" and not
    // "0".
    if (league->GetWinningCount() > 0) Snprintf(wins, sizeof wins, "%d", league->GetWinningCount());
    out->SetUTF8String(0, "winningCount", wins);
    out->SetInt32(0, "trophy", league->GetTrophy());
}

const char* COnlineLeagues::GetLeagueId() {
    OnlineLeaguesLeague* league = League();
    return league != nullptr ? league->GetLeagueId() : "";
}

int32_t COnlineLeagues::GetLeagueMaxDNF() {
    OnlineLeaguesLeague* league = League();
    return league != nullptr ? league->GetMaxDNF() : 0;
}

int32_t COnlineLeagues::GetLeagueCustomOption(int32_t index) {
    OnlineLeaguesLeague* league = League();
    return league != nullptr ? league->GetCustomOption(index) : 0;
}

int32_t COnlineLeagues::GetUserTeamId(const char* userName) {
    OnlineLeaguesLeague* league = League();
    // Returns -1 without a league, because the 0 used by the other getters might be taken for a
    // team id.
    return league != nullptr ? league->GetUserTeamId(Text(userName)) : -1;
}

void COnlineLeagues::SetGameReportLeagueId(const char* leagueId) {
    if (OnlineLeaguesFacadeConcrete* facade = OnlineLeaguesFacadeConcrete::GetInstance())
        facade->SetGameReportLeagueId(Text(leagueId));
}

// ApplyLoadedLeague returns the league whose id is then loaded again through the kLeague slot, so
// the end is reported by the same events as LoadLeague. With no league nothing is requested and no
// event follows.
void COnlineLeagues::RefreshLeague() {
    OnlineLeaguesManager* manager = Manager();
    if (manager == nullptr) return;
    OnlineLeaguesLeague* league = manager->ApplyLoadedLeague();
    if (league != nullptr) m_apOperations[kLeague] = manager->LoadLeague(league->GetLeagueId(), &m_aCallbacks[kLeague]);
}

bool COnlineLeagues::GetIsCurrentUserGM() {
    OnlineLeaguesLeague* league = League();
    return league != nullptr && league->IsCurrentUserGM();
}

// The statistics book belongs to the manager and exists independently of the getters' league;
// without it the call does nothing.
void COnlineLeagues::LoadUserStats(const char* userName) {
    OnlineLeaguesManager* manager = Manager();
    OnlineLeaguesStatbook* statbook = manager != nullptr ? manager->GetStatbook() : nullptr;
    if (statbook != nullptr) m_apOperations[kStatbook] = statbook->LoadUserStats(Text(userName), &m_aCallbacks[kStatbook]);
}

void COnlineLeagues::GetUserStats(ISetDataCollectionVector* out) {
    OnlineLeaguesManager* manager = Manager();
    OnlineLeaguesStatbook* statbook = manager != nullptr ? manager->GetStatbook() : nullptr;
    if (statbook == nullptr || out == nullptr) return;
    // Uses the row count recorded when the load succeeded, so it is 0 rows until Succeeded has
    // handled a first load.
    out->SetNumEntries(int32_t(m_uNumStatRows));
    for (uint32_t row = 0; row < m_uNumStatRows; ++row) {
        out->SetUTF8String(int32_t(row), "name", statbook->GetRowName(row));
        out->SetUTF8String(int32_t(row), "description", statbook->GetRowDescription(row));
        out->SetUTF8String(int32_t(row), "data", statbook->GetRowValue(row));
    }
}

const char* COnlineLeagues::GetUserStatsAdminParam(const char* name) {
    OnlineLeaguesManager* manager = Manager();
    OnlineLeaguesStatbook* statbook = manager != nullptr ? manager->GetStatbook() : nullptr;
    if (statbook == nullptr) return nullptr;
    // A negative row means that the name was not found. It becomes null, which the adaptor turns
    // into undefined.
    const int32_t row = statbook->FindAdminRow(name);
    return row >= 0 ? statbook->GetRowDescription(uint32_t(row)) : nullptr;
}

int32_t COnlineLeagues::GetGamesLeft(const char* userName) {
    OnlineLeaguesLeague* league = League();
    return league != nullptr ? league->GetGamesLeft(Text(userName)) : 0;
}

// Decides what a finished search means: cancelled, empty or a new sorted list. In the first two
// cases m_pResults keeps the earlier results, which can still be read, sorted and joined.
void COnlineLeagues::SearchSucceeded() {
    OnlineLeaguesManager* manager = Manager();
    if (m_bSearchCancelled) {
        // The mark belongs to this one search and is cleared before the event is sent.
        m_bSearchCancelled = false;
        SendEvent("EVENT_SEARCHOL_CANCELLED");
        return;
    }
    const int32_t count = manager != nullptr ? manager->GetNumSummary() : 0;
    // This also catches a missing manager, whose count is 0, so the manager can be used below
    // without another test.
    if (count == 0) {
        SendEvent("EVENT_SEARCHOL_NO_GAME_FOUND");
        return;
    }
    RefPtr<ListArrayBase> list = AutoRelease(manager->GetSearchResults());
    // The sorted list is created with the number of elements as its size and replaces the previous
    // results.
    m_pResults = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
        ListSorted(list != nullptr ? list->GetNumberOfElements() : 0, GetDefaultMemoryStrategy());
    // Carries the last chosen column and direction over to the new results, so a new search keeps
    // the script's sort order.
    if (auto* comparator = static_cast<ResultComparator*>(m_pComparator.Get())) {
        comparator->code = m_iSortCode;
        comparator->ascending = m_bAscending;
    }
    // The comparator has to be up to date at this point, because the list receives it together
    // with the elements.
    if (m_pResults != nullptr) m_pResults->SetList(list, m_pComparator);
    SendEvent("EVENT_SEARCHOL_SUCCESS");
}

// The slot is freed before anything else, so that by the time an event is sent the guards for
// search, creation and recent games let a new request through.
void COnlineLeagues::Succeeded(Kind kind) {
    // The statistics book keeps its operation until the next start.
    if (kind != kStatbook) m_apOperations[kind] = nullptr;
    OnlineLeaguesManager* manager = Manager();
    switch (kind) {
    case kSearch: SearchSucceeded(); break;
    case kLeague:
        // Applied before the event, so that a script reading the league in response gets the new
        // data.
        if (manager != nullptr) manager->ApplyLoadedLeague();
        SendEvent("EVENT_OL_LOAD_SUCCESS");
        break;
    case kStatbook: {
        OnlineLeaguesStatbook* statbook = manager != nullptr ? manager->GetStatbook() : nullptr;
        // Recorded here for GetUserStats, which reads as many rows as this says.
        m_uNumStatRows = statbook != nullptr ? statbook->GetNumRows() : 0;
        SendEvent("EVENT_OL_STATBOOK_LOAD_SUCCESS");
        break;
    }
    case kModify: SendEvent("EVENT_MODIFY_OL_SUCCESS"); break;
    case kRecentGames:
        // Takes the result over into the league first; GetNumberOfRecentGames and GetRecentGame
        // read it from there.
        if (OnlineLeaguesLeague* league = League()) league->GetRecentGamesResult();
        SendEvent("EVENT_OL_RECENT_GAMES_SUCCESS");
        break;
    case kStandings:
        // The event is tied to the league: if it is gone by now, there are no standings to take
        // over and none are announced.
        if (OnlineLeaguesLeague* league = League()) {
            league->GetLeagueStandingsResult();
            SendEvent("EVENT_OL_STANDINGS_LOAD_SUCCESS");
        }
        break;
    case kCreate:
        // A created league becomes the current one just like a loaded one, so the getters need no
        // separate LoadLeague.
        if (manager != nullptr) manager->ApplyLoadedLeague();
        SendEvent("EVENT_OL_CREATE_LEAGUE_SUCCESS");
        break;
    default: break;
    }
}

// Unlike Succeeded, this drops the operation for the statistics book too. The failure codes are
// numbered per kind, so each kind has its own mapping to a reason.
void COnlineLeagues::Failed(Kind kind, int32_t code) {
    m_apOperations[kind] = nullptr;
    switch (kind) {
    case kSearch:
        // A marked search that fails is reported as cancelled, not as a failure, and the mark is
        // cleared for the next search.
        if (m_bSearchCancelled) {
            m_bSearchCancelled = false;
            SendEvent("EVENT_SEARCHOL_CANCELLED");
        } else {
            // Code 1 means nothing was found and code 4 a timeout; other codes raise the general
            // failure event.
            SendEvent(code == 1 ? "EVENT_SEARCHOL_NOT_FOUND"
                                : (code == 4 ? "EVENT_SEARCHOL_TIMEOUT" : "EVENT_SEARCHOL_FAILURE"));
        }
        break;
    case kLeague: SendEvent("EVENT_OL_LOAD_FAILURE", "QUIB_OL_LEAGUE_UNAVAIL"); break;
    case kStatbook: SendEvent("EVENT_OL_STATBOOK_LOAD_FAILURE", "QUIB_OL_STATS_LOAD_FAILURE"); break;
    case kModify: SendEvent("EVENT_MODIFY_OL_FAILURE", ModifyFailure(code)); break;
    case kRecentGames:
        SendEvent("EVENT_OL_RECENT_GAMES_FAILURE", ListFailure(code, "QUIB_OL_RECENTGAMES_FAILURE"));
        break;
    case kStandings:
        SendEvent("EVENT_OL_STANDINGS_LOAD_FAILURE", ListFailure(code, "QUIB_OL_STANDINGS_LOAD_FAILURE"));
        break;
    case kCreate: SendEvent("EVENT_OL_CREATE_LEAGUE_FAILURE", CreateFailure(code)); break;
    default: break;
    }
}
