// The lobby handle: its connection, pending requests, message callbacks and
// status. Every callback is made from Update, one at a time, with the entry
// taken out of its list first, so a callback can start, cancel or clear
// anything (and even destroy the handle, which then waits for Update to end).
#include "pellnet/lobbyapi.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "pellnet/displist.h"
#include "pellnet/frame_link.h"
#include "pellnet/lobbyapi_internal.h"
#include "pellnet/memgroup.h"
#include "pellnet/name_index.h"
#include "pellnet/netconn.h"
#include "pellnet/netconn_idle.h"
#include "pellnet/nettick.h"
#include "pellnet/podvec.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"

static_assert(offsetof(LobbyUserT, strPersona) == 8);
static_assert(offsetof(LobbyUserT, strLatency) == 24);
static_assert(offsetof(LobbyUserT, uAddress) == 32);
static_assert(offsetof(LobbyUserT, strStats) == 40);
static_assert(offsetof(LobbyUserT, iGameId) == 432);
static_assert(offsetof(LobbyUserT, aColour) == 440);
static_assert(offsetof(LobbyUserT, uFlags) == 456);
static_assert(offsetof(LobbyUserT, uPacked) == 444);
static_assert(offsetof(LobbyUserT, iReputation) == 460);
static_assert(offsetof(LobbyUserT, aMachineAddr) == 464);
static_assert(offsetof(LobbyUserT, uInternalAddress) == 528);
static_assert(offsetof(LobbyUserT, iLocale) == 532);
static_assert(sizeof(LobbyUserT) == LOBBYUSER_SIZE);
// The message record is four 32-bit fields and the text pointer.
static_assert(sizeof(LobbyMsgT) == 16 + sizeof(void*));

namespace {

constexpr uint32_t kPing = PELL_FOURCC('p', 'i', 'n', 'g');
constexpr int32_t kMaxText = 8192;  // largest text kept by 'conf' and 'pers'

struct Pending {
    int32_t iIdent;
    int32_t iSentAt;
    uint32_t uCommand;
    pellnet::ReplyThunk pThunk;
    pellnet::AnyFunction pFunction;
    void* pOwner;
    void* pContext;
    bool bFailed;  // the connection it went out on is gone; answered 'disc'
};

struct Handler {
    int32_t iId;  // 0: free slot
    int32_t iKind;
    uint32_t uSerial;  // handlers added during a dispatch miss that message
    LobbyApiMessageCbT* pCallback;
    void* pContext;
};

int32_t KindOf(uint32_t uType) {
    switch (uType) {
    case PELL_FOURCC('+', 'u', 's', 'r'):
    case PELL_FOURCC('u', 's', 'e', 'r'):
    case PELL_FOURCC('-', 'u', 's', 'r'): return LOBBYAPI_KIND_USER;
    case PELL_FOURCC('g', 'a', 'm', 'e'):
    case PELL_FOURCC('+', 'g', 'a', 'm'):
    case PELL_FOURCC('+', 'a', 'g', 'm'):
    case PELL_FOURCC('-', 'g', 'a', 'm'):
    case PELL_FOURCC('k', 'i', 'c', 'k'):
    case PELL_FOURCC('g', 'i', 'n', 'v'):
    case PELL_FOURCC('g', 'a', 'n', 's'): return LOBBYAPI_KIND_GAME;
    case PELL_FOURCC('p', 'l', 'a', 'y'):
    case PELL_FOURCC('r', 'a', 'n', 'k'): return LOBBYAPI_KIND_RESULT;
    default: return LOBBYAPI_KIND_LOBBY;
    }
}

void CopyText(char* pDest, int32_t iSize, const char* pSource) {
    snprintf(pDest, size_t(iSize), "%s", pSource ? pSource : "");
}

void CallerThunk(LobbyApiRefT* pLobby, const LobbyMsgT* pMsg, pellnet::AnyFunction pFunction, void*,
                 void* pContext) {
    reinterpret_cast<LobbyApiRequestCbT*>(pFunction)(pLobby, pMsg, pContext);
}

}  // namespace

