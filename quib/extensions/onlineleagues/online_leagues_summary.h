// One search result: the library's summary record of a league, and the join
// request for that league.
#pragma once

#include <cstdint>

#include "pellnet/onlineleaguesapi.h"
#include "quib/core/base/base.h"

namespace Quib {

// Forward declarations are enough, as these classes are used only through pointers here.
class Operation;
class OnlineLeaguesApiHandle;
class OnlineLeaguesCallback;

class OnlineLeaguesLeagueSummary : public Base {
  public:
    ~OnlineLeaguesLeagueSummary() override = default;
    virtual void SetSummaryData(const OnlineLeaguesSummaryT& summary) = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetLeagueId() = 0;
    virtual int32_t GetNumGames() = 0;
    virtual int32_t GetNumMembers() = 0;
    virtual int32_t GetMaxMembers() = 0;
    virtual int32_t GetCustomOption(int32_t index) = 0;
    virtual Operation* JoinLeague(OnlineLeaguesApiHandle* api, const char* password, int32_t team,
                                  OnlineLeaguesCallback* callback) = 0;
};

class OnlineLeaguesLeagueSummaryConcrete final : public OnlineLeaguesLeagueSummary {
  public:
    OnlineLeaguesLeagueSummaryConcrete();
    // Assigns the whole record, replacing every field of an earlier result.
    void SetSummaryData(const OnlineLeaguesSummaryT& summary) override { m_Summary = summary; }
    const char* GetName() override { return m_Summary.strName; }
    const char* GetLeagueId() override { return m_Summary.strLeagueId; }
    int32_t GetNumGames() override { return m_Summary.iGames; }
    int32_t GetNumMembers() override { return m_Summary.iNumMembers; }
    int32_t GetMaxMembers() override { return m_Summary.iMaxMembers; }
    int32_t GetCustomOption(int32_t index) override {
        // Indexes 0 to 4 are valid. Others, such as -1 or 5, give 0, which a caller cannot tell
        // from a stored 0.
        return index >= 0 && index < 5 ? m_Summary.aCustom[index] : 0;
    }
    // The handle comes with each call because the summary keeps none. The league is the one in the
    // stored record, so SetSummaryData has to come first.
    Operation* JoinLeague(OnlineLeaguesApiHandle* api, const char* password, int32_t team,
                          OnlineLeaguesCallback* callback) override;

  private:
    // Zeroed by the constructor, so the counts read as 0 until a result is set.
    OnlineLeaguesSummaryT m_Summary;
};

}  // namespace Quib
