// COnlineLeagues: the online-leagues service. It turns script requests into
// calls of the online-leagues manager, its league and its statistics book,
// keeps the search results in a sorted view, and reports every request's
// end to the scripts as an event.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list_sorted.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/operation/operation.h"
#include "quib/extensions/onlineleagues/online_leagues_callback.h"
#include "quibinterface/extensions/onlineleagues/i_online_leagues.h"

// Each kind of request has its own callback and its own operation, both indexed by Kind. A
// request's end comes back through its Callback, which adds the kind and calls Succeeded or
// Failed, so those two methods serve all kinds. Search values, create values, results and
// comparator are held by reference-counted pointers, while the callbacks are part of the object
// itself and point back to it.
class COnlineLeagues final : public IOnlineLeagues {
  public:
    // The values index m_aCallbacks and m_apOperations. kKinds must stay last: the kinds run from
    // kSearch = 0 to kCreate = 6, so kKinds is 7 and gives both arrays their length. A new kind
    // goes before it.
    enum Kind : int32_t { kSearch, kLeague, kStatbook, kModify, kRecentGames, kStandings, kCreate, kKinds };

    COnlineLeagues();
    ~COnlineLeagues() override;

    void Terminate() override;
    void Initialize() override;
    void SetSearchValue(int32_t index, int32_t value) override;
    void ClearSearchValue() override;
    void SearchLeagues(const char* name, const char* abbreviation, int32_t maxUsers, int32_t gamesPlayed) override;
    void CancelSearch() override;
    void SortSearchResults(int32_t column) override;
    int32_t GetNumberOfSearchResults() override;
    void GetSearchResult(int32_t index, ISetStringVector* out) override;
    void LoadLeague(const char* leagueId) override;
    const char* GetLeaguePassword() override;
    void JoinLeague(const char* leagueId, const char* password, int32_t team) override;
    void SearchUserLeagues() override;
    const char* GetLeagueNews() override;
    void LoadRecentGames() override;
    int32_t GetNumberOfRecentGames() override;
    void GetRecentGame(int32_t index, ISetStringVector* out) override;
    void LoadStandings() override;
    int32_t GetNumberOfStandings() override;
    const char* GetStandingsCell(int32_t row, int32_t column) override;
    void SortStandings(int32_t column, bool ascending) override;
    void SetPassword(const char* text) override;
    void SetLeagueNews(const char* text) override;
    void SetTrophyID(int32_t trophy) override;
    void ResetLeague() override;
    void DisbandLeague() override;
    void SetCreateCustomValue(int32_t index, int32_t value) override;
    void ClearCreateCustomValues() override;
    void CreateLeague(const char* name, const char* abbreviation, const char* description, const char* password,
                      IGetDataCollection* settings) override;
    void GetLeagueInfo(ISetDataCollectionVector* out) override;
    const char* GetLeagueId() override;
    int32_t GetLeagueMaxDNF() override;
    int32_t GetLeagueCustomOption(int32_t index) override;
    int32_t GetUserTeamId(const char* userName) override;
    void SetGameReportLeagueId(const char* leagueId) override;
    void RefreshLeague() override;
    bool GetIsCurrentUserGM() override;
    void RemoveUserFromLeague(const char* userName) override;
    void MakeUserGM(const char* userName) override;
    void LoadUserStats(const char* userName) override;
    void GetUserStats(ISetDataCollectionVector* out) override;
    const char* GetUserStatsAdminParam(const char* name) override;
    int32_t GetGamesLeft(const char* userName) override;

    // The result texts of a summary by type: 0 identifier, 1 name, 2
    // "members/limit", 3 games, 4 to 8 custom options 0 to 4.
    static void FormatSummary(Quib::Base* summary, int32_t type, char* text, uint32_t size);

  private:
    // Array elements are built without arguments, so a new Callback has a null owner and the kind
    // kSearch. Both fields must be set before an operation can report to it, since OnSuccess and
    // OnFailure use the owner without a test. With kind kStatbook, for example, OnFailure(5)
    // becomes Failed(kStatbook, 5).
    class Callback final : public Quib::OnlineLeaguesCallback {
      public:
        void OnSuccess() override { m_pOwner->Succeeded(m_eKind); }
        void OnFailure(int32_t code) override { m_pOwner->Failed(m_eKind, code); }
        COnlineLeagues* m_pOwner = nullptr;
        Kind m_eKind = kSearch;
    };
    // Declared here without a body because the header refers to the comparator only through its
    // base type, in m_pComparator.
    class ResultComparator;

    void Succeeded(Kind kind);
    void Failed(Kind kind, int32_t code);
    void SearchSucceeded();

    // Other objects may hold the address of an element, so it must not be used once this object is
    // gone. A member-by-member copy of the service would leave the copied callbacks pointing at
    // the first owner.
    Callback m_aCallbacks[kKinds];
    bool m_bInitialized = false;
    uint32_t m_uNumStatRows = 0;
    Quib::RefPtr<Quib::DictionaryConcrete> m_pSearchValues;
    Quib::RefPtr<Quib::DictionaryConcrete> m_pCreateValues;
    bool m_bSearchCancelled = false;
    // There is one slot for each kind, so storing a second operation of the same kind drops this
    // reference to the first. Members are destroyed in reverse order, so these references are
    // released while m_aCallbacks still exists; keep the array declared after the callbacks.
    Quib::RefPtr<Quib::Operation> m_apOperations[kKinds];
    Quib::RefPtr<Quib::ListSorted> m_pResults;
    Quib::RefPtr<Quib::Comparator> m_pComparator;
    int32_t m_iSortCode = 1;
    bool m_bAscending = true;
};
