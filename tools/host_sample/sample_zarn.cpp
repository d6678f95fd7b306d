// The sample host's callback object.
#include "tools/host_sample/sample_zarn.h"

#include <cstdio>
#include <cstring>

#include "tools/host_sample/escape_key.h"

void SampleZarn::Fill(char* buffer, int size, const std::string& text) {
  if (!buffer || size <= 0) return;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
}

// The library sets the match state when the field screen starts a match and
// gives the game its state back when that match is over.
void SampleZarn::SetState(int s) {
  // The library asks to exit while Escape is held; the press that left the
  // match is no request to close the window (escape_key.h).
  if (s == zarn::kStateExit && EscapeThatLeftTheMatchHeld()) return;
  if (state == zarn::kStateMatchRunning && s != zarn::kStateMatchRunning && networkedMatch) {
    networkedMatch = false;
    matchOver = true;
  }
  state = s;
  if (s == zarn::kStateExit) ++exitRequests;
  std::printf("host: the library sets the game state to %d\n", s);
}

void SampleZarn::PlaySoundEffect(const char* name) {
  if (mConfig.verbosity >= platform::kVerbosityNotes) std::printf("host: sound effect %s at frame %d\n", name ? name : "(null)", frame);
}

// Whom the network game plays: what a game would show on its match screen.
const char* SampleZarn::Side(uint8_t isLocal) { return isLocal ? "local" : "opponent"; }

void SampleZarn::SetOpponentAddresses(const char* external, const char* internal) {
  std::printf("host: opponent address %s internal %s\n", external ? external : "", internal ? internal : "");
}

void SampleZarn::SetUserName(const char* name, uint8_t isLocal) {
  std::printf("host: %s user %s\n", Side(isLocal), name ? name : "");
}

void SampleZarn::SetUserStat(const char* text, uint8_t isLocal) {
  std::printf("host: %s statistic %s\n", Side(isLocal), text ? text : "");
}

void SampleZarn::SetUserStatTriple(const char* text, uint8_t isLocal) {
  std::printf("host: %s record %s\n", Side(isLocal), text ? text : "");
}

void SampleZarn::SetUserStatValue(int value, uint8_t isLocal) {
  std::printf("host: %s rating %d\n", Side(isLocal), value);
}

void SampleZarn::SetLocalUserIsHost(uint8_t isHost) {
  networkedMatch = true;
  matchReported = false;
  std::printf("host: the local user %s the game\n", isHost ? "hosts" : "joins");
}

void SampleZarn::SetSessionFlag(int flag) { std::printf("host: session flag %d\n", flag); }

void SampleZarn::GetLeagues(char* buffer) { Fill(buffer, zarn::kLeaguesSize, "1;Sample League;"); }
void SampleZarn::GetTeams(int, char* buffer) { Fill(buffer, zarn::kLeaguesSize, "1;Home;2;Away;"); }
void SampleZarn::GetTeamName(char* buffer, int teamId) { Fill(buffer, 64, teamId == 2 ? "Away" : "Home"); }

void SampleZarn::GetSummaryHero(int, int, char* player, char* team, int* overall, int* form) {
  Fill(player, 64, "Player");
  Fill(team, 64, "Home");
  if (overall) *overall = 70;
  if (form) *form = 3;
}

void SampleZarn::GetSummaryTopTeam(int, int, char* team, char* league) {
  Fill(team, 64, "Home");
  Fill(league, 64, "Sample League");
}

void SampleZarn::GetSummaryFormDistribution(int, int, char* name, int* number, int* total, int* colour) {
  Fill(name, 64, "Average");
  if (number) *number = 0;
  if (total) *total = 0;
  if (colour) *colour = 0;
}

void SampleZarn::GetInputEvents(int* count, void** events) {
  if (count) *count = 0;
  if (events) *events = nullptr;
}

void SampleZarn::GetDisplaySize(unsigned* width, unsigned* height, int* ignored) {
  if (width) *width = mConfig.width;
  if (height) *height = mConfig.height;
  if (ignored) *ignored = 0;
}
