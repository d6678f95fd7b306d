// OnlineLeaguesLeague: the one league the online-leagues manager holds. It
// keeps the league record as the server sent it, builds and orders the
// standings, copies the recent games, reads the news and sends every change
// of the league to the server as a modify request.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pellnet/onlineleaguesapi.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/extensions/onlineleagues/online_leagues_api_handle.h"
#include "quib/extensions/onlineleagues/online_leagues_callback.h"

namespace Quib {

// Gives callers an abstract league interface and a final class behind it that holds all the state.
// Plain getters answer straight from one stored league record, which SetLeagueData supplies.
// Standings and recent games each go in two steps: a Load call returns an Operation, and once that
// is done the matching Result call comes before the count and row getters. Calls that change the
// league also return an Operation and take a callback. Text handed out as a pointer is borrowed
// from the object, so copy it before the league is loaded again.
class Operation;

// One row of the standings (128 bytes): the rank and points this side
// computes, the team's name, then the library's member record unchanged.
struct LeagueStandingItem {
    int32_t iRank;
    int32_t iPoints;
    char strTeamName[64];
    OnlineLeaguesUserStatT Stat;
};
// Pins the layout: 4 + 4 + 64 bytes put Stat at offset 72, which leaves 56 bytes for the library's
// record to reach 128. If that record or the name buffer changes size, the build stops here
// instead of the rows shifting silently.
static_assert(sizeof(LeagueStandingItem) == 128);
static_assert(offsetof(LeagueStandingItem, Stat) == 72);

class OnlineLeaguesLeague : public Base {
  public:
    static constexpr int32_t STANDINGS_COLUMN_COUNT = 14;
    static constexpr uint32_t kMaxStandings = 32;
    static constexpr uint32_t kMaxRecentGames = 10;
    static constexpr uint32_t kNewsSize = 256;

    ~OnlineLeaguesLeague() override = default;
    // The reference may point to a caller's local, as it does in ApplyLoadedLeague, so an
    // implementation has to copy what it keeps.
    virtual void SetLeagueData(const OnlineLeaguesLeagueT& league) = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetAbbreviation() = 0;
    virtual const char* GetDescription() = 0;
    virtual const char* GetLeagueId() = 0;
    virtual const char* GetPassword() = 0;
    virtual int32_t GetMaxDNF() = 0;
    virtual int32_t GetLogo() = 0;
    virtual int32_t GetTrophy() = 0;
    virtual const char* GetChampion() = 0;
    virtual int32_t GetWinningCount() = 0;
    virtual int32_t GetNumMembers() = 0;
    virtual int32_t GetNumGamesPlayed() = 0;
    virtual bool IsCurrentUserGM() = 0;
    virtual bool IsUserGM(const char* userName) = 0;
    virtual int32_t GetNumGMs() = 0;
    virtual int32_t GetGamesLeft(const char* userName) = 0;
    virtual int32_t GetCustomOption(int32_t index) = 0;
    virtual Operation* LoadStandings(OnlineLeaguesCallback* callback) = 0;
    // Returns nothing, so a caller learns how many rows there are from GetNumStandings afterwards.
    virtual void GetLeagueStandingsResult() = 0;
    virtual uint32_t GetNumStandings() = 0;
    // The caller passes no buffer here, so take the text as borrowed and copy it before asking for
    // another cell.
    virtual const char* GetStandingsCell(int32_t row, int32_t column) = 0;
    virtual void SortLeagueStandings(int32_t column, bool ascending) = 0;
    virtual Operation* LoadRecentGames(OnlineLeaguesCallback* callback) = 0;
    virtual void GetRecentGamesResult() = 0;
    virtual uint32_t GetNumRecentGames() = 0;
    // Here the caller owns both text buffers and passes their sizes, so the results stay valid
    // whatever the league object does later.
    virtual void GetRecentGame(uint32_t index, char* first, uint32_t firstSize, int32_t* firstNumber, char* second,
                               uint32_t secondSize, int32_t* secondNumber) = 0;
    virtual const char* GetLeagueNews() = 0;
    virtual int32_t GetUserTeamId(const char* userName) = 0;
    virtual Operation* DisbandLeague(OnlineLeaguesCallback* callback) = 0;
    virtual Operation* ResetLeague(OnlineLeaguesCallback* callback) = 0;
    virtual Operation* SetLeagueNews(const char* text, OnlineLeaguesCallback* callback) = 0;
    virtual Operation* SetTrophyID(uint32_t trophy, OnlineLeaguesCallback* callback) = 0;
    virtual Operation* RemoveUser(const char* userName, OnlineLeaguesCallback* callback) = 0;
    virtual Operation* MakeUserGM(const char* userName, OnlineLeaguesCallback* callback) = 0;
    virtual Operation* SetPassword(const char* text, OnlineLeaguesCallback* callback) = 0;
};

class OnlineLeaguesLeagueConcrete final : public OnlineLeaguesLeague {
  public:
    explicit OnlineLeaguesLeagueConcrete(OnlineLeaguesApiHandle* api);
    ~OnlineLeaguesLeagueConcrete() override;

