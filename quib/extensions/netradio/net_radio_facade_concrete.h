// The net radio's SDK facade: lives as long as the SDK facade, owns the game
// parameters the host fills, registers the server file "quib_netradio.cfg",
// and keeps a NetRadioModule in the SDK states its persistence allows. It
// remembers when the last item was handed over, across modules.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/state/quib_state.h"
#include "quib/extensions/netradio/net_radio_game_parameters.h"

namespace Quib {

class NetRadioModule;

class NetRadioFacade : public Module {
  public:
    ~NetRadioFacade() override = default;
    virtual NetRadioModule* GetNetRadioModule() = 0;
    virtual void ReleaseNetRadioModule() = 0;
    virtual NetRadioGameParameters* GetNetRadioGameParameters() = 0;
};

class NetRadioFacadeConcrete final : public NetRadioFacade, public QuibStateChangeObserver {
  public:
    // Made from the SDK's persistent strategy.
    static void CreateFacade();
    static void DestroyFacade();
    static NetRadioFacadeConcrete* GetInstance();
    // The instance or null, without a report.
    static NetRadioFacadeConcrete* GetInstanceIfAny() { return s_pInstance; }

    NetRadioFacadeConcrete();
    ~NetRadioFacadeConcrete() override;

    NetRadioModule* GetNetRadioModule() override;
    void ReleaseNetRadioModule() override;
    NetRadioGameParameters* GetNetRadioGameParameters() override { return &m_GameParameters; }
    virtual NetRadioModule* GetNetRadioModuleConcrete();

    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;

    // NetConnElapsed milliseconds of the last completed download or ready
    // stream; 0 for none.
    uint32_t GetLastDownloadTime() const { return m_uLastDownloadTime; }
    void SetLastDownloadTime(uint32_t time) { m_uLastDownloadTime = time; }

  private:
    void CreateModule();
    void PrintAndValidateParameters();

    static inline NetRadioFacadeConcrete* s_pInstance = nullptr;

    RefPtr<NetRadioModule> m_pModule;
    NetRadioGameParameters m_GameParameters;
    uint32_t m_uLastDownloadTime = 0;
};

}  // namespace Quib