struct LobbyApiRefT {
    pellnet::FrameLink link;
    pellnet::IdleHook hook;
    pellnet::PodVec<Pending> pending;
    DispListT* pUsers = nullptr;  // the users we were told about, keyed by user id (LOBBYAPI_LIST_USERS)
    pellnet::NameIndex userNames;  // their personas, to their ids
    int32_t iUsersRefused = 0;     // users past LOBBYAPI_MAX_USERS since the last sign-in
    Handler handlers[LOBBYAPI_MAX_CALLBACKS] = {};
    LobbyApiDebugCbT* pDebug = nullptr;
    void* pDebugContext = nullptr;
    int32_t iNextIdent = 1;
    int32_t iNextHandlerId = 1;
    uint32_t uSerial = 0;
    int32_t iTimeout = 30000;
    int32_t iKeepAlive = 20000;
    int32_t iLastKeepAlive = 0;  // NetConnElapsed of the last keep-alive (or of the login)
    uint32_t uDisconnectReason = 0;
    int32_t iPopulation = 0;
    uint32_t uKeepAliveAnswers = 0;  // keep-alives the server answered on this link
    bool bLoggedIn = false;
    // The server answered the connect and the sign-in's dialogue runs: the
    // keep-alives go out already, so that a player slow to fill a form keeps
    // the link.
    bool bInDialogue = false;
    bool bSuspended = false;
    bool bInUpdate = false;
    bool bDestroyPending = false;
    LobbyUserT self{};
    char strParams[512] = {};
    char strPart[32] = {};
    char strConfig[kMaxText] = {};
    char strLogin[kMaxText] = {};
};

