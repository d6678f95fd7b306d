// Every extension has one line in each function below (and one include),
// written in place of the empty line under the extension's name; an
// extension not in this build leaves its line empty. The names keep the
// lines apart, so that extensions land independently of each other.
#include "host/online/sdk_extensions.h"

// The extensions' headers, one line each.
// career:

// rosters:

// net radio:

// gamecast:

// online leagues:

// interactive leagues:

namespace Voro {

void CreateSdkExtensionFacades() {
  // career:

  // rosters:

  // net radio:

  // gamecast:

  // online leagues:

  // interactive leagues:
}

void DestroySdkExtensionFacades() {
  // rosters:

  // career:

  // net radio:

  // gamecast:

  // online leagues:

  // interactive leagues:
}

void CreateExtensionBindings() {
  // rosters:

  // career:

  // gamecast:

  // online leagues:

  // interactive leagues:
}

void DestroyExtensionBindings() {
  // gamecast:

  // career:

  // rosters:

  // online leagues:

  // interactive leagues:
}

}  // namespace Voro
