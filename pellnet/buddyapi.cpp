// The buddy API over the lobby handle: the account's FRIEND and BLOCK lists
// fetched with 'fget', refetched on the server's 'fchg', and presence from
// the lobby's user messages ('+usr', '-usr').
#include "pellnet/buddyapi.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"

// Keeps one table of buddies per handle, merged from two name lists that the lobby server sends
// separately. Resuming registers lobby callbacks and requests both lists; their replies are parked
// as text until the second arrives, and only then is the table rebuilt. Later list-change messages
// start the same fetch again, while user messages flip the online flag of names already in the
// table. Callers learn of changes by polling a flag that clears on reading, or through a callback
// that fires for list changes alone. Suspending or destroying the handle withdraws the callbacks
// and pending list requests.
struct HLBBudT {
    char strName[HLB_NAME_LEN] = {};
    // Both flags may be set at once: a name on both lists has a single entry.
    bool bFriend = false;
    bool bBlocked = false;
    // Comes from user messages, not from the fetched lists, so Rebuild has to carry it over.
    bool bOnline = false;
};

// The lobby handle is borrowed: destroying this object leaves it alone. The lobby holds this
// object's address as callback context, so registrations must be withdrawn before the memory is
// freed.
struct HLBApiRefT {
    LobbyApiRefT* pLobby = nullptr;
    HLBBudT aBuddies[HLB_MAX_BUDDIES];
    int32_t iCount = 0;
    bool bChanged = false;
    bool bResumed = false;
    int32_t iUserIndex = 0;
    int32_t iMessageCallback = 0;
    int32_t iUserCallback = 0;
    // Positive while a reply is awaited; OnList and StopListening set it back to 0.
    int32_t iFriendRequest = 0;
    int32_t iBlockRequest = 0;
    // The replies of one fetch, kept until both arrived.
    char strFriends[2048] = {};
    char strBlocked[2048] = {};
    bool bFriendsIn = false;
    bool bBlockedIn = false;
    HLBApiBuddyChangeCbT* pChange = nullptr;
    void* pChangeContext = nullptr;
};

