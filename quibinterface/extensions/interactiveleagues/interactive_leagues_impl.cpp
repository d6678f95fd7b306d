// The interactive-leagues service; see interactive_leagues_impl.h.
#include "quibinterface/extensions/interactiveleagues/interactive_leagues_impl.h"

#include "quib/core/base/debug_report.h"
#include "quib/extensions/interactiveleagues/interactive_leagues_facade.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using namespace Quib;

namespace {

// Looks the manager up afresh on each call and keeps no pointer to it. The result is null while
// the facade does not exist, so the callers test it and fall back to doing nothing, to 0 or to an
// empty string.
InteractiveLeaguesManager* Manager() {
    InteractiveLeaguesFacadeConcrete* facade = InteractiveLeaguesFacadeConcrete::GetInstance();
    return facade != nullptr ? facade->GetInteractiveLeaguesManager() : nullptr;
}

}  // namespace

// Ties one callback to each kind before any load can start. The kind's value is also its index, so
// callback 5 carries kStats and its operation sits in slot 5 of m_apOperations.
CInteractiveLeagues::CInteractiveLeagues() {
    for (int32_t i = 0; i < kKinds; ++i) {
        m_aCallbacks[i].m_pOwner = this;
        m_aCallbacks[i].m_eKind = Kind(i);
    }
}

// Covers an owner that never called Terminate. After an earlier Terminate the flag is already down
// and this second call returns at once.
CInteractiveLeagues::~CInteractiveLeagues() { Terminate(); }

// Must come before the loads, because Terminate cancels operations only while this flag is set.
void CInteractiveLeagues::Initialize() { m_bInitialized = true; }

void CInteractiveLeagues::Terminate() {
    if (!m_bInitialized) return;
    m_bInitialized = false;
    // Cancelled, not only dropped: a load that ended after the service went
    // would call back into it.
    for (RefPtr<Operation>& operation : m_apOperations) {
        // Operations of finished loads were already cleared by Succeeded or Failed, except for the
        // news, whose slot stays filled and is therefore cancelled here even when the load has
        // ended.
        if (operation != nullptr) operation->Cancel();
        operation = nullptr;
    }
}

// Starts a chain of two requests: when the schedules arrive, Succeeded asks for the favourite
// teams, and the schedules' success event is sent only after that second load. Without a manager
// nothing starts and no event follows. The other Load methods behave the same way in that case.
void CInteractiveLeagues::LoadSchedules() {
    if (InteractiveLeaguesManager* manager = Manager())
        m_apOperations[kSchedules] = manager->LoadSchedules(&m_aCallbacks[kSchedules]);
}

int32_t CInteractiveLeagues::GetNumSchedules() {
    InteractiveLeaguesManager* manager = Manager();
    return manager != nullptr ? manager->GetNumSchedules() : 0;
}

void CInteractiveLeagues::GetScheduleAtIndex(int32_t index, ISetDataCollection* out) {
    InteractiveLeaguesManager* manager = Manager();
    if (manager == nullptr || out == nullptr) return;
    const InteractiveLeagueSchedule* s = manager->GetScheduleAtIndex(index);
    out->SetInt32("id", s->id);
    out->SetInt32("slot", s->slot);
    out->SetUTF8String("name", s->name);
    out->SetUTF8String("logo", s->logo);
    out->SetInt32("uStartTime", int32_t(s->uStartTime));
    out->SetInt32("uEndTime", int32_t(s->uEndTime));
    out->SetBool("isClosed", s->isClosed);
    out->SetBool("isFavTeamCommitted", s->isFavTeamCommitted);
    out->SetInt32("favTeam", s->favTeam);
    out->SetInt32("iTeamChanges", s->iTeamChanges);
    out->SetInt32("iMaxTeamChanges", s->iMaxTeamChanges);
    // A fixed -1 for every schedule; no field of the schedule feeds it.
    out->SetInt32("currTeam", -1);
    out->SetInt32("iPeakStartOffset", s->iPeakStartOffset);
    out->SetInt32("iPeakEndOffset", s->iPeakEndOffset);
}