    void SetLeagueData(const OnlineLeaguesLeagueT& league) override;
    // This and the other text getters return the address of a buffer inside m_League. The pointer
    // lasts as long as the object, but the text behind it changes when a new record is stored.
    const char* GetName() override { return m_League.strName; }
    const char* GetAbbreviation() override { return m_League.strAbbreviation; }
    const char* GetDescription() override { return m_League.strDescription; }
    const char* GetLeagueId() override { return m_League.strLeagueId; }
    const char* GetPassword() override { return m_League.strPassword; }
    int32_t GetMaxDNF() override { return m_League.iMaxDnf; }
    int32_t GetLogo() override { return m_League.iLogo; }
    int32_t GetTrophy() override { return m_League.iTrophy; }
    const char* GetChampion() override { return m_League.strChampion; }
    int32_t GetWinningCount() override { return m_League.iWinningCount; }
    int32_t GetNumMembers() override { return m_League.iNumMembers; }
    int32_t GetNumGamesPlayed() override { return m_League.iNumGames; }
    // Only a value above zero counts, so both 0 and a negative value mean the current user is no
    // GM.
    bool IsCurrentUserGM() override { return m_League.iIsGM > 0; }
    bool IsUserGM(const char* userName) override;
    int32_t GetNumGMs() override;
    int32_t GetGamesLeft(const char* userName) override;
    int32_t GetCustomOption(int32_t index) override;
    Operation* LoadStandings(OnlineLeaguesCallback* callback) override;
    void GetLeagueStandingsResult() override;
    // Reads the stored count and starts no request; the count is 0 in a new object.
    uint32_t GetNumStandings() override { return m_NumOfStandingsResult; }
    const char* GetStandingsCell(int32_t row, int32_t column) override;
    void SortLeagueStandings(int32_t column, bool ascending) override;
    Operation* LoadRecentGames(OnlineLeaguesCallback* callback) override;
    void GetRecentGamesResult() override;
    uint32_t GetNumRecentGames() override { return m_uNumRecentGames; }
    void GetRecentGame(uint32_t index, char* first, uint32_t firstSize, int32_t* firstNumber, char* second,
                       uint32_t secondSize, int32_t* secondNumber) override;
    const char* GetLeagueNews() override;
    int32_t GetUserTeamId(const char* userName) override;
    Operation* DisbandLeague(OnlineLeaguesCallback* callback) override;
    Operation* ResetLeague(OnlineLeaguesCallback* callback) override;
    Operation* SetLeagueNews(const char* text, OnlineLeaguesCallback* callback) override;
    Operation* SetTrophyID(uint32_t trophy, OnlineLeaguesCallback* callback) override;
    Operation* RemoveUser(const char* userName, OnlineLeaguesCallback* callback) override;
    Operation* MakeUserGM(const char* userName, OnlineLeaguesCallback* callback) override;
    Operation* SetPassword(const char* text, OnlineLeaguesCallback* callback) override;

    // Sorts rows start to end (inclusive) by one column.
    void SortLeagueStandingsInternal(int32_t start, int32_t end, int32_t column, bool ascending);

  private:
    bool IsLocalUsersRow(const LeagueStandingItem& item);
    // The 64-bit result can hold the full range of both int32_t and uint32_t, so 4294967295 stays
    // above 0 instead of turning into -1 when two keys are compared.
    int64_t SortKey(LeagueStandingItem& item, int32_t column);
    int32_t Compare(LeagueStandingItem& a, LeagueStandingItem& b, int32_t column);
    void OrderStandings();
    void FreeLists();
    // Builds the request, logs it and starts the modify request.
    Operation* Modify(int32_t kind, uint32_t event, const char* telemetry, const char* key, const char* value,
                      int32_t number, OnlineLeaguesCallback* callback);

    char m_strCell[64] = {};
    // A counted reference of the league's own: the handle stays alive for a league that someone
    // still holds after the manager has let go of its reference.
    RefPtr<OnlineLeaguesApiHandle> m_pOnlineLeaguesLeagueApi;
    OnlineLeaguesLeagueT m_League;
    // A raw pointer, unlike the handle above, so nothing frees this list by itself. It and its
    // count belong together: changing one without the other would let a row getter trust a wrong
    // length. The same goes for the standings pointer and count below.
    OnlineLeaguesHistoryT* m_pRecentGames = nullptr;
    uint32_t m_uNumRecentGames = 0;
    LeagueStandingItem* m_pOnlineLeaguesStandingsSum = nullptr;
    uint32_t m_NumOfStandingsResult = 0;
    // Room for 255 characters and the closing null.
    char m_strNews[kNewsSize] = {};
    // These starting values equal the ones CreateLeague sends when no strategy is set. With 2, 0
    // and 1, a record of three wins, one loss and two ties is worth 3*2 + 1*0 + 2*1 = 8 points.
    int32_t m_iPointsPerWin = 2;
    int32_t m_iPointsPerLoss = 0;
    int32_t m_iPointsPerTie = 1;
};

}  // namespace Quib
