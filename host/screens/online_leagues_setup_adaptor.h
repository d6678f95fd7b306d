// "OnlineLeaguesSetupAdaptor": the lists of the screens on which a user
// creates or joins an online league: logos and trophies from the host's
// roster texts, the game's leagues and teams, a team's prestige.
#pragma once

#include "host/screens/screen_adaptor.h"

namespace Voro {

class OnlineLeaguesSetupAdaptor : public ScreenAdaptor<OnlineLeaguesSetupAdaptor> {
 public:
  static constexpr int32_t kMethodCount = 5;
  static constexpr int32_t kMaxLogos = 64;
  static constexpr int32_t kMaxTrophies = 32;
  static constexpr int32_t kMaxLeagues = 41;
  static constexpr int32_t kMaxTeams = 30;

  OnlineLeaguesSetupAdaptor() : ScreenAdaptor(kMethodCount) {}
  const char* GetExtObjectName() override { return "OnlineLeaguesSetupAdaptor"; }
  void RegisterMethods() override;

 private:
  static KivValue* sMethod_GetLogoList(KivValue*, int32_t);
  static KivValue* sMethod_GetTrophyList(KivValue*, int32_t);
  static KivValue* sMethod_GetLeagueList(KivValue*, int32_t);
  static KivValue* sMethod_GetTeamList(KivValue*, int32_t);
  static KivValue* sMethod_GetTeamPrestige(KivValue*, int32_t);
};

}  // namespace Voro
