// The online league object; see online_leagues_league.h.
#include "quib/extensions/onlineleagues/online_leagues_league.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/onlineleagues/online_leagues_game_facade.h"
#include "quib/extensions/onlineleagues/online_leagues_requests.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"

namespace Quib {
namespace {

constexpr uint32_t kModifyTextSize = 832;

enum Column : int32_t {
    kRank,
    kUserName,
    kGM,
    kDnf,
    kWins,
    kLosses,
    kTies,
    kPointsFor,
    kPointsAgainst,
    kOnline,
    kGames,
    kTeamName,
    kGamesLeft,
    kPoints,
};

MemoryStrategy* ListMemory() {
    MemoryStrategy* memory = GetOnlineLeaguesMemoryStrategy();
    return memory != nullptr ? memory : GetDefaultMemoryStrategy();
}

UserLocal* LocalUser() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? static_cast<UserLocal*>(facade->GetUserLocal()) : nullptr;
}

}  // namespace

OnlineLeaguesLeagueConcrete::OnlineLeaguesLeagueConcrete(OnlineLeaguesApiHandle* api) : m_pOnlineLeaguesLeagueApi(api) {
    QUIB_CHECK_AS(api != nullptr && api->Get() != nullptr, "m_pOnlineLeaguesLeagueApi != NULL",
                  "OnlineLeaguesLeagueApi wasn't set.");
    memset(&m_League, 0, sizeof m_League);
    if (OnlineLeaguesStrategy* strategy = GetOnlineLeaguesStrategy()) {
        m_iPointsPerWin = strategy->GetPointsPerWin();
        m_iPointsPerLoss = strategy->GetPointsPerLoss();
        m_iPointsPerTie = strategy->GetPointsPerTie();
    }
}

OnlineLeaguesLeagueConcrete::~OnlineLeaguesLeagueConcrete() { FreeLists(); }

void OnlineLeaguesLeagueConcrete::FreeLists() {
    MemoryStrategy* memory = ListMemory();
    if (m_pOnlineLeaguesStandingsSum != nullptr) memory->MemoryDeallocate(m_pOnlineLeaguesStandingsSum);
    if (m_pRecentGames != nullptr) memory->MemoryDeallocate(m_pRecentGames);
    m_pOnlineLeaguesStandingsSum = nullptr;
    m_pRecentGames = nullptr;
    m_NumOfStandingsResult = 0;
    m_uNumRecentGames = 0;
}

void OnlineLeaguesLeagueConcrete::SetLeagueData(const OnlineLeaguesLeagueT& league) { m_League = league; }

bool OnlineLeaguesLeagueConcrete::IsUserGM(const char* userName) {
    bool gm = false;
    for (uint32_t i = 0; i < m_NumOfStandingsResult && userName != nullptr; ++i)
        if (strcmp(m_pOnlineLeaguesStandingsSum[i].Stat.strUserName, userName) == 0)
            gm = m_pOnlineLeaguesStandingsSum[i].Stat.iIsGM > 0;
    return gm;
}

int32_t OnlineLeaguesLeagueConcrete::GetNumGMs() {
    int32_t count = 0;
    for (uint32_t i = 0; i < m_NumOfStandingsResult; ++i) count += m_pOnlineLeaguesStandingsSum[i].Stat.iIsGM != 0;
    return count;
}

bool OnlineLeaguesLeagueConcrete::IsLocalUsersRow(const LeagueStandingItem& item) {
    UserLocal* local = LocalUser();
    User* user = local != nullptr ? local->GetUser() : nullptr;
    return user != nullptr && user->IsSameName(item.Stat.strUserName);
}

int32_t OnlineLeaguesLeagueConcrete::GetGamesLeft(const char* userName) {
    for (uint32_t i = 0; i < m_NumOfStandingsResult && userName != nullptr; ++i) {
        LeagueStandingItem& item = m_pOnlineLeaguesStandingsSum[i];
        if (strcmp(item.Stat.strUserName, userName) != 0) continue;
        if (IsLocalUsersRow(item)) return 0;
        return m_League.iGamesToPlay - item.Stat.iGames;
    }
    return 0;
}

