// The buddy API handle the users read their buddy records from. The
// messenger, which owns the handle, sets it while it lives; null otherwise.
#pragma once

#include "pellnet/buddyapi.h"

namespace Quib {

void SetBuddyApi(HLBApiRefT* api);
HLBApiRefT* GetBuddyApi();

}  // namespace Quib
