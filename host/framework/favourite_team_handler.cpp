// The favourite-team handler; see favourite_team_handler.h.
#include "host/framework/favourite_team_handler.h"

namespace Voro {
namespace {

bool Holds(const ProcessManager& handlers, const ProcessHandler* handler) {
  for (uint32_t i = 0; i < ProcessManager::MAX_PROCESS_HANDLERS; ++i)
    if (handlers.GetHandler(i) == handler) return true;
  return false;
}

}  // namespace

FavouriteTeamHandler& FavouriteTeamHandler::GetInstance() {
  static FavouriteTeamHandler handler;
  return handler;
}

void FavouriteTeamHandler::Start(ProcessManager& handlers) {
  if (!Holds(handlers, this)) handlers.AddHandler(this);
}

void FavouriteTeamHandler::Stop(ProcessManager& handlers) {
  if (Holds(handlers, this)) handlers.RemoveHandler(this);
}

}  // namespace Voro
