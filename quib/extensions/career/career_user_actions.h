// The career's entries of the user action popups, in their table order:
// "QUIB_VIEW_CAREER" (225, when asked for), "QUIB_ADD_FRIEND" (275),
// "QUIB_ADD_BLOCK" (300), "QUIB_REMOVE_FRIEND" (325), "QUIB_REMOVE_BLOCK"
// (350), "QUIB_COMPARE_STATS" (250, when asked for) and "QUIB_CANCEL" (400).
#pragma once

#include "quib/core/activity/action.h"
#include "quib/core/base/ref_ptr.h"

namespace Quib {

// Fills the seven references (null where a flag leaves an action out),
// each made from the default heap and handed to the collector.
void CreateCareerUserActions(RefPtr<UserAction> (&actions)[7], bool viewCareer, bool viewCompare);

}  // namespace Quib
