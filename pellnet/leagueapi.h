/*
 * Interactive leagues: server-run schedules in which a user commits to a
 * favourite team and plays scheduled games. One handle over a logged-in
 * lobby; each kind of request (summaries, favourite teams, team choice,
 * teams, games, team statistics, online users) has one request in flight at
 * a time and keeps its last successful reply, which the accessors read; the
 * accessors that take a schedule answer only for the schedule of that
 * reply. Completions arrive from a later lobby update, never inside the
 * request call, with a status: 0, LEAGUEAPI_STATUS_NOTFOUND (-3, 'nfnd'),
 * LEAGUEAPI_STATUS_TOOMANY (-9, 'tmny': no team change left) or
 * LEAGUEAPI_STATUS_FAILED (-1, any other code, a time-out included).
 *
 * The records are fixed layouts that the accessors keep in the handle until
 * the next call of the same accessor. Wire texts: docs/pellnet.md.
 */
#ifndef PELLNET_LEAGUEAPI_H
#define PELLNET_LEAGUEAPI_H

#include "pellnet/lobbyapi.h"
#include "pellnet/pellnet_api.h"

/* Results of the request functions (nothing was sent). */
#define LEAGUEAPI_ERR_BADARG (-1)
#define LEAGUEAPI_ERR_PENDING (-2)
#define LEAGUEAPI_ERR_SEND (-3)

#define LEAGUEAPI_STATUS_FAILED (-1)
#define LEAGUEAPI_STATUS_NOTFOUND (-3)
#define LEAGUEAPI_STATUS_TOOMANY (-9)

#define LEAGUEAPI_STATE_OPEN 1
#define LEAGUEAPI_MAX_ONLINE_TEAMS 100
/* The most items (summaries, teams, games, rivals ...) a reply is read for. */
#define LEAGUEAPI_MAX_ITEMS 1024

PELLNET_EXTERN_C_BEGIN

typedef struct LeagueApiRefT LeagueApiRefT;
typedef void(LeagueApiCallbackT)(LeagueApiRefT *pApi, int32_t iStatus, void *pUserData);

typedef struct LeagueSummaryT {
    int32_t iScheduleId;
    int32_t iSlot;
    char strName[128];
    char strLogo[128];
    uint32_t uStartTime;
    uint32_t uEndTime;
    int32_t iState; /* LEAGUEAPI_STATE_OPEN or closed */
    int32_t iTeamChanges; /* changes of favourite team the requester made */
    int32_t iMaxTeamChanges;
    int32_t iPeakStartOffset;
    int32_t iPeakEndOffset;
} LeagueSummaryT;

typedef struct LeagueGameT {
    int32_t iGameId;
    int32_t iHomeTeam;
    int32_t iAwayTeam;
    uint32_t uEndDate;
    uint32_t uPlayDate;
    int32_t iState; /* LEAGUEAPI_STATE_OPEN while it can be played */
} LeagueGameT;

PELLNET_API LeagueApiRefT *LeagueApiCreate(LobbyApiRefT *pLobby, int32_t iUnused1, int32_t iUnused2);
PELLNET_API void LeagueApiDestroy(LeagueApiRefT *pApi);
/* Forgets the pending requests started with this user data. */
PELLNET_API void LeagueApiCancelCB(LeagueApiRefT *pApi, void *pUserData);

PELLNET_API int32_t LeagueSummaryFetch(LeagueApiRefT *pApi, int32_t iUnused, LeagueApiCallbackT *pCallback,
                                       void *pUserData);
PELLNET_API int32_t LeagueSummaryCount(LeagueApiRefT *pApi);
/* The summary at that index, or NULL. */
PELLNET_API const LeagueSummaryT *LeagueSummary(LeagueApiRefT *pApi, int32_t iIndex);

PELLNET_API int32_t LeagueUserFavoriteTeamsFetch(LeagueApiRefT *pApi, LeagueApiCallbackT *pCallback, void *pUserData);
PELLNET_API int32_t LeagueUserFavoriteTeamCount(LeagueApiRefT *pApi);
/* The requester's team in the schedule, -1 when none: from the last
   favourite-team reply, or from the summaries before one arrived. */
