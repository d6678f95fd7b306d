/*
 * Online leagues: user-made leagues kept by the lobby server. One handle
 * over a logged-in lobby; each kind of request (settings, league, search,
 * modify, member statistics, history) has one request in flight at a time
 * and keeps its last successful reply, which the accessors read. A league
 * load and a league creation share one kind: both make "the current
 * league". Completions arrive from a later lobby update, never inside the
 * request call, with a status: 0, or one of ONLINELEAGUES_STATUS_*.
 *
 * The records are fixed layouts (32-bit fields, no pointers) that callers
 * copy whole. Wire texts are listed in docs/pellnet.md.
 */
#ifndef PELLNET_ONLINELEAGUESAPI_H
#define PELLNET_ONLINELEAGUESAPI_H

#include "pellnet/lobbyapi.h"
#include "pellnet/pellnet_api.h"

/* Results of the request functions (nothing was sent). */
#define ONLINELEAGUES_ERR_BADARG (-1)
#define ONLINELEAGUES_ERR_PENDING (-2) /* a request of this kind still waits */
#define ONLINELEAGUES_ERR_SEND (-3)
/* The most items (leagues, members, games) a reply is read for. */
#define ONLINELEAGUES_MAX_ITEMS 1024

/* Completion statuses (the lobby's result codes in brackets). */
#define ONLINELEAGUES_STATUS_UNKNOWN 1        /* any code not below */
#define ONLINELEAGUES_STATUS_NOTFOUND 5       /* 'nfnd' no such league */
#define ONLINELEAGUES_STATUS_SERVER 6         /* 'serv', a time-out or a lost connection */
#define ONLINELEAGUES_STATUS_DELTOOMANY 7     /* 'dmem' members left in a league to disband */
#define ONLINELEAGUES_STATUS_DUPLICATE 8      /* 'dupl' the name is taken */
#define ONLINELEAGUES_STATUS_PROFANITY 9      /* 'prof' */
#define ONLINELEAGUES_STATUS_BADPASSWORD 10   /* 'ipwd' */
#define ONLINELEAGUES_STATUS_NOTMEMBER 11     /* 'nmem' */
#define ONLINELEAGUES_STATUS_NOTGM 12         /* 'ngmr' */
#define ONLINELEAGUES_STATUS_ALREADYGM 13     /* 'agmr' */
#define ONLINELEAGUES_STATUS_ALREADYMEMBER 14 /* 'amem' */
#define ONLINELEAGUES_STATUS_MAXJOINED 15     /* 'maxj' the user is in as many leagues as allowed */
#define ONLINELEAGUES_STATUS_DNF 16           /* 'dnfh' */
#define ONLINELEAGUES_STATUS_LASTGM 17        /* 'lgmr' the only GM cannot leave others behind */
#define ONLINELEAGUES_STATUS_FULL 18          /* 'full' */

#define ONLINELEAGUES_LEAGUE_SIZE 1204
#define ONLINELEAGUES_USERSTAT_SIZE 56
#define ONLINELEAGUES_HISTORY_SIZE 44
#define ONLINELEAGUES_SUMMARY_SIZE 100
#define ONLINELEAGUES_NEWS_LEN 256

PELLNET_EXTERN_C_BEGIN

typedef struct OnlineLeaguesApiRefT OnlineLeaguesApiRefT;
typedef void(OnlineLeaguesApiCallbackT)(OnlineLeaguesApiRefT *pApi, int32_t iStatus, void *pUserData);

/* The current league (1204 bytes). */
typedef struct OnlineLeaguesLeagueT {
    char strLeagueId[32];
    char strName[32];
    char strChampion[16];
    char strAbbreviation[32];
    char strDescription[1024];
    int32_t iMaxDnf;
    int32_t iLogo;
    int32_t iTrophy;
    int32_t iWinningCount;
    int32_t iNumMembers;
    int32_t iNumGames; /* games played in the league so far */
    char strPassword[16]; /* members only; empty for others */
    int32_t iGamesToPlay;
    int32_t iIsGM; /* the requester is a GM when > 0 */
    int32_t aCustom[5];
} OnlineLeaguesLeagueT;

/* One member's standing (56 bytes). */
typedef struct OnlineLeaguesUserStatT {
    char strUserName[16];
    int32_t iIsGM;
    int32_t iDnf; /* games not finished */
    int32_t iWins;
    int32_t iLosses;
    int32_t iTies;
    int32_t iPointsFor;
    int32_t iPointsAgainst;
    int32_t iOnline; /* the member is logged in now */
    int32_t iGames;
    int32_t iTeamId;
} OnlineLeaguesUserStatT;

/* One recent game (44 bytes). */
typedef struct OnlineLeaguesHistoryT {
    char strHome[16];
    char strAway[16];
    int32_t iHomeScore;
    int32_t iAwayScore;
    uint32_t uPlayed; /* seconds since 1970 */
} OnlineLeaguesHistoryT;

