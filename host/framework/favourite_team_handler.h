// The state machine's process handler: it keeps the favourite team for web
// offers that the developer options menu chooses among the names of the
// option "RevealWebOfferTeamName". It has no per-frame work; the start-up
// state adds it to the application's process handlers and the shut-down
// state takes it out again. Game thread only.
#pragma once

#include <cstdint>

#include "host/framework/process_manager.h"

namespace Voro {

class FavouriteTeamHandler final : public ProcessHandler {
 public:
  static FavouriteTeamHandler& GetInstance();

  void Process() override {}

  // The chosen name's index, -1 when the choice is none of the names; 0
  // until a choice is made.
  int32_t GetFavouriteTeam() const { return m_FavouriteTeam; }
  void SetFavouriteTeam(int32_t index) { m_FavouriteTeam = index; }

  // Adds it to `handlers` unless it is there already (a start-up state may
  // be entered again), and takes it out again.
  void Start(ProcessManager& handlers);
  void Stop(ProcessManager& handlers);

 private:
  int32_t m_FavouriteTeam = 0;
};

}  // namespace Voro
