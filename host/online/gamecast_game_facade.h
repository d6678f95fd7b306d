// The host's gamecast side: the game parameters (20 values in a broadcast
// update) and the calls that make both halves of the gamecast extension.
#pragma once

#include "quib/extensions/gamecast/gamecast_facade_concrete.h"
#include "quib/extensions/gamecast/gamecast_game_parameters.h"
#include "quibinterface/extensions/gamecast/quib_gamecast_facade_concrete.h"

namespace Voro {

class GamecastGameFacadeConcrete final : public Quib::GamecastGameFacade {
 public:
  static constexpr uint32_t kNumBroadcastValues = 20;
  void FillGamecastGameParameters(Quib::GamecastGameParameters& parameters) override {
    parameters.m_uNumBroadcastValues = kNumBroadcastValues;
  }
};

// The host's gamecast side (made on first use), then the SDK half.
void CreateGamecastSdkFacade();

}  // namespace Voro
