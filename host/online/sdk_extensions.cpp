// Every extension has one line in each function below (and one include),
// written in place of the empty line under the extension's name; an
// extension not in this build leaves its line empty. The names keep the
// lines apart, so that extensions land independently of each other.
#include "host/online/sdk_extensions.h"

// The extensions' headers, one line each.
// career:
#include "quib/extensions/career/career_facade_concrete.h"
#include "quibinterface/extensions/career/quib_career_facade_concrete.h"
// rosters:

// net radio:

// gamecast:

// online leagues:
#include "host/online/online_leagues_host.h"
// interactive leagues:

namespace Voro {

void CreateSdkExtensionFacades() {
  // career:
  Quib::CareerFacadeConcrete::CreateFacade();
  // rosters:

  // net radio:

  // gamecast:

  // online leagues:
  CreateOnlineLeaguesExtension();
  // interactive leagues:
  CreateInteractiveLeaguesExtension();
}

void DestroySdkExtensionFacades() {
  // rosters:

  // career:
  Quib::CareerFacadeConcrete::DestroyFacade();
  // net radio:

  // gamecast:

  // online leagues:
  DestroyOnlineLeaguesExtension();
  // interactive leagues:
  DestroyInteractiveLeaguesExtension();
}

void CreateExtensionBindings() {
  // rosters:

  // career:
  QuibCareerFacadeConcrete::CreateFacade();
  // gamecast:

  // online leagues:
  CreateOnlineLeaguesBinding();
  // interactive leagues:
  CreateInteractiveLeaguesBinding();
}

void DestroyExtensionBindings() {
  // gamecast:

  // career:
  QuibCareerFacadeConcrete::DestroyFacade();
  // rosters:

  // online leagues:
  DestroyOnlineLeaguesBinding();
  // interactive leagues:
  DestroyInteractiveLeaguesBinding();
}

}  // namespace Voro
