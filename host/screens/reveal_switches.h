// The developer switches that the options menu's items change and other
// parts of the host and the SDK read. Game's thread only.
#pragma once

#include <cstdint>

namespace Voro {

struct RevealSwitches {
  static constexpr uint32_t kThrottleStep = 1024;
  static constexpr uint32_t kThrottleStart = 24576;

  bool kivTraces = false;
  bool netGameDistribution = true;
  bool thumbButtonNetKill = false;
  bool networkRestartRequest = false;
  bool webOfferLocalScript = false;
  bool webOfferServerDown = false;
  bool webOfferTimeout = false;
  bool webOfferAlwaysNewOffers = false;
  bool webOfferCannotPurchase = false;
  const char* webOfferGameCode = nullptr;
  const char* webOfferPlatformCode = nullptr;
  bool throttleEnabled = false;
  uint32_t throttleRate = kThrottleStart;
  bool useHashForGameSession = true;
  bool useRebroadcaster = true;
  bool lobbyInvites = true;
};

RevealSwitches& GetRevealSwitches();

// Hands the switches to the parts that read them: the web offers' test
// switches and the streams' throttle in the SDK, and a pending network
// restart request to the SDK facade (which clears it once it restarted).
// The items call it after every change, and the menu build once. The
// binding layer's game-session hash and rebroadcaster switches are not
// among them: the application sets them from the options at start-up and
// only their own items change them.
void PublishRevealSwitches();

// What the menu needs from places the screens cannot reach themselves; the
// shell installs them. Without them the items do nothing.
struct RevealHooks {
  // The number of controllers the controller manager knows.
  uint32_t (*controllerCount)() = nullptr;
  // Called with the new state of "Kiv Traces".
  void (*setKivTraces)(bool on) = nullptr;
};
void SetRevealHooks(const RevealHooks& hooks);
const RevealHooks& GetRevealHooks();

}  // namespace Voro
