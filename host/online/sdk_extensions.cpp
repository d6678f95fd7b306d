// Every extension has one line in each function below (and one include),
// written in place of the empty line under the extension's name; an
// extension without a module leaves its line empty. The names keep the
// lines apart, so that extensions land independently of each other.
#include "host/online/sdk_extensions.h"

// The extensions' headers, one line each.
// career:
#include "quib/extensions/career/career_facade_concrete.h"
#include "quibinterface/extensions/career/quib_career_facade_concrete.h"
// rosters:
#include "host/online/rosters_game_facade.h"
// net radio:
#include "host/online/net_radio_game_facade.h"
// gamecast:
#include "host/online/gamecast_game_facade.h"
// online leagues:
#include "host/online/online_leagues_host.h"
// interactive leagues:

namespace Voro {

void CreateSdkExtensionFacades() {
  // career:
  Quib::CareerFacadeConcrete::CreateFacade();
  // rosters:
  CreateRostersSdkFacade();
  // net radio:
  CreateNetRadioSdkFacade();
  // gamecast:
  CreateGamecastSdkFacade();
  // online leagues:
  CreateOnlineLeaguesExtension();
  // interactive leagues:
  CreateInteractiveLeaguesExtension();
}

void DestroySdkExtensionFacades() {
  // rosters:
  Quib::RostersFacadeConcrete::DestroyFacade();
  // career:
  Quib::CareerFacadeConcrete::DestroyFacade();
  // net radio:
  Quib::NetRadioFacadeConcrete::DestroyFacade();
  // gamecast:
  Quib::GamecastFacadeConcrete::DestroyFacade();
  // online leagues:
  DestroyOnlineLeaguesExtension();
  // interactive leagues:
  DestroyInteractiveLeaguesExtension();
}

void CreateExtensionBindings() {
  // rosters:
  QuibRostersFacadeConcrete::CreateFacade();
  // career:
  QuibCareerFacadeConcrete::CreateFacade();
  // gamecast:
  QuibGamecastFacadeConcrete::CreateFacade();
  // online leagues:
  CreateOnlineLeaguesBinding();
  // interactive leagues:
  CreateInteractiveLeaguesBinding();
}

void DestroyExtensionBindings() {
  // gamecast:
  QuibGamecastFacadeConcrete::DestroyFacade();
  // career:
  QuibCareerFacadeConcrete::DestroyFacade();
  // rosters:
  QuibRostersFacadeConcrete::DestroyFacade();
  // online leagues:
  DestroyOnlineLeaguesBinding();
  // interactive leagues:
  DestroyInteractiveLeaguesBinding();
}

}  // namespace Voro
