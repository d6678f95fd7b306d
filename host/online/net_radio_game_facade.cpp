// The host's net radio side; see net_radio_game_facade.h.
#include "host/online/net_radio_game_facade.h"

#include "host/framework/options.h"

namespace Voro {

void NetRadioGameFacadeConcrete::FillNetRadioGameParameters(Quib::NetRadioGameParameters& parameters) {
  parameters.m_bUseStream = Options::ReadSwitch("NetRadioStreaming", false) ? 1 : 0;
}

// The idle fallback is a member of the facade, so the SDK is never given a null strategy. An
// installed strategy is only pointed to, not owned; its owner must pass null before destroying it.
Quib::NetRadioStrategy* NetRadioGameFacadeConcrete::GetNetRadioStrategy() {
  return m_pStrategy != nullptr ? m_pStrategy : &m_Idle;
}

NetRadioGameFacadeConcrete& GetNetRadioGameFacade() {
  static NetRadioGameFacadeConcrete s_GameFacade;
  return s_GameFacade;
}

void CreateNetRadioSdkFacade() {
  // The result is dropped: this call only makes sure the host's object is constructed before the
  // SDK half is.
  GetNetRadioGameFacade();
  Quib::NetRadioFacadeConcrete::CreateFacade();
}

}  // namespace Voro
