// What the host gives online leagues: a strategy that names teams, formats
// statistics cells and weighs results, and the memory strategy from which
// the online-leagues code allocates its request dictionaries, result lists
// and standings. The host registers its game facade by constructing it.
#pragma once

#include <cstdint>

namespace Quib {

class MemoryStrategy;

class OnlineLeaguesStrategy {
  public:
    // The display text of a statistics cell of the given type into the
    // buffer (at most size - 1 characters, terminated).
    virtual void FormatGameResult(int32_t type, const char* text, char* buffer, uint32_t size) = 0;
    virtual void GetTeamName(int32_t teamId, char* buffer, uint32_t size) = 0;
    virtual int32_t GetPointsPerWin() = 0;
    virtual int32_t GetPointsPerLoss() = 0;
    virtual int32_t GetPointsPerTie() = 0;
    virtual ~OnlineLeaguesStrategy() = default;
};

class OnlineLeaguesGameFacade {
  public:
    OnlineLeaguesGameFacade();
    // The instance, or null before the host made one.
    static OnlineLeaguesGameFacade* GetInstance();
    virtual OnlineLeaguesStrategy* GetOnlineLeaguesStrategy() = 0;
    virtual MemoryStrategy* GetOnlineLeaguesMemoryStrategy() = 0;
    virtual ~OnlineLeaguesGameFacade();

    OnlineLeaguesGameFacade(const OnlineLeaguesGameFacade&) = delete;
    OnlineLeaguesGameFacade& operator=(const OnlineLeaguesGameFacade&) = delete;
};

// The slots through the instance; null without one.
OnlineLeaguesStrategy* GetOnlineLeaguesStrategy();
MemoryStrategy* GetOnlineLeaguesMemoryStrategy();

}  // namespace Quib
