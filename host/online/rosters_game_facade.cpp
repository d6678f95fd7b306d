// The host's rosters side; see rosters_game_facade.h.
#include "host/online/rosters_game_facade.h"

#include "host/framework/voro_interfaces.h"
#include "host/framework/zarn_link.h"

namespace Voro {

// Null without the game interface, so the caller must be ready for a failed allocation. The file,
// line and flags are not passed on.
void* RosterMemoryStrategy::MemoryAllocate(size_t size, const char*, int, uint32_t) {
  IZarn* zarn = GetZarnInterface();
  return zarn != nullptr ? zarn->AllocateRosterBuffer(static_cast<int>(size)) : nullptr;
}

// The block's address is ignored, because the game has a single roster buffer to free; any call
// here releases that buffer.
void RosterMemoryStrategy::MemoryDeallocate(void*) {
  if (IZarn* zarn = GetZarnInterface()) zarn->FreeRosterBuffer();
}

Quib::MemoryStrategy* RostersGameFacadeConcrete::GetMemoryStrategy() {
  return GetZarnInterface() != nullptr ? &m_Memory : nullptr;
}

bool RostersGameFacadeConcrete::IsRosterCurrent(const char* name, const char* version, bool form) {
  return m_Game.IsRosterCurrent(name, version, form);
}

bool RostersGameFacadeConcrete::StoreRoster(const char* name, const char* version, const void* data, uint32_t size,
                                            bool form) {
  return m_Game.StoreRoster(name, version, data, static_cast<int32_t>(size), form);
}

void CreateRostersSdkFacade() {
  // Constructed on the first call and kept until the program ends, so the host half is there
  // before the SDK half is created.
  static RostersGameFacadeConcrete s_GameFacade;
  Quib::RostersFacadeConcrete::CreateFacade();
}

}  // namespace Voro
