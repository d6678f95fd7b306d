// The game manager over the lobby handle: requests go out through the
// lobby's id space with a thunk that hands the reply to the game manager's
// callback; pushed game messages become events.
#include "pellnet/gamemanager.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pellnet/connapi_internal.h"
#include "pellnet/gamemanager_invite.h"
#include "pellnet/lobbyapi_internal.h"
#include "pellnet/playrecord.h"
#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"

// The state of one player's game, fed from two sides: OnReply handles the answers to our own
// requests, OnGameMessage what the server pushes. iGameId is 0 outside a game and positive inside
// one, and Record belongs to that game. The lobby holds a pointer to this object both for its game
// callback and as the owner of requests, so it must outlive both.
struct GameManagerRefT {
    LobbyApiRefT* pLobby = nullptr;
    int32_t iMessageCallback = 0;
    int32_t iGameId = 0;
    int32_t iMigrate = 0;
    int32_t iGameServer = 0;
    int32_t iLock = 0;
    bool bSearching = false;  // a matchup waits for the server to place us in a game
    GameManagerEventCbT* pEvent = nullptr;
    void* pEventData = nullptr;
    GameManagerInviteCbT* pInvite = nullptr;
    void* pInviteData = nullptr;
    LobbyApiPlayT Record{};  // the last record of our game ('gnfo')
    char strOnline[LOBBYUSER_PERSONA_LEN] = {};  // GameManagerOnline's persona; empty: the lobby's
};

