// "GameSetupAdaptor": the match set-up screens. Lists the game's leagues
// and teams and the host's sample teams and jerseys, and hands the user's
// choices to the game; the chosen teams and jerseys are also kept for the
// sample field.
#pragma once

#include "host/screens/screen_adaptor.h"

namespace Voro {

class GameSetupAdaptor : public ScreenAdaptor<GameSetupAdaptor> {
 public:
  static constexpr int32_t kMethodCount = 21;
  static constexpr int32_t kMaxLeagues = 41;
  static constexpr int32_t kMaxLeagueTeams = 46;
  static constexpr int32_t kMaxHostTeams = 32;

  GameSetupAdaptor() : ScreenAdaptor(kMethodCount) {}
  const char* GetExtObjectName() override { return "GameSetupAdaptor"; }
  void RegisterMethods() override;

 private:
  static KivValue* sMethod_GetZARNLeagues(KivValue*, int32_t);
  static KivValue* sMethod_SetZARNLeague(KivValue*, int32_t);
  static KivValue* sMethod_GetZARNTeams(KivValue*, int32_t);
  static KivValue* sMethod_GetZARNTeamName(KivValue*, int32_t);
  static KivValue* sMethod_GetTeamPrestige(KivValue*, int32_t);
  static KivValue* sMethod_GetTeams(KivValue*, int32_t);
  static KivValue* sMethod_GetJerseys(KivValue*, int32_t);
  static KivValue* sMethod_SetTeam(KivValue*, int32_t);
  static KivValue* sMethod_SetJersey(KivValue*, int32_t);
  static KivValue* sMethod_GetTeamName(KivValue*, int32_t);
  static KivValue* sMethod_SetOLMatch(KivValue*, int32_t);
  static KivValue* sMethod_SetZARNBooking(KivValue*, int32_t);
  static KivValue* sMethod_SetZARNInjury(KivValue*, int32_t);
  static KivValue* sMethod_SetZARNDifficulty(KivValue*, int32_t);
  static KivValue* sMethod_SetZARNGameLength(KivValue*, int32_t);
  static KivValue* sMethod_GetFormAvailable(KivValue*, int32_t);
  static KivValue* sMethod_SetFormUsage(KivValue*, int32_t);
  static KivValue* sMethod_GetProfileFavTeam(KivValue*, int32_t);
  static KivValue* sMethod_GetLeagueForTeam(KivValue*, int32_t);
  static KivValue* sMethod_SetSaveGameRoster(KivValue*, int32_t);
  static KivValue* sMethod_SetSaveGameForm(KivValue*, int32_t);
};

// The league and team lists the set-up screens share with the
// online-leagues set-up screen.
KivValue* GameLeagueList(int32_t capacity);
KivValue* GameTeamList(int32_t league, const char* idKey, const char* nameKey, bool numericId, int32_t capacity);
// A host sample team's name by its roster index.
char* HostTeamName(int32_t index, char* buffer, int32_t size);

}  // namespace Voro