namespace {

void ForgetUsers(LobbyApiRefT* pLobby) {
    DispListClear(pLobby->pUsers);
    pLobby->userNames.Clear();
    pLobby->iUsersRefused = 0;
}

void FreeLobby(LobbyApiRefT* pLobby) {
    pellnet::IdleHookRemove(&pLobby->hook);
    DispListDestroy(pLobby->pUsers);
    pLobby->~LobbyApiRefT();
    PellMemFree(pLobby);
}

void LinkLost(LobbyApiRefT* pLobby, uint32_t uReason) {
    if (pLobby->bLoggedIn || pLobby->link.State() != pellnet::LinkState::Closed) {
        pellnet::LobbyDebug(pLobby, "lobby connection closed (%c%c%c%c)\n", char(uReason >> 24),
                            char(uReason >> 16), char(uReason >> 8), char(uReason));
    }
    pLobby->link.Close();
    pLobby->bLoggedIn = false;
    pLobby->bInDialogue = false;
    ForgetUsers(pLobby);
    if (!pLobby->uDisconnectReason) pLobby->uDisconnectReason = uReason;
    for (int32_t i = 0; i < pLobby->pending.Size(); ++i) pLobby->pending[i].bFailed = true;
}

void Deliver(LobbyApiRefT* pLobby, const Pending& request, const LobbyMsgT& msg) {
    if (request.pThunk) request.pThunk(pLobby, &msg, request.pFunction, request.pOwner, request.pContext);
}

// Takes the first pending request that matches and answers it; false when
// none does. The entry leaves the list before its callback runs.
bool AnswerOne(LobbyApiRefT* pLobby, int32_t iIdent, const LobbyMsgT* pReply, int32_t iCode) {
    for (int32_t i = 0; i < pLobby->pending.Size(); ++i) {
        const Pending request = pLobby->pending[i];
        bool match;
        if (iCode == LOBBYAPI_CODE_DISCONNECT) match = request.bFailed;
        else if (iCode == LOBBYAPI_CODE_TIMEOUT)
            match = !request.bFailed && NetConnElapsed() - request.iSentAt >= pLobby->iTimeout;
        else match = !request.bFailed && request.iIdent == iIdent;
        if (!match) continue;
        pLobby->pending.Erase(i);
        LobbyMsgT msg{};
        if (pReply) {
            msg = *pReply;
        } else {
            msg.uKind = request.uCommand;
            msg.iCode = iCode;
            msg.iIdent = request.iIdent;
            msg.pData = "";
        }
        Deliver(pLobby, request, msg);
        return true;
    }
    return false;
}

bool HasTimedOut(const LobbyApiRefT* pLobby) {
    for (int32_t i = 0; i < pLobby->pending.Size(); ++i) {
        const Pending& request = pLobby->pending[i];
        if (!request.bFailed && NetConnElapsed() - request.iSentAt >= pLobby->iTimeout) return true;
    }
    return false;
}

// The keep-alive goes out at least once per request time-out, so the bound
// of a silent link is two time-outs at most, whatever 'kalv' says.
int32_t KeepAliveInterval(const LobbyApiRefT* pLobby) {
    return pLobby->iKeepAlive < pLobby->iTimeout ? pLobby->iKeepAlive : pLobby->iTimeout;
}

void IgnoreReply(LobbyApiRefT*, const LobbyMsgT*, pellnet::AnyFunction, void*, void*) {}

const LobbyUserT* UserOf(LobbyApiRefT* pLobby, int32_t iUserId) {
    return static_cast<const LobbyUserT*>(DispListGet(pLobby->pUsers, DispListFind(pLobby->pUsers, iUserId)));
}

// The user of the id, else the one of the name.
const LobbyUserT* FindUser(LobbyApiRefT* pLobby, int32_t iUserId, const char* pName) {
    if (const LobbyUserT* known = iUserId ? UserOf(pLobby, iUserId) : nullptr) return known;
    const int32_t named = pName[0] ? pLobby->userNames.Find(pName) : 0;
    return named ? UserOf(pLobby, named) : nullptr;
}

void RemoveUser(LobbyApiRefT* pLobby, const LobbyUserT* pKnown) {
    pLobby->userNames.Remove(pKnown->strPersona);
    DispListDel(pLobby->pUsers, pKnown->iUserId);
}

void UpdateUsers(LobbyApiRefT* pLobby, uint32_t uType, const char* pText) {
    LobbyUserT user;
    LobbyApiExtractUserRecord(&user, pText);
    const LobbyUserT* known = FindUser(pLobby, user.iUserId, user.strPersona);
    // Our own game follows the server's word ('self' reads it).
    if (pLobby->bLoggedIn && user.strPersona[0] && LobbyNameCmp(pLobby->self.strPersona, user.strPersona) == 0)
        pLobby->self.iGameId = user.iGameId;
    if (uType == PELL_FOURCC('-', 'u', 's', 'r')) {
        if (known) RemoveUser(pLobby, known);
        return;
    }
    if (user.iUserId == 0) return;
    // A record that names nobody updates the user of its id, whose name
    // stays; it adds nobody.
    if (!user.strPersona[0]) {
        if (!known) return;
        memcpy(user.strPersona, known->strPersona, sizeof(user.strPersona));
    }
    if (known && known->iUserId != user.iUserId) {
        RemoveUser(pLobby, known);
        known = nullptr;
    }
    // What one server may make us hold is bounded: past the bound, new
    // users are left out, and the first one left out is reported.
    if (!known && DispListShown(pLobby->pUsers) >= LOBBYAPI_MAX_USERS) {
        if (pLobby->iUsersRefused++ == 0)
            pellnet::LobbyDebug(pLobby, "lobby: the server names more than %d users; the ones past them are left out",
                       LOBBYAPI_MAX_USERS);
        return;
    }
    if (known && LobbyNameCmp(known->strPersona, user.strPersona) != 0) pLobby->userNames.Remove(known->strPersona);
    if (!DispListSet(pLobby->pUsers, user.iUserId, &user)) return;
    if (!pLobby->userNames.Set(user.strPersona, user.iUserId)) DispListDel(pLobby->pUsers, user.iUserId);
}

void Dispatch(LobbyApiRefT* pLobby, const LobbyMsgT& msg) {
    const int32_t kind = KindOf(msg.uKind);
    if (kind == LOBBYAPI_KIND_USER) UpdateUsers(pLobby, msg.uKind, msg.pData);
    if (pLobby->bSuspended) return;
    const uint32_t serial = ++pLobby->uSerial;
    for (Handler& slot : pLobby->handlers) {
        if (pLobby->bDestroyPending) return;
        if (slot.iId == 0 || slot.uSerial >= serial) continue;
        if (slot.iKind != kind && slot.iKind != LOBBYAPI_KIND_ALL) continue;
        slot.pCallback(pLobby, kind, &msg, slot.pContext);
    }
}

void ReadFrames(LobbyApiRefT* pLobby) {
    PellFrameT frame;
    const char* body = nullptr;
    while (!pLobby->bDestroyPending && pLobby->link.NextFrame(&frame, &body)) {
        LobbyMsgT msg{};
        msg.uKind = frame.uCommand;
        msg.iCode = int32_t(frame.uCode);
        msg.iIdent = int32_t(frame.uIdent);
        msg.iSize = frame.iBodySize;
        msg.pData = body;
        if (frame.uIdent == 0) {
            Dispatch(pLobby, msg);
            continue;
        }
        // Keep-alive answers carry the server population ('serv').
        if (frame.uCommand == kPing && msg.iCode == 0) {
            if (const char* pop = TagFieldFind(body, "POP")) pLobby->iPopulation = pellnet::ReadWireValue(pop, 0);
            ++pLobby->uKeepAliveAnswers;
        }
        AnswerOne(pLobby, msg.iIdent, &msg, 0);
    }
}

void Update(LobbyApiRefT* pLobby) {
    const bool wasOpen = pLobby->link.State() != pellnet::LinkState::Closed;
    if (wasOpen) {
        pLobby->link.Pump();
        ReadFrames(pLobby);  // frames that arrived before a close still count
        // Closed by the peer, by an error, or by a frame the codec refused.
        if (pLobby->link.State() == pellnet::LinkState::Closed && !pLobby->bDestroyPending)
            LinkLost(pLobby, LOBBYAPI_CODE_DISCONNECT);
    }
    // A signed-in link whose server let a request go unanswered is given up
    // as a whole: the server may have acted on what it was asked, so no
    // waiter may read the silence as a refusal, and a link that stalled
    // mid-frame would carry nothing more anyway. Every waiter then hears
    // the link lost. Before the sign-in ends, a time-out is the login's own.
    if (pLobby->bLoggedIn && !pLobby->bDestroyPending && HasTimedOut(pLobby))
        LinkLost(pLobby, LOBBYAPI_CODE_TIMEOUT);
    while (!pLobby->bDestroyPending && AnswerOne(pLobby, 0, nullptr, LOBBYAPI_CODE_DISCONNECT)) {
    }
    while (!pLobby->bDestroyPending && AnswerOne(pLobby, 0, nullptr, LOBBYAPI_CODE_TIMEOUT)) {
    }
    // On its own interval, not after a quiet spell: its answer is what
    // refreshes the server population, and a busy client must see it too.
    // It waits for that answer like any request, so a link that carries
    // nothing is given up within KeepAliveInterval and one time-out.
    if ((pLobby->bLoggedIn || pLobby->bInDialogue) && pLobby->link.State() == pellnet::LinkState::Open &&
        NetConnElapsed() - pLobby->iLastKeepAlive >= KeepAliveInterval(pLobby)) {
        pLobby->iLastKeepAlive = NetConnElapsed();
        pellnet::LobbySend(pLobby, kPing, "", IgnoreReply, nullptr, nullptr, nullptr);
        pLobby->link.Pump();
    }
}

void IdleUpdate(void* pContext) { LobbyApiUpdate(static_cast<LobbyApiRefT*>(pContext)); }

}  // namespace

