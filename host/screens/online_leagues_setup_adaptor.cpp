/*
 * Answers the online-league screens' list queries from two sources: logos and trophies from the
 * host's roster, leagues, teams and prestige from the game. The league and team lists come from
 * the helpers shared with the match set-up adaptor, called with this screen's own keys and limits.
 * The adaptor keeps no state between calls.
 */
#include "host/screens/online_leagues_setup_adaptor.h"

#include "host/framework/zarn_link.h"
#include "host/game/roster.h"
#include "host/screens/game_setup_adaptor.h"
#include "kiv/script/value/kiv_value.h"

namespace Voro {
namespace {

// A plain function because ScreenIndexedList is given one, while GetLogoName needs the roster
// instance; TrophyName exists for the same reason.
char* LogoName(int32_t index, char* buffer, int32_t size) {
  return RosterHandler::GetInstance().GetLogoName(index, buffer, size);
}

char* TrophyName(int32_t index, char* buffer, int32_t size) {
  return RosterHandler::GetInstance().GetTrophyName(index, buffer, size);
}

}  // namespace

void OnlineLeaguesSetupAdaptor::RegisterMethods() {
  // The five rows match kMethodCount, which the constructor gives to the base class; change both
  // together.
  static const ScreenMethod kMethods[] = {
      {"GetLogoList", sMethod_GetLogoList},     {"GetTrophyList", sMethod_GetTrophyList},
      {"GetLeagueList", sMethod_GetLeagueList}, {"GetTeamList", sMethod_GetTeamList},
      {"GetTeamPrestige", sMethod_GetTeamPrestige},
  };
  RegisterTable(kMethods);
}

KivValue* OnlineLeaguesSetupAdaptor::sMethod_GetLogoList(KivValue*, int32_t count) {
  return ScreenIndexedList(RosterHandler::GetInstance().GetNumberOfLogoEntries(), kMaxLogos, "logoID", "logoName",
                           LogoName);
}

KivValue* OnlineLeaguesSetupAdaptor::sMethod_GetTrophyList(KivValue*, int32_t count) {
  return ScreenIndexedList(RosterHandler::GetInstance().GetNumberOfTrophyEntries(), kMaxTrophies, "trophyID",
                           "trophyName", TrophyName);
}

KivValue* OnlineLeaguesSetupAdaptor::sMethod_GetLeagueList(KivValue*, int32_t count) { return GameLeagueList(kMaxLeagues); }

KivValue* OnlineLeaguesSetupAdaptor::sMethod_GetTeamList(KivValue*, int32_t count) {
  KivValue* league = ScreenParam(count, 0);
  // Without a league the game is not asked at all, and the script still gets an array it can loop
  // over.
  if (league == nullptr) return ScreenArray(0, nullptr);
  return GameTeamList(league->toInteger(), "teamOLID", "teamOLName", true, kMaxTeams);
}

KivValue* OnlineLeaguesSetupAdaptor::sMethod_GetTeamPrestige(KivValue*, int32_t count) {
  KivValue* team = ScreenParam(count, 0);
  IZarn* zarn = GetZarnInterface();
  // The game is asked only when it and the team argument exist; otherwise the prestige is 0.
  return ScreenInteger(zarn != nullptr && team != nullptr ? zarn->GetTeamPrestige(team->toInteger()) : 0);
}

}  // namespace Voro
