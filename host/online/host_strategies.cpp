/*
 * Gives the SDK its game-specific answers: match flags, settings, file type names, statistics,
 * result texts and roster storage. Several of the strategies are thin adapters that turn SDK
 * numbers into text ids or forward to the game interface, with a plain fallback when that partner
 * is missing. Quick-match parameters end in the create-game path, so both get the same custom
 * flag. The quick-match settings rest on a value list that lives from RegisterSettings to
 * UnregisterSettings. KickStart is a separate singleton whose start call goes to a registered
 * function.
 */
#include "host/online/host_strategies.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/core/string/string.h"
#include "host/framework/localization.h"
#include "host/framework/options.h"
#include "host/framework/quib_access.h"
#include "host/framework/zarn_link.h"
#include "host/game/roster.h"
#include "host/online/telemetry.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/productupdate/product_update_info.h"
#include "quib/productupdate/product_update_steps.h"
#include "quib/weboffer/weboffer_script_info.h"
#include "quib/core/settings/setting_integer.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/users/user.h"

namespace Voro {
namespace {

constexpr uint32_t kRankedFlag = 0x40000;  // bit 18 of "SYSFLAGS"
constexpr uint32_t kGameSettingsCount = 16;
constexpr int32_t kNestedSize = 1024;
constexpr const char* kCurrentVersion = "VORO08_0000";

// Copies the localized text of `id` with the size limit.
void CopyLocalized(const char* id, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return;
  qv::core::String text(id);
  Localization::GetInstance().GetString(&text, id);
  // The text goes through "%s" so that a percent sign in a translation is not taken as a format;
  // snprintf cuts it to fit the buffer.
  snprintf(buffer, size, "%s", text.c_str());
}

const char* ResultText(int32_t n, const char* tie) {
  // Tested from the lowest bit, so 5 counts as a win although the tie bit is set too.
  if (n & 1) return "QUIB_WIN";
  if (n & 2) return "QUIB_LOSS";
  if (n & 4) return tie;
  return "-";
}

const char* EndingText(int32_t n) {
  // An abnormal ending outranks a result: 17 has the win bit but reads as a disconnect.
  if (n & 16) return "VORO_DISCONNECT";
  if (n & 32) return "VORO_QUIT";
  if (n & 7) return "VORO_COMPLETE";
  return "-";
}

const char* ModeText(int32_t n, int32_t modes) {
  static constexpr const char* kModes[] = {"VORO_NORMAL",     "VORO_MINI_GAME_1",    "VORO_MINI_GAME_2",
                                           "VORO_2_vs_2",     "VORO_1PLUS_COOP",     "VORO_ONLINETEAMPLAY",
                                           "VORO_STANDARD_NP"};
  // The limit must not exceed the seven names in the table. Career results pass 7 and leagues pass
  // 3, so mode 3 is "VORO_2_vs_2" in the first and a blank in the second.
  return n >= 0 && n < modes ? kModes[n] : " ";
}

// One matchmaking setting: its name, its allowed values and value/default.
struct SettingSpec {
  const char* name;
  const int32_t* values;
  uint32_t count;
  int32_t value;
};

// Every list opens with -1, which is also what SetCustomQuickMatchParams sends for a setting that
// does not exist.
constexpr int32_t kCms1[] = {-1, 0, 1, 2, 3, 4, 5, 6};
constexpr int32_t kCms2[] = {-1, 0, 3, 5, 7, 10, 20};
constexpr int32_t kCms3[] = {-1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95};
constexpr int32_t kCms4[] = {-1, 0, 1, 2};
constexpr int32_t kCms5[] = {-1, 1, 3, 5, 10, 15, 20, 25};
constexpr int32_t kCms6[] = {-1, 2, 3, 4, 10};
constexpr int32_t kCms7[] = {-1, 2, 4, 6, 8, 10};
constexpr int32_t kCms8[] = {-1, 0, 1, 2, 3};
constexpr int32_t kCms9[] = {-1, 0, 1};
// Expands to the pointer and the element count together, so a list can be edited without touching
// a number; kCms3 yields 20.
#define ZQ_VALUES(a) a, static_cast<uint32_t>(sizeof a / sizeof a[0])
// The CMS_R and CMS_UR halves use the same lists and values except for number 4, which starts at 1
// in the first and -1 in the second.
constexpr SettingSpec kCustomSettings[] = {
    {"CMS_R1", ZQ_VALUES(kCms1), -1},  {"CMS_R2", ZQ_VALUES(kCms2), -1},  {"CMS_R3", ZQ_VALUES(kCms3), -1},
    {"CMS_R4", ZQ_VALUES(kCms4), 1},   {"CMS_R5", ZQ_VALUES(kCms5), -1},  {"CMS_R6", ZQ_VALUES(kCms6), -1},
    {"CMS_R7", ZQ_VALUES(kCms7), 6},   {"CMS_R8", ZQ_VALUES(kCms8), 1},   {"CMS_R9", ZQ_VALUES(kCms9), 1},
    {"CMS_R10", ZQ_VALUES(kCms9), 1},  {"CMS_UR1", ZQ_VALUES(kCms1), -1}, {"CMS_UR2", ZQ_VALUES(kCms2), -1},
    {"CMS_UR3", ZQ_VALUES(kCms3), -1}, {"CMS_UR4", ZQ_VALUES(kCms4), -1}, {"CMS_UR5", ZQ_VALUES(kCms5), -1},
    {"CMS_UR6", ZQ_VALUES(kCms6), -1}, {"CMS_UR7", ZQ_VALUES(kCms7), 6},  {"CMS_UR8", ZQ_VALUES(kCms8), 1},
    {"CMS_UR9", ZQ_VALUES(kCms9), 1},  {"CMS_UR10", ZQ_VALUES(kCms9), 1}};
#undef ZQ_VALUES
// Kept apart from the table because their allowed values come from the roster at run time.
constexpr const char* kQuickMatchSettings[] = {"QMS_R3", "QMS_R4", "QMS_UR3", "QMS_UR4"};
constexpr int32_t kSettingPersistence = 1;
constexpr int32_t kSettingWidth = 32;

void CreateSetting(const char* name, const int32_t* values, uint32_t count, int32_t value) {
  Quib::SettingIntegerConcrete::Create(name, count, count, values, value, value, kSettingPersistence, kSettingWidth);
}

NetworkGameStarter gNetworkGameStarter = nullptr;
KickStart* gKickStart = nullptr;

}  // namespace

void LobbyStrategyConcrete::SetCustomCreateGameParams(Quib::Dictionary* parameters) {
  if (parameters == nullptr) return;
  const int32_t players = parameters->GetInteger("MAXSIZE", 0);
  const bool ranked = (static_cast<uint32_t>(parameters->GetInteger("SYSFLAGS", 0)) & kRankedFlag) != 0;
  // Zeroed first, so entries that GetStructure does not fill count as 0; only the first one, the
  // mode, is used.
  int32_t settings[kGameSettingsCount] = {};
  // The nested dictionary is read over a copy of its text.
  char nested[kNestedSize] = {};
  parameters->GetString("PARAMS", "", nested, sizeof nested);
  Quib::DictionaryConcrete params(nested, nullptr);
  params.GetStructure("GS", settings, kGameSettingsCount);
  const int32_t mode = settings[0];
  QV_TRACE("VORO", "LobbyStrategyConcrete::SetCustomCreateGameParams (players=%i, rank=%i, mode=%i)", players,
           ranked ? 1 : 0, mode);
  // A ranked two-player game in mode 0 gets bit 0 of CUSTFLAGS. The other bits survive, so 4
  // becomes 5, and a second call changes nothing more.
  if (players == 2 && ranked && mode == 0)
    parameters->SetInteger("CUSTFLAGS", parameters->GetInteger("CUSTFLAGS", 0) | 1);
}

void LobbyStrategyConcrete::SetCustomQuickMatchParams(Quib::Dictionary* parameters) {
  Quib::SettingManager* settings = GetQuibAccess().GetSettingManager();
  QV_ASSERT_MSG((NULL != settings), "SettingManager not available");
  if (parameters == nullptr) return;
  // Without a manager QS3 and QS4 are left alone, and the create-game step below still runs.
  if (settings != nullptr) {
    const bool ranked = (static_cast<uint32_t>(parameters->GetInteger("SYSFLAGS", 0)) & kRankedFlag) != 0;
    auto Value = [&](const char* name) {
      auto* setting = static_cast<Quib::SettingInteger*>(settings->GetSetting(name));
      return setting != nullptr ? setting->GetValue() : -1;
    };
    parameters->SetInteger("QS3", Value(ranked ? "QMS_R3" : "QMS_UR3"));
    parameters->SetInteger("QS4", Value(ranked ? "QMS_R4" : "QMS_UR4"));
  }
  QV_TRACE("VORO", "[Gamecast] Setting custom flag for quick match game.");
  SetCustomCreateGameParams(parameters);
}

Quib::TextComparator* SpreadsheetStrategyConcrete::GetComparator(const Quib::SpreadsheetColumnInfo&) {
  return Quib::SpreadsheetUtility::TextOrder();
}

void WebOfferStrategyConcrete::RegisterScriptInfos(Quib::WebOfferScriptInfoManager* manager) {
  if (manager == nullptr) return;
  auto* info = static_cast<Quib::WebOfferScriptInfoConcrete*>(manager->CreateScriptInfo(kOnDemandTestType));
  if (info == nullptr) return;
  info->SetTimeCheckMode(Quib::WEBOFFER_TIMECHECK_BOTH);
  info->SetDefaultURLTag("MENU_ONDEMAND_TEST_URL");
  info->SetDefaultURLDateTag("MENU_ONDEMAND_TEST_DATE");
  info->SetDefaultWaitTitle("VORO_ONDEMAND_TEST");
  info->SetDefaultWaitContent("QUIB_VOZU_RETRIEVE");
  info->SetDefaultTimeoutMessage("QUIB_VOZU_RETRIEVE_FAILURE");
  info->SetDefaultFailureMessage("QUIB_VOZU_RETRIEVE_FAILURE");
  info->SetGracefulFailure(true);
}

const char* LockerParametersConcrete::GetFileType(int32_t index) {
  static constexpr const char* kTypes[kNumFileTypes] = {"Profile", "Roster", "Franchise"};
  QV_ASSERT_MSG(index >= 0 && index < kNumFileTypes, "Invalid File Type");
  // An index out of range gives null, so callers need to check the result.
  return index >= 0 && index < kNumFileTypes ? kTypes[index] : nullptr;
}

const char* LockerParametersConcrete::GetLocalizedFileType(int32_t index) {
  static constexpr const char* kIds[kNumFileTypes] = {"VORO_PROFILE", "VORO_ROSTER", "VORO_FRANCHISE"};
  QV_ASSERT_MSG(index >= 0 && index < kNumFileTypes, "Invalid File Type");
  if (index < 0 || index >= kNumFileTypes) return nullptr;
  // The text lives in a member buffer that the next call overwrites, so a caller who needs two
  // names must copy the first.
  CopyLocalized(kIds[index], m_Localized, sizeof m_Localized);
  return m_Localized;
}

// The record must point at a Quib::User, as the cast from void cannot check it. Null and unknown
// ids both yield 0.
int32_t StatsStrategyConcrete::ExtractIntegerStat(void* record, int32_t statId) {
  if (record == nullptr) return 0;
  // The format names eight values; the last two stay as the reader leaves
  // them, zero here.
  int32_t values[10] = {};
  static_cast<Quib::User*>(record)->GetStatsRecord(values, sizeof values, "llllllll");
  switch (statId) {
    case 0: return values[5];
    // Never below 1: 0 becomes 1, while 7 stays 7.
    case 1: return values[9] < 1 ? 1 : values[9];
    case 21: return values[1];
    case 22: return values[3];
    case 23: return values[4];
    case 24: return values[8];
    case 25: return values[0];
    case 26: return values[2];
    default:
      QV_ASSERT_MSG(false, "Unknown stat");
      return 0;
  }
}

SettingStrategyConcrete::~SettingStrategyConcrete() { free(m_pRosterValues); }

void SettingStrategyConcrete::RegisterSettings() {
  const int32_t teams = RosterHandler::GetInstance().GetNumberOfEntries();
  // Frees the list of an earlier call, so registering twice does not leak it.
  free(m_pRosterValues);
  // One slot more than there are teams, for the leading -1: three teams give -1, 0, 1, 2. If the
  // allocation fails, only the settings of the fixed table are created.
  m_pRosterValues = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(teams + 1)));
  if (m_pRosterValues != nullptr) {
    m_pRosterValues[0] = -1;
    for (int32_t i = 0; i < teams; ++i) m_pRosterValues[i + 1] = i;
    for (const char* name : kQuickMatchSettings)
      CreateSetting(name, m_pRosterValues, static_cast<uint32_t>(teams + 1), -1);
  }
  for (const SettingSpec& spec : kCustomSettings) CreateSetting(spec.name, spec.values, spec.count, spec.value);
}

