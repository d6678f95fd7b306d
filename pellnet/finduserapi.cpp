// The user finder; see finduserapi.h.
#include "pellnet/finduserapi.h"

#include <new>

#include "pellnet/lobbyapi_internal.h"
#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"

namespace {

constexpr uint32_t kFindUser = PELL_FOURCC('f', 'u', 's', 'r');

}  // namespace

// One search of one finder: LobbyFindUser fills the request fields, and ResultThunk or
// LobbyFindUserCancel clears them. A nonzero iRequest marks the finder as busy.
struct LobbyFindUserRefT {
    LobbyApiRefT* pLobby = nullptr;
    int32_t iRequest = 0;
    LobbyFindUserCbT* pCallback = nullptr;
    void* pContext = nullptr;
};

namespace {

void ResultThunk(LobbyApiRefT*, const LobbyMsgT* pMsg, pellnet::AnyFunction, void* pOwner, void*) {
    auto* finder = static_cast<LobbyFindUserRefT*>(pOwner);
    // The request and callback are cleared before the callback runs, so it may start the next
    // search on this finder without getting LOBBYFINDUSER_ERR_BUSY.
    finder->iRequest = 0;
    LobbyFindUserCbT* callback = finder->pCallback;
    finder->pCallback = nullptr;
    LobbyUserT record;
    // A nonzero result code, a text that yields no record and a user id of 0 all reach the
    // callback as NULL; it cannot tell them apart.
    const bool found = pMsg->iCode == 0 && LobbyApiExtractUserRecord(&record, pMsg->pData) == 0 && record.iUserId != 0;
    if (callback) callback(finder, found ? &record : nullptr, finder->pContext);
}

}  // namespace

extern "C" LobbyFindUserRefT* LobbyFindUserCreate(LobbyApiRefT* pLobby) {
    if (!pLobby) return nullptr;
    void* memory = PellMemAlloc(sizeof(LobbyFindUserRefT));
    if (!memory) return nullptr;
    auto* finder = new (memory) LobbyFindUserRefT;
    finder->pLobby = pLobby;
    return finder;
}

extern "C" void LobbyFindUserDestroy(LobbyFindUserRefT* pFinder) {
    if (!pFinder) return;
    // The lobby holds this finder as the owner of its request, so that must go before the memory
    // does, or ResultThunk would write to a freed finder.
    pellnet::LobbyCancelOwner(pFinder->pLobby, pFinder);
    pFinder->~LobbyFindUserRefT();
    PellMemFree(pFinder);
}

extern "C" int32_t LobbyFindUser(LobbyFindUserRefT* pFinder, const char* pName, LobbyFindUserCbT* pCallback,
                                 void* pContext, int32_t, int32_t) {
    if (!pFinder || !pName) return LOBBYFINDUSER_ERR_SETUP;
    if (pFinder->iRequest) return LOBBYFINDUSER_ERR_BUSY;
    char text[64] = {};
    if (TagFieldSetString(text, sizeof text, "NAME", pName) < 0) return LOBBYFINDUSER_ERR_SETUP;
    const int32_t ident = pellnet::LobbySend(pFinder->pLobby, kFindUser, text, &ResultThunk, nullptr, pFinder, nullptr);
    if (ident <= 0) return LOBBYFINDUSER_ERR_SETUP;
    // Stored only once the request is out, so a failed start leaves the finder idle.
    pFinder->iRequest = ident;
    pFinder->pCallback = pCallback;
    pFinder->pContext = pContext;
    return 0;
}

extern "C" void LobbyFindUserCancel(LobbyFindUserRefT* pFinder) {
    if (!pFinder || !pFinder->iRequest) return;
    LobbyApiCancelCB(pFinder->pLobby, pFinder->iRequest);
    pFinder->iRequest = 0;
    pFinder->pCallback = nullptr;
}
