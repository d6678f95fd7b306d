// Names of the SDK states, as the diagnostics print them.
#include "quib/core/state/quib_state.h"

#include "quib/core/base/debug_report.h"

namespace Quib {

const char* QuibState::GetName(int32_t state) {
    static constexpr const char* kNames[] = {"None",      "Disconnected", "Connected to ISP",
                                             "Connecting to Lobby", "Connected to Lobby", "Suspended",
                                             "Unsuspending", "Passive",     "Front End"};
    if (state >= QUIB_STATE_NONE && state <= QUIB_STATE_FRONT_END) return kNames[state];
    QUIB_FAIL("false", "Unknown state [%d]", state);
    return "Unknown";
}

}  // namespace Quib
