/*
 * Turns each net radio item into a piece for the soundtrack provider. The item's texts are
 * localized into member buffers before the provider gets the data or the stream, so they outlive
 * the call. The download heap is lent out when the provider is idle.
 */
#include "host/media/net_radio_host.h"

#include <cstdio>

#include "engine/core/string/string.h"
#include "host/framework/localization.h"
#include "host/framework/options.h"
#include "quib/extensions/netradio/net_radio_game_parameters.h"

namespace Voro {
namespace {

constexpr int32_t kDownloadMemGroup = 0;

void Localize(const char* identifier, char* out, uint32_t size) {
  Localization& localization = Localization::GetInstance();
  // Until localization has started the identifier itself serves as the text; null gives an empty
  // one.
  if (identifier != nullptr && identifier[0] != '\0' && localization.IsStarted()) {
    qv::core::String text;
    localization.GetString(&text, identifier);
    snprintf(out, size, "%s", text.c_str());
  } else {
    snprintf(out, size, "%s", identifier != nullptr ? identifier : "");
  }
}

}  // namespace

NetRadioStrategyConcrete::NetRadioStrategyConcrete() : mDownloadMemory(kDownloadHeapSize, kDownloadMemGroup) {
  mDownloadMemory.Enable();
}

// mDownloadMemory is destroyed before mProvider, the reverse of their declaration, so playback is
// stopped here while the heap still exists.
NetRadioStrategyConcrete::~NetRadioStrategyConcrete() { mProvider.Stop(); }

Quib::MemoryStrategy* NetRadioStrategyConcrete::GetDownloadMemory() {
  if (mProvider.IsPlaying()) return nullptr;
  mProvider.Stop();
  return &mDownloadMemory;
}

void NetRadioStrategyConcrete::KeepInfo(const Quib::NetRadioMediaInfo& info) {
  Localize(info.pTitle, mTitle, sizeof mTitle);
  Localize(info.pArtist, mArtist, sizeof mArtist);
  Localize(info.pAlbum, mAlbum, sizeof mAlbum);
  // mInfo refers to the three member buffers, so the next item's texts replace these in place;
  // each is cut to 127 bytes.
  mInfo = SoundTrackMediaInfo{mTitle, mArtist, mAlbum};
}

// The first item of a net radio session interrupts the music at once; the
// later ones follow the piece playing.
void NetRadioStrategyConcrete::PlayDownloadedData(const void* data, uint32_t size, const Quib::NetRadioMediaInfo& info,
                                                  int32_t firstItem) {
  KeepInfo(info);
  mProvider.PlayBuffer(data, size, &mInfo, firstItem != 0);
}

void NetRadioStrategyConcrete::PlayStream(Quib::Stream* stream, const Quib::NetRadioMediaInfo& info,
                                          int32_t firstItem) {
  KeepInfo(info);
  mProvider.PlayStream(stream, &mInfo, firstItem != 0);
}

}  // namespace Voro