void SettingStrategyConcrete::UnregisterSettings() {
  if (Quib::SettingManager* manager = GetQuibAccess().GetSettingManager()) {
    for (const char* name : kQuickMatchSettings) manager->RemoveSetting(name);
    for (const SettingSpec& spec : kCustomSettings) manager->RemoveSetting(spec.name);
  }
  // Freed after the removals, so the list outlasts the settings made from it; clearing the pointer
  // turns the free in the destructor into a no-op.
  free(m_pRosterValues);
  m_pRosterValues = nullptr;
}

// The running version: the one the last installed update wrote, else the
// version the product shipped as.
bool ProductUpdateStrategyConcrete::IsCurrentVersion(const char* version) {
  char installed[Quib::ProductUpdateInfo::kVersionSize];
  const char* current = Quib::ReadInstalledVersion(installed, sizeof installed) ? installed : kCurrentVersion;
  // An exact, case-sensitive comparison; a null version never matches.
  return version != nullptr && strcmp(version, current) == 0;
}

void TelemetryStrategyConcrete::DataReadyForSave() {
  if (Util::Telemetry* telemetry = Util::Telemetry::GetInstance()) telemetry->DataReadyForSave();
}

void CareerStrategyConcrete::FormatGameResult(int32_t field, const char* value, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return;
  // Null or non-numeric text counts as 0, which the result and ending helpers turn into "-" and
  // ModeText into "VORO_NORMAL".
  const int32_t n = value != nullptr ? atoi(value) : 0;
  switch (field) {
    case 1002: CopyLocalized(ResultText(n, "QUIB_DRAW"), buffer, size); return;
    case 1007: CopyLocalized(EndingText(n), buffer, size); return;
    case 1008: CopyLocalized(ModeText(n, 7), buffer, size); return;
    case 1005:
    case 1006: {
      // The game writes a name of up to 1024 characters; the caller's buffer
      // is often far smaller (a statbook cell has 32).
      char name[1024] = {};
      // Without a game interface the name stays empty, and so does the cell.
      if (IZarn* zarn = GetZarnInterface()) zarn->GetTeamName(name, n);
      // Ends a name that fills the whole array; snprintf then cuts it to the caller's size, 31
      // characters for a cell of 32.
      name[sizeof name - 1] = '\0';
      snprintf(buffer, size, "%s", name);
      return;
    }
    default: snprintf(buffer, size, "%s", value != nullptr ? value : ""); return;
  }
}

