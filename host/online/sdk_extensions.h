// The application's side of the SDK extensions: it makes both halves of
// every extension and takes them down again, each in its fixed order.
//
// Start-up: CreateSdkExtensionFacades once the SDK facade exists and the
// game facade observes it; CreateExtensionBindings once the script binding
// facade exists. Shut-down, while the SDK facade still exists:
// DestroyExtensionBindings before the script binding facade goes,
// DestroySdkExtensionFacades after it and before the SDK facade goes.
// Game's thread only.
#pragma once

namespace Voro {

// Career, rosters, net radio, gamecast, online leagues, interactive leagues.
void CreateSdkExtensionFacades();
// Rosters, career, net radio, gamecast, online leagues, interactive leagues.
void DestroySdkExtensionFacades();
// Rosters, career, gamecast, online leagues, interactive leagues.
void CreateExtensionBindings();
// Gamecast, career, rosters, online leagues, interactive leagues.
void DestroyExtensionBindings();

}  // namespace Voro