/* One search result (100 bytes). */
typedef struct OnlineLeaguesSummaryT {
    char strLeagueId[32];
    char strName[32];
    int32_t iNumMembers;
    int32_t iMaxMembers;
    int32_t iGames;
    int32_t aCustom[5];
    int32_t iReserved;
} OnlineLeaguesSummaryT;

PELLNET_API OnlineLeaguesApiRefT *OnlineLeaguesApiCreate(LobbyApiRefT *pLobby);
/* Forgets pending requests (no completion follows) and frees the handle. */
PELLNET_API void OnlineLeaguesApiDestroy(OnlineLeaguesApiRefT *pApi);
/* Forgets the pending requests started with this user data. */
PELLNET_API void OnlineLeaguesApiCancelCB(OnlineLeaguesApiRefT *pApi, void *pUserData);

/* The league settings (a tag-field text, e.g. MLPU=n). */
PELLNET_API int32_t OnlineLeaguesApiFetchSettings(OnlineLeaguesApiRefT *pApi, OnlineLeaguesApiCallbackT *pCallback,
                                                  void *pUserData);
/* 0 and the text (cut, terminated) once they arrived, else negative. */
PELLNET_API int32_t OnlineLeaguesApiGetSettings(OnlineLeaguesApiRefT *pApi, char *pBuffer, int32_t iSize);

PELLNET_API int32_t OnlineLeaguesApiFetchLeague(OnlineLeaguesApiRefT *pApi, const char *pLeagueId,
                                                OnlineLeaguesApiCallbackT *pCallback, void *pUserData);
/* A new league from a request text; on success it is the current league. */
PELLNET_API int32_t OnlineLeaguesApiNewLeague(OnlineLeaguesApiRefT *pApi, const char *pRequest,
                                              OnlineLeaguesApiCallbackT *pCallback, void *pUserData);
/* 0 and the record once a league arrived, else negative (record untouched). */
PELLNET_API int32_t OnlineLeaguesApiGetLeague(OnlineLeaguesApiRefT *pApi, OnlineLeaguesLeagueT *pLeague);
/* The current league's news (cut, terminated; "" without a league). */
PELLNET_API int32_t OnlineLeaguesApiGetNews(OnlineLeaguesApiRefT *pApi, char *pBuffer, int32_t iSize);

PELLNET_API int32_t OnlineLeaguesApiFindLeague(OnlineLeaguesApiRefT *pApi, const char *pRequest,
                                               OnlineLeaguesApiCallbackT *pCallback, void *pUserData);
PELLNET_API int32_t OnlineLeaguesApiGetNumSummary(OnlineLeaguesApiRefT *pApi);
PELLNET_API int32_t OnlineLeaguesApiGetSummaryLeague(OnlineLeaguesApiRefT *pApi, int32_t iIndex,
                                                     OnlineLeaguesSummaryT *pSummary);

/* A change of a league (join, leave, news ... ; the request text names it). */
PELLNET_API int32_t OnlineLeaguesApiModify(OnlineLeaguesApiRefT *pApi, const char *pRequest,
                                           OnlineLeaguesApiCallbackT *pCallback, void *pUserData);

PELLNET_API int32_t OnlineLeaguesApiFetchUserStats(OnlineLeaguesApiRefT *pApi, const char *pLeagueId,
                                                   OnlineLeaguesApiCallbackT *pCallback, void *pUserData);
/* 0 and the record while the index is within the last reply, else negative. */
PELLNET_API int32_t OnlineLeaguesApiGetUserStat(OnlineLeaguesApiRefT *pApi, int32_t iIndex,
                                                OnlineLeaguesUserStatT *pStat);

PELLNET_API int32_t OnlineLeaguesApiFetchHistory(OnlineLeaguesApiRefT *pApi, const char *pLeagueId,
                                                 OnlineLeaguesApiCallbackT *pCallback, void *pUserData);
PELLNET_API int32_t OnlineLeaguesApiGetHistoryItem(OnlineLeaguesApiRefT *pApi, int32_t iIndex,
                                                   OnlineLeaguesHistoryT *pItem);

/* The status of a lobby result code (0 for 0). */
PELLNET_API int32_t OnlineLeaguesApiStatusFromCode(int32_t iCode);

/* The records of the reply texts, as the accessors above read them: 0 and
   the record, or negative (record untouched) when the text has no league or
   no item of that index. Texts are cut and always terminated. */
PELLNET_API int32_t OnlineLeaguesApiDecodeLeague(const char *pText, OnlineLeaguesLeagueT *pLeague);
PELLNET_API int32_t OnlineLeaguesApiDecodeSummary(const char *pText, int32_t iIndex, OnlineLeaguesSummaryT *pOut);
PELLNET_API int32_t OnlineLeaguesApiDecodeUserStat(const char *pText, int32_t iIndex, OnlineLeaguesUserStatT *pOut);
PELLNET_API int32_t OnlineLeaguesApiDecodeHistory(const char *pText, int32_t iIndex, OnlineLeaguesHistoryT *pOut);

PELLNET_EXTERN_C_END

#endif
