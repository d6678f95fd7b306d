// The interactive-leagues manager; see interactive_leagues_manager.h.
#include "quib/extensions/interactiveleagues/interactive_leagues_manager.h"

#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/extensions/common/extension_network.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/core/settings/setting_string.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Starts league loads as operations and answers queries from what the network library then holds.
// Most loads describe their request in a LeagueFetch and go through Load; news has its own path,
// because its text is stored in memory the manager frees. The record getters fill one member per
// kind of record and return its address, so the next call of the same getter overwrites what the
// last one returned. Several queries take no schedule and use the one remembered from an earlier
// call, so the order of calls matters.
constexpr const char kViewedSchedule[] = "ViewedSchedule";
constexpr const char kViewedTeam[] = "ViewedTeam";
constexpr uint32_t kViewedLength = 5;

}  // namespace

// Without a lobby the constructor stops early: the league handle and both settings stay null, and
// Api() then returns null for the manager's whole life.
InteractiveLeaguesManagerConcrete::InteractiveLeaguesManagerConcrete() {
    LobbyApiRefT* lobby = GetExtensionLobbyApi();
    if (!QUIB_CHECK_AS(lobby != NULL, "pLobbyApi != NULL",
                       "Initialization of InteractiveLeaguesManagerConcrete requires LobbyApi."))
        return;
    m_pILApi = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) LeagueApiHandle(lobby);
    QUIB_CHECK_AS(Api() != NULL, "m_pILApi != NULL", "InteractiveLeaguesApi wasn't created.");
    m_pViewedSchedule = SettingStringConcrete::Create(kViewedSchedule, kViewedLength + 1, kViewedLength, "", 1, 0);
    m_pViewedTeam = SettingStringConcrete::Create(kViewedTeam, kViewedLength + 1, kViewedLength, "", 1, 0);
}

// Settings are removed by name, and only those this object created. The facade may already be gone
// at shutdown, in which case only the references are dropped.
InteractiveLeaguesManagerConcrete::~InteractiveLeaguesManagerConcrete() {
    Facade* facade = Facade::GetInstance();
    if (SettingManager* settings = facade != nullptr ? facade->GetSettingManager() : nullptr) {
        if (m_pViewedSchedule != nullptr) settings->RemoveSetting(kViewedSchedule);
        if (m_pViewedTeam != nullptr) settings->RemoveSetting(kViewedTeam);
    }
    m_pViewedSchedule = nullptr;
    m_pViewedTeam = nullptr;
    FreeNews();
    m_pILApi = nullptr;
}

// The text must come from the persistent memory strategy, as it is given back there. Clearing the
// pointer makes a second call harmless and lets GetNews return null.
void InteractiveLeaguesManagerConcrete::FreeNews() {
    if (m_pNews != nullptr) GetPersistentMemoryStrategy()->MemoryDeallocate(m_pNews);
    m_pNews = nullptr;
}

Operation* InteractiveLeaguesManagerConcrete::Load(InteractiveLeaguesLoadKind kind, InteractiveLeaguesCallback* callback,
                                                   const LeagueFetch& fetch) {
    return RunInteractiveLeaguesLoad(NewLeagueLoad(kind, m_pILApi, callback, fetch));
}

Operation* InteractiveLeaguesManagerConcrete::LoadSchedules(InteractiveLeaguesCallback* callback) {
    return Load(InteractiveLeaguesLoadKind::kSchedules, callback, LeagueFetch{LeagueFetch::kSummaries});
}

int32_t InteractiveLeaguesManagerConcrete::GetNumSchedules() { return LeagueSummaryCount(Api()); }

// The result is the manager's single schedule record, so a caller that wants two schedules must
// copy the first before asking for the second.
InteractiveLeagueSchedule* InteractiveLeaguesManagerConcrete::GetScheduleAtIndex(int32_t index) {
    if (!QUIB_CHECK_AS(Api() != NULL, "m_pILApi == NULL", "m_pILApi == NULL")) return &m_Schedule;
    const LeagueSummaryT* summary = LeagueSummary(Api(), index);
    // An unknown index leaves the record as it was: empty at first, otherwise the schedule read
    // last.
    if (summary == nullptr) return &m_Schedule;
    InteractiveLeagueSchedule& s = m_Schedule;
    s.id = summary->iScheduleId;
    s.slot = summary->iSlot;
    StringnCopyTerminated(s.name, summary->strName, sizeof s.name);
    StringnCopyTerminated(s.logo, summary->strLogo, sizeof s.logo);
    s.uStartTime = summary->uStartTime;
    s.uEndTime = summary->uEndTime;
    // Every state other than open counts as closed.
    s.isClosed = summary->iState != LEAGUEAPI_STATE_OPEN;
    // The favourite is looked up by schedule id, not by index, so the id has to be set first. A
    // result of -1 means no team has been chosen.
    s.favTeam = LeagueUserFavoriteTeam(Api(), s.id);
    s.isFavTeamCommitted = s.favTeam != -1;
    s.iTeamChanges = summary->iTeamChanges;
    s.iMaxTeamChanges = summary->iMaxTeamChanges;
    s.iPeakStartOffset = summary->iPeakStartOffset;
    s.iPeakEndOffset = summary->iPeakEndOffset;
    PrintText("InteractiveLeaguesManagerConcrete::GetScheduleAtIndex: id(%d), name(%s), favTeam(%d), closed(%d)\n", s.id,
              s.name, s.favTeam, int(s.isClosed));
    return &s;
}

