// The whole boundary between the game and the library: the library's
// interface IVoro, reached through the one exported function
// VORO_GetInterface, and the game's callback interface IZarn, which the game
// registers. Both are called by slot: the declaration order below is an ABI
// shared with separately built games, so neither class declares a virtual
// destructor (it would add slots) and no slot is ever reordered.
//
// IZarn exists in two revisions; ZQ_ZARN_RELEASE_REVISION selects the
// release one. A library works only with a game of its own revision.
#pragma once

#include <cstdint>

namespace Quib {
class Dictionary;
}

class IZarn {
 public:
  virtual void Unused0() = 0;
  virtual int GetState() = 0;
  virtual void SetState(int state) = 0;
  virtual void SetOpponentAddresses(const char* external, const char* internal) = 0;
  virtual void PlaySoundEffect(const char* name) = 0;
  virtual void SetUserName(const char* name, uint8_t isLocal) = 0;
  virtual void SetUserStat(const char* text, uint8_t isLocal) = 0;
  virtual void SetUserStatTriple(const char* text, uint8_t isLocal) = 0;
  virtual void SetUserStatValue(int value, uint8_t isLocal) = 0;
  virtual void SetLocalUserIsHost(uint8_t isHost) = 0;
  virtual void SetSessionFlag(int flag) = 0;
  virtual void Unused11() = 0;
  virtual void SetTeam(int teamId, int side) = 0;
  virtual void SetLeague(int leagueId, int side) = 0;
  virtual void SetJersey(int jerseyId, int side) = 0;
  virtual void SetOLMatch(int value) = 0;
  virtual void GetLeagues(char* buffer) = 0;
  virtual void GetTeams(int leagueId, char* buffer) = 0;
  virtual void GetTeamName(char* buffer, int teamId) = 0;
  virtual void SetBooking(int value) = 0;
  virtual void SetInjury(int value) = 0;
  virtual void SetDifficulty(int value) = 0;
  virtual void SetGameLength(int value) = 0;
  virtual void GetUserName(char* buffer, int size) = 0;
  virtual void GetPassword(char* buffer, int size) = 0;
  virtual void GetPersona(char* buffer, int size) = 0;
  virtual void GetLocality(char* buffer, int size) = 0;
  virtual void GetServerFormVersion(char* buffer, int size) = 0;
  virtual void GetServerFormURL(char* buffer, int size) = 0;
#if ZQ_ZARN_RELEASE_REVISION
  virtual void GetServerVersion2(char* buffer, int size) = 0;
  virtual void GetServerURL2(char* buffer, int size) = 0;
#endif
  virtual bool IsRosterCurrent(const char* version) = 0;
  virtual bool IsFormCurrent(const char* version) = 0;
  virtual void* AllocateRosterBuffer(int size) = 0;
  virtual bool StoreRoster(const char* name, const char* version, const void* data, int size) = 0;
  virtual bool StoreForm(const char* name, const char* version, const void* data, int size) = 0;
  virtual void FreeRosterBuffer() = 0;
  virtual void GetSummaryHero(int league, int index, char* playerName, char* teamName, int* overall, int* form) = 0;
  virtual void GetSummaryGem(int league, int index, char* playerName, char* teamName, int* overall, int* form) = 0;
  virtual void GetSummaryHotPlayer(int league, int index, char* playerName, char* teamName, int* overall,
                                   int* formValues) = 0;
  virtual void GetSummaryColdPlayer(int league, int index, char* playerName, char* teamName, int* overall,
                                    int* formValues) = 0;
  virtual void GetSummaryTopTeam(int league, int index, char* teamName, char* leagueName) = 0;
  virtual void GetSummaryFormDistribution(int league, int form, char* formName, int* number, int* total,
                                          int* colour) = 0;
  virtual int GetSummaryFormChanges(int leagueIndex) = 0;
  virtual int GetSummaryLeagueId(int index) = 0;
  virtual int GetSummaryLeagueCount() = 0;
  virtual int GetProfileFavTeam() = 0;
  virtual int GetLeagueForTeam(int teamId) = 0;
  virtual void SetSaveGameRoster(uint8_t value) = 0;
  virtual void SetSaveGameForm(uint8_t value) = 0;
  virtual bool GetFormAvailable(int value) = 0;
  virtual void SetFormUsage(int a, int b, uint16_t value) = 0;
  virtual int GetTeamPrestige(int teamId) = 0;
  virtual void GetLanguage(char* buffer, int size) = 0;
#if ZQ_ZARN_RELEASE_REVISION
  virtual bool UseProductionServer() = 0;
#endif
  virtual bool IsControllerInputBlocked() = 0;
  virtual void GetInputEvents(int* count, void** events) = 0;
  virtual int GetPendingKey() = 0;
  virtual void GetDisplaySize(unsigned* width, unsigned* height, int* ignored) = 0;
};

// Buffer sizes the library passes to the game's credential and server queries.
namespace zarn {
constexpr int kUserNameSize = 20;
constexpr int kPasswordSize = 20;
#if ZQ_ZARN_RELEASE_REVISION
constexpr int kPersonaSize = 20;
constexpr int kLocalitySize = 36;
#else
constexpr int kPersonaSize = 16;
constexpr int kLocalitySize = 16;
#endif
constexpr int kServerVersionSize = 32;
constexpr int kServerUrlSize = 256;
constexpr int kLanguageSize = 128;
constexpr int kLeaguesSize = 1024;
// IZarn::GetState: a match is running (an exit request then does nothing);
// IZarn::SetState: the library asks the game to exit.
constexpr int kStateMatchRunning = 3;
constexpr int kStateExit = 5;
}  // namespace zarn

class IVoro {
 public:
  virtual void Register(IZarn* zarn) = 0;
  virtual int Initialize(uintptr_t window, uintptr_t ignored, uintptr_t classIcon, uintptr_t classCursor,
                         uint8_t ownWindow) = 0;
  virtual uint8_t Deinitialize() = 0;
  virtual int Update() = 0;
  virtual int PauseQUIB() = 0;
  virtual intptr_t ResumeQUIB() = 0;
  virtual void SignalEndGame() = 0;
  virtual int ProcessQUIB() = 0;
  virtual int RequestExit() = 0;
  virtual void CallScreenAttribute(const char* text) = 0;
  virtual Quib::Dictionary* CreateReport() = 0;
  virtual void UpdateReport(Quib::Dictionary* report, const char* tag, int value) = 0;
  virtual void UpdateReport(Quib::Dictionary* report, const char* tag, const char* value) = 0;
  virtual void SubmitReport(Quib::Dictionary* report) = 0;
  virtual uint8_t CheckIfTeamHost() = 0;
  virtual IZarn* GetZarnInterface() = 0;
};

extern "C" IVoro* VORO_GetInterface();
using VoroGetInterfaceFunction = IVoro* (*)();