namespace pellnet {

int32_t LobbySend(LobbyApiRefT* pLobby, uint32_t uCommand, const char* pParams, ReplyThunk pThunk,
                  AnyFunction pFunction, void* pOwner, void* pContext) {
    if (!pLobby || !PellFrameIsCommand(uCommand)) return LOBBYAPI_ERR_BADARG;
    if (pLobby->link.State() == LinkState::Closed) return LOBBYAPI_ERR_OFFLINE;
    const int32_t ident = pLobby->iNextIdent;
    if (!pLobby->link.Send(uCommand, uint32_t(ident), 0, pParams ? pParams : "")) return LOBBYAPI_ERR_BADARG;
    pLobby->iNextIdent = ident == INT32_MAX ? 1 : ident + 1;
    if (pThunk) {
        const Pending request{ident, NetConnElapsed(), uCommand, pThunk, pFunction, pOwner, pContext, false};
        if (!pLobby->pending.Push(request)) return LOBBYAPI_ERR_MEMORY;
    }
    return ident;
}

void LobbyCancelOwner(LobbyApiRefT* pLobby, void* pOwner) {
    for (int32_t i = pLobby->pending.Size() - 1; i >= 0; --i)
        if (pLobby->pending[i].pOwner == pOwner) pLobby->pending.Erase(i);
}

int32_t LobbyOwnerPending(const LobbyApiRefT* pLobby, const void* pOwner) {
    int32_t count = 0;
    for (int32_t i = 0; i < pLobby->pending.Size(); ++i) count += pLobby->pending[i].pOwner == pOwner ? 1 : 0;
    return count;
}

bool LobbyOpenLink(LobbyApiRefT* pLobby, const char* pHost, uint16_t uPort) {
    LinkLost(pLobby, 0);
    pLobby->uDisconnectReason = 0;
    return pLobby->link.Connect(pHost, uPort);
}

void LobbyCloseLink(LobbyApiRefT* pLobby) { LinkLost(pLobby, LOBBYAPI_CODE_TIMEOUT); }

bool LobbyLinkOpen(const LobbyApiRefT* pLobby) { return pLobby->link.State() != LinkState::Closed; }
bool LobbyLinkReached(const LobbyApiRefT* pLobby) { return pLobby->link.Reached(); }

const char* LobbyCreateParams(const LobbyApiRefT* pLobby) { return pLobby->strParams; }

void LobbySetConfig(LobbyApiRefT* pLobby, const char* pText) {
    CopyText(pLobby->strConfig, sizeof(pLobby->strConfig), pText);
    TagFieldGetString(TagFieldFind(pText, "PART"), pLobby->strPart, sizeof(pLobby->strPart), "");
    pLobby->bInDialogue = true;
    pLobby->iLastKeepAlive = NetConnElapsed();
}

void LobbySetLoggedIn(LobbyApiRefT* pLobby, const char* pText) {
    CopyText(pLobby->strLogin, sizeof(pLobby->strLogin), pText);
    LobbyApiExtractUserRecord(&pLobby->self, pText);
    pLobby->iPopulation = pellnet::ReadWireValue(TagFieldFind(pText, "POP"), 0);
    pLobby->bLoggedIn = true;
    pLobby->iLastKeepAlive = NetConnElapsed();
}

void LobbyDebug(LobbyApiRefT* pLobby, const char* pFormat, ...) {
    if (!pLobby->pDebug) return;
    char text[256];
    va_list args;
    va_start(args, pFormat);
    vsnprintf(text, sizeof(text), pFormat, args);
    va_end(args);
    pLobby->pDebug(pLobby->pDebugContext, text);
}

}  // namespace pellnet