Operation* InteractiveLeaguesManagerConcrete::LoadFavoriteTeams(InteractiveLeaguesCallback* callback) {
    return Load(InteractiveLeaguesLoadKind::kFavoriteTeams, callback, LeagueFetch{LeagueFetch::kFavorites});
}

int32_t InteractiveLeaguesManagerConcrete::GetNumActiveFavoriteTeams() {
    if (!QUIB_CHECK_AS(Api() != NULL, "m_pILApi != NULL", "League API == NULL")) return 0;
    return LeagueUserFavoriteTeamCount(Api());
}

// Leaves the current schedule alone, so team and game queries go on with the one they had.
Operation* InteractiveLeaguesManagerConcrete::SaveFavoriteTeam(int32_t scheduleId, InteractiveLeaguesCallback* callback,
                                                               int32_t teamId) {
    LeagueFetch fetch{LeagueFetch::kSetTeam};
    fetch.schedule = scheduleId;
    fetch.team = teamId;
    return Load(InteractiveLeaguesLoadKind::kSaveFavoriteTeam, callback, fetch);
}

Operation* InteractiveLeaguesManagerConcrete::LoadTeams(int32_t scheduleId, InteractiveLeaguesCallback* callback) {
    LeagueFetch fetch{LeagueFetch::kTeams};
    fetch.schedule = scheduleId;
    Operation* operation = Load(InteractiveLeaguesLoadKind::kTeams, callback, fetch);
    // Set once the load has been started, not when it ends, so GetNumTeams already asks about the
    // new schedule while its teams are still loading.
    m_currentSchedule = scheduleId;
    return operation;
}

int32_t InteractiveLeaguesManagerConcrete::GetNumTeams() { return LeagueTeamCount(Api(), m_currentSchedule); }

InteractiveLeagueTeam* InteractiveLeaguesManagerConcrete::GetTeamAtIndex(int32_t index) {
    m_Team.teamId = LeagueTeam(Api(), m_currentSchedule, index);
    m_Team.userCount = LeagueTeamUserCount(Api(), m_currentSchedule, index);
    // The online count is not known here, and -1 marks it so; GetNumOnlineUsers gives the online
    // figures.
    m_Team.onlineCount = -1;
    return &m_Team;
}

// The two unnamed numbers are ignored; schedule, view and team alone describe the request.
Operation* InteractiveLeaguesManagerConcrete::LoadGames(int32_t scheduleId, InteractiveLeaguesCallback* callback,
                                                        int32_t viewType, int32_t, int32_t, int32_t teamId) {
    PrintText("InteractiveLeaguesManagerConcrete::LoadGames: iScheduleId(%d), eGameViewType(%d), iTeamId(%d)\n",
              scheduleId, viewType, teamId);
    LeagueFetch fetch{LeagueFetch::kGames};
    fetch.schedule = scheduleId;
    fetch.view = viewType;
    fetch.team = teamId;
    Operation* operation = Load(InteractiveLeaguesLoadKind::kGames, callback, fetch);
    m_currentSchedule = scheduleId;
    return operation;
}

int32_t InteractiveLeaguesManagerConcrete::GetNumGames() { return LeagueGameCount(Api(), m_currentSchedule); }

// Returns the one shared game record, which the next call overwrites.
InteractiveLeagueGame* InteractiveLeaguesManagerConcrete::GetScheduleGame(int32_t index) {
    PrintText("InteractiveLeaguesManagerConcrete::GetScheduleGame: m_currentSchedule(%d), iGameIndex(%d)\n",
              m_currentSchedule, index);
    // An index the library does not know leaves the previous game.
    const LeagueGameT* game = LeagueGame(Api(), m_currentSchedule, index);
    if (game == nullptr) return &m_Game;
    m_Game.gameId = game->iGameId;
    m_Game.homeTeam = game->iHomeTeam;
    m_Game.awayTeam = game->iAwayTeam;
    m_Game.endDate = int32_t(game->uEndDate);
    m_Game.playDate = int32_t(game->uPlayDate);
    m_Game.isOpen = game->iState == LEAGUEAPI_STATE_OPEN;
    PrintText("\tgameId(%d) homeTeam(%d) awayTeam(%d) endDate(%d) playDate(%d) isOpen(%d)\n", m_Game.gameId,
              m_Game.homeTeam, m_Game.awayTeam, m_Game.endDate, m_Game.playDate, int(m_Game.isOpen));
    return &m_Game;
}