int32_t OnlineLeaguesLeagueConcrete::GetCustomOption(int32_t index) {
    return index >= 0 && index < 5 ? m_League.aCustom[index] : 0;
}

Operation* OnlineLeaguesLeagueConcrete::LoadStandings(OnlineLeaguesCallback* callback) {
    return RunOnlineLeaguesRequest(NewStandingsRequest(m_pOnlineLeaguesLeagueApi, m_League.strLeagueId, callback));
}

Operation* OnlineLeaguesLeagueConcrete::LoadRecentGames(OnlineLeaguesCallback* callback) {
    return RunOnlineLeaguesRequest(NewHistoryRequest(m_pOnlineLeaguesLeagueApi, m_League.strLeagueId, callback));
}

void OnlineLeaguesLeagueConcrete::GetLeagueStandingsResult() {
    MemoryStrategy* memory = ListMemory();
    if (m_pOnlineLeaguesStandingsSum != nullptr) memory->MemoryDeallocate(m_pOnlineLeaguesStandingsSum);
    m_NumOfStandingsResult = 0;
    m_pOnlineLeaguesStandingsSum = static_cast<LeagueStandingItem*>(
        memory->MemoryAllocate(sizeof(LeagueStandingItem) * kMaxStandings, __FILE__, __LINE__, 0));
    PrintText("OnlineLeaguesLeagueConcrete::GetLeagueStandingsResult. Size of LeagueStandingItem = %d\n",
              int(sizeof(LeagueStandingItem)));
    if (m_pOnlineLeaguesStandingsSum == nullptr) return;
    OnlineLeaguesApiRefT* api = m_pOnlineLeaguesLeagueApi != nullptr ? m_pOnlineLeaguesLeagueApi->Get() : nullptr;
    OnlineLeaguesStrategy* strategy = GetOnlineLeaguesStrategy();
    OnlineLeaguesUserStatT stat;
    while (api != nullptr && m_NumOfStandingsResult < kMaxStandings &&
           OnlineLeaguesApiGetUserStat(api, int32_t(m_NumOfStandingsResult), &stat) == 0) {
        LeagueStandingItem& item = m_pOnlineLeaguesStandingsSum[m_NumOfStandingsResult++];
        memset(&item, 0, sizeof item);
        item.Stat = stat;
        item.iPoints = stat.iWins * m_iPointsPerWin + stat.iLosses * m_iPointsPerLoss + stat.iTies * m_iPointsPerTie;
        if (strategy != nullptr) strategy->GetTeamName(stat.iTeamId, item.strTeamName, sizeof item.strTeamName);
    }
    OrderStandings();
}

// Points first; then runs of equal points by points for; then runs equal in
// both by points against. Ranks follow the positions.
void OnlineLeaguesLeagueConcrete::OrderStandings() {
    const int32_t n = int32_t(m_NumOfStandingsResult);
    if (n == 0) return;
    SortLeagueStandingsInternal(0, n - 1, kPoints, false);
    for (int32_t start = 0; start < n;) {
        int32_t end = start;
        while (end + 1 < n && m_pOnlineLeaguesStandingsSum[end + 1].iPoints == m_pOnlineLeaguesStandingsSum[start].iPoints)
            ++end;
        SortLeagueStandingsInternal(start, end, kPointsFor, false);
        for (int32_t run = start; run <= end;) {
            int32_t last = run;
            while (last + 1 <= end && m_pOnlineLeaguesStandingsSum[last + 1].Stat.iPointsFor ==
                                          m_pOnlineLeaguesStandingsSum[run].Stat.iPointsFor)
                ++last;
            SortLeagueStandingsInternal(run, last, kPointsAgainst, true);
            run = last + 1;
        }
        start = end + 1;
    }
    for (int32_t i = 0; i < n; ++i) m_pOnlineLeaguesStandingsSum[i].iRank = i + 1;
}

