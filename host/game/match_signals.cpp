/*
 * Keeps the match's signals in file-level variables that outlive any one field. The vanished name
 * and the server-lost flag are noted by one side and taken once by the other, while teams and the
 * screen field stay until set again. There is no locking here.
 */
#include "host/game/match_signals.h"

#include <cstdio>

#include "host/framework/screen_ownership.h"
#include "host/game/field.h"

namespace Voro {
namespace {

bool gEndOfMatch = false;
Field* gScreenField = nullptr;
char gVanishedPlayer[32] = {};
bool gServerLost = false;
int32_t gLocationTeams[kSideLocations] = {-1, -1, -1, -1};
int32_t gLocationJerseys[kSideLocations] = {-1, -1, -1, -1};

}  // namespace

void SignalEndOfMatch(bool ended) {
  // Stored before EndGame runs, so code called from there already sees the new value. EndGame is
  // called for false as well.
  gEndOfMatch = ended;
  SetGameOwnsScreen(false);
  if (gScreenField != nullptr) gScreenField->EndGame();
}

bool IsEndOfMatchSignalled() { return gEndOfMatch; }
void ClearEndOfMatch() { gEndOfMatch = false; }

void SetScreenField(Field* field) { gScreenField = field; }

void NoteVanishedPlayer(const char* name) {
  // Names longer than 31 characters are cut; null or an empty name clears the note.
  std::snprintf(gVanishedPlayer, sizeof gVanishedPlayer, "%s", name != nullptr ? name : "");
}

bool TakeVanishedPlayer(char* name, uint32_t size) {
  // A null or zero-sized buffer fails here without using up the stored name.
  if (gVanishedPlayer[0] == '\0' || name == nullptr || size == 0) return false;
  std::snprintf(name, size, "%s", gVanishedPlayer);
  gVanishedPlayer[0] = '\0';
  return true;
}
Field* GetScreenField() { return gScreenField; }

void NoteServerLost(bool lost) { gServerLost = lost; }

bool TakeServerLost() {
  const bool lost = gServerLost;
  gServerLost = false;
  return lost;
}

void SetLocationTeam(uint32_t location, int32_t team, int32_t jersey) {
  if (location >= kSideLocations) return;
  gLocationTeams[location] = team;
  gLocationJerseys[location] = jersey;
}

int32_t GetLocationTeam(uint32_t location) { return location < kSideLocations ? gLocationTeams[location] : -1; }
int32_t GetLocationJersey(uint32_t location) { return location < kSideLocations ? gLocationJerseys[location] : -1; }

}  // namespace Voro