namespace {

// Looked up anew at each use, because the lobby's persona or the one set by GameManagerOnline may
// have changed since.
void Persona(GameManagerRefT* pManager, char (&persona)[LOBBYUSER_PERSONA_LEN]) {
    if (pManager->strOnline[0]) {
        memcpy(persona, pManager->strOnline, sizeof(persona));
        return;
    }
    // Leaves a terminated, empty name should the lobby write none.
    persona[0] = '\0';
    LobbyApiStatus(pManager->pLobby, PELL_FOURCC('p', 'e', 'r', 's'), persona, sizeof(persona));
}

// The event lives on this stack and its text belongs to the message, so a handler copies what it
// wants to keep.
void Emit(GameManagerRefT* pManager, int32_t iKind, const char* pText) {
    GameManagerEventT event{};
    event.iKind = iKind;
    TagFieldGetString(TagFieldFind(pText, "TAG"), event.strTag, sizeof(event.strTag), "");
    event.pText = pText;
    if (pManager->pEvent) pManager->pEvent(pManager, &event, pManager->pEventData);
}

// Our game changed: keep its record and hand its players to our ConnApi.
void TakeGame(GameManagerRefT* pManager, const char* pText) {
    LobbyApiExtractPlayRecord(&pManager->Record, pText);
    char persona[LOBBYUSER_PERSONA_LEN];
    Persona(pManager, persona);
    pellnet::ConnApiGameUpdate(persona, &pManager->Record);
}

// Sends no event itself: the callers emit LEAVE afterwards, so that the handler already finds the
// manager without a game.
void EndGame(GameManagerRefT* pManager) {
    pManager->iGameId = 0;
    memset(&pManager->Record, 0, sizeof(pManager->Record));
    char persona[LOBBYUSER_PERSONA_LEN];
    Persona(pManager, persona);
    pellnet::ConnApiGameEnd(persona);
}

// The order matters to callers. A game entered is recorded before the request's callback runs, so
// the callback can read it with GameManagerStatus. A game left is ended only after the callback,
// which can still read the record of the game it leaves. The event comes last in both cases.
void OnReply(LobbyApiRefT*, const LobbyMsgT* pMsg, pellnet::AnyFunction pFunction, void* pOwner, void* pContext) {
    auto* manager = static_cast<GameManagerRefT*>(pOwner);
    bool left = false;
    bool entered = false;
    if (pMsg->iCode == 0 && pMsg->uKind == PELL_FOURCC('g', 'l', 'e', 'v')) {
        // A guest leaving keeps the player in the game.
        left = TagFieldFind(pMsg->pData, "GUEST") == nullptr && manager->iGameId != 0;
    } else if (pMsg->iCode == 0) {
        // Host and join answer the game we are in now with its whole text; a
        // matchup without one leaves its search open on the server.
        const int32_t game = pellnet::ReadWireValue(TagFieldFind(pMsg->pData, "GID"), -1);
        if (pMsg->uKind == PELL_FOURCC('g', 'q', 'w', 'k'))
            manager->bSearching = game <= 0 && TagFieldFind(pMsg->pData, "MAXSIZE") != nullptr;
        // Any successful answer but a leave that carries a positive GID sets our game, but only
        // one with NAME holds the whole game text. Without NAME the record stays as it was and no
        // UPDATE follows.
        if (game > 0) {
            manager->iGameId = game;
            entered = TagFieldFind(pMsg->pData, "NAME") != nullptr;
            if (entered) TakeGame(manager, pMsg->pData);
        }
    }
    // Request stored the callback under a neutral function type; it has to be called through its
    // real one.
    if (pFunction) reinterpret_cast<GameManagerCbT*>(pFunction)(manager, pMsg, pContext);
    if (left) {
        EndGame(manager);
        Emit(manager, GAMEMANAGER_EVENT_LEAVE, "");
    } else if (entered && manager->iGameId != 0) {
        // The id was positive when the game was taken, so a 0 here means the game ended while the
        // callback ran, and no update is sent for it.
        Emit(manager, GAMEMANAGER_EVENT_UPDATE, pMsg->pData);
    }
}

// 'ginv' and 'gans' reach us whether or not we are in a game.
bool OnInviteMessage(GameManagerRefT* pManager, const LobbyMsgT* pMsg) {
    const bool invite = pMsg->uKind == PELL_FOURCC('g', 'i', 'n', 'v');
    // False hands the message back to OnGameMessage. An invite or answer counts as handled even
    // when its text is incomplete; it then just reaches no callback.
    if (!invite && pMsg->uKind != PELL_FOURCC('g', 'a', 'n', 's')) return false;
    GameManagerInviteT received;
    char name[36];
    char message[1024];
    const bool complete = pellnet::ReadGameInviteText(pMsg->pData, invite, &received, name, sizeof(name), message,
                                                      sizeof(message));
    // The name and message were read into buffers of this call, so the callback copies what it
    // needs later.
    if (complete && pManager->pInvite) pManager->pInvite(pManager, &received, pManager->pInviteData);
    return true;
}

// Invites are taken first, as they need no game. Next an open search may turn into a game, and
// only then are messages dropped for want of one.
void OnGameMessage(LobbyApiRefT*, int32_t, const LobbyMsgT* pMsg, void* pContext) {
    auto* manager = static_cast<GameManagerRefT*>(pContext);
    if (OnInviteMessage(manager, pMsg)) return;
    // The server placed our open search: only players hear a game's 'game'.
    if (manager->iGameId == 0 && manager->bSearching && pMsg->uKind == PELL_FOURCC('g', 'a', 'm', 'e') &&
        TagFieldFind(pMsg->pData, "NAME") != nullptr) {
        const int32_t game = pellnet::ReadWireValue(TagFieldFind(pMsg->pData, "IDENT"), -1);
        if (game > 0) {
            manager->bSearching = false;
            // Falls through on purpose. With a search open, a 'game' with IDENT 12 sets the id to
            // 12, then passes the check for our own game below, which stores the record and emits
            // the first UPDATE.
            manager->iGameId = game;
        }
    }
    if (manager->iGameId == 0) return;
    if (pMsg->uKind == PELL_FOURCC('k', 'i', 'c', 'k')) {
        // A kick from another game is ignored, such as a late one from game 7 when we are in 9. A
        // missing GAME reads as -1, which never equals a game id.
        if (pellnet::ReadWireValue(TagFieldFind(pMsg->pData, "GAME"), -1) != manager->iGameId) return;
        EndGame(manager);
        Emit(manager, GAMEMANAGER_EVENT_LEAVE, pMsg->pData);
    } else if (pMsg->uKind == PELL_FOURCC('g', 'a', 'm', 'e')) {
        // Only our own game: the lobby's list updates ('+gam') are the lobby's.
        if (pellnet::ReadWireValue(TagFieldFind(pMsg->pData, "IDENT"), -1) != manager->iGameId) return;
        // Without NAME the text is not a whole game, and taking it would replace a good record
        // with a partial one.
        if (!TagFieldFind(pMsg->pData, "NAME")) return;
        TakeGame(manager, pMsg->pData);
        Emit(manager, GAMEMANAGER_EVENT_UPDATE, pMsg->pData);
    }
}

// Passes the manager as the request's owner, which is what lets GameManagerDestroy cancel its
// requests and the 'idle' status count them. The parameters go out unchanged.
int32_t Request(GameManagerRefT* pManager, uint32_t uCommand, const char* pParams, GameManagerCbT* pCallback,
                void* pContext) {
    if (!pManager) return LOBBYAPI_ERR_BADARG;
    return pellnet::LobbySend(pManager->pLobby, uCommand, pParams, OnReply,
                              reinterpret_cast<pellnet::AnyFunction>(pCallback), pManager, pContext);
}

// Requests that put us into a game tell the server where our ConnApi listens.
int32_t EnterRequest(GameManagerRefT* pManager, uint32_t uCommand, const char* pParams, GameManagerCbT* pCallback,
                     void* pContext) {
    if (!pManager || !pParams) return LOBBYAPI_ERR_BADARG;
    // The caller's text is read-only, so the tags are edited in a copy; a text that does not fit
    // is refused, not cut.
    char params[8192];
    if (TagFieldDupl(params, sizeof(params), pParams) < 0) return LOBBYAPI_ERR_BADARG;
    char persona[LOBBYUSER_PERSONA_LEN];
    Persona(pManager, persona);
    const int32_t port = pellnet::ConnApiGamePort(persona);
    if (port > 0) {
        // Our own port replaces a GPORT given by the caller. When ConnApi has no port to offer,
        // the caller's tag stays as it is.
        TagFieldDelete(params, "GPORT");
        if (TagFieldSetNumber(params, sizeof(params), "GPORT", port) < 0) return LOBBYAPI_ERR_BADARG;
    }
    // 'gsrv' on: a hosted game asks for the server's rebroadcaster (one seat of its size), and so does a
    // matchup, whose game the server may host for it.
    TagFieldDelete(params, "GSRV");
    // GSRV has just been removed whatever the command, so a value from the caller never gets
    // through: it is sent only when 'gsrv' is on, and never with a join.
    const bool mayHost = uCommand == PELL_FOURCC('g', 'h', 's', 't') || uCommand == PELL_FOURCC('g', 'q', 'w', 'k');
    if (mayHost && pManager->iGameServer != 0 &&
        TagFieldSetNumber(params, sizeof(params), "GSRV", 1) < 0)
        return LOBBYAPI_ERR_BADARG;
    return Request(pManager, uCommand, params, pCallback, pContext);
}

}  // namespace

