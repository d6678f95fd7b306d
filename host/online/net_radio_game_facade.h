// The host's net radio side: the game parameters (streaming from the option
// "NetRadioStreaming", off by default) and the net radio strategy. The
// host's media code installs the strategy that plays the content through
// the soundtrack; until it does, a strategy that is never ready stands in,
// so the net radio fetches nothing.
#pragma once

#include "quib/extensions/netradio/net_radio_facade_concrete.h"
#include "quib/extensions/netradio/net_radio_strategy.h"

namespace Voro {

class IdleNetRadioStrategy final : public Quib::NetRadioStrategy {
 public:
  Quib::MemoryStrategy* GetDownloadMemory() override { return nullptr; }
  bool IsReadyForDownload() override { return false; }
  void PlayDownloadedData(const void*, uint32_t, const Quib::NetRadioMediaInfo&, int32_t) override {}
  void PlayStream(Quib::Stream*, const Quib::NetRadioMediaInfo&, int32_t) override {}
  void Stop() override {}
  const char* GetConfigurationSuffix() override { return ""; }
};

class NetRadioGameFacadeConcrete final : public Quib::NetRadioGameFacade {
 public:
  void FillNetRadioGameParameters(Quib::NetRadioGameParameters& parameters) override;
  Quib::NetRadioStrategy* GetNetRadioStrategy() override;

  // The media code's strategy (null: the idle one again).
  void SetNetRadioStrategy(Quib::NetRadioStrategy* strategy) { m_pStrategy = strategy; }

 private:
  IdleNetRadioStrategy m_Idle;
  Quib::NetRadioStrategy* m_pStrategy = nullptr;
};

// The host's net radio side, made on first use.
NetRadioGameFacadeConcrete& GetNetRadioGameFacade();
// The host's net radio side, then the SDK half.
void CreateNetRadioSdkFacade();

}  // namespace Voro
