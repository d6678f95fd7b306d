/*
 * Statistics books: named statistics layouts of the lobby's statbook
 * service, loaded for several players ("slots") at once. A layout is a list
 * of rows, each with a name, a label and a parameter text; each slot holds
 * one player's cells, one per row.
 *
 * A handle is polled: the fetch functions start a request and answer 0
 * (or a negative LOBBYSTATBOOK_ERR); the status functions say whether the
 * answer is there. Replies arrive from a later lobby update, never inside
 * the call. A new fetch of the same kind replaces the pending one; a new
 * layout forgets every slot's cells. LobbyStatbookCancel forgets every
 * pending request of the handle (their statuses stay where they were).
 *
 * Wire texts (tag-field), see docs/pellnet.md: views 'sbvi' answer
 * VIEWS=n Vi.NAME Vi.DESC Vi.STYL; a layout 'sbly' (VIEW) answers ROWS=n
 * Ri.NAME Ri.LABL Ri.PARM; a slot 'sbdt' (VIEW, USER) answers CELLS=n and
 * Ci for each cell that has a value, or the code 'nsbk' when the player has
 * no statistics book.
 */
#ifndef PELLNET_STATBOOKAPI_H
#define PELLNET_STATBOOKAPI_H

#include "pellnet/lobbyapi.h"
#include "pellnet/pellnet_api.h"

#define LOBBYSTATBOOK_ERR_NONE 0
#define LOBBYSTATBOOK_ERR_BADARG (-1)
#define LOBBYSTATBOOK_ERR_SEND (-2)

/* Slot and view statuses below 0. */
#define LOBBYSTATBOOK_STATUS_ERROR (-1)
#define LOBBYSTATBOOK_STATUS_NOBOOK (-3) /* the player has no statistics book */

#define LOBBYSTATBOOK_MAX_SLOTS 32
#define LOBBYSTATBOOK_MAX_VIEWS 64
#define LOBBYSTATBOOK_MAX_ROWS 512
#define LOBBYSTATBOOK_NAME_LEN 32
#define LOBBYSTATBOOK_TEXT_LEN 128
#define LOBBYSTATBOOK_LABEL_LEN 256
#define LOBBYSTATBOOK_CELL_LEN 64

PELLNET_EXTERN_C_BEGIN

typedef struct LobbyStatbookRefT LobbyStatbookRefT;

/* One view the service offers: texts terminated, cut at their sizes. */
typedef struct LobbyStatbookViewInfoT {
    char strName[LOBBYSTATBOOK_NAME_LEN];
    char strDescription[LOBBYSTATBOOK_TEXT_LEN];
    char strStyle[LOBBYSTATBOOK_NAME_LEN];
} LobbyStatbookViewInfoT;

/* One row of a layout; strParams is '|'-separated. */
typedef struct LobbyStatbookRowInfoT {
    char strName[LOBBYSTATBOOK_NAME_LEN];
    char strLabel[LOBBYSTATBOOK_LABEL_LEN];
    char strParams[LOBBYSTATBOOK_TEXT_LEN];
} LobbyStatbookRowInfoT;

/* NULL without a lobby or with iSlots outside 1 to LOBBYSTATBOOK_MAX_SLOTS. */
PELLNET_API LobbyStatbookRefT *LobbyStatbookCreate(LobbyApiRefT *pLobby, int32_t iSlots);
PELLNET_API void LobbyStatbookDestroy(LobbyStatbookRefT *pStatbook);

/* The list of views. Status: 1 once it arrived, 0 before, negative when the
   request failed. */
PELLNET_API int32_t LobbyStatbookFetchViewInfo(LobbyStatbookRefT *pStatbook);
PELLNET_API int32_t LobbyStatbookViewInfoStatus(LobbyStatbookRefT *pStatbook);
PELLNET_API int32_t LobbyStatbookViewCount(LobbyStatbookRefT *pStatbook);
/* NULL outside 0 to the count - 1. Valid until the next fetch or cancel. */
PELLNET_API const LobbyStatbookViewInfoT *LobbyStatbookViewInfo(LobbyStatbookRefT *pStatbook, int32_t iView);

/* The layout of one view. Status: its row count once it arrived, 0 before
   (and for a layout without rows), negative when the request failed. */
PELLNET_API int32_t LobbyStatbookFetchView(LobbyStatbookRefT *pStatbook, const char *pView);
PELLNET_API int32_t LobbyStatbookViewStatus(LobbyStatbookRefT *pStatbook);
/* NULL outside 0 to the row count - 1. Valid until the next layout. */
PELLNET_API const LobbyStatbookRowInfoT *LobbyStatbookRowInfo(LobbyStatbookRefT *pStatbook, int32_t iRow);

/* One player's cells of the fetched view into a slot. Status: 1 once they
   arrived, 0 before (and for a slot never fetched), LOBBYSTATBOOK_STATUS_NOBOOK
   when the player has none, LOBBYSTATBOOK_STATUS_ERROR for other failures,
   LOBBYSTATBOOK_ERR_BADARG for a slot out of range. */
PELLNET_API int32_t LobbyStatbookFetch(LobbyStatbookRefT *pStatbook, int32_t iSlot, const char *pUser);
PELLNET_API int32_t LobbyStatbookStatus(LobbyStatbookRefT *pStatbook, int32_t iSlot);
/* A cell's text, or NULL when the slot is not ready or the cell has no
   value. The two last arguments are unused (0). */
PELLNET_API const char *LobbyStatbookRowData(LobbyStatbookRefT *pStatbook, int32_t iSlot, int32_t iRow,
                                             int32_t iUnused1, int32_t iUnused2);

PELLNET_API void LobbyStatbookCancel(LobbyStatbookRefT *pStatbook);

PELLNET_EXTERN_C_END

#endif