// Differs from the career version in the tie wording, the limit of three modes and the team name,
// which comes from the host's roster instead of the game.
void OnlineLeaguesStrategyConcrete::FormatGameResult(int32_t kind, const char* value, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return;
  const int32_t n = value != nullptr ? atoi(value) : 0;
  switch (kind) {
    case 1002: CopyLocalized(ResultText(n, "QUIB_TIE"), buffer, size); return;
    case 1007: CopyLocalized(EndingText(n), buffer, size); return;
    case 1008: CopyLocalized(ModeText(n, 3), buffer, size); return;
    case 1005:
    case 1006: {
      RosterMember member;
      member.SetTeamId(n);
      char name[64] = {};
      member.GetName(name, sizeof name);
      // The roster's name is treated as a text id here, whereas GetTeamName below hands it out
      // without this lookup.
      CopyLocalized(name, buffer, size);
      return;
    }
    default: snprintf(buffer, size, "%s", value != nullptr ? value : ""); return;
  }
}

void OnlineLeaguesStrategyConcrete::GetTeamName(int32_t team, char* buffer, uint32_t size) {
  RosterMember member;
  member.SetTeamId(team);
  member.GetName(buffer, static_cast<int32_t>(size));
}

bool RosterStrategyConcrete::StoreRoster(const char* name, const char* version, const void* data, int32_t size,
                                         bool form) {
  IZarn* zarn = GetZarnInterface();
  if (zarn == nullptr) return false;
  return form ? zarn->StoreForm(name, version, data, size) : zarn->StoreRoster(name, version, data, size);
}