int64_t OnlineLeaguesLeagueConcrete::SortKey(LeagueStandingItem& item, int32_t column) {
    const OnlineLeaguesUserStatT& s = item.Stat;
    switch (column) {
    case kRank: return item.iRank;
    case kGM: return s.iIsGM;
    case kDnf: return s.iDnf;
    case kWins: return s.iWins;
    case kLosses: return s.iLosses;
    case kTies: return s.iTies;
    case kPointsFor: return s.iPointsFor;
    case kPointsAgainst: return s.iPointsAgainst;
    case kOnline: return s.iOnline;
    case kGames: return s.iGames;
    case kGamesLeft: return IsLocalUsersRow(item) ? -1 : m_League.iGamesToPlay - s.iGames;
    case kPoints: return item.iPoints;
    default: return 0;
    }
}

int32_t OnlineLeaguesLeagueConcrete::Compare(LeagueStandingItem& a, LeagueStandingItem& b, int32_t column) {
    if (column == kUserName) return StringNoCaseCompare(a.Stat.strUserName, b.Stat.strUserName);
    if (column == kTeamName) return StringNoCaseCompare(a.strTeamName, b.strTeamName);
    const int64_t difference = SortKey(a, column) - SortKey(b, column);
    return difference > 0 ? 1 : (difference < 0 ? -1 : 0);
}

void OnlineLeaguesLeagueConcrete::SortLeagueStandingsInternal(int32_t iStartIndex, int32_t iEndIndex, int32_t column,
                                                              bool ascending) {
    const int32_t count = static_cast<int32_t>(m_NumOfStandingsResult);
    const bool startOk = QUIB_CHECK_AS(iStartIndex >= 0 && iStartIndex < count,
                                       "(iStartIndex >= 0 && iStartIndex < static_cast<int32_t>(m_NumOfStandingsResult))",
                                       "Start index is out of range");
    const bool endOk = QUIB_CHECK_AS(iEndIndex >= 0 && iEndIndex < count,
                                     "(iEndIndex >= 0 && iEndIndex < static_cast<int32_t>(m_NumOfStandingsResult))",
                                     "End index is out of range");
    const bool orderOk = QUIB_CHECK_AS(iStartIndex <= iEndIndex, "(iStartIndex <= iEndIndex)", "Start after end");
    if (!startOk || !endOk || !orderOk || iStartIndex == iEndIndex) return;
    for (int32_t i = iStartIndex; i < iEndIndex; ++i) {
        for (int32_t j = i + 1; j <= iEndIndex; ++j) {
            const int32_t c = Compare(m_pOnlineLeaguesStandingsSum[i], m_pOnlineLeaguesStandingsSum[j], column);
            if ((ascending && c > 0) || (!ascending && c < 0)) {
                const LeagueStandingItem swap = m_pOnlineLeaguesStandingsSum[i];
                m_pOnlineLeaguesStandingsSum[i] = m_pOnlineLeaguesStandingsSum[j];
                m_pOnlineLeaguesStandingsSum[j] = swap;
            }
        }
    }
}

void OnlineLeaguesLeagueConcrete::SortLeagueStandings(int32_t column, bool ascending) {
    if (!QUIB_CHECK_AS(column >= 0 && column < STANDINGS_COLUMN_COUNT,
                       "(iColumn >= 0 && iColumn < STANDINGS_COLUMN_COUNT)", "SortLeagueStandings: column is out of range"))
        return;
    if (m_NumOfStandingsResult == 0) return;
    SortLeagueStandingsInternal(0, int32_t(m_NumOfStandingsResult) - 1, column, ascending);
}