extern "C" GameManagerRefT* GameManagerCreate(LobbyApiRefT* pLobby) {
    if (!pLobby) return nullptr;
    void* memory = PellMemAlloc(sizeof(GameManagerRefT));
    if (!memory) return nullptr;
    auto* manager = new (memory) GameManagerRefT;
    manager->pLobby = pLobby;
    manager->iMessageCallback = LobbyApiSetCallback(pLobby, LOBBYAPI_KIND_GAME, OnGameMessage, manager);
    // Without the game callback no kick, update or invite would arrive, so no manager is handed
    // out. The object was built in PellMemAlloc memory, hence the explicit destructor call and
    // PellMemFree instead of delete.
    if (manager->iMessageCallback < 0) {
        manager->~GameManagerRefT();
        PellMemFree(manager);
        return nullptr;
    }
    return manager;
}

// Both ties to the lobby are cut before the memory is freed, since its callbacks would otherwise
// get a dangling pointer. No 'glev' is sent from here.
extern "C" void GameManagerDestroy(GameManagerRefT* pManager) {
    if (!pManager) return;
    LobbyApiClearCallback(pManager->pLobby, pManager->iMessageCallback);
    pellnet::LobbyCancelOwner(pManager->pLobby, pManager);
    pManager->~GameManagerRefT();
    PellMemFree(pManager);
}

