// The gamecast's SDK facade: lives as long as the SDK facade, owns the game
// parameters the host fills, and keeps a GamecastManager from the first rise
// to Suspended until the SDK falls below Connected to ISP.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/state/quib_state.h"
#include "quib/extensions/gamecast/gamecast_game_parameters.h"
#include "quib/extensions/gamecast/gamecast_manager.h"

namespace Quib {

class GamecastFacade : public Module {
  public:
    ~GamecastFacade() override = default;
    virtual GamecastManager* GetGamecastManager() = 0;
    virtual GamecastGameParameters* GetGamecastGameParameters() = 0;
};

class GamecastFacadeConcrete final : public GamecastFacade, public QuibStateChangeObserver {
  public:
    // Made from the SDK's persistent strategy.
    static void CreateFacade();
    static void DestroyFacade();
    static GamecastFacadeConcrete* GetInstance();
    // The instance or null, without a report.
    static GamecastFacadeConcrete* GetInstanceIfAny() { return s_pInstance; }

    GamecastFacadeConcrete();
    ~GamecastFacadeConcrete() override;

    GamecastManager* GetGamecastManager() override { return m_pManager; }
    GamecastGameParameters* GetGamecastGameParameters() override { return &m_GameParameters; }
    virtual GamecastManager* GetGamecastManagerConcrete() { return m_pManager; }

    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;

  private:
    static inline GamecastFacadeConcrete* s_pInstance = nullptr;

    RefPtr<GamecastManager> m_pManager;
    GamecastGameParameters m_GameParameters;
};

}  // namespace Quib
