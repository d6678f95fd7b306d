// The host's gamecast side; see gamecast_game_facade.h.
#include "host/online/gamecast_game_facade.h"

namespace Voro {

void CreateGamecastSdkFacade() {
  static GamecastGameFacadeConcrete s_GameFacade;
  Quib::GamecastFacadeConcrete::CreateFacade();
}

}  // namespace Voro
