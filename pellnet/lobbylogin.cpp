// The lobby login over the lobby handle's connection. The server decides
// where the login goes: every answer names its next context (GOTO=n) or an
// alert (ALERT=n with a non-zero code); the reply kind 'pers' ends the login.
// Commands: 'conn' (CONNECT), 'auth' (LOGIN), 'ctxs' (any dialogue context,
// with CONTEXT=n added to the caller's text).
#include "pellnet/lobbylogin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pellnet/lobbyapi_internal.h"
#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"

namespace {

constexpr uint32_t kConnect = PELL_FOURCC('c', 'o', 'n', 'n');
constexpr uint32_t kAuth = PELL_FOURCC('a', 'u', 't', 'h');
constexpr uint32_t kContextSubmit = PELL_FOURCC('c', 't', 'x', 's');
constexpr uint32_t kPersona = PELL_FOURCC('p', 'e', 'r', 's');
constexpr int32_t kTextSize = 4096;

bool KnownContext(int32_t iContext) {
    return iContext >= LOBBYLOGIN_CONTEXT_OFFLINE && iContext <= LOBBYLOGIN_CONTEXT_DONE && iContext != 9;
}

// The context an answer names with GOTO, when it is a whole number; else
// LOBBYLOGIN_CONTEXT_INVALID.
int32_t NamedContext(const char* pText) {
    const char* field = TagFieldFind(pText, "GOTO");
    if (!field) return LOBBYLOGIN_CONTEXT_INVALID;
    char digits[12];
    if (TagFieldGetString(field, digits, int32_t(sizeof(digits)), "") <= 0) return LOBBYLOGIN_CONTEXT_INVALID;
    for (const char* c = digits; *c; ++c)
        if (*c < '0' || *c > '9') return LOBBYLOGIN_CONTEXT_INVALID;
    return pellnet::ReadWireValue(field, LOBBYLOGIN_CONTEXT_INVALID);
}

// Every answer that is no alert and no end must lead on: to a known
// dialogue context other than the one just answered (the offline and
// connect contexts are no next step). Anything else would leave the login
// waiting in the context it has for good, with nothing to ask.
bool LeadsOn(const char* pText, int32_t iAnswered) {
    const int32_t next = NamedContext(pText);
    return KnownContext(next) && next != LOBBYLOGIN_CONTEXT_OFFLINE && next != LOBBYLOGIN_CONTEXT_CONNECT &&
           next != iAnswered;
}

// The persona a sign-in answer names, when a session can go on as it:
// present, not empty, its quotes closed, and short enough for the user
// record without being cut.
bool UsablePersona(const char* pText) {
    const char* field = TagFieldFind(pText, "PERS");
    if (!field || (*field == '"' && !strchr(field + 1, '"'))) return false;
    char persona[LOBBYUSER_PERSONA_LEN];
    return TagFieldGetString(field, persona, int32_t(sizeof(persona)), "") > 0;
}

}  // namespace

struct LobbyLoginRefT {
    LobbyApiRefT* pLobby = nullptr;
    const LobbyLoginAlertT* pAlertTable = nullptr;
    int32_t iContext = LOBBYLOGIN_CONTEXT_OFFLINE;
    int32_t iPrevContext = LOBBYLOGIN_CONTEXT_OFFLINE;
    int32_t iRequest = 0;  // submission in flight, 0 when none
    bool bConnected = false;
    bool bAlert = false;          // an alert is pending
    bool bAlertReported = false;  // ...and GetStatus has answered it
    LobbyLoginAlertT alert{};     // the pending alert when the table has no row for it
    LobbyLoginSubmitCbT* pCallback = nullptr;
    void* pCallbackContext = nullptr;
    LobbyMsgT lastResponse{};
    bool bHasResponse = false;
    char strResponse[kTextSize] = {};
    char strParams[kTextSize] = {};
};

