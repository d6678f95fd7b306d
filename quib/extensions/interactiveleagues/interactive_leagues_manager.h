// The interactive-leagues manager: wraps the network library's league handle
// in SDK loads and copies its records into the manager's own. It exists
// while the SDK is Unsuspending or above; the team, game, statistics and
// rival queries work on the current schedule, which the team, game and
// statistics loads and the rival count set.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/extensions/interactiveleagues/interactive_leagues_callback.h"
#include "quib/extensions/interactiveleagues/interactive_leagues_records.h"
#include "quib/extensions/interactiveleagues/interactive_leagues_requests.h"

namespace Quib {

// Declares the league manager as an abstract interface and its one implementation, so that game
// code depends only on the interface. Use runs in pairs: a Load call returns an operation and
// reports to its callback, after which the matching count and index queries read the result. The
// implementation owns the records, buffers and news text it hands out by pointer, and they go when
// it does.
class Operation;
class SettingStringConcrete;

class InteractiveLeaguesManager : public Base {
  public:
    ~InteractiveLeaguesManager() override = default;
    virtual Operation* LoadSchedules(InteractiveLeaguesCallback* callback) = 0;
    virtual int32_t GetNumSchedules() = 0;
    // The pointer stays the manager's: callers must not free it, and its contents change with the
    // next call. The same holds for the team, game and statistics getters.
    virtual InteractiveLeagueSchedule* GetScheduleAtIndex(int32_t index) = 0;
    virtual Operation* LoadFavoriteTeams(InteractiveLeaguesCallback* callback) = 0;
    virtual int32_t GetNumActiveFavoriteTeams() = 0;
    virtual Operation* SaveFavoriteTeam(int32_t scheduleId, InteractiveLeaguesCallback* callback, int32_t teamId) = 0;
    virtual Operation* LoadTeams(int32_t scheduleId, InteractiveLeaguesCallback* callback) = 0;
    virtual int32_t GetNumTeams() = 0;
    virtual InteractiveLeagueTeam* GetTeamAtIndex(int32_t index) = 0;
    // The two unused numbers keep their place between view and team, so a caller has to pass
    // something for them.
    virtual Operation* LoadGames(int32_t scheduleId, InteractiveLeaguesCallback* callback, int32_t viewType,
                                 int32_t unused1, int32_t unused2, int32_t teamId) = 0;
    virtual int32_t GetNumGames() = 0;
    virtual InteractiveLeagueGame* GetScheduleGame(int32_t index) = 0;
    virtual Operation* LoadTeamStats(int32_t scheduleId, InteractiveLeaguesCallback* callback, int32_t teamId) = 0;
    virtual InteractiveLeagueTeamStats* GetTeamStats(int32_t teamId) = 0;
    virtual int32_t GetNumRivals(int32_t scheduleId, int32_t teamId) = 0;
    virtual int32_t GetRivalAtIndex(int32_t teamId, int32_t index) = 0;
    virtual Operation* LoadNews(int32_t scheduleId, InteractiveLeaguesCallback* callback) = 0;
    // Null until a news load has stored its text, and null again as soon as the next one starts.
    virtual const char* GetNews() = 0;
    virtual Operation* LoadOnlineUsers(int32_t scheduleId, InteractiveLeaguesCallback* callback) = 0;
    virtual int32_t GetNumOnlineUsers(int32_t first, int32_t second) = 0;
    virtual int32_t GetCurrentEpochTime() = 0;
};

class InteractiveLeaguesManagerConcrete final : public InteractiveLeaguesManager {
  public:
    // Tied to the library's own limit, so the id array can hold as many teams as one online-users
    // request takes.
    static constexpr int32_t kMaxTeams = LEAGUEAPI_MAX_ONLINE_TEAMS;
    // Counts characters without the terminator, which is why the buffers are declared one larger,
    // at 256 bytes.
    static constexpr uint32_t kStatsTextSize = 255;

    InteractiveLeaguesManagerConcrete();
    ~InteractiveLeaguesManagerConcrete() override;

    Operation* LoadSchedules(InteractiveLeaguesCallback* callback) override;
    int32_t GetNumSchedules() override;
    InteractiveLeagueSchedule* GetScheduleAtIndex(int32_t index) override;
    Operation* LoadFavoriteTeams(InteractiveLeaguesCallback* callback) override;
    int32_t GetNumActiveFavoriteTeams() override;
    Operation* SaveFavoriteTeam(int32_t scheduleId, InteractiveLeaguesCallback* callback, int32_t teamId) override;
    Operation* LoadTeams(int32_t scheduleId, InteractiveLeaguesCallback* callback) override;
    int32_t GetNumTeams() override;
    InteractiveLeagueTeam* GetTeamAtIndex(int32_t index) override;
    Operation* LoadGames(int32_t scheduleId, InteractiveLeaguesCallback* callback, int32_t viewType, int32_t unused1,
                         int32_t unused2, int32_t teamId) override;
    int32_t GetNumGames() override;
    InteractiveLeagueGame* GetScheduleGame(int32_t index) override;
    Operation* LoadTeamStats(int32_t scheduleId, InteractiveLeaguesCallback* callback, int32_t teamId) override;
    InteractiveLeagueTeamStats* GetTeamStats(int32_t teamId) override;
    int32_t GetNumRivals(int32_t scheduleId, int32_t teamId) override;
    int32_t GetRivalAtIndex(int32_t teamId, int32_t index) override;
    Operation* LoadNews(int32_t scheduleId, InteractiveLeaguesCallback* callback) override;
    const char* GetNews() override { return m_pNews; }
    Operation* LoadOnlineUsers(int32_t scheduleId, InteractiveLeaguesCallback* callback) override;
    int32_t GetNumOnlineUsers(int32_t first, int32_t second) override;
    int32_t GetCurrentEpochTime() override;

    // 0 until a load or a rival count has named a schedule.
    int32_t GetCurrentSchedule() const { return m_currentSchedule; }

  private:
    // Gives the raw handle for library calls, or null if the manager was built without a lobby.
    LeagueApiRefT* Api() const { return m_pILApi != nullptr ? m_pILApi->Get() : nullptr; }
    Operation* Load(InteractiveLeaguesLoadKind kind, InteractiveLeaguesCallback* callback, const LeagueFetch& fetch);
    void FreeNews();

    // Counted by reference and passed on to each load along with its request.
    RefPtr<LeagueApiHandle> m_pILApi;
    // How many entries of m_aTeamIds belong to the last online-users request; those behind them
    // may be left from an earlier one.
    int32_t m_iNumTeams = 0;
    int32_t m_aTeamIds[kMaxTeams] = {};
    // Shared by all queries that take no schedule, so starting a load for another schedule
    // redirects them too.
    int32_t m_currentSchedule = 0;
    // This record and the three after it start zeroed, so a getter that fails on its first call
    // returns zeros and not random memory.
    InteractiveLeagueSchedule m_Schedule = {};
    InteractiveLeagueTeam m_Team = {};
    InteractiveLeagueGame m_Game = {};
    InteractiveLeagueTeamStats m_TeamStats = {};
    // Lent to a statistics load as its output, so it has to stay in place until that load ends;
    // GetTeamStats does not read it.
    char m_strStatsBuffer[kStatsTextSize + 1] = {};
    // Owned here, though the news load fills it in through its address; only FreeNews releases it.
    char* m_pNews = nullptr;
    // Both settings stay null if there was no lobby at construction, and the destructor tests this
    // before it removes them.
    RefPtr<SettingStringConcrete> m_pViewedSchedule;
    RefPtr<SettingStringConcrete> m_pViewedTeam;
};

}  // namespace Quib
