/*
 * The lobby login: walks the server's login dialogue one context at a time.
 * The caller submits the answer of the current context (the server address
 * in CONNECT, the credentials in LOGIN, the form of a dialogue context), then
 * polls LobbyLoginGetStatus: GOTO when the server moved the login to
 * another context (LobbyLoginGetContext, LobbyLoginParams), ALERT when the
 * server answered with an alert (LobbyLoginAlert), until the context is
 * DONE and the lobby handle is logged in. Replies arrive inside a later
 * update, like every lobby reply. The handle is created on a lobby handle and
 * must be destroyed before it.
 */
#ifndef PELLNET_LOBBYLOGIN_H
#define PELLNET_LOBBYLOGIN_H

#include "pellnet/lobbyapi.h"

#define LOBBYLOGIN_CONTEXT_INVALID (-1)
#define LOBBYLOGIN_CONTEXT_OFFLINE 0
#define LOBBYLOGIN_CONTEXT_CONNECT 1
#define LOBBYLOGIN_CONTEXT_CREATE 2
#define LOBBYLOGIN_CONTEXT_LOGIN 3
#define LOBBYLOGIN_CONTEXT_DUPACCT 4
#define LOBBYLOGIN_CONTEXT_TOS 5
#define LOBBYLOGIN_CONTEXT_SHARE 6
#define LOBBYLOGIN_CONTEXT_PMAIL 7
#define LOBBYLOGIN_CONTEXT_PMAIL_RESEND 8
#define LOBBYLOGIN_CONTEXT_SELPERS 10
#define LOBBYLOGIN_CONTEXT_DEACTIVATED 11
#define LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME 12
#define LOBBYLOGIN_CONTEXT_DONE 13
#define LOBBYLOGIN_NUMCONTEXTS 14
#define LOBBYLOGIN_CONTEXT_PREVIOUS 4096

#define LOBBYLOGIN_STATUS_IDLE 0
#define LOBBYLOGIN_STATUS_NETWORK 1
#define LOBBYLOGIN_STATUS_ALERT 2
#define LOBBYLOGIN_STATUS_GOTO 3
#define LOBBYLOGIN_STATUS_OFFLINE 4

/* Alert numbers run from 0 to LOBBYLOGIN_NUMALERTS - 1; the caller's table
   describes each. 1 is the alert of a server that could not be reached (the
   connection never came up), 13 the alert of a connection lost after it
   came up. */
#define LOBBYLOGIN_NUMALERTS 27
#define LOBBYLOGIN_ALERT_NOSERVER 1
#define LOBBYLOGIN_ALERT_LOSTCONN 13
// Past the caller's table: an answer that leads nowhere (asks again what
// was just answered, or names no known next step). The library describes it
// itself ("QUIB_WARNING", "QUIB_LOGIN_ANSWER_LEADS_NOWHERE").
#define LOBBYLOGIN_ALERT_NOWHERE 1000

PELLNET_EXTERN_C_BEGIN

typedef struct LobbyLoginRefT LobbyLoginRefT;

typedef struct LobbyLoginAlertT {
    int32_t iCode;
    const char *pCategory;
    const char *pMessage;
    const char *pText;
} LobbyLoginAlertT;

/* Called after the server answered a submission: the context before the
   answer and the status it left. */
typedef void LobbyLoginSubmitCbT(LobbyLoginRefT *pLogin, int32_t iPrevContext, int32_t iStatus, void *pContext);

/* pAlertTable: LOBBYLOGIN_NUMALERTS records kept by the caller for the life
   of the handle, or NULL. */
PELLNET_API LobbyLoginRefT *LobbyLoginCreate(LobbyApiRefT *pLobby, const LobbyLoginAlertT *pAlertTable);
PELLNET_API void LobbyLoginDestroy(LobbyLoginRefT *pLogin);
/* Moves the login to a context of the caller's choosing (CONNECT to start,
   CREATE to resubmit, PREVIOUS to go back one). Answers 0, or -1 for a
   context that does not exist. */
PELLNET_API int32_t LobbyLoginSetContextCB(LobbyLoginRefT *pLogin, int32_t iContext,
                                           LobbyLoginSubmitCbT *pCallback, void *pContext);
PELLNET_API int32_t LobbyLoginGetContext(LobbyLoginRefT *pLogin);
/* The status as seen by a caller that believes the login is in iContext.
   ALERT is answered once per alert (the submit callback's status does not
   count). */
PELLNET_API int32_t LobbyLoginGetStatus(LobbyLoginRefT *pLogin, int32_t iContext);
/* Submits the answer of iContext (the current context). CONNECT takes
   NAME (the server address, "127.0.0.1" or "localhost", a leading '*' is
   dropped), PORT and TIME (connect time-out, ms). Answers 0 when sent,
   -1 when iContext is not current or a submission is in flight, -2 when the
   address is refused or nothing could be sent. */
PELLNET_API int32_t LobbyLoginSubmitCB(LobbyLoginRefT *pLogin, int32_t iContext, const char *pParams,
                                       LobbyLoginSubmitCbT *pCallback, void *pContext);
/* The server's parameters of a dialogue context ("MAIL", "PMAIL", ...);
   the empty text for another context. */
PELLNET_API const char *LobbyLoginParams(LobbyLoginRefT *pLogin, int32_t iContext);
/* The record of the pending alert, NULL when there is none. */
PELLNET_API const LobbyLoginAlertT *LobbyLoginAlert(LobbyLoginRefT *pLogin, int32_t iContext);
PELLNET_API int32_t LobbyLoginGetAlertEnum(LobbyLoginRefT *pLogin, const LobbyLoginAlertT *pAlert);
/* The server's last answer (uKind 'pers' once logged in), or NULL. */
PELLNET_API const LobbyMsgT *LobbyLoginGetLastResponse(LobbyLoginRefT *pLogin);

PELLNET_EXTERN_C_END

#endif