namespace {

void SetAlert(LobbyLoginRefT* pLogin, int32_t iNumber) {
    pLogin->bAlert = true;
    pLogin->bAlertReported = false;
    pLogin->alert = LobbyLoginAlertT{iNumber, "", "", ""};
}

// The login goes offline with an alert that tells why.
void FailConnect(LobbyLoginRefT* pLogin, int32_t iAlert) {
    SetAlert(pLogin, iAlert);
    pLogin->iPrevContext = pLogin->iContext;
    pLogin->iContext = LOBBYLOGIN_CONTEXT_OFFLINE;
}

void OnReply(LobbyApiRefT*, const LobbyMsgT* pMsg, pellnet::AnyFunction, void* pOwner, void*) {
    auto* login = static_cast<LobbyLoginRefT*>(pOwner);
    const int32_t previous = login->iContext;
    login->iRequest = 0;
    snprintf(login->strResponse, sizeof(login->strResponse), "%s", pMsg->pData);
    login->lastResponse = *pMsg;
    login->lastResponse.pData = login->strResponse;
    login->lastResponse.iSize = int32_t(strlen(login->strResponse));
    login->bHasResponse = true;

    const char* text = login->strResponse;
    if (pMsg->iCode == LOBBYAPI_CODE_DISCONNECT || pMsg->iCode == LOBBYAPI_CODE_TIMEOUT) {
        // A server that took the connection and then broke it was reached,
        // even before its first answer. One that never answered the connect
        // within the transaction time-out (nothing accepts, a full backlog,
        // a peer that reads and says nothing) cannot be reached: the login
        // drops the link and says so.
        const bool silent = !login->bConnected && pMsg->iCode == LOBBYAPI_CODE_TIMEOUT;
        if (silent) pellnet::LobbyCloseLink(login->pLobby);
        const bool reached = login->bConnected || (!silent && pellnet::LobbyLinkReached(login->pLobby));
        FailConnect(login, reached ? LOBBYLOGIN_ALERT_LOSTCONN : LOBBYLOGIN_ALERT_NOSERVER);
    } else if (pMsg->iCode != 0) {
        SetAlert(login, pellnet::ReadWireValue(TagFieldFind(text, "ALERT"), 0));
    } else if (pMsg->uKind == kPersona && !UsablePersona(text)) {
        // A success that names nobody to be is no sign-in.
        pellnet::LobbyCloseLink(login->pLobby);
        FailConnect(login, LOBBYLOGIN_ALERT_LOSTCONN);
    } else if (pMsg->uKind == kConnect && !LeadsOn(text, previous)) {
        // A connect answered so is no lobby server this login can use.
        pellnet::LobbyCloseLink(login->pLobby);
        FailConnect(login, LOBBYLOGIN_ALERT_NOSERVER);
    } else if (pMsg->uKind != kPersona && !LeadsOn(text, previous)) {
        // The server asked again what was just answered, or named no step
        // this login knows: the sign-in ends in the alert that says so.
        pellnet::LobbyCloseLink(login->pLobby);
        FailConnect(login, LOBBYLOGIN_ALERT_NOWHERE);
        login->alert.pCategory = "QUIB_WARNING";
        login->alert.pMessage = "QUIB_LOGIN_ANSWER_LEADS_NOWHERE";
    } else if (pMsg->uKind == kPersona) {
        pellnet::LobbySetLoggedIn(login->pLobby, text);
        login->iPrevContext = login->iContext;
        login->iContext = LOBBYLOGIN_CONTEXT_DONE;
    } else {
        if (pMsg->uKind == kConnect) {
            pellnet::LobbySetConfig(login->pLobby, text);
            login->bConnected = true;
        }
        login->iPrevContext = login->iContext;
        login->iContext = NamedContext(text);
        snprintf(login->strParams, sizeof(login->strParams), "%s", text);
        TagFieldDelete(login->strParams, "GOTO");
    }
    if (login->pCallback) {
        // The callback is told the status without taking the alert's one
        // report: the caller's own poll must still see it.
        const bool reported = login->bAlertReported;
        const int32_t status = LobbyLoginGetStatus(login, previous);
        login->bAlertReported = reported;
        login->pCallback(login, previous, status, login->pCallbackContext);
    }
}

}  // namespace

extern "C" LobbyLoginRefT* LobbyLoginCreate(LobbyApiRefT* pLobby, const LobbyLoginAlertT* pAlertTable) {
    if (!pLobby) return nullptr;
    void* memory = PellMemAlloc(sizeof(LobbyLoginRefT));
    if (!memory) return nullptr;
    auto* login = new (memory) LobbyLoginRefT;
    login->pLobby = pLobby;
    login->pAlertTable = pAlertTable;
    return login;
}

extern "C" void LobbyLoginDestroy(LobbyLoginRefT* pLogin) {
    if (!pLogin) return;
    pellnet::LobbyCancelOwner(pLogin->pLobby, pLogin);
    pLogin->~LobbyLoginRefT();
    PellMemFree(pLogin);
}

extern "C" int32_t LobbyLoginSetContextCB(LobbyLoginRefT* pLogin, int32_t iContext, LobbyLoginSubmitCbT* pCallback,
                                          void* pContext) {
    if (!pLogin) return -1;
    if (iContext == LOBBYLOGIN_CONTEXT_PREVIOUS) iContext = pLogin->iPrevContext;
    if (!KnownContext(iContext)) return -1;
    if (pCallback) {
        pLogin->pCallback = pCallback;
        pLogin->pCallbackContext = pContext;
    }
    if (iContext != pLogin->iContext) {
        pLogin->iPrevContext = pLogin->iContext;
        pLogin->iContext = iContext;
        pLogin->strParams[0] = 0;
    }
    return 0;
}

