// Process-wide state around the match of the sample game: the end-of-match
// flag, the field the field screen shows, and the teams and jerseys the
// game-setup screen chose for the four sides.
#pragma once

#include <cstdint>

namespace Voro {

class Field;

// Stores the flag, clears the game-owns-the-screen flag and ends the match
// of the field screen's field, when it has one.
void SignalEndOfMatch(bool ended);
bool IsEndOfMatchSignalled();
// Only clears the flag (a field that goes does this).
void ClearEndOfMatch();

// The field the field screen shows (null: none).
void SetScreenField(Field* field);
Field* GetScreenField();

// The player whose link went during the networked match now ending (lost,
// silent too long, or closed with no word of leaving): the match's report
// marks that player as disconnected. Empty when nobody vanished; a new
// networked match forgets it, and so does taking it.
void NoteVanishedPlayer(const char* name);
// Copies the name into `name` (`size` bytes) and forgets it; false when
// nobody vanished.
bool TakeVanishedPlayer(char* name, uint32_t size);

// The networked match now ending lost its lobby server, on this side or
// the peer's: its report says so ("END" = "LOST"), and the match counts for
// nobody. A new networked match forgets it, and so does taking it.
void NoteServerLost(bool lost);
bool TakeServerLost();

// Per side location 0 to 3; -1 when unset.
inline constexpr uint32_t kSideLocations = 4;
void SetLocationTeam(uint32_t location, int32_t team, int32_t jersey);
int32_t GetLocationTeam(uint32_t location);
int32_t GetLocationJersey(uint32_t location);

}  // namespace Voro