extern "C" LobbyApiRefT* LobbyApiCreate(const char* pParams, const void* pReserved, LobbyApiDebugCbT* pDebug,
                                        void* pDebugContext) {
    if (pReserved) return nullptr;
    void* memory = PellMemAlloc(sizeof(LobbyApiRefT));
    if (!memory) return nullptr;
    auto* lobby = new (memory) LobbyApiRefT;
    lobby->pUsers = DispListCreate(int32_t(sizeof(LobbyUserT)));
    if (!lobby->pUsers) {
        lobby->~LobbyApiRefT();
        PellMemFree(lobby);
        return nullptr;
    }
    lobby->pDebug = pDebug;
    lobby->pDebugContext = pDebugContext;
    CopyText(lobby->strParams, sizeof(lobby->strParams), pParams);
    lobby->hook.pFunction = IdleUpdate;
    lobby->hook.pContext = lobby;
    pellnet::IdleHookAdd(&lobby->hook);
    return lobby;
}

extern "C" void LobbyApiDestroy(LobbyApiRefT* pLobby) {
    if (!pLobby) return;
    if (pLobby->bInUpdate) {
        pLobby->bDestroyPending = true;  // freed when the update that called back ends
        pellnet::IdleHookRemove(&pLobby->hook);
        return;
    }
    FreeLobby(pLobby);
}

