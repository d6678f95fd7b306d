// The gamecast's game parameters, filled by the host. A field whose bits are
// all set was not filled.
#pragma once

#include <cstdint>

namespace Quib {

struct GamecastGameParameters {
    GamecastGameParameters() = default;
    virtual ~GamecastGameParameters() = default;

    // 32-bit values in one broadcast update.
    uint32_t m_uNumBroadcastValues = 30;
};

// The host's gamecast side. Constructing it registers it as the one
// instance the SDK reaches; destroying it takes it away again.
class GamecastGameFacade {
  public:
    static GamecastGameFacade* GetInstance();
    virtual void FillGamecastGameParameters(GamecastGameParameters& parameters) = 0;

  protected:
    GamecastGameFacade();
    virtual ~GamecastGameFacade();
};

}  // namespace Quib
