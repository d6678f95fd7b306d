// The lobby glue; see lobbyglue.h.
#include "pellnet/lobbyglue.h"

extern "C" int32_t LobbyGlueSetBuddyTickerScore(HLBApiRefT*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    return LOBBYGLUE_ERR_UNSUPPORTED;
}