// One callback at a time: a new one replaces the last, and NULL turns events off.
extern "C" void GameManagerSetCallback(GameManagerRefT* pManager, GameManagerEventCbT* pCallback, void* pUserData) {
    if (!pManager) return;
    pManager->pEvent = pCallback;
    pManager->pEventData = pUserData;
}

// Needs a parameter text, even an empty one, because EnterRequest refuses NULL. The game is ours
// only once OnReply sees a successful answer with its GID.
extern "C" int32_t GameManagerHostCb(GameManagerRefT* m, const char* p, GameManagerCbT* cb, void* c) {
    return EnterRequest(m, PELL_FOURCC('g', 'h', 's', 't'), p, cb, c);
}
extern "C" int32_t GameManagerJoinCb(GameManagerRefT* m, const char* p, GameManagerCbT* cb, void* c) {
    return EnterRequest(m, PELL_FOURCC('g', 'j', 'o', 'n'), p, cb, c);
}
extern "C" int32_t GameManagerStartCb(GameManagerRefT* m, const char* p, GameManagerCbT* cb, void* c) {
    return Request(m, PELL_FOURCC('g', 's', 't', 'a'), p, cb, c);
}
// Only asks to leave: iGameId and the record stay until the answer succeeds, and beyond it when
// the answer carries GUEST, since then only a guest has left.
extern "C" int32_t GameManagerLeaveCb(GameManagerRefT* m, const char* p, GameManagerCbT* cb, void* c) {
    return Request(m, PELL_FOURCC('g', 'l', 'e', 'v'), p, cb, c);
}
// The answer may name a game at once. If it only leaves the search open, bSearching is set and a
// pushed 'game' message puts us into the game later.
extern "C" int32_t GameManagerQuickJoinCb(GameManagerRefT* m, const char* p, GameManagerCbT* cb, void* c) {
    return EnterRequest(m, PELL_FOURCC('g', 'q', 'w', 'k'), p, cb, c);
}

// Being outside a game is no error here; IDENT is then sent as 0. A NULL text goes out as an empty
// one.
extern "C" int32_t GameManagerInviteCb(GameManagerRefT* pManager, const char* pPersona, const char* pText,
                                       GameManagerCbT* pCallback, void* pContext) {
    if (!pManager || !pPersona || pPersona[0] == '\0') return LOBBYAPI_ERR_BADARG;
    char params[4096] = "";  // a message of 1023 characters, escaped
    if (TagFieldSetString(params, sizeof(params), "PERS", pPersona) < 0 ||
        TagFieldSetNumber(params, sizeof(params), "IDENT", pManager->iGameId) < 0 ||
        TagFieldSetString(params, sizeof(params), "TEXT", pText ? pText : "") < 0)
        return LOBBYAPI_ERR_BADARG;
    return Request(pManager, PELL_FOURCC('g', 'i', 'n', 'v'), params, pCallback, pContext);
}

// iGameId is the game of the invite, not ours, and must be positive. Accepting sends no 'gjon';
// entering the game is a request of its own.
extern "C" int32_t GameManagerInviteAnswerCb(GameManagerRefT* pManager, const char* pHost, int32_t iGameId,
                                             int32_t iAccept, GameManagerCbT* pCallback, void* pContext) {
    if (!pManager || !pHost || pHost[0] == '\0' || iGameId <= 0) return LOBBYAPI_ERR_BADARG;
    char params[128] = "";
    // Any nonzero iAccept is sent as 1, so 5 and 1 mean the same to the server.
    if (TagFieldSetString(params, sizeof(params), "PERS", pHost) < 0 ||
        TagFieldSetNumber(params, sizeof(params), "IDENT", iGameId) < 0 ||
        TagFieldSetNumber(params, sizeof(params), "ANSW", iAccept != 0 ? 1 : 0) < 0)
        return LOBBYAPI_ERR_BADARG;
    return Request(pManager, PELL_FOURCC('g', 'a', 'n', 's'), params, pCallback, pContext);
}