extern "C" int32_t LobbyLoginGetContext(LobbyLoginRefT* pLogin) {
    return pLogin ? pLogin->iContext : LOBBYLOGIN_CONTEXT_INVALID;
}

extern "C" int32_t LobbyLoginGetStatus(LobbyLoginRefT* pLogin, int32_t iContext) {
    if (!pLogin) return LOBBYLOGIN_STATUS_OFFLINE;
    if (pLogin->iRequest > 0) return LOBBYLOGIN_STATUS_NETWORK;
    if (pLogin->bAlert && !pLogin->bAlertReported) {
        pLogin->bAlertReported = true;
        return LOBBYLOGIN_STATUS_ALERT;
    }
    if (iContext != pLogin->iContext) return LOBBYLOGIN_STATUS_GOTO;
    if (pLogin->iContext == LOBBYLOGIN_CONTEXT_OFFLINE) return LOBBYLOGIN_STATUS_OFFLINE;
    if (pLogin->bConnected && !pellnet::LobbyLinkOpen(pLogin->pLobby)) return LOBBYLOGIN_STATUS_OFFLINE;
    return LOBBYLOGIN_STATUS_IDLE;
}

extern "C" int32_t LobbyLoginSubmitCB(LobbyLoginRefT* pLogin, int32_t iContext, const char* pParams,
                                      LobbyLoginSubmitCbT* pCallback, void* pContext) {
    if (!pLogin || iContext != pLogin->iContext || pLogin->iRequest > 0) return -1;
    if (!pParams) pParams = "";
    pLogin->pCallback = pCallback;
    pLogin->pCallbackContext = pContext;
    pLogin->bAlert = false;
    pLogin->bAlertReported = false;

    uint32_t command = kContextSubmit;
    char text[kTextSize];
    const char* body = pParams;
    if (iContext == LOBBYLOGIN_CONTEXT_CONNECT) {
        char host[64];
        TagFieldGetString(TagFieldFind(pParams, "NAME"), host, sizeof(host), "");
        const char* address = host[0] == '*' ? host + 1 : host;
        const int32_t port = pellnet::ReadWireValue(TagFieldFind(pParams, "PORT"), 0);
        // An address the link cannot take (a name that does not resolve, a
        // port that cannot be) is a server that cannot be reached: the
        // caller's next status read answers the alert, so the login ends in
        // words instead of waiting for an answer that never comes.
        if (port <= 0 || port > 65535 || !pellnet::LobbyOpenLink(pLogin->pLobby, address, uint16_t(port))) {
            FailConnect(pLogin, LOBBYLOGIN_ALERT_NOSERVER);
            return -2;
        }
        pLogin->bConnected = false;
        const int32_t timeout = pellnet::ReadWireValue(TagFieldFind(pParams, "TIME"), 0);
        if (timeout > 0) LobbyApiControl(pLogin->pLobby, PELL_FOURCC('r', 't', 'i', 'm'), timeout, 0, nullptr);
        command = kConnect;
        body = pellnet::LobbyCreateParams(pLogin->pLobby);
    } else if (iContext == LOBBYLOGIN_CONTEXT_LOGIN) {
        command = kAuth;
    } else {
        if (TagFieldDupl(text, sizeof(text), pParams) < 0) return -2;
        TagFieldDelete(text, "CONTEXT");
        if (TagFieldSetNumber(text, sizeof(text), "CONTEXT", iContext) < 0) return -2;
        body = text;
    }
    const int32_t ident = pellnet::LobbySend(pLogin->pLobby, command, body, OnReply, nullptr, pLogin, nullptr);
    if (ident < 0) return -2;
    pLogin->iRequest = ident;
    return 0;
}

extern "C" const char* LobbyLoginParams(LobbyLoginRefT* pLogin, int32_t iContext) {
    if (!pLogin || iContext != pLogin->iContext) return "";
    return pLogin->strParams;
}

extern "C" const LobbyLoginAlertT* LobbyLoginAlert(LobbyLoginRefT* pLogin, int32_t) {
    if (!pLogin || !pLogin->bAlert) return nullptr;
    if (pLogin->pAlertTable) {
        for (int32_t i = 0; i < LOBBYLOGIN_NUMALERTS; ++i)
            if (pLogin->pAlertTable[i].iCode == pLogin->alert.iCode) return &pLogin->pAlertTable[i];
    }
    return &pLogin->alert;
}

extern "C" int32_t LobbyLoginGetAlertEnum(LobbyLoginRefT*, const LobbyLoginAlertT* pAlert) {
    return pAlert ? pAlert->iCode : 0;
}

extern "C" const LobbyMsgT* LobbyLoginGetLastResponse(LobbyLoginRefT* pLogin) {
    return pLogin && pLogin->bHasResponse ? &pLogin->lastResponse : nullptr;
}
