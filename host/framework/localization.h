// The host's screen texts in the game's language: the game's three-letter
// language code picks a language and a country of the table database's
// localization layer, whose string database of that pair is loaded from
// "loc/". Texts are looked up by identifier with fixed rules for missing
// texts and letter case. One static instance; game's thread only.
#pragma once

#include <cstdint>

#include "engine/core/string/string.h"

namespace Vy::Kodb {
class LocalizationInterface_c;
}

namespace Voro {

class Localization {
 public:
  // Case modes of the developer options menu.
  static constexpr int32_t kCaseUpper = 2;
  static constexpr int32_t kCaseLower = 3;
  static constexpr int32_t kCaseMixed = 4;

  // Loads the database of `name` (for example "eng_us") into the interface;
  // answers the layer's result (1: loaded). The default loads from the
  // database path; tests replace it.
  using DatabaseLoader = int (*)(Vy::Kodb::LocalizationInterface_c* loc, const char* name);

  static Localization& GetInstance();

  void Startup();
  void Shutdown();

  static int32_t TranslateGameLanguageCode(const char* gameLanguage);
  static int32_t TranslateGameCountryCode(const char* gameLanguage);
  void SetLanguage(int32_t languageCode, int32_t countryCode);
  void SetLanguage(const char* language, const char* country);
  const char* GetLanguageText() const;
  const char* GetCountryText() const;

  // The output is left unchanged for an empty identifier.
  void GetString(qv::core::String* out, const char* identifier);
  // Upper-cased when `mode` is 2, or when it is 1 and the case mode is 2.
  void CaseString(qv::core::String* out, const char* text, int32_t mode);

  bool IsLoaded() const { return m_bLocDBLoaded; }
  bool IsStarted() const { return m_pLocalizationInterface != nullptr; }
  int32_t GetCurrentLanguage() const { return m_CurrentLanguage; }
  void SetTagDisplay(bool on) { m_bTagDisplay = on; }
  void SetHashDisplay(bool on) { m_bHashDisplay = on; }
  void SetCaseMode(int32_t mode) { m_CaseMode = mode; }
  int32_t GetCaseMode() const { return m_CaseMode; }
  void SetDatabaseLoader(DatabaseLoader loader);

 private:
  Localization() = default;
  void Load(int32_t languageCode, int32_t countryCode, const char* language, const char* country);

  Vy::Kodb::LocalizationInterface_c* m_pLocalizationInterface = nullptr;
  bool m_bLocDBLoaded = false;
  bool m_bTagDisplay = false;
  bool m_bHashDisplay = false;
  int32_t m_CaseMode = kCaseUpper;
  int32_t m_CurrentLanguage = 0;
  DatabaseLoader m_pLoader = nullptr;
};

}  // namespace Voro