const char* OnlineLeaguesLeagueConcrete::GetStandingsCell(int32_t iRow, int32_t iColumn) {
    m_strCell[0] = '\0';
    if (!QUIB_CHECK_AS(iRow < static_cast<int32_t>(m_NumOfStandingsResult) && iRow >= 0,
                       "(iRow < static_cast<int32_t>(m_NumOfStandingsResult) && iRow >= 0)",
                       "Cell row index is out of range") ||
        !QUIB_CHECK_AS(iColumn < STANDINGS_COLUMN_COUNT && iColumn >= 0,
                       "(iColumn < STANDINGS_COLUMN_COUNT && iColumn >= 0)", "Cell column index is out of range"))
        return m_strCell;
    LeagueStandingItem& item = m_pOnlineLeaguesStandingsSum[iRow];
    const OnlineLeaguesUserStatT& s = item.Stat;
    auto number = [&](int32_t value) { Snprintf(m_strCell, sizeof m_strCell, "%d", value); };
    switch (iColumn) {
    case kUserName: Snprintf(m_strCell, sizeof m_strCell, "%s", s.strUserName); break;
    case kTeamName: Snprintf(m_strCell, sizeof m_strCell, "%s", item.strTeamName); break;
    case kGM: Snprintf(m_strCell, sizeof m_strCell, "%s", s.iIsGM ? "QUIB_YES" : "QUIB_NO"); break;
    case kOnline: Snprintf(m_strCell, sizeof m_strCell, "%s", s.iOnline ? "QUIB_YES" : "QUIB_NO"); break;
    case kDnf:
    case kGamesLeft:
        if (IsLocalUsersRow(item))
            Snprintf(m_strCell, sizeof m_strCell, "-");
        else
            number(iColumn == kDnf ? s.iDnf : m_League.iGamesToPlay - s.iGames);
        break;
    case kPoints: break;
    default: number(int32_t(SortKey(item, iColumn))); break;
    }
    return m_strCell;
}

void OnlineLeaguesLeagueConcrete::GetRecentGamesResult() {
    MemoryStrategy* memory = ListMemory();
    if (m_pRecentGames != nullptr) memory->MemoryDeallocate(m_pRecentGames);
    m_uNumRecentGames = 0;
    m_pRecentGames = static_cast<OnlineLeaguesHistoryT*>(
        memory->MemoryAllocate(sizeof(OnlineLeaguesHistoryT) * kMaxRecentGames, __FILE__, __LINE__, 0));
    if (m_pRecentGames == nullptr) return;
    OnlineLeaguesApiRefT* api = m_pOnlineLeaguesLeagueApi != nullptr ? m_pOnlineLeaguesLeagueApi->Get() : nullptr;
    while (api != nullptr && m_uNumRecentGames < kMaxRecentGames &&
           OnlineLeaguesApiGetHistoryItem(api, int32_t(m_uNumRecentGames), &m_pRecentGames[m_uNumRecentGames]) == 0)
        ++m_uNumRecentGames;
}

void OnlineLeaguesLeagueConcrete::GetRecentGame(uint32_t index, char* first, uint32_t firstSize, int32_t* firstNumber,
                                                char* second, uint32_t secondSize, int32_t* secondNumber) {
    if (!QUIB_CHECK_AS(index < m_uNumRecentGames, "uIndex < m_uNumRecentGames", "Recent game index is out of range"))
        return;
    const OnlineLeaguesHistoryT& game = m_pRecentGames[index];
    if (first != nullptr && firstSize > 0) StringnCopyTerminated(first, game.strHome, firstSize);
    if (second != nullptr && secondSize > 0) StringnCopyTerminated(second, game.strAway, secondSize);
    if (firstNumber != nullptr) *firstNumber = game.iHomeScore;
    if (secondNumber != nullptr) *secondNumber = game.iAwayScore;
}

const char* OnlineLeaguesLeagueConcrete::GetLeagueNews() {
    if (m_pOnlineLeaguesLeagueApi != nullptr && m_pOnlineLeaguesLeagueApi->Get() != nullptr)
        OnlineLeaguesApiGetNews(m_pOnlineLeaguesLeagueApi->Get(), m_strNews, sizeof m_strNews);
    return m_strNews;
}

