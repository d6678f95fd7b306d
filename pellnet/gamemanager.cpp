// The game manager over the lobby handle: requests go out through the
// lobby's id space with a thunk that hands the reply to the game manager's
// callback; pushed game messages become events.
#include "pellnet/gamemanager.h"

#include <cstdio>
#include <new>

#include "pellnet/lobbyapi_internal.h"
#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"

struct GameManagerRefT {
    LobbyApiRefT* pLobby = nullptr;
    int32_t iMessageCallback = 0;
    int32_t iGameId = 0;
    int32_t iMigrate = 0;
    int32_t iGameServer = 0;
    int32_t iLock = 0;
    GameManagerEventCbT* pEvent = nullptr;
    void* pEventData = nullptr;
};

namespace {

void OnReply(LobbyApiRefT*, const LobbyMsgT* pMsg, pellnet::AnyFunction pFunction, void* pOwner, void* pContext) {
    auto* manager = static_cast<GameManagerRefT*>(pOwner);
    if (pMsg->iCode == 0) {
        const int32_t game = TagFieldGetNumber(TagFieldFind(pMsg->pData, "GID"), -1);
        if (game >= 0) manager->iGameId = game;
    }
    if (pFunction) reinterpret_cast<GameManagerCbT*>(pFunction)(manager, pMsg, pContext);
}

void OnGameMessage(LobbyApiRefT*, int32_t, const LobbyMsgT* pMsg, void* pContext) {
    auto* manager = static_cast<GameManagerRefT*>(pContext);
    GameManagerEventT event{};
    if (pMsg->uKind == PELL_FOURCC('k', 'i', 'c', 'k')) {
        event.iKind = GAMEMANAGER_EVENT_LEAVE;
        manager->iGameId = 0;
    } else if (pMsg->uKind == PELL_FOURCC('g', 'a', 'm', 'e') || pMsg->uKind == PELL_FOURCC('+', 'g', 'a', 'm')) {
        event.iKind = GAMEMANAGER_EVENT_UPDATE;
    } else {
        return;
    }
    TagFieldGetString(TagFieldFind(pMsg->pData, "TAG"), event.strTag, sizeof(event.strTag), "");
    event.pText = pMsg->pData;
    if (manager->pEvent) manager->pEvent(manager, &event, manager->pEventData);
}

int32_t Request(GameManagerRefT* pManager, uint32_t uCommand, const char* pParams, GameManagerCbT* pCallback,
                void* pContext) {
    if (!pManager) return LOBBYAPI_ERR_BADARG;
    const int32_t ident = pellnet::LobbySend(pManager->pLobby, uCommand, pParams, OnReply,
                                             reinterpret_cast<pellnet::AnyFunction>(pCallback), pManager, pContext);
    return ident;
}

}  // namespace

extern "C" GameManagerRefT* GameManagerCreate(LobbyApiRefT* pLobby) {
    if (!pLobby) return nullptr;
    void* memory = PellMemAlloc(sizeof(GameManagerRefT));
    if (!memory) return nullptr;
    auto* manager = new (memory) GameManagerRefT;
    manager->pLobby = pLobby;
    manager->iMessageCallback = LobbyApiSetCallback(pLobby, LOBBYAPI_KIND_GAME, OnGameMessage, manager);
    if (manager->iMessageCallback < 0) {
        manager->~GameManagerRefT();
        PellMemFree(manager);
        return nullptr;
    }
    return manager;
}

extern "C" void GameManagerDestroy(GameManagerRefT* pManager) {
    if (!pManager) return;
    LobbyApiClearCallback(pManager->pLobby, pManager->iMessageCallback);
    pellnet::LobbyCancelOwner(pManager->pLobby, pManager);
    pManager->~GameManagerRefT();
    PellMemFree(pManager);
}

extern "C" void GameManagerSetCallback(GameManagerRefT* pManager, GameManagerEventCbT* pCallback, void* pUserData) {
    if (!pManager) return;
    pManager->pEvent = pCallback;
    pManager->pEventData = pUserData;
}

extern "C" int32_t GameManagerHostCb(GameManagerRefT* m, const char* p, GameManagerCbT* cb, void* c) {
    return Request(m, PELL_FOURCC('g', 'h', 's', 't'), p, cb, c);
}
extern "C" int32_t GameManagerJoinCb(GameManagerRefT* m, const char* p, GameManagerCbT* cb, void* c) {
    return Request(m, PELL_FOURCC('g', 'j', 'o', 'n'), p, cb, c);
}
extern "C" int32_t GameManagerStartCb(GameManagerRefT* m, const char* p, GameManagerCbT* cb, void* c) {
    return Request(m, PELL_FOURCC('g', 's', 't', 'a'), p, cb, c);
}
extern "C" int32_t GameManagerLeaveCb(GameManagerRefT* m, const char* p, GameManagerCbT* cb, void* c) {
    return Request(m, PELL_FOURCC('g', 'l', 'e', 'v'), p, cb, c);
}
extern "C" int32_t GameManagerQuickJoinCb(GameManagerRefT* m, const char* p, GameManagerCbT* cb, void* c) {
    return Request(m, PELL_FOURCC('g', 'q', 'w', 'k'), p, cb, c);
}

extern "C" int32_t GameManagerStatus(GameManagerRefT* pManager, uint32_t uSelector, void*, int32_t) {
    if (!pManager) return -1;
    switch (uSelector) {
    case PELL_FOURCC('i', 'd', 'l', 'e'): return pellnet::LobbyOwnerPending(pManager->pLobby, pManager) == 0 && pManager->iGameId == 0 ? 1 : 0;
    case PELL_FOURCC('m', 'g', 'r', 't'): return pManager->iMigrate;
    case PELL_FOURCC('g', 's', 'r', 'v'): return pManager->iGameServer;
    case PELL_FOURCC('l', 'o', 'c', 'k'): return pManager->iLock;
    default: return -1;
    }
}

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
