/*
 * Gives the match set-up scripts a table of static functions over two sources: the game behind
 * GetZarnInterface and the host's own roster. Arguments are fetched through ScreenParam by count
 * and position. Functions that need the game ask for its interface anew and accept null: a query
 * then passes on blank text, zero or false, and a setter tells the game nothing. SetTeam and
 * SetJersey also write to the host's location table, with or without a game. The league and team
 * list helpers are free functions because the online-leagues adaptor calls them too.
 */
#include "host/screens/game_setup_adaptor.h"

#include "host/framework/zarn_link.h"
#include "host/game/match_signals.h"
#include "host/game/roster.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_value.h"

namespace Voro {
namespace {

// Room for a host team's name and its terminator, so GetTeamName gives the script 63 characters at
// most.
constexpr int32_t kHostNameSize = 64;

// The side the game numbers: 0 for a non-zero first argument.
int32_t SideOf(int32_t first) { return first != 0 ? 0 : 1; }

// Calls the game with one integer argument when the argument is there.
template <typename Call>
KivValue* WithInt(int32_t count, const char* missing, Call call) {
  // The caller's message goes to ScreenParam, so a setter can name its own parameter when it is
  // missing. The script gets undefined whether or not the game was called.
  KivValue* value = ScreenParam(count, 0, missing);
  IZarn* zarn = GetZarnInterface();
  if (value != nullptr && zarn != nullptr) call(zarn, value->toInteger());
  return ScreenUndefined();
}

}  // namespace

KivValue* GameLeagueList(int32_t capacity) {
  // Zeroed so that without a game ScreenGameList still reads a terminated text rather than
  // whatever was on the stack.
  char text[kGameListSize] = {};
  if (IZarn* zarn = GetZarnInterface()) zarn->GetLeagues(text);
  return ScreenGameList(text, "leagueID", "leagueName", false, capacity);
}

// The same game text serves two screens that want different entries: the set-up screens ask for
// teamID and teamName with numericId false, the online-leagues screen for teamOLID and teamOLName
// with it true.
KivValue* GameTeamList(int32_t league, const char* idKey, const char* nameKey, bool numericId, int32_t capacity) {
  char text[kGameListSize] = {};
  if (IZarn* zarn = GetZarnInterface()) zarn->GetTeams(league, text);
  return ScreenGameList(text, idKey, nameKey, numericId, capacity);
}

// Has the shape ScreenIndexedList takes for its naming function, so GetTeams passes it as it
// stands; GetTeamName calls it directly for one index.
char* HostTeamName(int32_t index, char* buffer, int32_t size) {
  RosterMember member;
  RosterHandler::GetInstance().GetTeamMember(&member, index);
  return member.GetName(buffer, size);
}

void GameSetupAdaptor::RegisterMethods() {
  // Static, so the rows outlive this call. A new method needs a row here, a declaration in the
  // header and a higher kMethodCount, which the constructor hands to the base class; the 21 rows
  // match it now.
  static const ScreenMethod kMethods[] = {
      {"GetZARNLeagues", sMethod_GetZARNLeagues},
      {"SetZARNLeague", sMethod_SetZARNLeague},
      {"GetZARNTeams", sMethod_GetZARNTeams},
      {"GetZARNTeamName", sMethod_GetZARNTeamName},
      {"GetTeamPrestige", sMethod_GetTeamPrestige},
      {"GetTeams", sMethod_GetTeams},
      {"GetJerseys", sMethod_GetJerseys},
      {"SetTeam", sMethod_SetTeam},
      {"SetJersey", sMethod_SetJersey},
      {"GetTeamName", sMethod_GetTeamName},
      {"SetOLMatch", sMethod_SetOLMatch},
      {"SetZARNBooking", sMethod_SetZARNBooking},
      {"SetZARNInjury", sMethod_SetZARNInjury},
      {"SetZARNDifficulty", sMethod_SetZARNDifficulty},
      {"SetZARNGameLength", sMethod_SetZARNGameLength},
      {"GetFormAvailable", sMethod_GetFormAvailable},
      {"SetFormUsage", sMethod_SetFormUsage},
      {"GetProfileFavTeam", sMethod_GetProfileFavTeam},
      {"GetLeagueForTeam", sMethod_GetLeagueForTeam},
      {"SetSaveGameRoster", sMethod_SetSaveGameRoster},
      {"SetSaveGameForm", sMethod_SetSaveGameForm},
  };
  RegisterTable(kMethods);
}

KivValue* GameSetupAdaptor::sMethod_GetZARNLeagues(KivValue*, int32_t count) { return GameLeagueList(kMaxLeagues); }

KivValue* GameSetupAdaptor::sMethod_SetZARNLeague(KivValue*, int32_t count) {
  KivValue* home = ScreenParam(count, 0);
  KivValue* league = ScreenParam(count, 1);
  IZarn* zarn = GetZarnInterface();
  // The home argument may be a number or a boolean: non-zero or true gives 0, otherwise 1. The ||
  // is evaluated before the ?:, so both tests decide together. The order also turns round: script
  // arguments (1, 13) become SetLeague(13, 0).
  if (home != nullptr && league != nullptr && zarn != nullptr)
    zarn->SetLeague(league->toInteger(), home->toInteger() != 0 || home->toBool() ? 0 : 1);
  return ScreenUndefined();
}

KivValue* GameSetupAdaptor::sMethod_GetZARNTeams(KivValue*, int32_t count) {
  KivValue* league = ScreenParam(count, 0);
  // A missing league is asked for as league 0, while the online-leagues GetTeamList answers the
  // same case with an empty array.
  return GameTeamList(league != nullptr ? league->toInteger() : 0, "teamID", "teamName", false, kMaxLeagueTeams);
}

KivValue* GameSetupAdaptor::sMethod_GetZARNTeamName(KivValue*, int32_t count) {
  KivValue* team = ScreenParam(count, 0);
  char text[kGameListSize] = {};
  if (IZarn* zarn = GetZarnInterface(); zarn != nullptr && team != nullptr) zarn->GetTeamName(text, team->toInteger());
  // Ends the text whatever the game wrote, so ScreenString stops inside the buffer.
  text[kGameListSize - 1] = '\0';
  return ScreenString(text);
}

KivValue* GameSetupAdaptor::sMethod_GetTeamPrestige(KivValue*, int32_t count) {
  KivValue* team = ScreenParam(count, 0);
  IZarn* zarn = GetZarnInterface();
  // Without a game or an argument the answer is 0, which the script cannot tell from a real
  // prestige of 0.
  return ScreenInteger(zarn != nullptr && team != nullptr ? zarn->GetTeamPrestige(team->toInteger()) : 0);
}

KivValue* GameSetupAdaptor::sMethod_GetTeams(KivValue*, int32_t count) {
  return ScreenIndexedList(RosterHandler::GetInstance().GetNumberOfEntries(), kMaxHostTeams, "teamID", "teamName",
                           HostTeamName);
}

KivValue* GameSetupAdaptor::sMethod_GetJerseys(KivValue*, int32_t count) {
  // The position is the jerseyID handed to the script: 0 for home, 1 for away. Reordering the
  // texts would change what the ids mean.
  static const char* const kJerseys[] = {"VORO_HOME_JERSEY", "VORO_AWAY_JERSEY"};
  KivValue* entries[2] = {};
  for (int32_t i = 0; i < 2; ++i) {
    KivObject* entry = ScreenObject();
    ScreenSet(entry, "jerseyID", ScreenInteger(i));
    ScreenSet(entry, "jerseyName", ScreenString(kJerseys[i]));
    entries[i] = entry;
  }
  return ScreenArray(2, entries);
}

// The slot indexes a table of four: other slots are not stored (the game
// still hears of the choice).
KivValue* GameSetupAdaptor::sMethod_SetTeam(KivValue*, int32_t count) {
  KivValue* slot = ScreenParam(count, 0);
  KivValue* team = ScreenParam(count, 1);
  // Both arguments are checked before anything is written, so an incomplete call changes neither
  // the table nor the game.
  if (slot == nullptr || team == nullptr) return ScreenUndefined();
  const int32_t location = slot->toInteger();
  // SetLocationTeam writes team and jersey together, so the slot's present jersey is read back and
  // passed along; otherwise choosing a team would overwrite it. Negative slots are kept out
  // because the cast would turn -1 into 4294967295.
  if (location >= 0) SetLocationTeam(static_cast<uint32_t>(location), team->toInteger(), GetLocationJersey(location));
  // Four host slots fold into the game's two sides: slot 0 gives side 1 and the other slots side
  // 0. Team 7 in slot 2 becomes SetTeam(7, 0).
  if (IZarn* zarn = GetZarnInterface()) zarn->SetTeam(team->toInteger(), SideOf(location));
  return ScreenUndefined();
}

KivValue* GameSetupAdaptor::sMethod_SetJersey(KivValue*, int32_t count) {
  KivValue* slot = ScreenParam(count, 0);
  KivValue* jersey = ScreenParam(count, 1);
  if (slot == nullptr || jersey == nullptr) return ScreenUndefined();
  const int32_t location = slot->toInteger();
  // The counterpart of SetTeam: here the slot's team is read back and kept while the jersey
  // changes, so the script may make the two choices in either order.
  if (location >= 0) SetLocationTeam(static_cast<uint32_t>(location), GetLocationTeam(location), jersey->toInteger());
  if (IZarn* zarn = GetZarnInterface()) zarn->SetJersey(jersey->toInteger(), SideOf(location));
  return ScreenUndefined();
}

KivValue* GameSetupAdaptor::sMethod_GetTeamName(KivValue*, int32_t count) {
  KivValue* team = ScreenParam(count, 0);
  char text[kHostNameSize] = {};
  if (team != nullptr) HostTeamName(team->toInteger(), text, kHostNameSize);
  text[kHostNameSize - 1] = '\0';
  return ScreenString(text);
}

KivValue* GameSetupAdaptor::sMethod_SetOLMatch(KivValue*, int32_t count) {
  // The lambda captures nothing and checks nothing: WithInt calls it only once it has both a game
  // and a value. The other one-integer setters below rely on the same.
  return WithInt(count, kMissingParameter, [](IZarn* zarn, int32_t value) { zarn->SetOLMatch(value); });
}

KivValue* GameSetupAdaptor::sMethod_SetZARNBooking(KivValue*, int32_t count) {
  return WithInt(count, "Expected Booking parameter is missing.", [](IZarn* zarn, int32_t value) { zarn->SetBooking(value); });
}

KivValue* GameSetupAdaptor::sMethod_SetZARNInjury(KivValue*, int32_t count) {
  return WithInt(count, "Expected Injury parameter is missing.", [](IZarn* zarn, int32_t value) { zarn->SetInjury(value); });
}

KivValue* GameSetupAdaptor::sMethod_SetZARNDifficulty(KivValue*, int32_t count) {
  return WithInt(count, "Expected Difficulty parameter is missing.",
                 [](IZarn* zarn, int32_t value) { zarn->SetDifficulty(value); });
}

KivValue* GameSetupAdaptor::sMethod_SetZARNGameLength(KivValue*, int32_t count) {
  return WithInt(count, kMissingParameter, [](IZarn* zarn, int32_t value) { zarn->SetGameLength(value); });
}

KivValue* GameSetupAdaptor::sMethod_GetFormAvailable(KivValue*, int32_t count) {
  KivValue* value = ScreenParam(count, 0);
  IZarn* zarn = GetZarnInterface();
  // The tests run left to right, so the game is asked only when it and the argument exist;
  // otherwise the form counts as not available.
  return ScreenBoolean(zarn != nullptr && value != nullptr && zarn->GetFormAvailable(value->toInteger()));
}

KivValue* GameSetupAdaptor::sMethod_SetFormUsage(KivValue*, int32_t count) {
  KivValue* a = ScreenParam(count, 0);
  KivValue* b = ScreenParam(count, 1);
  KivValue* use = ScreenParam(count, 2);
  IZarn* zarn = GetZarnInterface();
  // All three arguments are required. The flag leaves the script as a boolean and reaches the game
  // as 1 or 0.
  if (a != nullptr && b != nullptr && use != nullptr && zarn != nullptr)
    zarn->SetFormUsage(a->toInteger(), b->toInteger(), use->toBool() ? 1 : 0);
  return ScreenUndefined();
}

KivValue* GameSetupAdaptor::sMethod_GetProfileFavTeam(KivValue*, int32_t count) {
  IZarn* zarn = GetZarnInterface();
  return ScreenInteger(zarn != nullptr ? zarn->GetProfileFavTeam() : 0);
}

KivValue* GameSetupAdaptor::sMethod_GetLeagueForTeam(KivValue*, int32_t count) {
  KivValue* team = ScreenParam(count, 0);
  IZarn* zarn = GetZarnInterface();
  return ScreenInteger(zarn != nullptr && team != nullptr ? zarn->GetLeagueForTeam(team->toInteger()) : 0);
}

KivValue* GameSetupAdaptor::sMethod_SetSaveGameRoster(KivValue*, int32_t count) {
  KivValue* flag = ScreenParam(count, 0);
  // A missing flag leaves the game's setting as it was instead of clearing it; SetSaveGameForm
  // does the same.
  if (IZarn* zarn = GetZarnInterface(); zarn != nullptr && flag != nullptr) zarn->SetSaveGameRoster(flag->toBool());
  return ScreenUndefined();
}

KivValue* GameSetupAdaptor::sMethod_SetSaveGameForm(KivValue*, int32_t count) {
  KivValue* flag = ScreenParam(count, 0);
  if (IZarn* zarn = GetZarnInterface(); zarn != nullptr && flag != nullptr) zarn->SetSaveGameForm(flag->toBool());
  return ScreenUndefined();
}

}  // namespace Voro