void CInteractiveLeagues::LoadTeams(int32_t scheduleId) {
    if (InteractiveLeaguesManager* manager = Manager())
        m_apOperations[kTeams] = manager->LoadTeams(scheduleId, &m_aCallbacks[kTeams]);
}

void CInteractiveLeagues::GetScheduleTeams(ISetDataCollectionVector* out) {
    InteractiveLeaguesManager* manager = Manager();
    if (manager == nullptr || out == nullptr) return;
    const int32_t count = manager->GetNumTeams();
    // With no teams the collection is not sized at all and stays as the caller passed it, unlike
    // GetScheduleGames, which also passes on a count of 0.
    if (count > 0) out->SetNumEntries(count);
    for (int32_t i = 0; i < count; ++i) {
        const InteractiveLeagueTeam* team = manager->GetTeamAtIndex(i);
        out->SetInt32(i, "id", team->teamId);
        out->SetInt32(i, "userCount", team->userCount);
        out->SetInt32(i, "onlineCount", team->onlineCount);
    }
}

int32_t CInteractiveLeagues::GetNumActiveFavoriteTeams() {
    InteractiveLeaguesManager* manager = Manager();
    return manager != nullptr ? manager->GetNumActiveFavoriteTeams() : 0;
}

// Shares neither slot nor callback with the favourite-team load, so a save and a load can run side
// by side and report through different events.
void CInteractiveLeagues::SaveFavoriteTeam(int32_t scheduleId, int32_t teamId) {
    if (InteractiveLeaguesManager* manager = Manager())
        m_apOperations[kFavoriteSave] = manager->SaveFavoriteTeam(scheduleId, &m_aCallbacks[kFavoriteSave], teamId);
}

void CInteractiveLeagues::LoadGames(int32_t scheduleId, int32_t viewType, int32_t teamId) {
    if (InteractiveLeaguesManager* manager = Manager())
        m_apOperations[kGames] = manager->LoadGames(scheduleId, &m_aCallbacks[kGames], viewType, 0, 0, teamId);
}

void CInteractiveLeagues::GetScheduleGames(ISetDataCollectionVector* out) {
    InteractiveLeaguesManager* manager = Manager();
    if (manager == nullptr || out == nullptr) return;
    const int32_t count = manager->GetNumGames();
    out->SetNumEntries(count);
    for (int32_t i = 0; i < count; ++i) {
        const InteractiveLeagueGame* game = manager->GetScheduleGame(i);
        out->SetInt32(i, "gameId", game->gameId);
        out->SetInt32(i, "homeTeam", game->homeTeam);
        out->SetInt32(i, "awayTeam", game->awayTeam);
        out->SetInt32(i, "playDate", game->playDate);
        out->SetInt32(i, "endDate", game->endDate);
        out->SetBool(i, "isOpen", game->isOpen);
    }
}

// Begins the home step of the two-step load. The schedule, both team ids and the phase are stored
// before the request goes out, because StatsLoaded works from these fields alone: the callback
// brings it no team or schedule.
void CInteractiveLeagues::LoadStats(int32_t scheduleId, int32_t homeTeamId, int32_t awayTeamId) {
    InteractiveLeaguesManager* manager = Manager();
    if (manager == nullptr) return;
    m_iStatsSchedule = scheduleId;
    m_iStatsTeam = homeTeamId;
    // Just the ids are replaced here; the game counts of a side change when its own request
    // succeeds.
    m_aStats[HOME_TEAM].teamId = homeTeamId;
    m_aStats[AWAY_TEAM].teamId = awayTeamId;
    m_bAwayPhase = false;
    m_apOperations[kStats] = manager->LoadTeamStats(scheduleId, &m_aCallbacks[kStats], homeTeamId);
}

// Copies a team's rivals into the fixed array of one side, so that GetRivals can answer later
// without the manager. It relies on m_iStatsSchedule, which LoadStats has set.
void CInteractiveLeagues::FillRivals(Side side, int32_t teamId) {
    InteractiveLeaguesManager* manager = Manager();
    RivalList& list = m_rivalIdLists[side];
    list.teamId = teamId;
    // A missing manager gives a count of 0, and this is what keeps the loop below from using the
    // null pointer.
    list.count = manager != nullptr ? manager->GetNumRivals(m_iStatsSchedule, teamId) : 0;
    // The list holds 100 rivals; more are not kept.
    if (list.count > kMaxRivals) list.count = kMaxRivals;
    // Together with the upper limit this keeps the count between 0 and 100: 130 becomes 100 and -1
    // becomes 0, so the loop stays inside the array.
    if (list.count < 0) list.count = 0;
    for (int32_t j = 0; j < list.count; ++j) list.rivals[j] = manager->GetRivalAtIndex(teamId, j);
}

