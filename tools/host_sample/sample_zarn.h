// The sample host's answer to the library's callbacks: every IZarn slot
// answers from a small configuration, and the calls that matter are logged.
#pragma once

#include <string>

#include "host/shell/voro_interfaces.h"
#include "platform/debug/debug_output.h"
#include "tools/host_sample/typed_keys.h"
#include "tools/kivsample/sample_layout.h"

struct SampleConfig {
  std::string userName = "sampleuser";
  std::string password;  // none by default: the host never prints it
  std::string persona = "Sample";
  std::string locality = "enGB";
  std::string language = "eng";
  std::string serverVersion = "1.0";
  std::string serverUrl = "http://127.0.0.1/form";
  // The display size the game reports: the sample stage's, so that the
  // window shows the stage one to one.
  unsigned width = kSampleStageWidth;
  unsigned height = kSampleStageHeight;
  // The game's window's size when it differs from the display size (0: the
  // display size): a display mode shown on a screen of another shape.
  unsigned windowWidth = 0, windowHeight = 0;
  int frames = -1;          // -1: not given (until the window closes, or kHeadlessFrames)
  bool window = false;      // the library's own window on the display (else SDL's dummy driver)
  bool gameWindow = false;  // the game's own window, which the library adopts
  bool opengl = false;      // draw with the OpenGL back end instead of the recording one
  int verbosity = 0;  // handed to the library as ZQ_VERBOSITY
  std::string logFile;  // handed to the library as ZQ_LOG_FILE (empty: the default beside the host)
  bool selectDevice = false;  // show the device selection (text form) at start
  std::string script;  // an automation script the library runs (its test tools)
  std::string soundWav;  // the WAV file the library's sound goes to (ZQ_SOUND_WAV)
  int starts = 1;  // how many times the host starts and stops the library
  int windowX = 0, windowY = 0;  // --window-position, when windowPositioned
  bool windowPositioned = false;
  std::string matchScreenshot;  // the networked match's picture the host drew (PNG)
};

class SampleZarn final : public IZarn {
 public:
  explicit SampleZarn(const SampleConfig& config) : mConfig(config) {}

  int exitRequests = 0;
  int state = 0;
  // A networked match began (the library named the local user's side) and
  // the library has not yet said it is over.
  bool networkedMatch = false;
  // The library ended the networked match this frame: the host, as a game
  // does at its match's end, gives the screen back (IVoro::SignalEndGame).
  bool matchOver = false;
  // The host reported the networked match that runs or just ended (a
  // match is reported once, at the first of its ends the host sees).
  bool matchReported = false;
  int frame = 0;  // the frame the host is pumping

  void Unused0() override {}
  int GetState() override { return state; }
  void SetState(int s) override;
  void SetOpponentAddresses(const char* external, const char* internal) override;
  void PlaySoundEffect(const char* name) override;
  void SetUserName(const char* name, uint8_t isLocal) override;
  void SetUserStat(const char* text, uint8_t isLocal) override;
  void SetUserStatTriple(const char* text, uint8_t isLocal) override;
  void SetUserStatValue(int value, uint8_t isLocal) override;
  void SetLocalUserIsHost(uint8_t isHost) override;
  void SetSessionFlag(int flag) override;
  void Unused11() override {}
  void SetTeam(int, int) override {}
  void SetLeague(int, int) override {}
  void SetJersey(int, int) override {}
  void SetOLMatch(int) override {}
  void GetLeagues(char* buffer) override;
  void GetTeams(int leagueId, char* buffer) override;
  void GetTeamName(char* buffer, int teamId) override;
  void SetBooking(int) override {}
  void SetInjury(int) override {}
  void SetDifficulty(int) override {}
  void SetGameLength(int) override {}
  void GetUserName(char* buffer, int size) override { Fill(buffer, size, mConfig.userName); }
  void GetPassword(char* buffer, int size) override { Fill(buffer, size, mConfig.password); }
  void GetPersona(char* buffer, int size) override { Fill(buffer, size, mConfig.persona); }
  void GetLocality(char* buffer, int size) override { Fill(buffer, size, mConfig.locality); }
  void GetServerFormVersion(char* buffer, int size) override { Fill(buffer, size, mConfig.serverVersion); }
  void GetServerFormURL(char* buffer, int size) override { Fill(buffer, size, mConfig.serverUrl); }
#if ZQ_ZARN_RELEASE_REVISION
  void GetServerVersion2(char* buffer, int size) override { Fill(buffer, size, mConfig.serverVersion); }
  void GetServerURL2(char* buffer, int size) override { Fill(buffer, size, mConfig.serverUrl); }
#endif
  bool IsRosterCurrent(const char*) override { return true; }
  bool IsFormCurrent(const char*) override { return true; }
  void* AllocateRosterBuffer(int) override { return nullptr; }
  bool StoreRoster(const char*, const char*, const void*, int) override { return false; }
  bool StoreForm(const char*, const char*, const void*, int) override { return false; }
  void FreeRosterBuffer() override {}
  void GetSummaryHero(int, int, char* player, char* team, int* overall, int* form) override;
  void GetSummaryGem(int l, int i, char* player, char* team, int* overall, int* form) override {
    GetSummaryHero(l, i, player, team, overall, form);
  }
  void GetSummaryHotPlayer(int l, int i, char* player, char* team, int* overall, int* form) override {
    GetSummaryHero(l, i, player, team, overall, form);
  }
  void GetSummaryColdPlayer(int l, int i, char* player, char* team, int* overall, int* form) override {
    GetSummaryHero(l, i, player, team, overall, form);
  }
  void GetSummaryTopTeam(int, int, char* team, char* league) override;
  void GetSummaryFormDistribution(int, int, char* name, int* number, int* total, int* colour) override;
  int GetSummaryFormChanges(int) override { return 0; }
  int GetSummaryLeagueId(int index) override { return index + 1; }
  int GetSummaryLeagueCount() override { return 1; }
  int GetProfileFavTeam() override { return 1; }
  int GetLeagueForTeam(int) override { return 1; }
  void SetSaveGameRoster(uint8_t) override {}
  void SetSaveGameForm(uint8_t) override {}
  bool GetFormAvailable(int) override { return false; }
  void SetFormUsage(int, int, uint16_t) override {}
  int GetTeamPrestige(int) override { return 3; }
  void GetLanguage(char* buffer, int size) override { Fill(buffer, size, mConfig.language); }
#if ZQ_ZARN_RELEASE_REVISION
  bool UseProductionServer() override { return false; }
#endif
  bool IsControllerInputBlocked() override { return false; }
  void GetInputEvents(int* count, void** events) override;
  int GetPendingKey() override { return TakeTypedKey(); }
  void GetDisplaySize(unsigned* width, unsigned* height, int* ignored) override;

 private:
  static void Fill(char* buffer, int size, const std::string& text);
  static const char* Side(uint8_t isLocal);
  const SampleConfig& mConfig;
};
