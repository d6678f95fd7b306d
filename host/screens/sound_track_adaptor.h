// "SoundTrackAdaptor": the now-playing texts of the front end's soundtrack,
// and its model, which shows a new piece on the ticker.
#pragma once

#include "host/framework/app/screen_framework.h"
#include "host/screens/screen_adaptor.h"
#include "host/screens/screen_media.h"

namespace Voro {

// Listens to the soundtrack; on each change shows "title - artist - album"
// (the parts that exist, at most 127 characters) on the ticker.
class SoundTrackModel : public ModelAbstract, public ScreenSoundTrackListener {
 public:
  static constexpr uint32_t kTextSize = 128;

  explicit SoundTrackModel(ModelManager* manager);
  ~SoundTrackModel() override;
  void OnMediaChanged() override;
  // The ticker text of the media's current texts (empty when none).
  static void FormatNowPlaying(ScreenMedia* media, char* text, uint32_t size);
};

class SoundTrackAdaptor : public ScreenAdaptor<SoundTrackAdaptor> {
 public:
  SoundTrackAdaptor();
  ~SoundTrackAdaptor() override;
  const char* GetExtObjectName() override { return "SoundTrackAdaptor"; }
  void RegisterMethods() override;
  SoundTrackModel* GetModel() const { return m_pModel; }

 private:
  static KivValue* sMethod_InitializeModel(KivValue*, int32_t);
  static KivValue* sMethod_TerminateModel(KivValue*, int32_t);
  static KivValue* sMethod_GetSongTitle(KivValue*, int32_t);
  static KivValue* sMethod_GetSongArtist(KivValue*, int32_t);
  static KivValue* sMethod_GetSongAlbum(KivValue*, int32_t);

  SoundTrackModel* m_pModel = nullptr;
};

}  // namespace Voro
