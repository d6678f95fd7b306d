// The host's rosters side: the roster strategy the SDK's rosters manager
// calls, over the game's callback interface (the game supplies the memory a
// roster download goes into, decides whether its roster or form data is
// current and stores a download), and the calls that make and take down
// both halves of the rosters extension in the application's orders.
#pragma once

#include "host/online/host_strategies.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/extensions/rosters/roster_strategy.h"
#include "quib/extensions/rosters/rosters_facade_concrete.h"
#include "quibinterface/extensions/rosters/quib_rosters_facade_concrete.h"

namespace Voro {

// Roster downloads go into the game's one roster buffer.
class RosterMemoryStrategy final : public Quib::MemoryStrategy {
 public:
  RosterMemoryStrategy() : Quib::MemoryStrategy(0) {}
  void* MemoryAllocate(size_t size, const char* file, int line, uint32_t flags) override;
  void MemoryDeallocate(void* block) override;
};

class RostersGameFacadeConcrete final : public Quib::RostersGameFacade, public Quib::RosterStrategy {
 public:
  Quib::RosterStrategy* GetRosterStrategy() override { return this; }
  // Null without the game's callback interface.
  Quib::MemoryStrategy* GetMemoryStrategy() override;
  bool IsRosterCurrent(const char* name, const char* version, bool form) override;
  bool StoreRoster(const char* name, const char* version, const void* data, uint32_t size, bool form) override;

 private:
  RosterStrategyConcrete m_Game;
  RosterMemoryStrategy m_Memory;
};

// The host's rosters side (made on first use), then the SDK half.
void CreateRostersSdkFacade();

}  // namespace Voro
