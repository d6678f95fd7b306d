// Test helper: a game whose callback object answers every slot with
// nothing in particular, except the input it is given to hand over (key
// events, a pending key, whether controller input is blocked) and a display
// of 800 by 600.
#pragma once

#include <cstdint>
#include <cstdio>

#include "host/shell/voro_interfaces.h"

namespace zqtest {

// Stands in for the game behind the IZarn interface, with fixed answers and a few that the test
// chooses. The test writes the public fields, and the next call that uses one reads its current
// value, so answers can change between calls. Nearly all setters drop their arguments; SetState
// alone records its call.
class QuietZarn final : public IZarn {
 public:
  int setStateCalls = 0;
  int lastSetState = -1;
  // Independent of SetState: after SetState(5), lastSetState is 5 but GetState still answers what
  // the test put here.
  int state = 0;  // what GetState answers
  const char* teamName = "";  // what GetTeamName writes
  // Raw event bytes, 1800 in all. The test fills them and sets eventCount itself; neither is
  // derived from the other.
  uint8_t events[6 * 300] = {};
  int eventCount = 0;
  int pendingKey = 0;
  const char* language = "";  // the game's language code
  bool blocked = false;
  void Unused0() override {}
  int GetState() override { return state; }
  void SetState(int s) override {
    ++setStateCalls;
    lastSetState = s;
  }
  void SetOpponentAddresses(const char*, const char*) override {}
  void PlaySoundEffect(const char*) override {}
  void SetUserName(const char*, uint8_t) override {}
  void SetUserStat(const char*, uint8_t) override {}
  void SetUserStatTriple(const char*, uint8_t) override {}
  void SetUserStatValue(int, uint8_t) override {}
  void SetLocalUserIsHost(uint8_t) override {}
  void SetSessionFlag(int) override {}
  void Unused11() override {}
  void SetTeam(int, int) override {}
  void SetLeague(int, int) override {}
  void SetJersey(int, int) override {}
  void SetOLMatch(int) override {}
  // Writing the terminator makes the caller's buffer read as an empty string instead of its old
  // contents, so it must hold at least one byte.
  void GetLeagues(char* b) override { b[0] = 0; }
  void GetTeams(int, char* b) override { b[0] = 0; }
  // The game writes the whole name: up to 1024 characters.
  void GetTeamName(char* b, int) override { snprintf(b, 1024, "%s", teamName); }
  void SetBooking(int) override {}
  void SetInjury(int) override {}
  void SetDifficulty(int) override {}
  void SetGameLength(int) override {}
  void GetUserName(char* b, int) override { b[0] = 0; }
  void GetPassword(char* b, int) override { b[0] = 0; }
  void GetPersona(char* b, int) override { b[0] = 0; }
  void GetLocality(char* b, int) override { b[0] = 0; }
  void GetServerFormVersion(char* b, int) override { b[0] = 0; }
  void GetServerFormURL(char* b, int) override { b[0] = 0; }
#if ZQ_ZARN_RELEASE_REVISION
  // With override, these compile only if IZarn declares them, so the condition here has to agree
  // with the interface's.
  void GetServerVersion2(char* b, int) override { b[0] = 0; }
  void GetServerURL2(char* b, int) override { b[0] = 0; }
#endif
  bool IsRosterCurrent(const char*) override { return true; }
  bool IsFormCurrent(const char*) override { return true; }
  // No buffer is ever handed out, which is why FreeRosterBuffer has nothing to release.
  void* AllocateRosterBuffer(int) override { return nullptr; }
  bool StoreRoster(const char*, const char*, const void*, int) override { return false; }
  bool StoreForm(const char*, const char*, const void*, int) override { return false; }
  void FreeRosterBuffer() override {}
  // Unlike the name getters, the summary getters with output pointers write nothing, so the
  // caller's variables keep their earlier values.
  void GetSummaryHero(int, int, char*, char*, int*, int*) override {}
  void GetSummaryGem(int, int, char*, char*, int*, int*) override {}
  void GetSummaryHotPlayer(int, int, char*, char*, int*, int*) override {}
  void GetSummaryColdPlayer(int, int, char*, char*, int*, int*) override {}
  void GetSummaryTopTeam(int, int, char*, char*) override {}
  void GetSummaryFormDistribution(int, int, char*, int*, int*, int*) override {}
  int GetSummaryFormChanges(int) override { return 0; }
  int GetSummaryLeagueId(int) override { return 0; }
  int GetSummaryLeagueCount() override { return 0; }
  int GetProfileFavTeam() override { return 0; }
  int GetLeagueForTeam(int) override { return 0; }
  void SetSaveGameRoster(uint8_t) override {}
  void SetSaveGameForm(uint8_t) override {}
  bool GetFormAvailable(int) override { return false; }
  void SetFormUsage(int, int, uint16_t) override {}
  int GetTeamPrestige(int) override { return 0; }
  // Bounded by the caller's size: "english" with a size of 3 arrives as "en".
  void GetLanguage(char* b, int size) override { snprintf(b, size_t(size), "%s", language); }
#if ZQ_ZARN_RELEASE_REVISION
  bool UseProductionServer() override { return false; }
#endif
  bool IsControllerInputBlocked() override { return blocked; }
  // Hands out the array itself, not a copy, or null when the count is 0. Reading consumes nothing:
  // each call offers the same events until the test changes eventCount.
  void GetInputEvents(int* count, void** out) override {
    *count = eventCount;
    *out = eventCount ? events : nullptr;
  }
  // The key stays pending after it is read; the test resets it.
  int GetPendingKey() override { return pendingKey; }
  // The third output is left unwritten.
  void GetDisplaySize(unsigned* w, unsigned* h, int*) override {
    *w = 800;
    *h = 600;
  }
};

}  // namespace zqtest
