// The process-wide online tracker.
#include "quib/game/session/online_tracker.h"

namespace Quib {

// The choice is kept in a function static, so it lasts for the whole process; a replacement must
// outlive its use.
OnlineTracker* OnlineTracker::Get(OnlineTracker* replacement) {
    static OnlineTracker defaultTracker;
    static OnlineTracker* current = &defaultTracker;
    if (replacement != nullptr) current = replacement;
    return current;
}

}  // namespace Quib
