// The advertising kit's start: the ad manager is initialised with the game
// facade's parameters and connected when the kit has media to serve, ticked
// once a frame by the application and shut down at its end. The screen
// states use the manager's process-wide instance whether it started or not
// (unstarted, its operations do nothing).
#pragma once

#include <cstdint>

#include "admanager/admanager_abstract.h"

namespace Voro {

// The kit's service: a folder of that name in the media folder.
inline constexpr const char* kAdService = "Voro360";
inline constexpr const char* kAdConnectName = "voro";
// Below the executable's folder, unless the option "AdMediaFolder" names one.
inline constexpr const char* kDefaultAdMediaFolder = "quibdata/ads";

// Starts the ad manager when the media folder holds the service's folder;
// false (and nothing started) otherwise.
bool StartAdService(uint16_t screenWidth, uint16_t screenHeight);
void TickAdService();
void StopAdService();
bool IsAdServiceStarted();

AdManager::AdManagerAbstract& GetAdManager();

}  // namespace Voro