namespace {

constexpr uint32_t kGet = PELL_FOURCC('f', 'g', 'e', 't');

HLBBudT* Find(HLBApiRefT* api, const char* name) {
    for (int32_t i = 0; i < api->iCount; ++i)
        if (LobbyNameCmp(api->aBuddies[i].strName, name) == 0) return &api->aBuddies[i];
    return nullptr;
}

// Returns the existing entry for a name already in the table, which is how the two lists merge. An
// empty name, one of 16 or more characters, or a new name when 100 entries are taken gives null,
// and the callers then skip it.
HLBBudT* Add(HLBApiRefT* api, const char* name, size_t length) {
    if (length == 0 || length >= HLB_NAME_LEN) return nullptr;
    char copy[HLB_NAME_LEN] = {};
    memcpy(copy, name, length);
    if (HLBBudT* buddy = Find(api, copy)) return buddy;
    if (api->iCount >= HLB_MAX_BUDDIES) return nullptr;
    HLBBudT* buddy = &api->aBuddies[api->iCount++];
    *buddy = HLBBudT();
    memcpy(buddy->strName, copy, length + 1);
    return buddy;
}

// Walks the comma-separated value of the reply's one field.
template <class Visit>
void ForEachName(const char* text, Visit visit) {
    // For FRIEND=bob,al the visitor gets "bob" with length 3, then "al" with length 2. The pieces
    // are not null-terminated, so the length must be used. Text without an equals sign yields no
    // names.
    const char* equals = strchr(text, '=');
    const char* p = equals != nullptr ? equals + 1 : "";
    if (*p == '"') ++p;
    while (*p != '\0' && *p != ' ' && *p != '"') {
        const char* end = p;
        while (*end != '\0' && *end != ',' && *end != ' ' && *end != '"') ++end;
        visit(p, size_t(end - p));
        // Only a comma leads to another name; a space, a quote or the end of the text finishes the
        // value.
        if (*end != ',') break;
        p = end + 1;
    }
}

// The name comparison is exact, unlike Find, so a respelling that the lobby treats as the same
// persona still counts as a change.
bool SameBuddy(const HLBBudT& a, const HLBBudT& b) {
    return strcmp(a.strName, b.strName) == 0 && a.bFriend == b.bFriend && a.bBlocked == b.bBlocked &&
           a.bOnline == b.bOnline;
}

// Only a list that differs from the one before is a change: a refetch of the
// same lists starts nothing.
void Rebuild(HLBApiRefT* api) {
    // Presence survives the rebuild.
    HLBBudT previous[HLB_MAX_BUDDIES];
    const int32_t previousCount = api->iCount;
    memcpy(previous, api->aBuddies, sizeof(HLBBudT) * size_t(previousCount));
    // The old entries must be copied out first, because Add reuses the same slots from index 0.
    api->iCount = 0;
    // Friends go in first, so they take the lowest indexes and names that are only blocked follow
    // them.
    ForEachName(api->strFriends, [api](const char* name, size_t length) {
        if (HLBBudT* buddy = Add(api, name, length)) buddy->bFriend = true;
    });
    ForEachName(api->strBlocked, [api](const char* name, size_t length) {
        if (HLBBudT* buddy = Add(api, name, length)) buddy->bBlocked = true;
    });
    for (int32_t i = 0; i < api->iCount; ++i)
        for (int32_t j = 0; j < previousCount; ++j)
            if (LobbyNameCmp(previous[j].strName, api->aBuddies[i].strName) == 0)
                api->aBuddies[i].bOnline = previous[j].bOnline;
    bool same = api->iCount == previousCount;
    // Entries are compared position by position: the same names in another order count as a
    // change.
    for (int32_t i = 0; same && i < api->iCount; ++i) same = SameBuddy(api->aBuddies[i], previous[i]);
    if (same) return;
    // Set before the callback runs, so HLBListChanged called from inside it already reports the
    // change.
    api->bChanged = true;
    if (api->pChange != nullptr) api->pChange(api, api->pChangeContext);
}

void OnList(LobbyApiRefT*, const LobbyMsgT* msg, void* context) {
    auto* api = static_cast<HLBApiRefT*>(context);
    // Both requests share this handler; the request id tells which list the reply belongs to.
    const bool friends = msg->iIdent == api->iFriendRequest;
    char* target = friends ? api->strFriends : api->strBlocked;
    // A failed reply or one without data is stored as empty text and still counts as arrived, so
    // the other list is not held up.
    snprintf(target, sizeof(api->strFriends), "%s", msg->iCode == 0 && msg->pData != nullptr ? msg->pData : "");
    (friends ? api->iFriendRequest : api->iBlockRequest) = 0;
    (friends ? api->bFriendsIn : api->bBlockedIn) = true;
    if (api->bFriendsIn && api->bBlockedIn) Rebuild(api);
}

void Fetch(HLBApiRefT* api) {
    // Replies still pending from an earlier fetch are cancelled, so that old and new lists are not
    // mixed in one rebuild.
    if (api->iFriendRequest > 0) LobbyApiCancelCB(api->pLobby, api->iFriendRequest);
    if (api->iBlockRequest > 0) LobbyApiCancelCB(api->pLobby, api->iBlockRequest);
    api->bFriendsIn = api->bBlockedIn = false;
    api->iFriendRequest = LobbyApiRequestCB(api->pLobby, kGet, "TAG=FRIEND", OnList, api);
    api->iBlockRequest = LobbyApiRequestCB(api->pLobby, kGet, "TAG=BLOCK", OnList, api);
}

// A change of the FRIEND or BLOCK list (or of an unnamed one) refetches
// both; a change of another list of the account (the server friend list
// that the SDK uploads) is none of these lists'.
void OnMessage(LobbyApiRefT*, int32_t, const LobbyMsgT* msg, void* context) {
    auto* api = static_cast<HLBApiRefT*>(context);
    if (msg->uKind != PELL_FOURCC('f', 'c', 'h', 'g')) return;
    char tag[16] = "";
    TagFieldGetString(TagFieldFind(msg->pData != nullptr ? msg->pData : "", "TAG"), tag, sizeof tag, "");
    if (tag[0] == '\0' || strcmp(tag, "FRIEND") == 0 || strcmp(tag, "BLOCK") == 0) Fetch(api);
}

void OnUser(LobbyApiRefT*, int32_t, const LobbyMsgT* msg, void* context) {
    auto* api = static_cast<HLBApiRefT*>(context);
    char name[HLB_NAME_LEN];
    TagFieldGetString(TagFieldFind(msg->pData, "PERS"), name, sizeof(name), "");
    HLBBudT* buddy = Find(api, name);
    if (buddy == nullptr) return;
    // Every kind except '-usr' counts as being online.
    const bool online = msg->uKind != PELL_FOURCC('-', 'u', 's', 'r');
    // Repeated messages with the same state raise no change. A real switch sets the polled flag
    // but does not call the registered callback.
    if (buddy->bOnline != online) {
        buddy->bOnline = online;
        api->bChanged = true;
    }
}

// Ids are zeroed after use, so a second call, such as destroying a suspended handle, does nothing.
void StopListening(HLBApiRefT* api) {
    if (api->iMessageCallback > 0) LobbyApiClearCallback(api->pLobby, api->iMessageCallback);
    if (api->iUserCallback > 0) LobbyApiClearCallback(api->pLobby, api->iUserCallback);
    api->iMessageCallback = api->iUserCallback = 0;
    if (api->iFriendRequest > 0) LobbyApiCancelCB(api->pLobby, api->iFriendRequest);
    if (api->iBlockRequest > 0) LobbyApiCancelCB(api->pLobby, api->iBlockRequest);
    api->iFriendRequest = api->iBlockRequest = 0;
}

}  // namespace