int32_t OnlineLeaguesLeagueConcrete::GetUserTeamId(const char* userName) {
    if (!QUIB_CHECK_AS(m_pOnlineLeaguesStandingsSum != nullptr, "m_pOnlineLeaguesStandingsSum != NULL",
                       "League Standings is NULL"))
        return -1;
    for (uint32_t i = 0; i < m_NumOfStandingsResult && userName != nullptr; ++i)
        if (StringNoCaseCompare(m_pOnlineLeaguesStandingsSum[i].Stat.strUserName, userName) == 0)
            return m_pOnlineLeaguesStandingsSum[i].Stat.iTeamId;
    return -1;
}

Operation* OnlineLeaguesLeagueConcrete::Modify(int32_t kind, uint32_t event, const char* telemetry, const char* key,
                                               const char* value, int32_t number, OnlineLeaguesCallback* callback) {
    RefPtr<Dictionary> request = NewOnlineLeaguesDictionary(kModifyTextSize);
    if (request == nullptr) return nullptr;
    if (value != nullptr)
        request->SetString(key, value);
    else
        request->SetInteger(key, number);
    request->SetString("ID", m_League.strLeagueId);
    LogOnlineLeaguesEvent(event, telemetry);
    return RunOnlineLeaguesRequest(NewModifyRequest(m_pOnlineLeaguesLeagueApi, request->GetData(), kind, callback));
}

namespace {
constexpr uint32_t kEventModify = PELL_FOURCC('M', 'O', 'D', 'F');
}  // namespace

Operation* OnlineLeaguesLeagueConcrete::DisbandLeague(OnlineLeaguesCallback* callback) {
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Disband Online Leagues Callback missing.");
    return Modify(kModifyDisband, kEventModify, "Disband", "DELE", nullptr, 1, callback);
}

Operation* OnlineLeaguesLeagueConcrete::ResetLeague(OnlineLeaguesCallback* callback) {
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Reset Online Leagues Callback missing.");
    return Modify(kModifyReset, kEventModify, "Reset", "RSET", nullptr, 1, callback);
}

Operation* OnlineLeaguesLeagueConcrete::SetLeagueNews(const char* text, OnlineLeaguesCallback* callback) {
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "SetLeagueNews Online Leagues Callback missing.");
    return Modify(kModifyNews, kEventModify, "News", "NEWS", text != nullptr ? text : "", 0, callback);
}

Operation* OnlineLeaguesLeagueConcrete::SetTrophyID(uint32_t trophy, OnlineLeaguesCallback* callback) {
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Setting Online Leagues Trophy Id Callback missing.");
    char telemetry[32];
    Snprintf(telemetry, sizeof telemetry, "Trophy.%u", trophy);
    return Modify(kModifyTrophy, kEventModify, telemetry, "TRHY", nullptr, int32_t(trophy), callback);
}

Operation* OnlineLeaguesLeagueConcrete::RemoveUser(const char* userName, OnlineLeaguesCallback* callback) {
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "RemoveUser Online Leagues Callback missing.");
    const char* name = userName != nullptr ? userName : "";
    UserLocal* local = LocalUser();
    if (local != nullptr && local->IsSameName(name))
        return Modify(kModifyLeave, PELL_FOURCC('L', 'E', 'A', 'V'), name, "RSLF", nullptr, 1, callback);
    return Modify(kModifyRemoveUser, PELL_FOURCC('R', 'E', 'M', 'V'), name, "RUSR", name, 0, callback);
}

Operation* OnlineLeaguesLeagueConcrete::MakeUserGM(const char* userName, OnlineLeaguesCallback* callback) {
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "MakeUserGM Online Leagues Callback missing.");
    const char* name = userName != nullptr ? userName : "";
    return Modify(kModifyMakeGM, PELL_FOURCC('M', 'K', 'G', 'M'), name, "MKGM", name, 0, callback);
}

Operation* OnlineLeaguesLeagueConcrete::SetPassword(const char* text, OnlineLeaguesCallback* callback) {
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Setting Online Leagues Password Callback missing.");
    const char* password = text != nullptr ? text : "";
    return Modify(kModifyPassword, kEventModify, password[0] != '\0' ? "Password.Private" : "Password.Public", "PASS",
                  password, 0, callback);
}

}  // namespace Quib