extern "C" void LobbyApiUpdate(LobbyApiRefT* pLobby) {
    if (!pLobby || pLobby->bInUpdate) return;
    pLobby->bInUpdate = true;
    Update(pLobby);
    pLobby->bInUpdate = false;
    if (pLobby->bDestroyPending) FreeLobby(pLobby);
}

extern "C" int32_t LobbyApiRequestCB(LobbyApiRefT* pLobby, uint32_t uCommand, const char* pParams,
                                     LobbyApiRequestCbT* pCallback, void* pContext) {
    return pellnet::LobbySend(pLobby, uCommand, pParams, pCallback ? CallerThunk : nullptr,
                              reinterpret_cast<pellnet::AnyFunction>(pCallback), nullptr, pContext);
}

extern "C" int32_t LobbyApiCancelCB(LobbyApiRefT* pLobby, int32_t iIdent) {
    if (!pLobby || iIdent <= 0) return 0;
    for (int32_t i = 0; i < pLobby->pending.Size(); ++i) {
        if (pLobby->pending[i].iIdent == iIdent) {
            pLobby->pending.Erase(i);
            return 1;
        }
    }
    return 0;
}

extern "C" int32_t LobbyApiSetCallback(LobbyApiRefT* pLobby, int32_t iKind, LobbyApiMessageCbT* pCallback,
                                       void* pContext) {
    if (!pLobby || !pCallback) return LOBBYAPI_ERR_BADARG;
    for (Handler& slot : pLobby->handlers) {
        if (slot.iId != 0) continue;
        slot = Handler{pLobby->iNextHandlerId, iKind, pLobby->uSerial, pCallback, pContext};
        pLobby->iNextHandlerId = pLobby->iNextHandlerId == INT32_MAX ? 1 : pLobby->iNextHandlerId + 1;
        return slot.iId;
    }
    return LOBBYAPI_ERR_FULL;
}

extern "C" int32_t LobbyApiClearCallback(LobbyApiRefT* pLobby, int32_t iId) {
    if (!pLobby || iId <= 0) return 0;
    for (Handler& slot : pLobby->handlers) {
        if (slot.iId == iId) {
            slot = Handler{};
            return 1;
        }
    }
    return 0;
}

extern "C" int32_t LobbyApiStatus(LobbyApiRefT* pLobby, uint32_t uSelector, void* pBuffer, int32_t iBufSize) {
    if (!pLobby) return -1;
    auto record = [&](const void* pRecord, int32_t iSize) -> int32_t {
        if (!pBuffer || iBufSize < iSize) return -1;
        memcpy(pBuffer, pRecord, size_t(iSize));
        return iSize;
    };
    auto text = [&](const char* pText) -> int32_t {
        if (pBuffer && iBufSize > 0) CopyText(static_cast<char*>(pBuffer), iBufSize, pText);
        return int32_t(strlen(pText));
    };
    switch (uSelector) {
    case PELL_FOURCC('l', 'o', 'g', 'n'): return pLobby->bLoggedIn ? 1 : 0;
    case PELL_FOURCC('c', 'o', 'n', 'n'):
        if (pLobby->bLoggedIn) return int32_t(NETCONN_ONLINE);
        return int32_t(pLobby->link.State() == pellnet::LinkState::Closed ? NETCONN_DISCONNECTED
                                                                           : NETCONN_CONNECTING);
    case PELL_FOURCC('d', 'i', 's', 'c'): return int32_t(pLobby->uDisconnectReason);
    case PELL_FOURCC('l', 'c', 'n', 't'): return DispListShown(pLobby->pUsers);
    case PELL_FOURCC('u', 'l', 'f', 't'): return pLobby->iUsersRefused;
    case PELL_FOURCC('s', 'u', 's', 'p'): return pLobby->bSuspended ? 1 : 0;
    case PELL_FOURCC('r', 't', 'i', 'm'): return pLobby->iTimeout;
    case PELL_FOURCC('k', 'a', 'l', 'v'): return pLobby->iKeepAlive;
    case PELL_FOURCC('k', 'a', 'n', 's'): return int32_t(pLobby->uKeepAliveAnswers & 0x7fffffffu);
    case PELL_FOURCC('s', 't', 'i', 'm'): return int32_t(time(nullptr));  // the server shares our clock on loopback
    case PELL_FOURCC('p', 'e', 'r', 's'): return text(pLobby->self.strPersona);
    case PELL_FOURCC('p', 'a', 'r', 't'): return text(pLobby->strPart);
    case PELL_FOURCC('s', 'e', 'l', 'f'): return record(&pLobby->self, LOBBYUSER_SIZE);
    case PELL_FOURCC('s', 'e', 'r', 'v'): {
        uint8_t serv[32] = {};
        memcpy(serv + 16, &pLobby->iPopulation, sizeof(int32_t));
        return record(serv, sizeof(serv));
    }
    case PELL_FOURCC('r', 'o', 'o', 'm'): return pellnet::LobbyRoomStatus(pLobby, pBuffer, iBufSize);
    default: return -1;
    }
}

