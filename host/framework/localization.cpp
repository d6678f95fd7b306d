/*
 * Turns the game's language code into a language and a country, loads the string database for the
 * pair and looks texts up in it. Startup creates the layer, translates the game's code and goes
 * through SetLanguage to Load, which replaces the database held before. Startup must precede any
 * language change, because Load needs the layer. Lookups without a database still answer, with the
 * identifier in marked form, and Shutdown returns the service to that state.
 */
#include "host/framework/localization.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/core/debug/assert.h"
#include "host/engineallocator/engine_allocator.h"
#include "host/framework/zarn_link.h"
#include "kodb/objects/localization/localization_interface.h"

namespace Voro {
namespace {

using Vy::Kodb::LocalizationInterface_c;

// Each entry is a 32-bit code and four characters, as the layer stores them.
struct CodeText {
  int32_t code;
  // Room for three letters and the terminating zero; a longer literal does not compile.
  char text[4];
};

// Load casts these codes straight to the layer's language enumeration, so the numbers must agree
// with it.
constexpr CodeText kLanguages[] = {
    {1, "POR"},  {2, "CHS"},  {3, "CHT"},  {4, "CZE"},  {5, "DAN"},  {6, "DUT"},  {7, "FIN"},  {8, "FRE"},
    {9, "GER"},  {10, "GRE"}, {11, "HEB"}, {12, "HUN"}, {13, "ITA"}, {14, "JPN"}, {15, "KOR"}, {16, "NOR"},
    {17, "POL"}, {18, "RUS"}, {19, "SPA"}, {20, "SWE"}, {21, "THA"}, {22, "ENG"}, {23, "LNG"}};

// There is no country 25.
constexpr CodeText kCountries[] = {
    {1, "BR"},  {2, "CN"},  {3, "CZ"},  {4, "DK"},  {5, "NL"},  {6, "FI"},  {7, "FR"},  {8, "DE"},  {9, "GR"},
    {10, "IL"}, {11, "HU"}, {12, "IT"}, {13, "JP"}, {14, "KR"}, {15, "NO"}, {16, "PL"}, {17, "PT"}, {18, "RU"},
    {19, "ES"}, {20, "SE"}, {21, "TH"}, {22, "MX"}, {23, "US"}, {24, "GB"}, {26, "LG"}};

// The game's codes that name a country, in the order they are compared.
constexpr CodeText kGameCountries[] = {
    {1, "brp"},  {2, "chi"},  {3, "cze"},  {4, "dan"},  {5, "dut"},  {23, "eng"}, {7, "fre"},
    {8, "ger"},  {9, "gre"},  {11, "hun"}, {12, "ita"}, {14, "kor"}, {22, "mex"}, {15, "nor"},
    {16, "pol"}, {17, "por"}, {18, "rus"}, {19, "spa"}, {20, "swe"}, {21, "tha"}};

constexpr int32_t kDefaultLanguage = 22;  // ENG
constexpr int32_t kDefaultCountry = 23;   // US
constexpr int kGameLanguageSize = 128;
constexpr size_t kDatabaseNameSize = 12;  // at most 11 characters

// Null for a code without a row, such as country 25.
template <size_t N>
const char* TextOf(const CodeText (&table)[N], int32_t code) {
  for (const CodeText& row : table)
    if (row.code == code) return row.text;
  return nullptr;
}

// The match is exact, so "ENG" gives 22 but "eng" gives 0. No row uses 0, which leaves it free to
// mean not found.
template <size_t N>
int32_t CodeOf(const CodeText (&table)[N], const char* text) {
  for (const CodeText& row : table)
    if (strcmp(row.text, text) == 0) return row.code;
  return 0;
}

int LoadFromPath(LocalizationInterface_c* loc, const char* name) { return loc->InitLocalization(name); }

bool AllDigits(const char* text) {
  for (; *text; ++text)
    if (!isdigit(static_cast<unsigned char>(*text))) return false;
  return true;
}

}  // namespace

Localization& Localization::GetInstance() {
  static Localization instance;
  return instance;
}

// Takes effect at the next Load; null goes back to the layer's own loading by name.
void Localization::SetDatabaseLoader(DatabaseLoader loader) { m_pLoader = loader; }

void Localization::Startup() {
  QV_ASSERT_MSG(m_pLocalizationInterface == nullptr, "Localization already initialized");
  // The layer keeps the first allocator it is given for the life of the
  // process.
  if (Vy::Kodb::DBoManager_c::GetAllocator() == nullptr)
    Vy::Kodb::DBoManager_c::SetAllocator(GetEngineDefaultAllocator());
  if (m_pLocalizationInterface == nullptr) {
    m_pLocalizationInterface = new LocalizationInterface_c();
    m_pLocalizationInterface->SetPath("loc/");
  }
  // Stays empty when the game interface is missing; no row matches it, so the defaults load
  // "eng_us".
  char gameLanguage[kGameLanguageSize] = "";
  if (IZarn* zarn = GetZarnInterface()) zarn->GetLanguage(gameLanguage, kGameLanguageSize);
  // Both translations start from the same code: "mex" gives country 22 and language 19, hence
  // "spa_mx".
  const int32_t country = TranslateGameCountryCode(gameLanguage);
  const int32_t language = TranslateGameLanguageCode(gameLanguage);
  SetLanguage(language, country);
}

void Localization::Shutdown() {
  QV_ASSERT_MSG(m_pLocalizationInterface != nullptr, "Localization not initialized");
  if (m_pLocalizationInterface == nullptr) return;
  delete m_pLocalizationInterface;
  m_pLocalizationInterface = nullptr;
  // Cleared with the pointer, because GetString takes a loaded database as proof that the layer
  // exists.
  m_bLocDBLoaded = false;
}

// The table is searched first, ignoring case; three game codes that differ from its texts follow:
// "chi" gives CHS, "brp" POR and "mex" SPA. Null and unknown codes give English.
int32_t Localization::TranslateGameLanguageCode(const char* gameLanguage) {
  QV_ASSERT_MSG(gameLanguage != nullptr, "Localization::TranslateGameLanguageCode gameLanguage is null");
  if (gameLanguage == nullptr) return kDefaultLanguage;
  for (const CodeText& row : kLanguages)
    if (strcasecmp(row.text, gameLanguage) == 0) return row.code;
  if (strcasecmp(gameLanguage, "chi") == 0) return 2;
  if (strcasecmp(gameLanguage, "brp") == 0) return 1;
  if (strcasecmp(gameLanguage, "mex") == 0) return 19;
  return kDefaultLanguage;
}

int32_t Localization::TranslateGameCountryCode(const char* gameLanguage) {
  QV_ASSERT_MSG(gameLanguage != nullptr, "Localization::TranslateGameCountryCode gameLanguage is null");
  if (gameLanguage == nullptr) return kDefaultCountry;
  for (const CodeText& row : kGameCountries)
    if (strcasecmp(row.text, gameLanguage) == 0) return row.code;
  return kDefaultCountry;
}

void Localization::SetLanguage(int32_t languageCode, int32_t countryCode) {
  const char* language = TextOf(kLanguages, languageCode);
  const char* country = TextOf(kCountries, countryCode);
  QV_ASSERT_MSG(language != nullptr, "Could not find language");
  QV_ASSERT_MSG(country != nullptr, "Could not find country");
  // One unknown code rejects the pair, and the database loaded so far stays in use.
  if (language == nullptr || country == nullptr) return;
  Load(languageCode, countryCode, language, country);
}

void Localization::SetLanguage(const char* language, const char* country) {
  QV_ASSERT_MSG(language != nullptr, "Language is NULL");
  QV_ASSERT_MSG(country != nullptr, "Country is NULL");
  if (language == nullptr || country == nullptr) return;
  const int32_t languageCode = CodeOf(kLanguages, language);
  const int32_t countryCode = CodeOf(kCountries, country);
  QV_ASSERT_MSG(languageCode != 0, "Could not find language");
  QV_ASSERT_MSG(countryCode != 0, "Could not find country");
  if (languageCode == 0 || countryCode == 0) return;
  // Passes the tables' own texts, which are known to fit the database name.
  Load(languageCode, countryCode, TextOf(kLanguages, languageCode), TextOf(kCountries, countryCode));
}

// Releases the old database before loading the new one, so a failed load leaves none, and lookups
// fall back to the "NOLOCB:" form.
void Localization::Load(int32_t languageCode, int32_t countryCode, const char* language, const char* country) {
  QV_ASSERT_MSG(m_pLocalizationInterface != nullptr, "Localization not initialized");
  if (m_pLocalizationInterface == nullptr) return;
  char name[kDatabaseNameSize];
  snprintf(name, sizeof name, "%s_%s", language, country);
  // Database names are lower case: "FRE" and "FR" become "fre_fr". The cast keeps tolower's
  // argument in its valid range.
  for (char* c = name; *c; ++c) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
  if (m_bLocDBLoaded) {
    m_pLocalizationInterface->ReleaseLocalization();
    m_bLocDBLoaded = false;
  }
  const DatabaseLoader loader = m_pLoader != nullptr ? m_pLoader : LoadFromPath;
  // Only a result of 1 counts as loaded, for an installed loader as well.
  m_bLocDBLoaded = loader(m_pLocalizationInterface, name) == 1;
  QV_ASSERT_MSG(m_bLocDBLoaded, "Error initializing loc database - missing files or directory?");
  // The codes are recorded even when the load failed.
  m_CurrentLanguage = languageCode;
  m_pLocalizationInterface->SetLanguage(static_cast<Vy::Kodb::LOCALIZATION_LANGUAGES_e>(languageCode));
  m_pLocalizationInterface->SetCountry(static_cast<Vy::Kodb::LOCALIZATION_COUNTRIES_e>(countryCode));
}

// Null before Startup and after Shutdown, so callers must check it.
const char* Localization::GetLanguageText() const {
  return m_pLocalizationInterface != nullptr ? TextOf(kLanguages, m_pLocalizationInterface->GetLanguage()) : nullptr;
}

const char* Localization::GetCountryText() const {
  return m_pLocalizationInterface != nullptr ? TextOf(kCountries, m_pLocalizationInterface->GetCountry()) : nullptr;
}

// Tries the cases in order: tag display, no database, lookup, then the identifier itself. A null
// or empty identifier leaves the output untouched.
void Localization::GetString(qv::core::String* out, const char* identifier) {
  if (out == nullptr || identifier == nullptr || identifier[0] == '\0') return;
  // Comes before the database check, so "TEAM" shows as "[TEAM]" even with nothing loaded.
  if (m_bTagDisplay) {
    *out = "[";
    *out += identifier;
    *out += "]";
    return;
  }
  if (!m_bLocDBLoaded) {
    *out = "NOLOCB:";
    *out += identifier;
    return;
  }
  // Set at each lookup, so a changed case mode applies to the next text.
  m_pLocalizationInterface->SetCase(static_cast<Vy::Kodb::LOCALIZATION_CASES_e>(m_CaseMode));
  if (m_pLocalizationInterface->GetString(out, identifier, Vy::Kodb::LOCALIZATION_CASE_DEFAULT) == 1) return;
  // Marks an identifier that was not found: "TEAM" becomes "#TEAM", while "#TEAM", "42" and the
  // single character "A" stay as they are.
  const bool marked = m_bHashDisplay && identifier[0] != '#' && !AllDigits(identifier) && identifier[1] != '\0';
  *out = marked ? "#" : "";
  *out += identifier;
  // The lookup failed, so the case mode has to be applied to the identifier here.
  if (m_CaseMode == kCaseUpper) m_pLocalizationInterface->ToUpper(out);
}

void Localization::CaseString(qv::core::String* out, const char* text, int32_t mode) {
  if (out == nullptr || text == nullptr) return;
  *out = text;
  // Upper case is used when asked for directly, or with mode 1 when the service's case mode is
  // upper; otherwise the text is copied unchanged.
  const bool upper = mode == kCaseUpper || (mode == 1 && m_CaseMode == kCaseUpper);
  if (!upper) return;
  if (m_pLocalizationInterface != nullptr) {
    m_pLocalizationInterface->ToUpper(out);
    return;
  }
  // Before start-up the layer's case rules are not available: plain letters.
  char* copy = static_cast<char*>(malloc(strlen(text) + 1));
  // The output already holds the unchanged text, which stays when memory runs out.
  if (copy == nullptr) return;
  size_t i = 0;
  // The cast matters for bytes above 127, which may be negative as char and are then invalid for
  // toupper.
  for (; text[i] != '\0'; ++i) copy[i] = static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
  copy[i] = 0;
  *out = copy;
  free(copy);
}

}  // namespace Voro
