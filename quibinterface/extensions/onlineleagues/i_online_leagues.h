// IOnlineLeagues: the service behind the scripts' "QUIB_OLAdaptor". Each
// operation serves the script member of the same name; results that are
// lists go into the collection the adaptor passes.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class IGetDataCollection;
class ISetDataCollectionVector;
class ISetStringVector;

// Searches, loads and changes return nothing; COnlineLeagues reports their outcome as script
// events, and the getters are meant to be read after the matching event. Without a loaded league
// the league getters give 0, an empty string, false or, for the team id, -1.
class IOnlineLeagues : public QuibServiceBase {
  public:
    virtual void Initialize() = 0;
    // Values collect under their index until ClearSearchValue and go along with the next
    // SearchLeagues.
    virtual void SetSearchValue(int32_t index, int32_t value) = 0;
    virtual void ClearSearchValue() = 0;
    virtual void SearchLeagues(const char* name, const char* abbreviation, int32_t maxUsers, int32_t gamesPlayed) = 0;
    // Ends in a cancelled event once the running search finishes, not immediately.
    virtual void CancelSearch() = 0;
    // Repeating the current column reverses the direction; another column starts ascending.
    virtual void SortSearchResults(int32_t column) = 0;
    virtual int32_t GetNumberOfSearchResults() = 0;
    virtual void GetSearchResult(int32_t index, ISetStringVector* out) = 0;
    virtual void LoadLeague(const char* leagueId) = 0;
    virtual const char* GetLeaguePassword() = 0;
    // Works only for a league among the last search results.
    virtual void JoinLeague(const char* leagueId, const char* password, int32_t team) = 0;
    virtual void SearchUserLeagues() = 0;
    virtual const char* GetLeagueNews() = 0;
    virtual void LoadRecentGames() = 0;
    virtual int32_t GetNumberOfRecentGames() = 0;
    virtual void GetRecentGame(int32_t index, ISetStringVector* out) = 0;
    virtual void LoadStandings() = 0;
    virtual int32_t GetNumberOfStandings() = 0;
    virtual const char* GetStandingsCell(int32_t row, int32_t column) = 0;
    virtual void SortStandings(int32_t column, bool ascending) = 0;
    virtual void SetPassword(const char* text) = 0;
    virtual void SetLeagueNews(const char* text) = 0;
    virtual void SetTrophyID(int32_t trophy) = 0;
    virtual void ResetLeague() = 0;
    virtual void DisbandLeague() = 0;
    // Kept apart from the search values and used by CreateLeague.
    virtual void SetCreateCustomValue(int32_t index, int32_t value) = 0;
    virtual void ClearCreateCustomValues() = 0;
    virtual void CreateLeague(const char* name, const char* abbreviation, const char* description, const char* password,
                              IGetDataCollection* settings) = 0;
    virtual void GetLeagueInfo(ISetDataCollectionVector* out) = 0;
    virtual const char* GetLeagueId() = 0;
    virtual int32_t GetLeagueMaxDNF() = 0;
    virtual int32_t GetLeagueCustomOption(int32_t index) = 0;
    virtual int32_t GetUserTeamId(const char* userName) = 0;
    virtual void SetGameReportLeagueId(const char* leagueId) = 0;
    // Fetches the current league again by its own id.
    virtual void RefreshLeague() = 0;
    virtual bool GetIsCurrentUserGM() = 0;
    virtual void RemoveUserFromLeague(const char* userName) = 0;
    virtual void MakeUserGM(const char* userName) = 0;
    virtual void LoadUserStats(const char* userName) = 0;
    // Gives one entry per row, with its name, description and data, as counted when the statistics
    // last loaded.
    virtual void GetUserStats(ISetDataCollectionVector* out) = 0;
    // The description of the administrative row; null when there is none.
    virtual const char* GetUserStatsAdminParam(const char* name) = 0;
    virtual int32_t GetGamesLeft(const char* userName) = 0;
};
