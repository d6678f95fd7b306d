// The two native script objects of the host's own services: "GameAdaptor"
// (platform, screen size, sounds, the network game's start and the weather
// temperature) and "LocalizationAdaptor" (localized texts). One instance of
// each at a time.
#pragma once

#include <cstdint>

#include "kiv/script/value/kiv_ext_object.h"
#include "quib/content/xmlfeed/xml_feed_util.h"
#include "quib/core/base/ref_ptr.h"

namespace Voro {

class GameAdaptor : public KivExtObject, public Quib::XmlFeedObserver {
 public:
  static constexpr int32_t kNoTemperature = -999;
  // The temperature of a feed that answers without one.
  static constexpr int32_t kMissingTemperature = 212;
  static constexpr int32_t kFeedBufferSize = 1024;
  static constexpr const char kWeatherFeedPath[] = "/kelo/editorial/common/2008/xml/twci_weather_xtags.jsp?location=";

  GameAdaptor();
  ~GameAdaptor() override;
  const char* GetExtObjectName() override { return "GameAdaptor"; }
  void RegisterMethods() override;

  int32_t GetTemperature() const { return m_Temperature; }
  // Forgets the temperature and asks the editorial server's weather feed
  // for the location's (1 and 2 name two places, anything else a third).
  void RefreshWeather(int32_t locationIndex);
  void XmlFeedComplete(Quib::XmlFeedUtil* feed) override;
  void XmlFeedFailed(Quib::XmlFeedUtil* feed, int32_t code) override;

 private:
  static KivValue* GetPlatform(KivValue*, int32_t);
  static KivValue* GetScreenWidth(KivValue*, int32_t);
  static KivValue* GetScreenHeight(KivValue*, int32_t);
  static KivValue* GetLanguage(KivValue*, int32_t);
  static KivValue* PlaySound(KivValue*, int32_t argumentCount);
  static KivValue* StartNetworkGame(KivValue*, int32_t);
  static KivValue* GetTemperatureMethod(KivValue* self, int32_t);

  // -999 until the weather feed answers, and again when it fails.
  int32_t m_Temperature = kNoTemperature;
  Quib::RefPtr<Quib::XmlFeedUtil> m_pWeatherFeed;
};

// The field screen's adaptor takes the controller of a starting network
// match; the screens install it.
using NetworkControllerSink = void (*)(int32_t controller);
void SetNetworkControllerSink(NetworkControllerSink sink);

class LocalizationAdaptor : public KivExtObject {
 public:
  LocalizationAdaptor();
  ~LocalizationAdaptor() override;
  const char* GetExtObjectName() override { return "LocalizationAdaptor"; }
  void RegisterMethods() override;

 private:
  static KivValue* GetLocalizedString(KivValue*, int32_t argumentCount);
  static KivValue* GetLanguage(KivValue*, int32_t);
  static KivValue* CaseString(KivValue*, int32_t argumentCount);
};

}  // namespace Voro
