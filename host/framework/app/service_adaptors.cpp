/*
 * Exposes host services to scripts as two objects whose registered functions are static, so
 * instance state is reached through a file-level pointer that the constructor sets and the
 * destructor clears. Starting a network game announces the match, then passes its results to the
 * weather request and to the installed controller sink. The temperature arrives asynchronously: a
 * refresh resets it and starts a feed, the feed calls back into the adaptor, and scripts poll for
 * the value. Text arguments go through one helper that turns a missing argument into an empty
 * string.
 */
#include "host/framework/app/service_adaptors.h"

#include <string>

#include "engine/core/debug/assert.h"
#include "engine/graphics/device.h"
#include "engine/graphics/raster.h"
#include "host/framework/app/editorial_feeds.h"
#include "host/framework/localization.h"
#include "quib/core/base/game_facade.h"
#include "host/framework/zarn_link.h"
#include "host/media/sound_effects.h"
#include "host/online/host_strategies.h"
#include "host/online/network_match_start.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"

namespace Voro {
namespace {

// Null while no adaptor exists, so the static script functions test it before use.
GameAdaptor* gGameAdaptor = nullptr;
LocalizationAdaptor* gLocalizationAdaptor = nullptr;
// Null until a screen installs one; a match started before that passes its controller to nobody.
NetworkControllerSink gNetworkControllerSink = nullptr;
constexpr int32_t kHashSize = 8;
constexpr size_t kTextSize = 1024;

// The argument's text; empty when it is missing.
std::string TextParam(int32_t index, int32_t argumentCount) {
  if (index >= argumentCount) return {};
  KivValue* value = KivExtObject::GetParam(index);
  if (value == nullptr) return {};
  // Zeroed first, so a conversion that writes nothing yields an empty string.
  char text[kTextSize] = {};
  value->toString(text, sizeof text);
  return text;
}

}  // namespace

GameAdaptor::GameAdaptor() : KivExtObject(kHashSize) {
  QV_ASSERT_MSG(gGameAdaptor == nullptr, "Attempt to create a singleton when it already exists.");
  gGameAdaptor = this;
}

// The feed holds this object as its observer, so it is cancelled before the object goes.
GameAdaptor::~GameAdaptor() {
  if (m_pWeatherFeed != nullptr) m_pWeatherFeed->Cancel();
  QV_ASSERT_MSG(gGameAdaptor == this, "Attempt to destroy a singleton when it isn't active.");
  // Only the registered instance clears the pointer; destroying another one leaves it alone.
  if (gGameAdaptor == this) gGameAdaptor = nullptr;
}

// The strings are the names scripts call. GetTemperature is bound to GetTemperatureMethod because
// the plain name is already the C++ getter.
void GameAdaptor::RegisterMethods() {
  SetMember("GetPlatform", CreateNewKivFunction(GetPlatform));
  SetMember("GetScreenWidth", CreateNewKivFunction(GetScreenWidth));
  SetMember("GetScreenHeight", CreateNewKivFunction(GetScreenHeight));
  SetMember("GetLanguage", CreateNewKivFunction(GetLanguage));
  SetMember("PlaySound", CreateNewKivFunction(PlaySound));
  SetMember("StartNetworkGame", CreateNewKivFunction(StartNetworkGame));
  SetMember("GetTemperature", CreateNewKivFunction(GetTemperatureMethod));
}

KivValue* GameAdaptor::GetPlatform(KivValue*, int32_t) { return KivString::Create("WIN"); }

KivValue* GameAdaptor::GetScreenWidth(KivValue*, int32_t) {
  return KivInteger::Create(qv::graphics::Device::GetRaster()->GetWidth());
}

KivValue* GameAdaptor::GetScreenHeight(KivValue*, int32_t) {
  return KivInteger::Create(qv::graphics::Device::GetRaster()->GetHeight());
}

// A fixed answer, independent of the loaded localization; LocalizationAdaptor's function of the
// same name reports the current language.
KivValue* GameAdaptor::GetLanguage(KivValue*, int32_t) { return KivString::Create("en"); }

KivValue* GameAdaptor::PlaySound(KivValue*, int32_t argumentCount) {
  // Through the effect table: names outside it never reach the game.
  SoundEffects::GetInstance().PlaySoundEffect(TextParam(0, argumentCount).c_str());
  return GetUndefinedValue();
}

// The game learns whom it plays, the weather feed is asked for the session's
// location, the field screen gets the lobby user's controller and the
// networked in-game state is queued.
KivValue* GameAdaptor::StartNetworkGame(KivValue*, int32_t) {
  // Comes first because both the weather location and the controller are taken from its result.
  const NetworkMatchStart start = AnnounceNetworkMatch();
  if (gGameAdaptor != nullptr) gGameAdaptor->RefreshWeather(start.weatherLocation);
  if (gNetworkControllerSink != nullptr) gNetworkControllerSink(start.controller);
  StartNetworkGameState();
  return GetUndefinedValue();
}

void SetNetworkControllerSink(NetworkControllerSink sink) { gNetworkControllerSink = sink; }

void GameAdaptor::RefreshWeather(int32_t locationIndex) {
  // Reset before anything can return early, so scripts read -999 and not the previous match's
  // temperature while no answer is there.
  m_Temperature = kNoTemperature;
  // Index 1 gives 43601, 2 gives 91501, and anything else, such as 0 or 7, gives 90001.
  const char* location = locationIndex == 1 ? "43601" : locationIndex == 2 ? "91501" : "90001";
  char url[kFeedUrlSize];
  EditorialFeedUrl(kWeatherFeedPath, location, url, sizeof url);
  // The earlier request is cancelled before its reference is dropped, so it does not run on beside
  // the new one.
  if (m_pWeatherFeed != nullptr) m_pWeatherFeed->Cancel();
  m_pWeatherFeed = nullptr;
  // The feed is asked for as the match starts, and the SDK's front-end heap
  // is shut for the match right after: the feed lives in the persistent one.
  Quib::MemoryStrategy* memory = Quib::GetPersistentMemoryStrategy();
  if (memory == nullptr) return;
  m_pWeatherFeed = Quib::XmlFeedUtil::Create(kFeedBufferSize, memory);
  // A feed that cannot start is released here; the temperature then stays at -999.
  if (m_pWeatherFeed != nullptr && !m_pWeatherFeed->Fetch(url, this)) m_pWeatherFeed = nullptr;
}

// The value is read before the reference is dropped, since that may free the feed. An answer
// without "tmp" stores 212, which keeps it distinct from the -999 of no answer.
void GameAdaptor::XmlFeedComplete(Quib::XmlFeedUtil* feed) {
  m_Temperature = feed->GetInteger("tmp", kMissingTemperature);
  m_pWeatherFeed = nullptr;
}

// RefreshWeather has already set -999, so a failure only has to release the feed.
void GameAdaptor::XmlFeedFailed(Quib::XmlFeedUtil*, int32_t) { m_pWeatherFeed = nullptr; }

// Reads the live adaptor through the global pointer, not through self, and returns -999 when there
// is none.
KivValue* GameAdaptor::GetTemperatureMethod(KivValue* self, int32_t) {
  const int32_t temperature = gGameAdaptor != nullptr ? gGameAdaptor->m_Temperature : kNoTemperature;
  (void)self;
  return KivInteger::Create(temperature);
}

LocalizationAdaptor::LocalizationAdaptor() : KivExtObject(kHashSize) {
  QV_ASSERT_MSG(gLocalizationAdaptor == nullptr, "Attempt to create a singleton when it already exists.");
  gLocalizationAdaptor = this;
}

LocalizationAdaptor::~LocalizationAdaptor() {
  QV_ASSERT_MSG(gLocalizationAdaptor == this, "Attempt to destroy a singleton when it isn't active.");
  if (gLocalizationAdaptor == this) gLocalizationAdaptor = nullptr;
}

void LocalizationAdaptor::RegisterMethods() {
  SetMember("GetLocalizedString", CreateNewKivFunction(GetLocalizedString));
  SetMember("GetLanguage", CreateNewKivFunction(GetLanguage));
  SetMember("CaseString", CreateNewKivFunction(CaseString));
}

// A missing argument gives an empty id, for which GetString writes nothing, so the script receives
// an empty text.
KivValue* LocalizationAdaptor::GetLocalizedString(KivValue*, int32_t argumentCount) {
  const std::string id = TextParam(0, argumentCount);
  qv::core::String text;
  Localization::GetInstance().GetString(&text, id.c_str());
  return KivString::Create(text.c_str());
}

KivValue* LocalizationAdaptor::GetLanguage(KivValue*, int32_t) {
  const char* language = Localization::GetInstance().GetLanguageText();
  // The language text is null before localization starts and after it shuts down; scripts get an
  // empty string then.
  return KivString::Create(language != nullptr ? language : "");
}

KivValue* LocalizationAdaptor::CaseString(KivValue*, int32_t argumentCount) {
  const std::string source = TextParam(0, argumentCount);
  qv::core::String text;
  // Mode 1 follows the service's own case mode, so the text is raised only while that mode is
  // upper case.
  Localization::GetInstance().CaseString(&text, source.c_str(), 1);
  return KivString::Create(text.c_str());
}

}  // namespace Voro
