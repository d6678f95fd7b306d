// The operations that load a career statbook: one player into one slot
// (polling the network library: the layout first when it is not there,
// then the player's cells; 15-second time-out), and every used slot one
// after the other. Both report to the caller's callback once; a cancelled
// load reports nothing (a single load only cancels the library's request).
#pragma once

#include <cstdint>

#include "quib/extensions/career/career_callbacks.h"

namespace Quib {

class Operation;

// The started operation, or null when none could be made.
Operation* StartCareerStatbookLoad(CareerStatbookConcrete* statbook, const char* user, uint32_t slot,
                                   CareerStatbookCallback* callback);
Operation* StartCareerStatbookLoadAll(CareerStatbookConcrete* statbook, CareerStatbookCallback* callback);

}  // namespace Quib