PELLNET_API int32_t LeagueUserFavoriteTeam(LeagueApiRefT *pApi, int32_t iScheduleId);
PELLNET_API int32_t LeagueUserSetTeam(LeagueApiRefT *pApi, int32_t iScheduleId, int32_t iTeamId,
                                      LeagueApiCallbackT *pCallback, void *pUserData);

PELLNET_API int32_t LeagueTeamFetch(LeagueApiRefT *pApi, int32_t iScheduleId, LeagueApiCallbackT *pCallback,
                                    void *pUserData);
PELLNET_API int32_t LeagueTeamCount(LeagueApiRefT *pApi, int32_t iScheduleId);
/* The team identifier at that index, -1 when none. */
PELLNET_API int32_t LeagueTeam(LeagueApiRefT *pApi, int32_t iScheduleId, int32_t iIndex);
PELLNET_API int32_t LeagueTeamUserCount(LeagueApiRefT *pApi, int32_t iScheduleId, int32_t iIndex);

/* Games of a schedule: view 0 all, any other view those of the team. */
PELLNET_API int32_t LeagueGameViewFetch(LeagueApiRefT *pApi, int32_t iScheduleId, int32_t iView, int32_t iUnused1,
                                        int32_t iUnused2, int32_t iTeamId, LeagueApiCallbackT *pCallback,
                                        void *pUserData);
PELLNET_API int32_t LeagueGameCount(LeagueApiRefT *pApi, int32_t iScheduleId);
PELLNET_API const LeagueGameT *LeagueGame(LeagueApiRefT *pApi, int32_t iScheduleId, int32_t iIndex);

/* A team's statistics and rivals. pBuffer receives nothing: the statistics
   text is read with LeagueTeamStats once the reply arrived. */
PELLNET_API int32_t LeagueTeamStatsFetch(LeagueApiRefT *pApi, int32_t iScheduleId, int32_t iTeamId, char *pBuffer,
                                         int32_t iSize, LeagueApiCallbackT *pCallback, void *pUserData);
/* 0 and the comma-separated statistics text (cut, terminated) when the last
   reply was for this schedule and team, else negative. */
PELLNET_API int32_t LeagueTeamStats(LeagueApiRefT *pApi, int32_t iScheduleId, int32_t iTeamId, int32_t *pUnused1,
                                    int32_t *pUnused2, char *pText, int32_t iSize);
PELLNET_API int32_t LeagueTeamRivalsCount(LeagueApiRefT *pApi, int32_t iScheduleId, int32_t iTeamId);
/* The rival's team identifier, -1 when none. */
PELLNET_API int32_t LeagueTeamRivalsIdx(LeagueApiRefT *pApi, int32_t iScheduleId, int32_t iTeamId, int32_t iIndex);

/* How many users of each team are logged in now (at most
   LEAGUEAPI_MAX_ONLINE_TEAMS teams). */
PELLNET_API int32_t LeagueOnlineUsersFetch(LeagueApiRefT *pApi, int32_t iScheduleId, const int32_t *pTeams,
                                           int32_t iCount, LeagueApiCallbackT *pCallback, void *pUserData);
/* The count of the team in the schedule, 0 when unknown. */
PELLNET_API int32_t LeagueOnlineUsersCount(LeagueApiRefT *pApi, int32_t iScheduleId, int32_t iTeamId);

/* The records of the reply texts, as the accessors read them: 0 and the
   record, or negative (record untouched) when the text has no such item. */
PELLNET_API int32_t LeagueApiDecodeSummary(const char *pText, int32_t iIndex, LeagueSummaryT *pOut);
PELLNET_API int32_t LeagueApiDecodeGame(const char *pText, int32_t iIndex, LeagueGameT *pOut);

PELLNET_EXTERN_C_END

#endif
