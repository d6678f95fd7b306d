// CInteractiveLeagues: the interactive-leagues service. It turns script
// requests into manager calls and the manager's callbacks into script
// events; the statistics load runs in two steps, home team then away team.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/extensions/interactiveleagues/interactive_leagues_callback.h"
#include "quibinterface/extensions/interactiveleagues/i_interactive_leagues.h"

// Getters read what the manager holds at that moment, except for team statistics and rivals, which
// are copied into this object during the load. The manager is given pointers to the callbacks
// inside it, so running operations must be cancelled before it goes away; the destructor does this
// through Terminate.
class CInteractiveLeagues final : public IInteractiveLeagues {
  public:
    // The values index m_aCallbacks and m_apOperations. kKinds is their size and has to stay last;
    // a new kind goes before it and needs its cases in Succeeded and Failed.
    enum Kind : int32_t { kSchedules, kTeams, kFavoriteLoad, kFavoriteSave, kGames, kStats, kNews, kOnlineUsers, kKinds };
    enum Side : int32_t { HOME_TEAM = 0, AWAY_TEAM = 1 };
    static constexpr int32_t kMaxFavoriteTeams = 5;
    static constexpr int32_t kMaxRivals = 100;

    CInteractiveLeagues();
    ~CInteractiveLeagues() override;

    void Terminate() override;
    void Initialize() override;
    void LoadSchedules() override;
    int32_t GetNumSchedules() override;
    void GetScheduleAtIndex(int32_t index, ISetDataCollection* out) override;
    void LoadTeams(int32_t scheduleId) override;
    void GetScheduleTeams(ISetDataCollectionVector* out) override;
    int32_t GetNumActiveFavoriteTeams() override;
    void SaveFavoriteTeam(int32_t scheduleId, int32_t teamId) override;
    void LoadGames(int32_t scheduleId, int32_t viewType, int32_t teamId) override;
    void GetScheduleGames(ISetDataCollectionVector* out) override;
    void LoadStats(int32_t scheduleId, int32_t homeTeamId, int32_t awayTeamId) override;
    void GetTeamStats(int32_t teamId, ISetDataCollection* out) override;
    void GetRivals(int32_t teamId, ISetDataCollectionVector* out) override;
    void LoadNews(int32_t scheduleId) override;
    const char* GetNews() override;
    void LoadOnlineUsers(int32_t scheduleId) override;
    int32_t GetOnlineUsers(int32_t first, int32_t second) override;
    void SetGameReportLeagueId(const char* scheduleId, const char* gameId, const char* myUserName, const char* myTeam,
                               const char* otherUserName, const char* otherTeam) override;
    int32_t GetCurrentEpochTime() override;

  private:
    // Carries no result, only which kind of load ended; the service then fetches the data from the
    // manager.
    class Callback final : public Quib::InteractiveLeaguesCallback {
      public:
        void OnSuccess() override { m_pOwner->Succeeded(m_eKind); }
        void OnFailure(int32_t code) override { m_pOwner->Failed(m_eKind, code); }
        // Set by the service's constructor and not owning.
        CInteractiveLeagues* m_pOwner = nullptr;
        Kind m_eKind = kSchedules;
    };
    struct TeamStats {
        int32_t teamId, gamesPlayed, wins, losses, ties;
    };
    // The first count entries of rivals are valid; what lies behind them may be left from an
    // earlier team.
    struct RivalList {
        int32_t teamId;
        int32_t count;
        int32_t rivals[kMaxRivals];
    };

    void Succeeded(Kind kind);
    void Failed(Kind kind, int32_t code);
    void StatsLoaded();
    void FillRivals(Side side, int32_t teamId);

    Callback m_aCallbacks[kKinds];
    // Kept from LoadStats for the away request and both rival lookups.
    int32_t m_iStatsSchedule = 0;
    // The team whose statistics were requested last, first home and then away.
    int32_t m_iStatsTeam = 0;
    // Indexed by Side, like the rival lists.
    TeamStats m_aStats[2] = {};
    RivalList m_rivalIdLists[2] = {};
    // False while the home request runs, true from its success until the next LoadStats.
    bool m_bAwayPhase = false;
    // Guards Terminate, so that its work is done once per Initialize.
    bool m_bInitialized = false;
    // One per kind, so that terminating cancels every load still running.
    Quib::RefPtr<Quib::Operation> m_apOperations[kKinds];
};
