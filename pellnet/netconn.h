/*
 * The network connection module: brings the (loopback) network up and down
 * and does the library's work. NetConnIdle is where every connection of the
 * library moves its bytes and where every callback of the lobby families
 * runs, on the caller's (the game's) thread; nothing runs behind the game's
 * back. NetConnElapsed and NetTick live in pellnet/nettick.h.
 */
#ifndef PELLNET_NETCONN_H
#define PELLNET_NETCONN_H

#include "pellnet/nettick.h"

/* Answers of NetConnStatus('conn'): '+onl' online, '~con' connecting,
   '-off' never started or shut down, '-dsc' disconnected. */
#define NETCONN_ONLINE PELL_FOURCC('+', 'o', 'n', 'l')
#define NETCONN_CONNECTING PELL_FOURCC('~', 'c', 'o', 'n')
#define NETCONN_OFFLINE PELL_FOURCC('-', 'o', 'f', 'f')
#define NETCONN_DISCONNECTED PELL_FOURCC('-', 'd', 's', 'c')

PELLNET_EXTERN_C_BEGIN

/* pParams: a tag-field text of start-up options (may be empty or NULL).
   Answers 0; starting twice is harmless. */
PELLNET_API int32_t NetConnStartup(const char *pParams);
/* Brings the network up; the state reads '+onl' from the next NetConnIdle.
   Both arguments are reserved (0). Answers 0, or -1 before NetConnStartup. */
PELLNET_API int32_t NetConnConnect(const void *pConfig, int32_t iFlags);
PELLNET_API int32_t NetConnDisconnect(void);
PELLNET_API int32_t NetConnShutdown(uint32_t uFlags);
/* Pumps every lobby connection; their callbacks run inside this call. */
PELLNET_API void NetConnIdle(void);
/* 'conn': one of the NETCONN_ codes above. 'onln': 1 when online, else 0.
   'open': 1 between NetConnStartup and NetConnShutdown. Others: -1. */
PELLNET_API int32_t NetConnStatus(uint32_t uSelector, int32_t iValue, void *pBuffer, int32_t iBufSize);
/* A machine identifier that stays the same for the life of the process
   ("$" and twelve hex digits). */
PELLNET_API const char *NetConnMAC(void);

PELLNET_EXTERN_C_END

#endif
