/*
 * Holds the single set of developer switches and hooks, and passes the switches on to the SDK when
 * asked. Writing to the struct from GetRevealSwitches changes nothing in the SDK until
 * PublishRevealSwitches runs.
 */
#include "host/screens/reveal_switches.h"

#include "quib/content/stream/stream.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/weboffer/weboffer_environment.h"

namespace Voro {
namespace {
RevealSwitches gSwitches;
RevealHooks gHooks;
// Where the web offers read "weboffer.txt" while the local script is on.
char gLocalWebOfferScript[32768];
}  // namespace

RevealSwitches& GetRevealSwitches() { return gSwitches; }
void SetRevealHooks(const RevealHooks& hooks) { gHooks = hooks; }
const RevealHooks& GetRevealHooks() { return gHooks; }

void PublishRevealSwitches() {
  Quib::WebOfferTestSwitches& web = Quib::GetWebOfferTestSwitches();
  web.bUseLocalScript = gSwitches.webOfferLocalScript;
  // The buffer and its full size of 32768 bytes are handed over even while the local script is
  // off.
  web.pLocalScriptBuffer = gLocalWebOfferScript;
  web.uLocalScriptLength = sizeof gLocalWebOfferScript;
  web.bServerDown = gSwitches.webOfferServerDown;
  web.bServerTimeout = gSwitches.webOfferTimeout;
  web.bAlwaysNewOffers = gSwitches.webOfferAlwaysNewOffers;
  web.bUserCantPurchase = gSwitches.webOfferCannotPurchase;
  web.pGameNameOverride = gSwitches.webOfferGameCode;
  web.pPlatformOverride = gSwitches.webOfferPlatformCode;
  Quib::StreamThrottle::Set(gSwitches.throttleEnabled, static_cast<int32_t>(gSwitches.throttleRate));
  // The request works once: clearing it keeps a later publish, made for some unrelated switch,
  // from raising the disconnect again.
  if (gSwitches.networkRestartRequest) {
    Quib::FacadeConcrete::s_bSimulateIspDisconnect = true;
    gSwitches.networkRestartRequest = false;
  }
}

}  // namespace Voro
