// The small strategy objects through which the SDK and its extensions ask
// the host for game knowledge: lobby parameters, locker file types, integer
// statistics, the matchmaking settings, the running version, telemetry
// saves, result wording, team names and the game's roster storage. The game
// facade embeds them all.
//
// The online-leagues and career strategies word their answers for SDK
// interfaces of the extension modules; they take the SDK's dictionaries and
// texts directly.
#pragma once

#include <cstdint>

#include "quib/content/resource/resource_manager.h"
#include "quib/core/base/lobby_strategy.h"
#include "quib/core/base/product_update_strategy.h"
#include "quib/core/base/setting_strategy.h"
#include "quib/core/base/telemetry_strategy.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/gameparams/stats_strategy.h"
#include "quib/ranking/spreadsheet.h"
#include "quib/weboffer/weboffer_strategy.h"

namespace Quib {
class Dictionary;
}

namespace Voro {

class LobbyStrategyConcrete : public Quib::LobbyStrategy {
 public:
  // Quick matches take their team filters from the ranked or unranked
  // settings, then the game parameters of a created game.
  void SetCustomQuickMatchParams(Quib::Dictionary* parameters) override;
  // A ranked two-player game of mode 0 gets bit 0 of "CUSTFLAGS".
  void SetCustomCreateGameParams(Quib::Dictionary* parameters) override;
};

// The resource manager's two hooks: the host adds no protocols.
class ResourceStrategyConcrete : public Quib::ResourceStrategy {
 public:
  void ResourceProtocolsRegistered(Quib::ResourceManager*) override {}
  void ResourceManagerDestroying(Quib::ResourceManager*) override {}
};

// Styled table columns sort as texts.
class SpreadsheetStrategyConcrete : public Quib::SpreadsheetStrategy {
 public:
  Quib::TextComparator* GetComparator(const Quib::SpreadsheetColumnInfo& column) override;
};

// The web offers' two profile values (both 0 until the developer menu's
// favourite team sets them) and the host's own script entry (type 100, the
// on-demand test offer).
class WebOfferStrategyConcrete : public Quib::WebOfferStrategy {
 public:
  static constexpr int kOnDemandTestType = 100;
  int WebOfferQueryValue1(int) override { return sValue1; }
  int WebOfferQueryValue2(int) override { return sValue2; }
  void RegisterScriptInfos(Quib::WebOfferScriptInfoManager* manager) override;
  static void SetQueryValues(int first, int second) {
    sValue1 = first;
    sValue2 = second;
  }

 private:
  static inline int sValue1 = 0;
  static inline int sValue2 = 0;
};

class LockerParametersConcrete {
 public:
  static constexpr int32_t kNumFileTypes = 3;
  static constexpr uint32_t kLocalizedSize = 32;

  int32_t GetNumberOfFileTypes() { return kNumFileTypes; }
  // "Profile", "Roster", "Franchise"; null for another index.
  const char* GetFileType(int32_t index);
  // The localized name, kept in the object; null for another index.
  const char* GetLocalizedFileType(int32_t index);
  bool IsEnabled() { return true; }

 private:
  char m_Localized[kLocalizedSize + 1] = {};
};

class StatsStrategyConcrete : public Quib::StatsStrategy {
 public:
  // `record` is an SDK user; no record gives 0.
  int32_t ExtractIntegerStat(void* record, int32_t statId) override;
};

class SettingStrategyConcrete : public Quib::SettingStrategy {
 public:
  ~SettingStrategyConcrete() override;
  void RegisterSettings() override;
  void UnregisterSettings() override;

 private:
  int32_t* m_pRosterValues = nullptr;
};

class ProductUpdateStrategyConcrete : public Quib::ProductUpdateStrategy {
 public:
  bool IsCurrentVersion(const char* version) override;
};

class TelemetryStrategyConcrete : public Quib::TelemetryStrategy {
 public:
  // Hands over to the host's telemetry keeper.
  void DataReadyForSave() override;
};

// The wording of game-result fields: 1002 the result, 1005 and 1006 a
// team, 1007 how the match ended, 1008 the game mode; other fields copied.
class CareerStrategyConcrete {
 public:
  void FormatGameResult(int32_t field, const char* value, char* buffer, uint32_t size);
};

class OnlineLeaguesStrategyConcrete {
 public:
  void FormatGameResult(int32_t kind, const char* value, char* buffer, uint32_t size);
  void GetTeamName(int32_t team, char* buffer, uint32_t size);
  int32_t GetFirstConstant() { return 2; }
  int32_t GetSecondConstant() { return 0; }
  int32_t GetThirdConstant() { return 1; }
};

// The game keeps rosters and forms itself.
class RosterStrategyConcrete {
 public:
  bool StoreRoster(const char* name, const char* version, const void* data, int32_t size, bool form);
  bool IsRosterCurrent(const char* ignored, const char* version, bool form);
};

// A developer switch that starts a networked match at once.
class KickStart {
 public:
  static KickStart* CreateInstance();
  static void DestroyInstance();
  static KickStart* GetInstance();
  static void EndGame();

  void Operation0() {}
  // Changes the screen state machine to the networked in-game state.
  void StartNetworkGame();
  void Operation2() {}
  int32_t GetNumberOfPlayers() const { return m_NumPlayers; }
  Quib::Dictionary* GetGameSettings() { return &m_Settings; }

 private:
  KickStart();

  char m_SettingsText[256] = {};
  Quib::DictionaryConcrete m_Settings{m_SettingsText, sizeof m_SettingsText, nullptr};
  int32_t m_NumPlayers = 2;
};

// Installed by the application: makes a new networked in-game state for the
// kick-start (the states live above this module).
using NetworkGameStarter = void (*)();
void SetNetworkGameStarter(NetworkGameStarter starter);
// Queues the networked in-game state; nothing before the application installed its starter.
void StartNetworkGameState();

}  // namespace Voro