// Runs once per side. After LoadStats(7, 10, 20) the first success stores the numbers and rivals
// of team 10, raises m_bAwayPhase and requests team 20 for schedule 7. The second success stores
// team 20 and sends the one success event, so scripts hear nothing between the steps.
void CInteractiveLeagues::StatsLoaded() {
    InteractiveLeaguesManager* manager = Manager();
    const Side side = m_bAwayPhase ? AWAY_TEAM : HOME_TEAM;
    const int32_t team = m_aStats[side].teamId;
    if (manager != nullptr) {
        const InteractiveLeagueTeamStats* stats = manager->GetTeamStats(team);
        m_aStats[side] = TeamStats{team, stats->gamesPlayed, stats->wins, stats->losses, stats->ties};
    }
    FillRivals(side, team);
    if (!m_bAwayPhase) {
        // Raised before the second request starts, so that its callback is taken for the away
        // side.
        m_bAwayPhase = true;
        m_iStatsTeam = m_aStats[AWAY_TEAM].teamId;
        if (manager != nullptr)
            m_apOperations[kStats] = manager->LoadTeamStats(m_iStatsSchedule, &m_aCallbacks[kStats], m_iStatsTeam);
        // Leaves without an event, since the away half is still to come.
        return;
    }
    SendEvent("EVENT_IL_STATS_LOAD_SUCCESS");
}

// The away side is tested first, and an id that matches neither team reads the home side. After
// LoadStats(7, 10, 20), the ids 10 and 99 both give the home numbers, and 20 gives the away
// numbers.
void CInteractiveLeagues::GetTeamStats(int32_t teamId, ISetDataCollection* out) {
    if (out == nullptr) return;
    const TeamStats& s = teamId == m_aStats[AWAY_TEAM].teamId ? m_aStats[AWAY_TEAM] : m_aStats[HOME_TEAM];
    out->SetInt32("gamesPlayed", s.gamesPlayed);
    out->SetInt32("wins", s.wins);
    out->SetInt32("losses", s.losses);
    out->SetInt32("ties", s.ties);
}

void CInteractiveLeagues::GetRivals(int32_t teamId, ISetDataCollectionVector* out) {
    if (out == nullptr) return;
    // The check reports an unknown team and its result is not used: the selection below then falls
    // to the home list, in the same way as GetTeamStats.
    QUIB_CHECK_AS(teamId == m_rivalIdLists[HOME_TEAM].teamId || teamId == m_rivalIdLists[AWAY_TEAM].teamId,
                  "(iTeamId == m_rivalIdLists[HOME_TEAM].teamId || iTeamId == m_rivalIdLists[AWAY_TEAM].teamId)",
                  "The team is in neither rival list");
    const RivalList& list =
        teamId == m_rivalIdLists[AWAY_TEAM].teamId ? m_rivalIdLists[AWAY_TEAM] : m_rivalIdLists[HOME_TEAM];
    out->SetNumEntries(list.count);
    for (int32_t j = 0; j < list.count; ++j) out->SetInt32(j, "rivalId", list.rivals[j]);
}

void CInteractiveLeagues::LoadNews(int32_t scheduleId) {
    if (InteractiveLeaguesManager* manager = Manager())
        m_apOperations[kNews] = manager->LoadNews(scheduleId, &m_aCallbacks[kNews]);
}

// Turns a missing manager as well as missing news into an empty string, so the result is never
// null.
const char* CInteractiveLeagues::GetNews() {
    InteractiveLeaguesManager* manager = Manager();
    const char* news = manager != nullptr ? manager->GetNews() : nullptr;
    return news != nullptr ? news : "";
}