extern "C" HLBApiRefT* HLBApiCreate(LobbyApiRefT* pLobby) {
    if (pLobby == nullptr) return nullptr;
    void* memory = PellMemAlloc(sizeof(HLBApiRefT));
    if (memory == nullptr) return nullptr;
    // The allocation is raw memory; placement new applies the field defaults, and HLBApiDestroy
    // pairs it with an explicit destructor call.
    auto* api = new (memory) HLBApiRefT;
    api->pLobby = pLobby;
    return api;
}

extern "C" void HLBApiDestroy(HLBApiRefT* pApi) {
    if (pApi == nullptr) return;
    StopListening(pApi);
    pApi->~HLBApiRefT();
    PellMemFree(pApi);
}

extern "C" void HLBApiResume(HLBApiRefT* pApi) {
    if (pApi == nullptr || pApi->bResumed) return;
    pApi->bResumed = true;
    pApi->iMessageCallback = LobbyApiSetCallback(pApi->pLobby, LOBBYAPI_KIND_LOBBY, OnMessage, pApi);
    pApi->iUserCallback = LobbyApiSetCallback(pApi->pLobby, LOBBYAPI_KIND_USER, OnUser, pApi);
    // Presence of everybody already here, and later arrivals and departures.
    LobbyApiRequestCB(pApi->pLobby, PELL_FOURCC('s', 'e', 'l', 'e'), "USERS=1", nullptr, nullptr);
    // Fetching comes after OnMessage is registered, so a list change reported meanwhile starts a
    // fresh fetch.
    Fetch(pApi);
}

extern "C" void HLBApiSuspend(HLBApiRefT* pApi) {
    if (pApi == nullptr || !pApi->bResumed) return;
    pApi->bResumed = false;
    // This also cancels a half-finished fetch; the next resume requests both lists again.
    StopListening(pApi);
}

extern "C" int32_t HLBApiPresenceSend(HLBApiRefT* pApi, int32_t iState, int32_t iValue, const char* pText) {
    if (!pApi || !pApi->pLobby) return -1;
    // Leaves 64 bytes beyond the presence text length for the tags and the two numbers.
    char request[HLB_PRESENCE_LEN + 64] = {};
    TagFieldSetNumber(request, sizeof(request), "STATE", iState);
    TagFieldSetNumber(request, sizeof(request), "VALUE", iValue);
    TagFieldSetString(request, sizeof(request), "TEXT", pText ? pText : "");
    return LobbyApiRequestCB(pApi->pLobby, PELL_FOURCC('p', 'r', 'e', 's'), request, nullptr, nullptr);
}

