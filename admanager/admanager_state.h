// What the element subscribers need of the manager's settings, kept apart so
// the kit's callbacks read it without the manager's mutex: written once by
// Initialize; a copy is taken under its own small lock.
#pragma once

#include <cstdint>

namespace AdManager {

struct AdViewSettings {
    int32_t iKitSizeUnits = 2;
    int32_t iKitAngleUnits = 3;
    uint16_t uScreenWidth = 0;
    uint16_t uScreenHeight = 0;
};

AdViewSettings GetAdViewSettings();
void SetAdViewSettings(const AdViewSettings& settings);

}  // namespace AdManager