// Turns the result of a request into its id, or -1 when it failed.
extern "C" int32_t GameManagerInviteProcessCallback(GameManagerRefT* pManager, const LobbyMsgT* pResult, void*) {
    if (!pManager || !pResult || pResult->iCode != 0) return -1;
    return pResult->iIdent;
}

extern "C" void GameManagerSetInviteCallback(GameManagerRefT* pManager, GameManagerInviteCbT* pCallback,
                                             void* pUserData) {
    if (!pManager) return;
    pManager->pInvite = pCallback;
    pManager->pInviteData = pUserData;
}

extern "C" int32_t GameManagerStatus(GameManagerRefT* pManager, uint32_t uSelector, void* pBuffer,
                                     int32_t iBufSize) {
    if (!pManager) return -1;
    switch (uSelector) {
    case PELL_FOURCC('g', 'n', 'f', 'o'):
        // Outside a game the record is all zeros, so it is refused instead of copied. A buffer too
        // small for the whole record is refused as well, never partly filled.
        if (pManager->iGameId == 0 || !pBuffer || iBufSize < int32_t(sizeof(LobbyApiPlayT))) return -1;
        memcpy(pBuffer, &pManager->Record, sizeof(LobbyApiPlayT));
        return int32_t(sizeof(LobbyApiPlayT));
    // Idle takes both: no answer outstanding and no game.
    case PELL_FOURCC('i', 'd', 'l', 'e'): return pellnet::LobbyOwnerPending(pManager->pLobby, pManager) == 0 && pManager->iGameId == 0 ? 1 : 0;
    case PELL_FOURCC('m', 'g', 'r', 't'): return pManager->iMigrate;
    case PELL_FOURCC('g', 's', 'r', 'v'): return pManager->iGameServer;
    case PELL_FOURCC('l', 'o', 'c', 'k'): return pManager->iLock;
    case PELL_FOURCC('p', 'e', 'r', 's'):
        // The name is cut to the buffer, but the answer is its full length: a persona of 10
        // characters in a buffer of 5 gives 4 characters and the answer 10. A NULL buffer just
        // asks for the length.
        if (pBuffer && iBufSize > 0) snprintf(static_cast<char*>(pBuffer), size_t(iBufSize), "%s", pManager->strOnline);
        return int32_t(strlen(pManager->strOnline));
    default: return -1;
    }
}

extern "C" int32_t GameManagerOnline(GameManagerRefT* pManager, const char* pPersona) {
    // A name that is too long is refused, because a cut one would name a different persona. Set it
    // before entering a game: the same name picks the ConnApi that hears of the game's start,
    // updates and end.
    if (!pManager || !pPersona || !pPersona[0] || strlen(pPersona) >= sizeof(pManager->strOnline)) return -1;
    snprintf(pManager->strOnline, sizeof(pManager->strOnline), "%s", pPersona);
    return 0;
}

// Stores the value and sends nothing. 'gsrv' takes effect with the next host or matchup request;
// 'mgrt' and 'lock' are only handed back by GameManagerStatus.
extern "C" int32_t GameManagerControl(GameManagerRefT* pManager, uint32_t uSelector, int32_t iValue, int32_t,
                                      const void*) {
    if (!pManager) return -1;
    switch (uSelector) {
    case PELL_FOURCC('m', 'g', 'r', 't'): pManager->iMigrate = iValue; return 0;
    case PELL_FOURCC('g', 's', 'r', 'v'): pManager->iGameServer = iValue; return 0;
    case PELL_FOURCC('l', 'o', 'c', 'k'): pManager->iLock = iValue; return 0;
    default: return -1;
    }
}
