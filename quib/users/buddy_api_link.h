// The buddy API handle the users read their buddy records from: the
// Suspended group's, null below Suspended.
#pragma once

#include "pellnet/buddyapi.h"

namespace Quib {

HLBApiRefT* GetBuddyApi();

}  // namespace Quib