bool RosterStrategyConcrete::IsRosterCurrent(const char*, const char* version, bool form) {
  IZarn* zarn = GetZarnInterface();
  // With no game to ask, the roster counts as not current.
  if (zarn == nullptr) return false;
  return form ? zarn->IsFormCurrent(version) : zarn->IsRosterCurrent(version);
}

KickStart::KickStart() {
  m_Settings.SetInteger("GS0", 0);
  m_Settings.SetInteger("GS1", 1);
  m_Settings.SetInteger("GS2", 5);
  m_NumPlayers = Options::ReadNumber("KickStartNumPLayers", 2);
}

KickStart* KickStart::CreateInstance() {
  QV_ASSERT_MSG(gKickStart == 0, "Attempt to create a singleton when it already exists.");
  // A second call hands back the existing object instead of replacing it.
  if (gKickStart == nullptr) gKickStart = new KickStart();
  return gKickStart;
}

void KickStart::DestroyInstance() {
  QV_ASSERT_MSG(gKickStart != 0, "Attempt to destroy a singleton when it doesn't exist.");
  // Deleting null is harmless, and clearing the pointer allows CreateInstance to be used again.
  delete gKickStart;
  gKickStart = nullptr;
}

KickStart* KickStart::GetInstance() { return gKickStart; }

void KickStart::EndGame() { QV_ASSERT_MSG(gKickStart != 0, "Attempt to use singleton when it doesn't exist."); }

void KickStart::StartNetworkGame() { StartNetworkGameState(); }

// There is one slot: a later starter replaces the earlier one, and null turns
// StartNetworkGameState into a no-op.
void SetNetworkGameStarter(NetworkGameStarter starter) { gNetworkGameStarter = starter; }

void StartNetworkGameState() {
  if (gNetworkGameStarter != nullptr) gNetworkGameStarter();
}

}  // namespace Voro
