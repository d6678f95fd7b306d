/*
 * Rooms of the lobby: the room list with its categories (LobbyRoomlist...),
 * the list of users in the current room (LobbyApiListAlloc, kind 1), the
 * current room ('room' status of the lobby handle) and the room-entry check.
 *
 * One tracker per lobby handle keeps what the server pushes about rooms; it
 * lives while the user list or a room list of that handle exists, so a handle
 * with neither knows no rooms and is in none. Records are copied out of
 * server texts with every text field cut to its record size, so a record is
 * always terminated. Game thread only, like the lobby handle.
 */
#ifndef PELLNET_ROOMAPI_H
#define PELLNET_ROOMAPI_H

#include "pellnet/displist.h"
#include "pellnet/lobbyapi.h"

#define LOBBYAPI_CATEGORY_RES_COUNT 4
#define LOBBYAPI_ROOMCRIT_VALUES 8
/* The most room categories a list download keeps. */
#define LOBBYAPI_MAX_CATEGORIES 64

#define LOBBYROOMLIST_ERR_NONE 0
#define LOBBYROOMLIST_ERR_BADARG (-1)
#define LOBBYROOMLIST_ERR_BUSY (-2)    /* a request of that kind is still out */
#define LOBBYROOMLIST_ERR_OFFLINE (-3) /* nothing could be sent */
#define LOBBYROOMLIST_ERR_NOTFOUND (-4)

/* Room flags. */
#define LOBBYROOM_FLAG_FRIENDS 0x40
#define LOBBYROOM_FLAG_GAMES 0x80
#define LOBBYROOM_FLAG_LOCKED 0x10000

/* List kinds of LobbyApiListAlloc and LobbyApiListFindByKey. */
#define LOBBYAPI_LIST_ROOMS 0
#define LOBBYAPI_LIST_USERS 1

PELLNET_EXTERN_C_BEGIN

/* Entry criteria (44 bytes). A room's value holds its requirement in the
   upper 30 bits and how the user's value is compared in the low two: 0 at
   least, 1 at most, 2 equal, 3 no requirement. A user's value is plain.
   Room flags name the bits a user's flags must carry. */
typedef struct LobbyRoomEntryT {
    uint32_t uFlags;  /* 0 */
    int32_t iReserved;
    int32_t iCount;   /* 8: values in use, at most 8 */
    int32_t aValues[LOBBYAPI_ROOMCRIT_VALUES]; /* 12 */
} LobbyRoomEntryT;

/* A room of the room list (304 bytes). */
typedef struct LobbyRoomT {
    int32_t iIdent;       /* 0 */
    int32_t iCategory;    /* 4 */
    uint32_t uFlags;      /* 8 */
    int32_t iCapacity;    /* 12 */
    int32_t iPopulation;  /* 16 */
    int32_t iPopulation2; /* 20: users playing a game */
    uint8_t aReserved24[12];
    char strName[36];     /* 36: the full name, the list's key */
    char strDisplay[36];  /* 72 */
    char strHost[16];     /* 108 */
    char strDesc[136];    /* 124 */
    LobbyRoomEntryT Entry; /* 260 */
} LobbyRoomT;

/* A category of the room list (336 bytes). */
typedef struct LobbyCategoryT {
    char strName[64];   /* 0 */
    char strPrefix[16]; /* 64: the first part of its rooms' names */
    char strDesc[128];  /* 80 */
    char strRes[LOBBYAPI_CATEGORY_RES_COUNT][32]; /* 208: picture paths */
} LobbyCategoryT;

/* The current room ('room' status of the lobby handle, 36 bytes). */
typedef struct LobbyRoomStatusT {
    char strName[36]; /* empty when in no room */
} LobbyRoomStatusT;

typedef struct LobbyRoomlistRefT LobbyRoomlistRefT;

typedef void LobbyApiListCbT(LobbyApiRefT *pLobby, int32_t iKind, DispListT *pList, void *pContext);
typedef void LobbyRoomlistCbT(LobbyRoomlistRefT *pRoomlist, void *pContext);
/* iStatus 0 when the download succeeded, else a four-character code. */
typedef void LobbyRoomlistDownloadCbT(LobbyRoomlistRefT *pRoomlist, int32_t iStatus, void *pContext);
/* The reply of a create or move: iCode 0 or a four-character code; the text
   carries IDENT, the room's identifier. */
typedef void LobbyRoomlistResultCbT(LobbyRoomlistRefT *pRoomlist, const LobbyMsgT *pMsg, void *pContext);
/* Non-zero when the room is shown. */
typedef int32_t LobbyRoomlistFilterT(void *pFilter, void *pReserved, const LobbyRoomT *pRoom);

/* The users of the current room (kind 1; records are LobbyUserT keyed by
   user id). One list per handle; NULL for another kind or a second list.
   The callback runs after every change. */