extern "C" void HLBApiUpdate(HLBApiRefT* pApi) {
    if (pApi != nullptr) LobbyApiUpdate(pApi->pLobby);
}

extern "C" int32_t HLBApiRegisterBuddyChangeCallback(HLBApiRefT* pApi, HLBApiBuddyChangeCbT* pCallback, void* pContext) {
    if (pApi == nullptr) return -1;
    // There is one slot, so a new registration replaces the previous one.
    pApi->pChange = pCallback;
    pApi->pChangeContext = pContext;
    return 0;
}

extern "C" void HLBApiSetUserIndex(HLBApiRefT* pApi, int32_t iIndex) {
    if (pApi != nullptr) pApi->iUserIndex = iIndex;
}

extern "C" int32_t HLBListChanged(HLBApiRefT* pApi) {
    if (pApi == nullptr || !pApi->bChanged) return 0;
    // Reading clears the flag, so several changes between two calls are reported once.
    pApi->bChanged = false;
    return HLB_LIST_CHANGED;
}

extern "C" int32_t HLBListGetBuddyCount(HLBApiRefT* pApi) { return pApi != nullptr ? pApi->iCount : 0; }

extern "C" HLBBudT* HLBListGetBuddyByIndex(HLBApiRefT* pApi, int32_t iIndex) {
    if (pApi == nullptr || iIndex < 0 || iIndex >= pApi->iCount) return nullptr;
    // Points into the handle's own table. A rebuild refills the slots, so a kept pointer may then
    // show another buddy, and it dies with the handle.
    return &pApi->aBuddies[iIndex];
}

extern "C" HLBBudT* HLBListGetBuddyByName(HLBApiRefT* pApi, const char* pName) {
    return pApi != nullptr && pName != nullptr ? Find(pApi, pName) : nullptr;
}

extern "C" int32_t HLBListGetGameSessionID(HLBApiRefT*, const char*, char* pBuffer, int32_t iSize) {
    // No game sessions are announced through the buddy list here.
    if (pBuffer != nullptr && iSize > 0) pBuffer[0] = '\0';
    return -1;
}

extern "C" const char* HLBBudGetName(HLBBudT* pBuddy) { return pBuddy != nullptr ? pBuddy->strName : nullptr; }
extern "C" int32_t HLBBudGetState(HLBBudT* pBuddy) {
    return pBuddy != nullptr && pBuddy->bOnline ? HLB_STATE_ONLINE : HLB_STATE_OFFLINE;
}
extern "C" int32_t HLBBudIsRealBuddy(HLBBudT* pBuddy) { return pBuddy != nullptr && pBuddy->bFriend ? 1 : 0; }
extern "C" int32_t HLBBudIsWannaBeMyBuddy(HLBBudT*) { return 0; }
extern "C" int32_t HLBBudIsBlocked(HLBBudT* pBuddy) { return pBuddy != nullptr && pBuddy->bBlocked ? 1 : 0; }
// No product is stored per buddy; the answer is simply the online flag.
extern "C" int32_t HLBBudIsSameProduct(HLBBudT* pBuddy) { return pBuddy != nullptr && pBuddy->bOnline ? 1 : 0; }
extern "C" int32_t HLBBudIsJoinable(HLBBudT*) { return 0; }
extern "C" int32_t HLBBudIsNoReplyBud(HLBBudT*) { return 0; }
extern "C" void HLBBudGetPresence(HLBBudT*, char* pBuffer) {
    if (pBuffer != nullptr) pBuffer[0] = '\0';
}
extern "C" void HLBBudGetPresenceExtra(HLBBudT*, char* pBuffer, int32_t iSize) {
    if (pBuffer != nullptr && iSize > 0) pBuffer[0] = '\0';
}
extern "C" const char* HLBBudGetTitle(HLBBudT*) { return ""; }
