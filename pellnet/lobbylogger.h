/*
 * The lobby logger: a bounded queue of telemetry events (two four-character
 * codes and a 16-byte text) that is sent to the lobby server as the request
 * 'tlog' while connected and not halted, and that can be saved to and
 * loaded from a snapshot between runs.
 *
 * Snapshot (the bytes the game keeps in a file; read as hostile input):
 *   bytes 0-3   "LLOG"
 *   bytes 4-7   version, 1, big-endian
 *   bytes 8-11  number of events n, big-endian
 *   then n records of 24 bytes: module code and group code (big-endian
 *   32-bit), text (16 bytes, zero-padded, not necessarily terminated).
 * Game's thread only.
 */
#ifndef PELLNET_LOBBYLOGGER_H
#define PELLNET_LOBBYLOGGER_H

#include "pellnet/lobbyapi.h"

#define LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT 16
#define LOBBYLOGGER_SNAPSHOT_HEADER 12
#define LOBBYLOGGER_SNAPSHOT_RECORD 24
#define LOBBYLOGGER_CB_BUFFERFULL 0    /* an event was dropped because the queue was full */
#define LOBBYLOGGER_CB_FULLSENDCOMPLETE 2 /* the queue was sent to the server completely */
#define LOBBYLOGGER_ERR_FULL (-2)
#define LOBBYLOGGER_ERR_BADARG (-1)
#define LOBBYLOGGER_EVENTS_PER_REQUEST 16

PELLNET_EXTERN_C_BEGIN

typedef struct LobbyLoggerRefT LobbyLoggerRefT;

typedef struct LobbyLoggerEntryT {
    uint32_t uModule;
    uint32_t uGroup;
    char strText[LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT];
} LobbyLoggerEntryT;

typedef void LobbyLoggerCallbackT(LobbyLoggerRefT *pLogger, int32_t iKind, void *pContext);

/* A queue of iNumEvents events (at least 1). iReserved must be 0. */
PELLNET_API LobbyLoggerRefT *LobbyLoggerCreate(int32_t iNumEvents, int32_t iReserved);
PELLNET_API void LobbyLoggerDestroy(LobbyLoggerRefT *pLogger);
/* iKind: LOBBYLOGGER_CB_BUFFERFULL or LOBBYLOGGER_CB_FULLSENDCOMPLETE. */
PELLNET_API void LobbyLoggerSetCallback(LobbyLoggerRefT *pLogger, int32_t iKind, LobbyLoggerCallbackT *pCallback,
                                        void *pContext);
/* 'halt' with 1 holds events back, 0 lets them go. Answers 0, or -1. */
PELLNET_API int32_t LobbyLoggerControl(LobbyLoggerRefT *pLogger, uint32_t uSelector, int32_t iValue, int32_t iValue2);
/* 'ssiz' the snapshot size of a full queue; 'maxe' the capacity; 'nume'
   the events queued; 'halt' 1 while halted; 'conn' 1 while connected;
   'locl' the two-letter language of the connected lobby's client into the
   buffer (3 bytes; -1 when unknown); 'ctry' 1 when that client names a
   country. Unknown selectors: -1. */
PELLNET_API int32_t LobbyLoggerStatus(LobbyLoggerRefT *pLogger, uint32_t uSelector, void *pBuffer, int32_t iBufSize);
/* Queues one event; the text is cut to 16 bytes. A full queue drops its
   oldest event and calls the buffer-full callback. */
PELLNET_API void LobbyLoggerEvent(LobbyLoggerRefT *pLogger, uint32_t uModule, uint32_t uGroup, const char *pText);
/* Answers 1 when connected to the lobby handle (which must be logged in),
   else 0. Queued events go out from then on while not halted. */
PELLNET_API int32_t LobbyLoggerConnect(LobbyLoggerRefT *pLogger, LobbyApiRefT *pLobby);
PELLNET_API void LobbyLoggerDisconnect(LobbyLoggerRefT *pLogger);
/* Sends what is due; NetConnIdle does not reach loggers, the owner calls
   this (LobbyLoggerEvent and resuming do as well). */
PELLNET_API void LobbyLoggerUpdate(LobbyLoggerRefT *pLogger);
/* Writes the queue as a snapshot; answers the bytes written, 0 when the
   queue is empty or the buffer too small. */
PELLNET_API int32_t LobbyLoggerSnapshotSave(LobbyLoggerRefT *pLogger, void *pBuffer, int32_t iBufSize);
/* The events a snapshot holds, 0 when it is not a valid snapshot. */
PELLNET_API int32_t LobbyLoggerSnapshotSize(const void *pBuffer, int32_t iBufSize);
/* Replaces the queue with the snapshot's events (the newest when there are
   more than fit); answers the events loaded. */
PELLNET_API int32_t LobbyLoggerSnapshotLoad(LobbyLoggerRefT *pLogger, const void *pBuffer, int32_t iBufSize);
/* Removes the newest event into *pEntry; NULL when the queue is empty. */
PELLNET_API const LobbyLoggerEntryT *LobbyLoggerPopBack(LobbyLoggerRefT *pLogger, LobbyLoggerEntryT *pEntry);
/* Puts an event before the oldest one: 0, or LOBBYLOGGER_ERR_FULL. */
PELLNET_API int32_t LobbyLoggerPushFront(LobbyLoggerRefT *pLogger, const LobbyLoggerEntryT *pEntry);
PELLNET_API void LobbyLoggerEventsPrint(LobbyLoggerRefT *pLogger);

PELLNET_EXTERN_C_END

#endif