void CInteractiveLeagues::LoadOnlineUsers(int32_t scheduleId) {
    if (InteractiveLeaguesManager* manager = Manager())
        m_apOperations[kOnlineUsers] = manager->LoadOnlineUsers(scheduleId, &m_aCallbacks[kOnlineUsers]);
}

int32_t CInteractiveLeagues::GetOnlineUsers(int32_t first, int32_t second) {
    InteractiveLeaguesManager* manager = Manager();
    return manager != nullptr ? manager->GetNumOnlineUsers(first, second) : 0;
}

void CInteractiveLeagues::SetGameReportLeagueId(const char* scheduleId, const char* gameId, const char* myUserName,
                                                const char* myTeam, const char* otherUserName, const char* otherTeam) {
    if (InteractiveLeaguesFacadeConcrete* facade = InteractiveLeaguesFacadeConcrete::GetInstance())
        facade->SetGameReportInfo(scheduleId, gameId, myUserName, myTeam, otherUserName, otherTeam);
}

int32_t CInteractiveLeagues::GetCurrentEpochTime() {
    InteractiveLeaguesManager* manager = Manager();
    return manager != nullptr ? manager->GetCurrentEpochTime() : 0;
}

// Common end of the successful loads, reached through the callback of the given kind. The slot is
// emptied before the switch because StatsLoaded puts the away request into that same kStats slot;
// emptying it afterwards would lose the reference, and Terminate could no longer cancel the
// request.
void CInteractiveLeagues::Succeeded(Kind kind) {
    // The news keeps its operation reference; every other kind lets it go first.
    if (kind != kNews) m_apOperations[kind] = nullptr;
    InteractiveLeaguesManager* manager = Manager();
    switch (kind) {
    case kSchedules:
        // The favourite teams complete the schedules.
        if (manager != nullptr)
            m_apOperations[kFavoriteLoad] = manager->LoadFavoriteTeams(&m_aCallbacks[kFavoriteLoad]);
        break;
    case kFavoriteLoad:
        // Both events come from the favourite-team load, in this order, so schedules and
        // favourites are both loaded by the time scripts hear that the schedules are ready.
        SendEvent("EVENT_IL_FAVTEAMS_LOAD_SUCCESS");
        SendEvent("EVENT_IL_SCHEDULES_LOAD_SUCCESS");
        break;
    case kFavoriteSave: SendEvent("EVENT_IL_FAVTEAMS_SAVE_SUCCESS"); break;
    case kTeams: SendEvent("EVENT_IL_TEAMS_LOAD_SUCCESS"); break;
    case kGames: SendEvent("EVENT_IL_GAMES_LOAD_SUCCESS"); break;
    case kStats: StatsLoaded(); break;
    case kNews: SendEvent("EVENT_IL_NEWS_LOAD_SUCCESS"); break;
    case kOnlineUsers: SendEvent("EVENT_IL_ONLINE_USERS_LOAD_SUCCESS"); break;
    default: break;
    }
}

// Any failure ends its chain. A failed home request means the away team is never asked for, and a
// failed favourite-team load is announced by its own event, without one for the schedules.
void CInteractiveLeagues::Failed(Kind kind, int32_t code) {
    if (kind != kNews) m_apOperations[kind] = nullptr;
    switch (kind) {
    case kSchedules: SendEvent("EVENT_IL_SCHEDULES_LOAD_FAILURE"); break;
    case kFavoriteLoad: SendEvent("EVENT_IL_FAVTEAMS_LOAD_FAILURE"); break;
    // Only code 4 is given a reason, "TOO_MANY"; for other codes the event carries an empty
    // string.
    case kFavoriteSave: SendEvent("EVENT_IL_FAVTEAMS_SAVE_FAILURE", code == 4 ? "TOO_MANY" : ""); break;
    case kTeams: SendEvent("EVENT_IL_TEAMS_LOAD_FAILURE"); break;
    case kGames: SendEvent("EVENT_IL_GAMES_LOAD_FAILURE"); break;
    case kStats: SendEvent("EVENT_IL_STATS_LOAD_FAILURE"); break;
    case kNews: SendEvent("EVENT_IL_NEWS_LOAD_FAILURE"); break;
    case kOnlineUsers: SendEvent("EVENT_IL_ONLINE_USERS_LOAD_FAILURE"); break;
    default: break;
    }
}
