// The two native script objects of the host's own services: "GameAdaptor"
// (platform, screen size, sounds, the network game's start and the weather
// temperature) and "LocalizationAdaptor" (localized texts). One instance of
// each at a time.
#pragma once

#include <cstdint>

#include "kiv/script/value/kiv_ext_object.h"

namespace Voro {

class GameAdaptor : public KivExtObject {
 public:
  static constexpr int32_t kNoTemperature = -999;

  GameAdaptor();
  ~GameAdaptor() override;
  const char* GetExtObjectName() override { return "GameAdaptor"; }
  void RegisterMethods() override;

  int32_t GetTemperature() const { return m_Temperature; }

 private:
  static KivValue* GetPlatform(KivValue*, int32_t);
  static KivValue* GetScreenWidth(KivValue*, int32_t);
  static KivValue* GetScreenHeight(KivValue*, int32_t);
  static KivValue* GetLanguage(KivValue*, int32_t);
  static KivValue* PlaySound(KivValue*, int32_t argumentCount);
  static KivValue* StartNetworkGame(KivValue*, int32_t);
  static KivValue* GetTemperatureMethod(KivValue* self, int32_t);

  // The weather feed belongs to the content module: without it the
  // temperature stays unknown.
  int32_t m_Temperature = kNoTemperature;
  int32_t m_WeatherLocation = 0;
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
