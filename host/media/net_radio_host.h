// The host's side of net radio: the strategy through which the SDK's net
// radio module hands its downloads and streams to the soundtrack (through
// the net-radio provider). The application installs it in the host's net
// radio game facade. Game's thread only.
#pragma once

#include <cstdint>

#include "host/media/soundtrack_net_radio_provider.h"
#include "host/online/memory_strategy_concrete.h"
#include "quib/extensions/netradio/net_radio_strategy.h"

namespace Voro {

class NetRadioStrategyConcrete final : public Quib::NetRadioStrategy {
 public:
  static constexpr uint32_t kDownloadHeapSize = 0x400000;
  static constexpr uint32_t kTextSize = 128;

  NetRadioStrategyConcrete();
  ~NetRadioStrategyConcrete() override;

  Quib::MemoryStrategy* GetDownloadMemory() override;
  bool IsReadyForDownload() override { return !mProvider.IsPlaying(); }
  void PlayDownloadedData(const void* data, uint32_t size, const Quib::NetRadioMediaInfo& info,
                          int32_t firstItem) override;
  void PlayStream(Quib::Stream* stream, const Quib::NetRadioMediaInfo& info, int32_t firstItem) override;
  void Stop() override { mProvider.Stop(); }
  const char* GetConfigurationSuffix() override { return ""; }

  SoundTrackMediaProviderNetRadio& GetProvider() { return mProvider; }

 private:
  // The three texts, localized, for as long as the piece is queued.
  void KeepInfo(const Quib::NetRadioMediaInfo& info);

  SoundTrackMediaProviderNetRadio mProvider;
  MemoryStrategyConcrete mDownloadMemory;
  char mTitle[kTextSize] = {}, mArtist[kTextSize] = {}, mAlbum[kTextSize] = {};
  SoundTrackMediaInfo mInfo;
};

}  // namespace Voro
