// IInteractiveLeagues: the service behind the scripts' "QUIB_ILAdaptor".
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

// Sets out what the league scripts can ask for: schedules, teams, games, statistics, news and
// online users. The Load methods return nothing, and the matching Get methods hand over the data,
// lists and objects through a collection the caller passes in.
class ISetDataCollection;
class ISetDataCollectionVector;

class IInteractiveLeagues : public QuibServiceBase {
  public:
    virtual void Initialize() = 0;
    virtual void LoadSchedules() = 0;
    virtual int32_t GetNumSchedules() = 0;
    // The adaptor opens `out` before this call and closes it afterwards, so an implementation only
    // fills it.
    virtual void GetScheduleAtIndex(int32_t index, ISetDataCollection* out) = 0;
    virtual void LoadTeams(int32_t scheduleId) = 0;
    virtual void GetScheduleTeams(ISetDataCollectionVector* out) = 0;
    virtual int32_t GetNumActiveFavoriteTeams() = 0;
    virtual void SaveFavoriteTeam(int32_t scheduleId, int32_t teamId) = 0;
    virtual void LoadGames(int32_t scheduleId, int32_t viewType, int32_t teamId) = 0;
    virtual void GetScheduleGames(ISetDataCollectionVector* out) = 0;
    virtual void LoadStats(int32_t scheduleId, int32_t homeTeamId, int32_t awayTeamId) = 0;
    virtual void GetTeamStats(int32_t teamId, ISetDataCollection* out) = 0;
    virtual void GetRivals(int32_t teamId, ISetDataCollectionVector* out) = 0;
    virtual void LoadNews(int32_t scheduleId) = 0;
    // The adaptor turns the returned text into a script value right after the call.
    virtual const char* GetNews() = 0;
    virtual void LoadOnlineUsers(int32_t scheduleId) = 0;
    virtual int32_t GetOnlineUsers(int32_t first, int32_t second) = 0;
    // Takes its ids as text, unlike the integer ids of the other methods.
    virtual void SetGameReportLeagueId(const char* scheduleId, const char* gameId, const char* myUserName,
                                       const char* myTeam, const char* otherUserName, const char* otherTeam) = 0;
    virtual int32_t GetCurrentEpochTime() = 0;
};