Operation* InteractiveLeaguesManagerConcrete::LoadTeamStats(int32_t scheduleId, InteractiveLeaguesCallback* callback,
                                                            int32_t teamId) {
    m_currentSchedule = scheduleId;
    LeagueFetch fetch{LeagueFetch::kStats};
    fetch.schedule = scheduleId;
    fetch.team = teamId;
    // The load gets a pointer to the member buffer, since a local one would be gone before the
    // load ends. The size passed is 255 of its 256 bytes.
    fetch.buffer = m_strStatsBuffer;
    fetch.size = kStatsTextSize;
    return Load(InteractiveLeaguesLoadKind::kStats, callback, fetch);
}

// Asks the library again, with a local buffer and no callback, and splits the comma-separated
// text. Any result other than 0 keeps the statistics read before.
InteractiveLeagueTeamStats* InteractiveLeaguesManagerConcrete::GetTeamStats(int32_t teamId) {
    char text[kStatsTextSize + 1] = "";
    if (LeagueTeamStats(Api(), m_currentSchedule, teamId, nullptr, nullptr, text, sizeof text) != 0) return &m_TeamStats;
    int32_t* fields[] = {&m_TeamStats.gamesPlayed, &m_TeamStats.wins, &m_TeamStats.losses, &m_TeamStats.ties};
    for (int32_t i = 0; i < 4; ++i) {
        char field[kStatsTextSize + 1];
        // Positions 2 to 5 hold games played, wins, losses and ties, in that order. A missing one
        // falls back to "0", so a short text gives zeros and not values from another team.
        TagFieldGetDelim(text, field, sizeof field, "0", i + 2, ',');
        *fields[i] = ConvertAToI(field);
    }
    PrintText("InteractiveLeaguesManagerConcrete::GetTeamStats: m_currentSchedule(%d), iTeamId(%d)\n", m_currentSchedule,
              teamId);
    PrintText("\tgamesPlayed(%d) wins(%d) losses(%d) ties(%d)\n", m_TeamStats.gamesPlayed, m_TeamStats.wins,
              m_TeamStats.losses, m_TeamStats.ties);
    return &m_TeamStats;
}

// Sets the schedule that GetRivalAtIndex uses, so the count has to be asked for before the rivals
// themselves.
int32_t InteractiveLeaguesManagerConcrete::GetNumRivals(int32_t scheduleId, int32_t teamId) {
    m_currentSchedule = scheduleId;
    return LeagueTeamRivalsCount(Api(), scheduleId, teamId);
}

int32_t InteractiveLeaguesManagerConcrete::GetRivalAtIndex(int32_t teamId, int32_t index) {
    return LeagueTeamRivalsIdx(Api(), m_currentSchedule, teamId, index);
}

Operation* InteractiveLeaguesManagerConcrete::LoadNews(int32_t scheduleId, InteractiveLeaguesCallback* callback) {
    // The load stores its text through the address of m_pNews, so the old text is freed first or
    // it would be lost. Pointers from an earlier GetNews are invalid from here on.
    FreeNews();
    return RunInteractiveLeaguesLoad(NewNewsLoad(m_pILApi, callback, scheduleId, &m_pNews));
}

Operation* InteractiveLeaguesManagerConcrete::LoadOnlineUsers(int32_t scheduleId, InteractiveLeaguesCallback* callback) {
    // The ids come from the current schedule and not from scheduleId, so the teams of the same
    // schedule have to be loaded first.
    const int32_t count = GetNumTeams();
    m_iNumTeams = 0;
    // Teams beyond the array's size are left out. Each step also overwrites the shared team
    // record.
    for (int32_t i = 0; i < count && m_iNumTeams < kMaxTeams; ++i) m_aTeamIds[m_iNumTeams++] = GetTeamAtIndex(i)->teamId;
    LeagueFetch fetch{LeagueFetch::kOnline};
    fetch.schedule = scheduleId;
    // The request points to the member array and does not hold the ids itself, so they have to
    // outlive this call.
    fetch.teams = m_aTeamIds;
    fetch.count = m_iNumTeams;
    return Load(InteractiveLeaguesLoadKind::kOnlineUsers, callback, fetch);
}

int32_t InteractiveLeaguesManagerConcrete::GetNumOnlineUsers(int32_t first, int32_t second) {
    return LeagueOnlineUsersCount(Api(), first, second);
}

// Asks the lobby for its 'stim' status on each call; without a lobby the answer is 0.
int32_t InteractiveLeaguesManagerConcrete::GetCurrentEpochTime() {
    LobbyApiRefT* lobby = GetExtensionLobbyApi();
    return lobby != nullptr ? LobbyApiStatus(lobby, PELL_FOURCC('s', 't', 'i', 'm'), nullptr, 0) : 0;
}

}  // namespace Quib
