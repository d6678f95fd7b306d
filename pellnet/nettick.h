/*
 * The library's millisecond clock. NetTick is a free-running 32-bit
 * millisecond counter that wraps; NetConnElapsed is the same clock as a
 * signed value, for deadlines compared only by signed differences
 * (elapsed - start > timeout), which stay right across the wrap.
 * Tests replace the clock with NetTickSetClock.
 */
#ifndef PELLNET_NETTICK_H
#define PELLNET_NETTICK_H

#include "pellnet/pellnet_api.h"

PELLNET_EXTERN_C_BEGIN

typedef uint32_t (*NetClockFuncT)(void *pUserData);

PELLNET_API uint32_t NetTick(void);
PELLNET_API int32_t NetConnElapsed(void);
/* Makes pClock the source of both functions; NULL restores the monotonic
   clock of the system. */
PELLNET_API void NetTickSetClock(NetClockFuncT pClock, void *pUserData);

PELLNET_EXTERN_C_END

#endif