PELLNET_API DispListT *LobbyApiListAlloc(LobbyApiRefT *pLobby, int32_t iKind, LobbyApiListCbT *pCallback,
                                        void *pContext);
PELLNET_API void LobbyApiListFree(LobbyApiRefT *pLobby, int32_t iKind, DispListT *pList);
/* The item of a key in the handle's rooms (kind 0) or room users (kind 1). */
PELLNET_API DispListItemT *LobbyApiListFindByKey(LobbyApiRefT *pLobby, int32_t iKind, int32_t iKey);

/* Non-zero when the user's criteria meet the room's; otherwise
   *pFailedIndex is the failing value, or -1 for the flags. */
PELLNET_API int32_t LobbyApiCheckRoomEntry(const LobbyRoomEntryT *pRoom, const LobbyRoomEntryT *pUser,
                                           int32_t *pFailedIndex);
/* Non-zero when the local user may enter the room: it is not full and the
   user's level (rank), reputation and locale meet its criteria. */
PELLNET_API int32_t LobbyApiRoomEntry(LobbyApiRefT *pLobby, const LobbyRoomT *pRoom);

/* Creates the room list of a lobby handle; the callback runs whenever its
   rooms change. The rooms come from the server once subscribed ('sele'
   ROOMS=1) and the categories with LobbyRoomlistDownload. */
PELLNET_API LobbyRoomlistRefT *LobbyRoomlistCreate(LobbyApiRefT *pLobby, LobbyRoomlistCbT *pCallback,
                                                   void *pContext);
PELLNET_API void LobbyRoomlistDestroy(LobbyRoomlistRefT *pRoomlist);
/* Fetches the categories; LOBBYROOMLIST_ERR_NONE when the request went out. */
PELLNET_API int32_t LobbyRoomlistDownload(LobbyRoomlistRefT *pRoomlist, LobbyRoomlistDownloadCbT *pCallback,
                                          void *pContext);
/* Forgets the pending download; its callback never runs. */
PELLNET_API void LobbyRoomlistCancelDownload(LobbyRoomlistRefT *pRoomlist);
/* Installs the predicate of 'show' (NULL shows every room). */
PELLNET_API void LobbyRoomlistFilt(LobbyRoomlistRefT *pRoomlist, void *pFilter, void *pReserved,
                                   LobbyRoomlistFilterT *pPredicate);
/* 'cats' categories, 'rooms' rooms, 'show' rooms that pass the filter. */
PELLNET_API int32_t LobbyRoomlistStatus(LobbyRoomlistRefT *pRoomlist, uint32_t uSelector);
PELLNET_API int32_t LobbyRoomlistCategory(LobbyRoomlistRefT *pRoomlist, int32_t iCategory,
                                          LobbyCategoryT *pRecord);
/* Room i of a category in the order the server announced them, or NULL. */
PELLNET_API const LobbyRoomT *LobbyRoomlistGetRoom(LobbyRoomlistRefT *pRoomlist, int32_t iCategory,
                                                   int32_t iIndex, int32_t iReserved);
/* The room's category index (its identifier into *pIdent when given), or
   LOBBYROOMLIST_ERR_NOTFOUND. */
PELLNET_API int32_t LobbyRoomlistLookupRoomName(LobbyRoomlistRefT *pRoomlist, const char *pName,
                                                int32_t *pIdent);
PELLNET_API DispListT *LobbyRoomlistHandle(LobbyRoomlistRefT *pRoomlist);
/* One create or move at a time: 'rcre' with the room's fields, 'move' with
   NAME (and PASS). LOBBYROOMLIST_ERR_NONE when sent. */
PELLNET_API int32_t LobbyRoomlistCreateRoom(LobbyRoomlistRefT *pRoomlist, LobbyRoomlistResultCbT *pCallback,
                                            const char *pParams, void *pContext);
PELLNET_API int32_t LobbyRoomlistMoveRoom(LobbyRoomlistRefT *pRoomlist, LobbyRoomlistResultCbT *pCallback,
                                          const char *pParams, void *pContext);
/* Forgets the pending create or move; its result never arrives. */
PELLNET_API void LobbyRoomlistCancelRoomCallback(LobbyRoomlistRefT *pRoomlist);

/* Reads a room text of the server ('+rom' and the download); answers 0, or
   -1 for a NULL argument or a text without a positive IDENT. */
PELLNET_API int32_t LobbyRoomlistExtractRoom(LobbyRoomT *pRoom, const char *pText);
/* Reads a category text; answers 0, or -1 for a NULL argument. */
PELLNET_API int32_t LobbyRoomlistExtractCategory(LobbyCategoryT *pCategory, const char *pText);

PELLNET_EXTERN_C_END

#endif
