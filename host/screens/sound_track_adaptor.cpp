/*
 * Gives scripts the now-playing texts and keeps a model that listens to the media and sends
 * changes to the ticker. The adaptor makes the model at construction if there is a model manager;
 * scripts can end it and make it again. The single texts are read from the media at each call and
 * need no model.
 */
#include "host/screens/sound_track_adaptor.h"

#include <cstdio>

#include "host/framework/zarn_link.h"
#include "host/screens/screen_host.h"
#include "kiv/script/value/kiv_value.h"

namespace Voro {
namespace {

const char* MediaText(int32_t index) {
  ScreenMedia* media = GetScreenMedia();
  const char* text = media != nullptr ? media->GetMediaInfo(index) : nullptr;
  return text != nullptr ? text : "";
}

}  // namespace

SoundTrackModel::SoundTrackModel(ModelManager* manager) : ModelAbstract(manager) {
  // Listening starts only if the media is installed before the model is made.
  if (ScreenMedia* media = GetScreenMedia()) media->AddListener(this);
}

SoundTrackModel::~SoundTrackModel() {
  // Unregisters first, so the media is not left with a pointer to a dead listener.
  if (ScreenMedia* media = GetScreenMedia()) media->RemoveListener(this);
}

void SoundTrackModel::FormatNowPlaying(ScreenMedia* media, char* text, uint32_t size) {
  text[0] = '\0';
  if (media == nullptr) return;
  size_t length = 0;
  for (int32_t i = 0; i < ScreenMedia::kMediaTexts; ++i) {
    const char* part = media->GetMediaInfo(i);
    // Missing parts are skipped, and so is everything once the buffer is full. "Sun", "Ray" and
    // "Sky" give "Sun - Ray - Sky".
    if (part == nullptr || part[0] == '\0' || length >= size - 1) continue;
    const char* separator = i + 1 < ScreenMedia::kMediaTexts ? " - " : "";
    const int written = snprintf(text + length, size - length, "%s%s", part, separator);
    if (written > 0) length += static_cast<size_t>(written);
    // snprintf returns the length it wanted, not what fitted. With 128 bytes and a 200-character
    // title it returns 203, and length is brought back to 127, the terminator's place.
    if (length > size - 1) length = size - 1;
  }
}

void SoundTrackModel::OnMediaChanged() {
  char text[kTextSize];
  FormatNowPlaying(GetScreenMedia(), text, sizeof text);
  if (text[0] != '\0') SendScreenEvent("_global.gVOZUTicker", "showPriorityString", 3, text, "5000", "true");
}

SoundTrackAdaptor::SoundTrackAdaptor() : ScreenAdaptor(5) {
  if (ModelManager* models = GetScreenModelManager()) m_pModel = new SoundTrackModel(models);
}

SoundTrackAdaptor::~SoundTrackAdaptor() {
  // While the game runs, the script is expected to call TerminateModel before the adaptor goes;
  // the model is deleted either way.
  VORO_ASSERT_MSG(m_pModel == nullptr || !Game::IsRunning(), "Model not terminated by screen.");
  delete m_pModel;
}

void SoundTrackAdaptor::RegisterMethods() {
  static const ScreenMethod kMethods[] = {
      {"InitializeModel", sMethod_InitializeModel}, {"TerminateModel", sMethod_TerminateModel},
      {"GetSongTitle", sMethod_GetSongTitle},       {"GetSongArtist", sMethod_GetSongArtist},
      {"GetSongAlbum", sMethod_GetSongAlbum},
  };
  RegisterTable(kMethods);
}

KivValue* SoundTrackAdaptor::sMethod_InitializeModel(KivValue*, int32_t count) {
  SoundTrackAdaptor* self = GetInstance();
  if (self == nullptr) return ScreenUndefined();
  // An existing model is kept, so repeated calls return the same identifier.
  if (self->m_pModel == nullptr) self->m_pModel = new SoundTrackModel(GetScreenModelManager());
  return ScreenInteger(static_cast<int32_t>(self->m_pModel->GetId()));
}

KivValue* SoundTrackAdaptor::sMethod_TerminateModel(KivValue*, int32_t count) {
  if (SoundTrackAdaptor* self = GetInstance()) {
    VORO_ASSERT_MSG(self->m_pModel != nullptr, "Model not created.");
    delete self->m_pModel;
    // Cleared so that InitializeModel can make a new model and the destructor does not delete this
    // one twice.
    self->m_pModel = nullptr;
  }
  return ScreenUndefined();
}

KivValue* SoundTrackAdaptor::sMethod_GetSongTitle(KivValue*, int32_t count) { return ScreenString(MediaText(0)); }
KivValue* SoundTrackAdaptor::sMethod_GetSongArtist(KivValue*, int32_t count) { return ScreenString(MediaText(1)); }
KivValue* SoundTrackAdaptor::sMethod_GetSongAlbum(KivValue*, int32_t count) { return ScreenString(MediaText(2)); }

}  // namespace Voro
