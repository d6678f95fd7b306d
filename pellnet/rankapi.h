/*
 * Rankings: the ranking sets the lobby server publishes. A set has
 * categories, each category indexes, each index variations (leaderboards).
 * LobbyRankCategoryFetch asks for a set's description ('lcat'); once it
 * arrived, the counts and names answer from it. LobbyRankFetch asks for
 * rows of the selected leaderboard ('lget'); once they arrived, the column
 * and row functions answer from that table until the next fetch. Replies
 * reach the callback from a later lobby update, never inside the request
 * call; LobbyRankCancelCB forgets a pending request.
 *
 * Wire texts (tag-field). Description: CATS=n, CATc=name, CATc.IDX=n,
 * IDXc.i=name, IDXc.i.VARS=n, VARc.i.v=name, VARc.i.v.TYPE=four characters
 * ('budd': a friends leaderboard), VARc.i.v.PARM=n. Table: COLS=n, COLk=name,
 * COLk.DESC=text, COLk.TYPE=four characters ('~num', '~pct', '~rnk' ...),
 * COLk.PARM=a tag-field text, COLk.STYLE=n, COLk.WIDTH=n, ROWS=n,
 * ROWr=cell,cell,... (cells hold no comma).
 */
#ifndef PELLNET_RANKAPI_H
#define PELLNET_RANKAPI_H

#include "pellnet/lobbyapi.h"
#include "pellnet/pellnet_api.h"

#define LOBBYRANK_ERR_NONE 0
#define LOBBYRANK_ERR_BADARG (-1)
#define LOBBYRANK_ERR_PENDING (-2) /* a request of this handle still waits */
#define LOBBYRANK_ERR_SEND (-3)

/* The position of LobbyRankFetch that asks for the requester's own row. */
#define LOBBYRANK_POS_SELF (-93)
/* The category number whose name is the set's name. */
#define LOBBYRANK_CATEGORY_SET (-100)
#define LOBBYRANK_MAX_NAMES 100
/* The most categories a description holds, indexes a category holds and
   variations an index holds: a description naming more is read up to them. */
#define LOBBYRANK_MAX_CATEGORIES 16
#define LOBBYRANK_MAX_INDEXES 16
#define LOBBYRANK_MAX_VARIATIONS 16
/* The most columns a table holds: a board shows a few, and every screen
   builds a cell per column of each row it shows. */
#define LOBBYRANK_MAX_COLUMNS 32

PELLNET_EXTERN_C_BEGIN

typedef struct LobbyRankRefT LobbyRankRefT;
/* iError: 0, or the lobby's four-character result code. */
typedef void(LobbyRankCallbackT)(LobbyRankRefT *pRank, int32_t iError, void *pContext);

PELLNET_API LobbyRankRefT *LobbyRankCreate(LobbyApiRefT *pLobby, int32_t iFlags);
PELLNET_API void LobbyRankDestroy(LobbyRankRefT *pRank);
PELLNET_API int32_t LobbyRankCategoryFetch(LobbyRankRefT *pRank, const char *pSet, LobbyRankCallbackT *pCallback,
                                           void *pContext);
PELLNET_API void LobbyRankCancelCB(LobbyRankRefT *pRank);

/* The description: counts (0 before it arrived) and names ("" unknown). */
PELLNET_API int32_t LobbyRankCategoryCount(LobbyRankRefT *pRank);
PELLNET_API int32_t LobbyRankIndexCount(LobbyRankRefT *pRank, int32_t iCategory);
PELLNET_API int32_t LobbyRankVariationCount(LobbyRankRefT *pRank, int32_t iCategory, int32_t iIndex);
PELLNET_API const char *LobbyRankCategoryName(LobbyRankRefT *pRank, int32_t iCategory, int32_t iUnused1,
                                              int32_t iUnused2);
PELLNET_API const char *LobbyRankIndexName(LobbyRankRefT *pRank, int32_t iCategory, int32_t iIndex, int32_t iUnused1,
                                           int32_t iUnused2);
PELLNET_API const char *LobbyRankVariationName(LobbyRankRefT *pRank, int32_t iCategory, int32_t iIndex,
                                               int32_t iVariation, int32_t iUnused1, int32_t iUnused2);
PELLNET_API uint32_t LobbyRankVariationUserType(LobbyRankRefT *pRank, int32_t iCategory, int32_t iIndex,
                                                int32_t iVariation);
/* Makes one leaderboard current for LobbyRankParm and LobbyRankFetch. */
PELLNET_API int32_t LobbyRankSelect(LobbyRankRefT *pRank, int32_t iCategory, int32_t iIndex, int32_t iVariation);
PELLNET_API int32_t LobbyRankParm(LobbyRankRefT *pRank, int32_t iUnused, int32_t *pValue);

/* Rows of the selected leaderboard: from iPosition (LOBBYRANK_POS_SELF for
   the requester's own row) iCount of them (-1 all), or, with names, the
   rows of those personas. 0 when the request was sent. */
PELLNET_API int32_t LobbyRankFetch(LobbyRankRefT *pRank, int32_t iUnused, int32_t iPosition, int32_t iCount,
                                   const char **pNames, int32_t iNameCount, LobbyRankCallbackT *pCallback,
                                   void *pContext);
/* The most rows a table holds: rows past it, like rows past ROWS or past
   the first one missing, are left out. */
#define LOBBYRANK_MAX_ROWS 4096
/* The table of the last fetch. The row count is that of the rows that came
   (ROWS only bounds it). */
PELLNET_API int32_t LobbyRankColumnCount(LobbyRankRefT *pRank);
PELLNET_API int32_t LobbyRankRowCount(LobbyRankRefT *pRank);
/* The cell text copied into pBuffer (cut, terminated), or NULL when the
   cell does not exist. */
PELLNET_API const char *LobbyRankData(LobbyRankRefT *pRank, int32_t iColumn, int32_t iRow, char *pBuffer,
                                      int32_t iSize);
PELLNET_API uint32_t LobbyRankColumnType(LobbyRankRefT *pRank, int32_t iColumn);
PELLNET_API int32_t LobbyRankColumnParm(LobbyRankRefT *pRank, int32_t iColumn, char *pBuffer, int32_t iSize);
PELLNET_API int32_t LobbyRankColumnStyle(LobbyRankRefT *pRank, int32_t iColumn);
PELLNET_API int32_t LobbyRankColumnWidth(LobbyRankRefT *pRank, int32_t iColumn);
PELLNET_API const char *LobbyRankColumnName(LobbyRankRefT *pRank, int32_t iColumn, int32_t iUnused1, int32_t iUnused2);
PELLNET_API const char *LobbyRankColumnDescript(LobbyRankRefT *pRank, int32_t iColumn, int32_t iUnused1,
                                                int32_t iUnused2);

PELLNET_EXTERN_C_END

#endif
