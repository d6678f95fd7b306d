// The online-leagues manager: owns the network library's online-leagues
// handle, the league object, the statistics book and the five user actions;
// searches, creates and loads leagues and reads the league settings. It
// exists while the SDK is Unsuspending or above.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/extensions/onlineleagues/online_leagues_actions.h"
#include "quib/extensions/onlineleagues/online_leagues_api_handle.h"
#include "quib/extensions/onlineleagues/online_leagues_callback.h"
#include "quib/extensions/onlineleagues/online_leagues_league.h"
#include "quib/extensions/onlineleagues/online_leagues_statbook.h"

namespace Quib {

// Declares the entry point to leagues: two parameter structs, an abstract manager and the class
// that implements it. Calls returning an Operation start work, while the others read what the
// library holds or what the manager owns. Load settings before asking for the limit, finish a
// league load before ApplyLoadedLeague, and finish a search before reading its results. The
// manager keeps counted references to its parts, and its getters lend plain pointers to them.
class Dictionary;
class ListArrayBase;
class Operation;

// The text and dictionary are borrowed and need to last only for the SearchLeagues call, which
// copies them into its own dictionary. Left at its defaults, it sends neither of the two number
// filters.
struct OnlineLeaguesSearchParams {
    // Also the highest value the check accepts: 32 passes, 33 is reported. GAMES_PLAYED_ANY bounds
    // its field in the same way.
    static constexpr uint32_t LEAGUES_USERS_ANY = 32;
    static constexpr uint32_t GAMES_PLAYED_ANY = 100;
    const char* strName = "";
    const char* strAbbreviation = "";
    uint32_t uMaximumUsers = 0;
    uint32_t uGamesPlayed = 0;
    Dictionary* pCustomValues = nullptr;
};

// A default of 0 is a real value here and goes to the server, so fill in every number that
// matters.
struct OnlineLeaguesCreateParams {
    const char* strName = "";
    const char* strAbbreviation = "";
    const char* strDescription = "";
    const char* strPassword = "";
    int32_t iMaxSize = 0;
    int32_t iGames = 0;
    int32_t iMaxDnf = 0;
    int32_t iReputation = 0;
    int32_t iLogo = 0;
    int32_t iTrophy = 0;
    int32_t iTeam = 0;
    Dictionary* pCustomValues = nullptr;
};

class OnlineLeaguesManager : public Base {
  public:
    ~OnlineLeaguesManager() override = default;
    virtual OnlineLeaguesLeague* GetLeague() = 0;
    virtual Operation* LoadSettings(OnlineLeaguesCallback* callback) = 0;
    // Gives -1 when the settings can't be read.
    virtual int32_t GetMaxLeaguesPerUser() = 0;
    virtual Operation* LoadLeague(const char* leagueId, OnlineLeaguesCallback* callback) = 0;
    // Returns the one shared league object, not a new one; the caller must not free it.
    virtual OnlineLeaguesLeague* ApplyLoadedLeague() = 0;
    virtual Operation* SearchLeagues(const OnlineLeaguesSearchParams& params, OnlineLeaguesCallback* callback) = 0;
    // A new list of summary objects that the caller owns (null when none
    // could be made).
    virtual ListArrayBase* GetSearchResults() = 0;
    virtual int32_t GetNumSummary() = 0;
    virtual Operation* SearchUserLeagues(const char* unused, OnlineLeaguesCallback* callback) = 0;
    virtual Operation* CreateLeague(const OnlineLeaguesCreateParams& params, OnlineLeaguesCallback* callback) = 0;
    virtual OnlineLeaguesStatbook* GetStatbook() = 0;
    // May be a wrapper whose Get returns null, so test both before calling the library.
    virtual OnlineLeaguesApiHandle* GetApiHandle() = 0;
};

class OnlineLeaguesManagerConcrete final : public OnlineLeaguesManager {
  public:
    OnlineLeaguesManagerConcrete();
    ~OnlineLeaguesManagerConcrete() override;

    OnlineLeaguesLeague* GetLeague() override { return m_pLeague; }
    Operation* LoadSettings(OnlineLeaguesCallback* callback) override;
    int32_t GetMaxLeaguesPerUser() override;
    Operation* LoadLeague(const char* leagueId, OnlineLeaguesCallback* callback) override;
    OnlineLeaguesLeague* ApplyLoadedLeague() override;
    Operation* SearchLeagues(const OnlineLeaguesSearchParams& params, OnlineLeaguesCallback* callback) override;
    ListArrayBase* GetSearchResults() override;
    int32_t GetNumSummary() override;
    Operation* SearchUserLeagues(const char* unused, OnlineLeaguesCallback* callback) override;
    Operation* CreateLeague(const OnlineLeaguesCreateParams& params, OnlineLeaguesCallback* callback) override;
    OnlineLeaguesStatbook* GetStatbook() override;
    OnlineLeaguesApiHandle* GetApiHandle() override { return m_pOnlineLeaguesApi; }

  private:
    // Declared first, so that even without the destructor's explicit order it would be the last of
    // these members released.
    RefPtr<OnlineLeaguesApiHandle> m_pOnlineLeaguesApi;
    int32_t m_iNumSummary = 0;
    // Stays null if the library handle could not be made.
    RefPtr<OnlineLeaguesLeague> m_pLeague;
    RefPtr<OnlineLeaguesStatbook> m_pStatbook;
    // Indexed by OnlineLeaguesActionKind; adding a kind before kCount enlarges the array and the
    // loop that fills it together.
    RefPtr<OnlineLeaguesUserAction> m_apActions[int32_t(OnlineLeaguesActionKind::kCount)];
};

}  // namespace Quib