extern "C" int32_t LobbyApiControl(LobbyApiRefT* pLobby, uint32_t uSelector, int32_t iValue, int32_t,
                                   const void*) {
    if (!pLobby) return -1;
    switch (uSelector) {
    case PELL_FOURCC('r', 't', 'i', 'm'): pLobby->iTimeout = iValue > 0 ? iValue : 30000; return 0;
    case PELL_FOURCC('k', 'a', 'l', 'v'): pLobby->iKeepAlive = iValue > 0 ? iValue : 20000; return 0;
    case PELL_FOURCC('p', 'i', 'n', 'g'):
        // A keep-alive now: its answer ('kans' counts it) shows the server
        // still there; its silence gives the link up within 'rtim'.
        if (!pLobby->bLoggedIn || pLobby->link.State() != pellnet::LinkState::Open) return -1;
        pLobby->iLastKeepAlive = NetConnElapsed();
        if (pellnet::LobbySend(pLobby, kPing, "", IgnoreReply, nullptr, nullptr, nullptr) < 0) return -1;
        pLobby->link.Pump();
        return 0;
    default: return -1;
    }
}

extern "C" const char* LobbyApiInfo(LobbyApiRefT* pLobby, uint32_t uSelector) {
    if (!pLobby) return "";
    if (uSelector == PELL_FOURCC('c', 'o', 'n', 'f')) return pLobby->strConfig;
    if (uSelector == PELL_FOURCC('p', 'e', 'r', 's')) return pLobby->strLogin;
    return "";
}

extern "C" void LobbyApiSuspend(LobbyApiRefT* pLobby) {
    if (pLobby) pLobby->bSuspended = true;
}

extern "C" void LobbyApiResume(LobbyApiRefT* pLobby) {
    if (pLobby) pLobby->bSuspended = false;
}

extern "C" int32_t LobbyApiDisconnect(LobbyApiRefT* pLobby, uint32_t uReason) {
    if (!pLobby) return -1;
    LinkLost(pLobby, uReason ? uReason : LOBBYAPI_CODE_DISCONNECT);
    return 0;
}

extern "C" const LobbyUserT* LobbyApiGetUserInfo(LobbyApiRefT* pLobby, const char* pName) {
    if (!pLobby || !pName) return nullptr;
    if (pLobby->bLoggedIn && LobbyNameCmp(pLobby->self.strPersona, pName) == 0) return &pLobby->self;
    return pName[0] ? FindUser(pLobby, 0, pName) : nullptr;
}

extern "C" DispListT* LobbyApiListGetDisp(LobbyApiRefT* pLobby, int32_t iList) {
    return pLobby && iList == LOBBYAPI_LIST_USERS ? pLobby->pUsers : nullptr;
}

extern "C" HashNumT* LobbyApiListGetHash(LobbyApiRefT* pLobby, int32_t iList) {
    return DispListHash(LobbyApiListGetDisp(pLobby, iList));
}
