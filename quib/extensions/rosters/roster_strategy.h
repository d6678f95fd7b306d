// What the rosters extension asks of the game: memory for a downloaded
// roster, whether the game's roster (or form data) is at a version, and
// storing a download. The host implements it over the game's callback
// interface and hands it out through its RostersGameFacade.
#pragma once

#include <cstdint>

namespace Quib {

class MemoryStrategy;

class RosterStrategy {
  public:
    virtual ~RosterStrategy() = default;
    // The memory a download goes into; the game supplies it.
    virtual MemoryStrategy* GetMemoryStrategy() = 0;
    virtual bool IsRosterCurrent(const char* name, const char* version, bool form) = 0;
    // True when the game kept the data.
    virtual bool StoreRoster(const char* name, const char* version, const void* data, uint32_t size, bool form) = 0;
};

// The host's rosters side. Constructing it registers it as the one instance
// the SDK reaches; destroying it takes it away again.
class RostersGameFacade {
  public:
    static RostersGameFacade* GetInstance();
    virtual RosterStrategy* GetRosterStrategy() = 0;

  protected:
    RostersGameFacade();
    virtual ~RostersGameFacade();
};

}  // namespace Quib
