// The favourite-team handler; see favourite_team_handler.h.
#include "host/framework/favourite_team_handler.h"

namespace Voro {

// One instance for the whole process, so the chosen index survives Stop and a later Start.
FavouriteTeamHandler& FavouriteTeamHandler::GetInstance() {
  static FavouriteTeamHandler handler;
  return handler;
}

void FavouriteTeamHandler::Start(ProcessManager& handlers) {
  if (!handlers.Holds(this)) handlers.AddHandler(this);
}

// Stopping twice, or without a start, changes nothing.
void FavouriteTeamHandler::Stop(ProcessManager& handlers) {
  if (handlers.Holds(this)) handlers.RemoveHandler(this);
}

}  // namespace Voro
