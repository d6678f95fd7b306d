// The room tracker of a lobby handle and its two views: the room list handle
// and the list of users of the current room. The tracker hears every pushed
// message through one lobby callback of kind -1 and keeps:
//   'rnow' IDENT NAME   the user's current room (IDENT=0: none); the room's
//                       users follow as '+rus', so the user list restarts;
//   '+rus' user text    a user entered the current room; '-rus' UID left it;
//   '+rom' room text    a room was added or changed; '-rom' IDENT removed.
// Trackers live in a small process-wide table keyed by the handle; the game
// thread is the only one that reaches it.
#include "pellnet/roomapi.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pellnet/lobbyapi_internal.h"
#include "pellnet/memgroup.h"
#include "pellnet/podvec.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"
#include "pellnet/wire_values.h"

// The record layouts are pinned to the byte offsets the header states, so a changed field stops
// the build instead of silently moving those after it. In a room, Entry starts at 260 and takes 44
// bytes, which makes 304; in a category, four 32-byte texts from 208 make 336.
static_assert(offsetof(LobbyRoomT, uFlags) == 8);
static_assert(offsetof(LobbyRoomT, iPopulation) == 16);
static_assert(offsetof(LobbyRoomT, iPopulation2) == 20);
static_assert(offsetof(LobbyRoomT, strName) == 36);
static_assert(offsetof(LobbyRoomT, strDisplay) == 72);
static_assert(offsetof(LobbyRoomT, strHost) == 108);
static_assert(offsetof(LobbyRoomT, strDesc) == 124);
static_assert(offsetof(LobbyRoomT, Entry) == 260);
static_assert(sizeof(LobbyRoomEntryT) == 44);
static_assert(sizeof(LobbyRoomT) == 304);
static_assert(offsetof(LobbyCategoryT, strPrefix) == 64);
static_assert(offsetof(LobbyCategoryT, strDesc) == 80);
static_assert(offsetof(LobbyCategoryT, strRes) == 208);
static_assert(sizeof(LobbyCategoryT) == 336);
static_assert(sizeof(LobbyRoomStatusT) == 36);

namespace {

constexpr uint32_t kRoomNow = PELL_FOURCC('r', 'n', 'o', 'w');
constexpr uint32_t kRoomUserAdd = PELL_FOURCC('+', 'r', 'u', 's');
constexpr uint32_t kRoomUserDel = PELL_FOURCC('-', 'r', 'u', 's');
constexpr uint32_t kRoomAdd = PELL_FOURCC('+', 'r', 'o', 'm');
constexpr uint32_t kRoomDel = PELL_FOURCC('-', 'r', 'o', 'm');
// From here on the kinds are commands this code sends, not pushes it listens for: the reply to
// kCategories goes to DownloadThunk, those to kCreate and kMove go to RoomThunk.
constexpr uint32_t kCategories = PELL_FOURCC('r', 'c', 'a', 't');
constexpr uint32_t kCreate = PELL_FOURCC('r', 'c', 'r', 'e');
constexpr uint32_t kMove = PELL_FOURCC('m', 'o', 'v', 'e');
// A category text inside the download reply.
constexpr int32_t kCategoryText = 1024;

// pOut needs room for at least one byte, since its first is written before iSize plays a part.
// Callers pass the sizeof of the destination array, so a record's own field size is the limit.
void CopyField(const char* pText, const char* pKey, char* pOut, int32_t iSize) {
    pOut[0] = '\0';
    // A value that does not fit is cut and still terminated.
    TagFieldGetString(TagFieldFind(pText, pKey), pOut, iSize, "");
}

// Built by AcquireTracker and freed by ReleaseTracker. Two fields keep it alive: bUserListOut for
// the user list and pRoomlist for the room list. It owns both display lists, but not the room list
// handle, which LobbyRoomlistDestroy frees.
struct Tracker {
    LobbyApiRefT* pLobby = nullptr;
    int32_t iHandler = 0;
    DispListT* pUsers = nullptr;       // always there; handed out by LobbyApiListAlloc
    bool bUserListOut = false;
    LobbyApiListCbT* pUserCallback = nullptr;
    void* pUserContext = nullptr;
    DispListT* pRooms = nullptr;       // key: room identifier
    pellnet::PodVec<int32_t> order;    // room identifiers in the order announced
    pellnet::PodVec<LobbyCategoryT> categories;
    LobbyRoomlistRefT* pRoomlist = nullptr;
    // What LobbyRoomStatus copies out; 'rnow' is the one message that changes it.
    LobbyRoomStatusT current{};
    int32_t iCurrentIdent = 0;
};

pellnet::PodVec<Tracker*>& Trackers() {
    static pellnet::PodVec<Tracker*> trackers;
    return trackers;
}

// The process-wide list outlives the heap of any caller's memory group, so
// it grows on the process heap.
bool PushTracker(Tracker* tracker) {
    PellMemGroupEnter(PELLMEM_GROUP_NONE);
    // The result is held until after the Leave, so the memory group is left whether or not the
    // push succeeded.
    const bool pushed = Trackers().Push(tracker) != nullptr;
    PellMemGroupLeave();
    return pushed;
}

// A null answer means that no view of this handle exists. Lookups use this function rather than
// AcquireTracker, so asking about a handle never creates a tracker.
Tracker* FindTracker(const LobbyApiRefT* pLobby) {
    pellnet::PodVec<Tracker*>& trackers = Trackers();
    for (int32_t i = 0; i < trackers.Size(); ++i)
        if (trackers[i]->pLobby == pLobby) return trackers[i];
    return nullptr;
}

// Declared ahead because AcquireTracker registers it, while its body needs RoomsChanged and so the
// full LobbyRoomlistRefT.
void OnMessage(LobbyApiRefT* pLobby, int32_t iKind, const LobbyMsgT* pMsg, void* pContext);

// Finds the handle's tracker or builds one. A new tracker is held by neither view yet, so the
// caller must either set bUserListOut or pRoomlist, or hand it to ReleaseTracker; otherwise it
// would stay registered with nobody to free it.
Tracker* AcquireTracker(LobbyApiRefT* pLobby) {
    if (Tracker* tracker = FindTracker(pLobby)) return tracker;
    void* memory = PellMemAlloc(sizeof(Tracker));
    if (!memory) return nullptr;
    auto* tracker = new (memory) Tracker;
    tracker->pLobby = pLobby;
    tracker->pUsers = DispListCreate(LOBBYUSER_SIZE);
    tracker->pRooms = DispListCreate(sizeof(LobbyRoomT));
    // The handler gets the tracker itself as context, so it has to be cleared before the tracker's
    // memory goes, here and in ReleaseTracker.
    tracker->iHandler = LobbyApiSetCallback(pLobby, LOBBYAPI_KIND_ALL, &OnMessage, tracker);
    // PushTracker stands last so that short-circuiting keeps a half-built tracker out of the
    // table: whenever this branch is taken, there is no table entry to remove.
    if (!tracker->pUsers || !tracker->pRooms || tracker->iHandler <= 0 || !PushTracker(tracker)) {
        if (tracker->iHandler > 0) LobbyApiClearCallback(pLobby, tracker->iHandler);
        DispListDestroy(tracker->pUsers);
        DispListDestroy(tracker->pRooms);
        tracker->~Tracker();
        PellMemFree(tracker);
        return nullptr;
    }
    return tracker;
}

// Frees the tracker once neither view holds it.
void ReleaseTracker(Tracker* tracker) {
    // The caller drops its own hold first. With both views open, destroying the room list clears
    // pRoomlist, but bUserListOut still stops the free here; the later LobbyApiListFree completes
    // it.
    if (tracker->bUserListOut || tracker->pRoomlist) return;
    pellnet::PodVec<Tracker*>& trackers = Trackers();
    // The index steps back after an erase, because the next element has moved into the freed place
    // and the loop's increment would skip it.
    for (int32_t i = 0; i < trackers.Size(); ++i)
        if (trackers[i] == tracker) trackers.Erase(i--);
    LobbyApiClearCallback(tracker->pLobby, tracker->iHandler);
    DispListDestroy(tracker->pUsers);
    DispListDestroy(tracker->pRooms);
    tracker->~Tracker();
    PellMemFree(tracker);
}

void ClearUsers(Tracker* tracker) { DispListClear(tracker->pUsers); }

}  // namespace

// The two request slots are independent, so one download and one create or move may be out
// together. In each, a non-zero id means pending, and the callback and context beside it belong to
// that request. The id is what the cancel functions pass on.
struct LobbyRoomlistRefT {
    Tracker* pTracker = nullptr;
    LobbyRoomlistCbT* pCallback = nullptr;
    void* pContext = nullptr;
    void* pFilter = nullptr;
    LobbyRoomlistFilterT* pPredicate = nullptr;
    int32_t iDownload = 0;  // pending request ids, 0 none
    LobbyRoomlistDownloadCbT* pDownloadCallback = nullptr;
    void* pDownloadContext = nullptr;
    int32_t iRoomRequest = 0;
    LobbyRoomlistResultCbT* pRoomCallback = nullptr;
    void* pRoomContext = nullptr;
};

namespace {

// Called once the tracker's data is up to date, because the callback runs synchronously and may
// read the list straight away.
void RoomsChanged(Tracker* tracker) {
    if (LobbyRoomlistRefT* roomlist = tracker->pRoomlist)
        if (roomlist->pCallback) roomlist->pCallback(roomlist, roomlist->pContext);
}

void UsersChanged(Tracker* tracker) {
    if (tracker->bUserListOut && tracker->pUserCallback)
        tracker->pUserCallback(tracker->pLobby, LOBBYAPI_LIST_USERS, tracker->pUsers, tracker->pUserContext);
}

void OnMessage(LobbyApiRefT*, int32_t, const LobbyMsgT* pMsg, void* pContext) {
    auto* tracker = static_cast<Tracker*>(pContext);
    // pData may be null; the field readers below still get a text to search.
    const char* text = pMsg->pData ? pMsg->pData : "";
    switch (pMsg->uKind) {
    case kRoomNow:
        tracker->iCurrentIdent = pellnet::ReadWireValue(TagFieldFind(text, "IDENT"), 0);
        CopyField(text, "NAME", tracker->current.strName, sizeof(tracker->current.strName));
        // Without a positive IDENT the name just copied is dropped, so the 'room' status reports
        // no room even if the message carried a NAME.
        if (tracker->iCurrentIdent <= 0) tracker->current.strName[0] = '\0';
        // Users of the former room go before the callback runs, so it sees an empty list that the
        // following '+rus' messages fill.
        ClearUsers(tracker);
        UsersChanged(tracker);
        return;
    case kRoomUserAdd: {
        LobbyUserT user;
        LobbyApiExtractUserRecord(&user, text);
        // Id 0 cannot serve as a key, and a user announced while there is no current room belongs
        // to no list.
        if (user.iUserId == 0 || !tracker->iCurrentIdent) return;
        DispListSet(tracker->pUsers, user.iUserId, &user);
        UsersChanged(tracker);
        return;
    }
    case kRoomUserDel:
        // The callback runs only if an entry was really removed; a '-rus' for an unknown user
        // changes nothing and stays silent.
        if (DispListDel(tracker->pUsers, pellnet::ReadWireValue(TagFieldFind(text, "UID"), 0))) UsersChanged(tracker);
        return;
    case kRoomAdd: {
        LobbyRoomT room;
        if (LobbyRoomlistExtractRoom(&room, text) != 0) return;
        // Only an identifier not yet listed is appended, so a changed room keeps its place and the
        // order holds no duplicates. The test must precede DispListSet, after which the key would
        // be found either way.
        if (!DispListFind(tracker->pRooms, room.iIdent)) tracker->order.Push(room.iIdent);
        DispListSet(tracker->pRooms, room.iIdent, &room);
        RoomsChanged(tracker);
        return;
    }
    case kRoomDel: {
        const int32_t ident = pellnet::ReadWireValue(TagFieldFind(text, "IDENT"), 0);
        if (!DispListDel(tracker->pRooms, ident)) return;
        // The order must lose what pRooms lost, since index-based reads and the 'room' count go by
        // it.
        for (int32_t i = 0; i < tracker->order.Size(); ++i)
            if (tracker->order[i] == ident) tracker->order.Erase(i--);
        RoomsChanged(tracker);
        return;
    }
    default: return;
    }
}

// Callers walk the order and resolve each identifier here; they test the result for null before
// using it.
const LobbyRoomT* RoomOf(Tracker* tracker, int32_t ident) {
    return static_cast<const LobbyRoomT*>(DispListGet(tracker->pRooms, DispListFind(tracker->pRooms, ident)));
}

void DownloadThunk(LobbyApiRefT*, const LobbyMsgT* pMsg, pellnet::AnyFunction, void* pOwner, void*) {
    auto* roomlist = static_cast<LobbyRoomlistRefT*>(pOwner);
    // The slot is emptied and its callback moved to locals before anything is called. A callback
    // can thus start the next download at once: it is not refused as busy, and its new id and
    // callback are not wiped afterwards.
    roomlist->iDownload = 0;
    LobbyRoomlistDownloadCbT* callback = roomlist->pDownloadCallback;
    void* context = roomlist->pDownloadContext;
    roomlist->pDownloadCallback = nullptr;
    int32_t status = pMsg->iCode;
    // A failed reply leaves the categories of the previous download in place and does not run the
    // room list's change callback.
    if (status == 0) {
        Tracker* tracker = roomlist->pTracker;
        tracker->categories.Clear();
        // The count tells how many numbered texts to read: with 3 they are C0, C1 and C2.
        const int32_t count = pellnet::ReadWireCount(pMsg->pData, pellnet::WireCount::kRoomCategories);
        for (int32_t i = 0; i < count; ++i) {
            char key[16];
            snprintf(key, sizeof key, "C%d", i);
            char text[kCategoryText];
            CopyField(pMsg->pData, key, text, sizeof text);
            LobbyCategoryT category;
            // The result needs no test, as -1 comes only from a null argument and neither is null
            // here. A category whose text is absent still takes its place, so list index i remains
            // that of text Ci, the number LobbyRoomlistCategory is asked with.
            LobbyRoomlistExtractCategory(&category, text);
            if (!tracker->categories.Push(category)) {
                // When memory runs out, the categories read so far stay and both callbacks still
                // run, the download's with 'memo' as its status.
                status = int32_t(PELL_FOURCC('m', 'e', 'm', 'o'));
                break;
            }
        }
        // The change callback comes before the download callback, so the room list's listener has
        // already been told when the download reports its end.
        RoomsChanged(tracker);
    }
    if (callback) callback(roomlist, status, context);
}

// Empties the slot before the call, as DownloadThunk does, and passes the message on whatever its
// code. The tracker is not touched: the room change itself arrives through pushed messages in
// OnMessage.
void RoomThunk(LobbyApiRefT*, const LobbyMsgT* pMsg, pellnet::AnyFunction, void* pOwner, void*) {
    auto* roomlist = static_cast<LobbyRoomlistRefT*>(pOwner);
    roomlist->iRoomRequest = 0;
    LobbyRoomlistResultCbT* callback = roomlist->pRoomCallback;
    void* context = roomlist->pRoomContext;
    roomlist->pRoomCallback = nullptr;
    if (callback) callback(roomlist, pMsg, context);
}

// Create and move share this one slot, so a move is refused as busy while a create is out, and the
// reverse.
int32_t SendRoomRequest(LobbyRoomlistRefT* roomlist, uint32_t command, LobbyRoomlistResultCbT* callback,
                        const char* params, void* context) {
    if (!roomlist || !params) return LOBBYROOMLIST_ERR_BADARG;
    if (roomlist->iRoomRequest) return LOBBYROOMLIST_ERR_BUSY;
    const int32_t ident =
        pellnet::LobbySend(roomlist->pTracker->pLobby, command, params, &RoomThunk, nullptr, roomlist, nullptr);
    if (ident <= 0) return LOBBYROOMLIST_ERR_OFFLINE;
    // The slot is filled only after a successful send, so a refused request leaves nothing behind.
    // This relies on the reply coming after LobbySend has returned: a thunk run inside it would
    // clear the slot too early, and the id stored here would then block later requests.
    roomlist->iRoomRequest = ident;
    roomlist->pRoomCallback = callback;
    roomlist->pRoomContext = context;
    return LOBBYROOMLIST_ERR_NONE;
}

// For a bound of 10, the requirement 40 means at least 10, 41 at most 10, 42 exactly 10, and 43
// lets anything pass. The shift is done unsigned so that a set top bit is not carried down as a
// sign; the bound is therefore never negative.
bool Meets(int32_t requirement, int32_t value) {
    const int32_t need = int32_t(uint32_t(requirement) >> 2);
    switch (requirement & 3) {
    case 0: return value >= need;
    case 1: return value <= need;
    case 2: return value == need;
    default: return true;
    }
}

}  // namespace

namespace pellnet {

// Answers the bytes written, or -1 for a null or too small buffer. In a larger buffer only the
// first 36 bytes are touched. A handle without a tracker gets a zeroed status, the same as being
// in no room.
int32_t LobbyRoomStatus(LobbyApiRefT* pLobby, void* pBuffer, int32_t iBufSize) {
    if (!pBuffer || iBufSize < int32_t(sizeof(LobbyRoomStatusT))) return -1;
    LobbyRoomStatusT status{};
    if (const Tracker* tracker = FindTracker(pLobby)) status = tracker->current;
    memcpy(pBuffer, &status, sizeof status);
    return int32_t(sizeof status);
}

}  // namespace pellnet

extern "C" DispListT* LobbyApiListAlloc(LobbyApiRefT* pLobby, int32_t iKind, LobbyApiListCbT* pCallback,
                                       void* pContext) {
    if (!pLobby || iKind != LOBBYAPI_LIST_USERS) return nullptr;
    Tracker* tracker = AcquireTracker(pLobby);
    // Refusing a second list needs no ReleaseTracker: if bUserListOut is set the first list holds
    // the tracker, and a tracker just built never has it set.
    if (!tracker || tracker->bUserListOut) return nullptr;
    tracker->bUserListOut = true;
    tracker->pUserCallback = pCallback;
    tracker->pUserContext = pContext;
    return tracker->pUsers;
}

extern "C" void LobbyApiListFree(LobbyApiRefT* pLobby, int32_t iKind, DispListT* pList) {
    Tracker* tracker = FindTracker(pLobby);
    // The list must be the very one handed out, so a repeated free or a foreign list is ignored.
    if (!tracker || iKind != LOBBYAPI_LIST_USERS || pList != tracker->pUsers || !tracker->bUserListOut) return;
    tracker->bUserListOut = false;
    tracker->pUserCallback = nullptr;
    // The list is not destroyed by itself. If a room list still holds the tracker, the users go on
    // being gathered, and the next LobbyApiListAlloc returns the same list with them in it.
    // Otherwise the tracker and pList go here, so neither may be used afterwards.
    ReleaseTracker(tracker);
}

extern "C" DispListItemT* LobbyApiListFindByKey(LobbyApiRefT* pLobby, int32_t iKind, int32_t iKey) {
    Tracker* tracker = FindTracker(pLobby);
    if (!tracker) return nullptr;
    if (iKind == LOBBYAPI_LIST_ROOMS) return DispListFind(tracker->pRooms, iKey);
    if (iKind == LOBBYAPI_LIST_USERS) return DispListFind(tracker->pUsers, iKey);
    return nullptr;
}

extern "C" int32_t LobbyApiCheckRoomEntry(const LobbyRoomEntryT* pRoom, const LobbyRoomEntryT* pUser,
                                          int32_t* pFailedIndex) {
    int32_t unused = 0;
    // Pointing at a local when the caller wants no index lets the failure paths write without a
    // test. On success nothing is written, so the caller's value stays as it was.
    int32_t* failed = pFailedIndex ? pFailedIndex : &unused;
    // Only flags the room asks for and the user lacks count: room 0x50 against user 0x40 leaves
    // 0x10 and fails, while extra user flags do no harm. A null record also answers -1 as the
    // index.
    if (!pRoom || !pUser || (pRoom->uFlags & ~pUser->uFlags) != 0) {
        *failed = -1;
        return 0;
    }
    // Clamped to 0..8 because records may come straight from a caller and aValues has eight
    // places. A count of 0 tests no value at all.
    const int32_t count = pRoom->iCount < 0 ? 0 : pRoom->iCount > LOBBYAPI_ROOMCRIT_VALUES ? LOBBYAPI_ROOMCRIT_VALUES
                                                                                           : pRoom->iCount;
    for (int32_t i = 0; i < count; ++i) {
        if (!Meets(pRoom->aValues[i], pUser->aValues[i])) {
            *failed = i;
            return 0;
        }
    }
    return 1;
}

extern "C" int32_t LobbyApiRoomEntry(LobbyApiRefT* pLobby, const LobbyRoomT* pRoom) {
    if (!pLobby || !pRoom) return 0;
    // A capacity of 0 or less means no limit.
    if (pRoom->iCapacity > 0 && pRoom->iPopulation >= pRoom->iCapacity) return 0;
    LobbyUserT self{};
    LobbyApiStatus(pLobby, PELL_FOURCC('s', 'e', 'l', 'f'), &self, sizeof self);
    LobbyRoomEntryT user{};
    // The user is given the room's own flags, so the flag test passes and only the values decide.
    user.uFlags = pRoom->Entry.uFlags;
    user.iCount = LOBBYAPI_ROOMCRIT_VALUES;
    // Three places carry the rank, so a room can bound it from several sides: 40 in place 0 and 81
    // in place 1 admit ranks 10 to 20. Places 2, 6 and 7 stay 0 for the user.
    user.aValues[0] = user.aValues[1] = user.aValues[4] = self.iRank;
    user.aValues[3] = self.iReputation;
    user.aValues[5] = self.iLocale & 0xFFFF;
    LobbyRoomEntryT room = pRoom->Entry;
    // A plain 0 would mean "at least 0" and turn away a negative value; here it stands for a
    // criterion left unset and becomes 3, no requirement. This is done on a copy, as the caller's
    // room is const.
    for (int32_t i = 0; i < LOBBYAPI_ROOMCRIT_VALUES; ++i)
        if (room.aValues[i] == 0) room.aValues[i] = 3;
    return LobbyApiCheckRoomEntry(&room, &user, nullptr);
}

extern "C" LobbyRoomlistRefT* LobbyRoomlistCreate(LobbyApiRefT* pLobby, LobbyRoomlistCbT* pCallback,
                                                  void* pContext) {
    if (!pLobby) return nullptr;
    Tracker* tracker = AcquireTracker(pLobby);
    if (!tracker) return nullptr;
    if (tracker->pRoomlist) {
        // Has no effect on the tracker here, as the existing room list holds it. The same call
        // after a failed allocation below does free a tracker built for this call, unless the user
        // list holds it.
        ReleaseTracker(tracker);
        return nullptr;
    }
    void* memory = PellMemAlloc(sizeof(LobbyRoomlistRefT));
    if (!memory) {
        ReleaseTracker(tracker);
        return nullptr;
    }
    auto* roomlist = new (memory) LobbyRoomlistRefT;
    roomlist->pTracker = tracker;
    roomlist->pCallback = pCallback;
    roomlist->pContext = pContext;
    tracker->pRoomlist = roomlist;
    return roomlist;
}

extern "C" void LobbyRoomlistDestroy(LobbyRoomlistRefT* pRoomlist) {
    if (!pRoomlist) return;
    Tracker* tracker = pRoomlist->pTracker;
    // Both thunks receive the room list as their owner, so its pending requests are cancelled
    // before its memory is freed.
    pellnet::LobbyCancelOwner(tracker->pLobby, pRoomlist);
    // The hold is dropped before ReleaseTracker, which would otherwise return early and leave the
    // tracker alive.
    tracker->pRoomlist = nullptr;
    pRoomlist->~LobbyRoomlistRefT();
    PellMemFree(pRoomlist);
    ReleaseTracker(tracker);
}

extern "C" int32_t LobbyRoomlistDownload(LobbyRoomlistRefT* pRoomlist, LobbyRoomlistDownloadCbT* pCallback,
                                         void* pContext) {
    if (!pRoomlist) return LOBBYROOMLIST_ERR_BADARG;
    if (pRoomlist->iDownload) return LOBBYROOMLIST_ERR_BUSY;
    const int32_t ident =
        pellnet::LobbySend(pRoomlist->pTracker->pLobby, kCategories, "", &DownloadThunk, nullptr, pRoomlist, nullptr);
    if (ident <= 0) return LOBBYROOMLIST_ERR_OFFLINE;
    pRoomlist->iDownload = ident;
    pRoomlist->pDownloadCallback = pCallback;
    pRoomlist->pDownloadContext = pContext;
    return LOBBYROOMLIST_ERR_NONE;
}

// Clearing the id also frees the slot, so a new download may start right after.
extern "C" void LobbyRoomlistCancelDownload(LobbyRoomlistRefT* pRoomlist) {
    if (!pRoomlist || !pRoomlist->iDownload) return;
    LobbyApiCancelCB(pRoomlist->pTracker->pLobby, pRoomlist->iDownload);
    pRoomlist->iDownload = 0;
    pRoomlist->pDownloadCallback = nullptr;
}

// Only the 'show' count consults the predicate; LobbyRoomlistGetRoom and the 'room' count ignore
// it. No callback runs here, so the caller asks for the new count itself.
extern "C" void LobbyRoomlistFilt(LobbyRoomlistRefT* pRoomlist, void* pFilter, void*,
                                  LobbyRoomlistFilterT* pPredicate) {
    if (!pRoomlist) return;
    pRoomlist->pFilter = pFilter;
    pRoomlist->pPredicate = pPredicate;
}

extern "C" int32_t LobbyRoomlistStatus(LobbyRoomlistRefT* pRoomlist, uint32_t uSelector) {
    if (!pRoomlist) return -1;
    Tracker* tracker = pRoomlist->pTracker;
    switch (uSelector) {
    case PELL_FOURCC('c', 'a', 't', 's'): return tracker->categories.Size();
    case PELL_FOURCC('r', 'o', 'o', 'm'): return tracker->order.Size();
    case PELL_FOURCC('s', 'h', 'o', 'w'): {
        int32_t shown = 0;
        for (int32_t i = 0; i < tracker->order.Size(); ++i) {
            const LobbyRoomT* room = RoomOf(tracker, tracker->order[i]);
            // The predicate runs for each room on every 'show' query, since the count is not
            // stored.
            if (room && (!pRoomlist->pPredicate || pRoomlist->pPredicate(pRoomlist->pFilter, nullptr, room))) ++shown;
        }
        return shown;
    }
    default: return -1;
    }
}

extern "C" int32_t LobbyRoomlistCategory(LobbyRoomlistRefT* pRoomlist, int32_t iCategory, LobbyCategoryT* pRecord) {
    if (!pRoomlist || !pRecord) return LOBBYROOMLIST_ERR_BADARG;
    Tracker* tracker = pRoomlist->pTracker;
    if (iCategory < 0 || iCategory >= tracker->categories.Size()) return LOBBYROOMLIST_ERR_NOTFOUND;
    *pRecord = tracker->categories[iCategory];
    return LOBBYROOMLIST_ERR_NONE;
}

extern "C" const LobbyRoomT* LobbyRoomlistGetRoom(LobbyRoomlistRefT* pRoomlist, int32_t iCategory, int32_t iIndex,
                                                  int32_t) {
    if (!pRoomlist || iIndex < 0) return nullptr;
    Tracker* tracker = pRoomlist->pTracker;
    int32_t seen = 0;
    for (int32_t i = 0; i < tracker->order.Size(); ++i) {
        const LobbyRoomT* room = RoomOf(tracker, tracker->order[i]);
        // The counter moves only for rooms of the wanted category, because the tests before it
        // short-circuit. With rooms of categories 2, 1, 2 in order, category 2 and index 1 give
        // the third room.
        if (room && room->iCategory == iCategory && seen++ == iIndex) return room;
    }
    return nullptr;
}

extern "C" int32_t LobbyRoomlistLookupRoomName(LobbyRoomlistRefT* pRoomlist, const char* pName, int32_t* pIdent) {
    if (!pRoomlist || !pName) return LOBBYROOMLIST_ERR_BADARG;
    Tracker* tracker = pRoomlist->pTracker;
    for (int32_t i = 0; i < tracker->order.Size(); ++i) {
        const LobbyRoomT* room = RoomOf(tracker, tracker->order[i]);
        // The comparison is exact, case included, and the first match in announced order wins.
        // When none matches, *pIdent is left untouched.
        if (room && strcmp(room->strName, pName) == 0) {
            if (pIdent) *pIdent = room->iIdent;
            return room->iCategory;
        }
    }
    return LOBBYROOMLIST_ERR_NOTFOUND;
}

// The list belongs to the tracker, so the caller must not destroy it or keep it beyond the
// tracker's life. Items are keyed by room identifier.
extern "C" DispListT* LobbyRoomlistHandle(LobbyRoomlistRefT* pRoomlist) {
    return pRoomlist ? pRoomlist->pTracker->pRooms : nullptr;
}

extern "C" int32_t LobbyRoomlistCreateRoom(LobbyRoomlistRefT* pRoomlist, LobbyRoomlistResultCbT* pCallback,
                                           const char* pParams, void* pContext) {
    return SendRoomRequest(pRoomlist, kCreate, pCallback, pParams, pContext);
}

extern "C" int32_t LobbyRoomlistMoveRoom(LobbyRoomlistRefT* pRoomlist, LobbyRoomlistResultCbT* pCallback,
                                         const char* pParams, void* pContext) {
    return SendRoomRequest(pRoomlist, kMove, pCallback, pParams, pContext);
}

// Cancels whichever of create and move is out, since they share the slot.
extern "C" void LobbyRoomlistCancelRoomCallback(LobbyRoomlistRefT* pRoomlist) {
    if (!pRoomlist || !pRoomlist->iRoomRequest) return;
    LobbyApiCancelCB(pRoomlist->pTracker->pLobby, pRoomlist->iRoomRequest);
    pRoomlist->iRoomRequest = 0;
    pRoomlist->pRoomCallback = nullptr;
}

extern "C" int32_t LobbyRoomlistExtractRoom(LobbyRoomT* pRoom, const char* pText) {
    if (!pRoom) return -1;
    // Zeroed before the text is checked, so a caller that gets -1 for a null text still holds an
    // empty record, and fields the text does not carry stay 0.
    memset(pRoom, 0, sizeof *pRoom);
    if (!pText) return -1;
    pRoom->iIdent = pellnet::ReadWireValue(TagFieldFind(pText, "IDENT"), 0);
    pRoom->iCategory = pellnet::ReadWireValue(TagFieldFind(pText, "CAT"), 0);
    pRoom->uFlags = pellnet::ReadWireFlags(TagFieldFind(pText, "FLAGS"), 0);
    pRoom->iCapacity = pellnet::ReadWireValue(TagFieldFind(pText, "CAP"), 0);
    pRoom->iPopulation = pellnet::ReadWireValue(TagFieldFind(pText, "POP"), 0);
    pRoom->iPopulation2 = pellnet::ReadWireValue(TagFieldFind(pText, "POP2"), 0);
    CopyField(pText, "NAME", pRoom->strName, sizeof pRoom->strName);
    CopyField(pText, "DISP", pRoom->strDisplay, sizeof pRoom->strDisplay);
    CopyField(pText, "HOST", pRoom->strHost, sizeof pRoom->strHost);
    CopyField(pText, "DESC", pRoom->strDesc, sizeof pRoom->strDesc);
    TagFieldGetStructure(TagFieldFind(pText, "CRIT"), &pRoom->Entry, sizeof pRoom->Entry, "l*");
    // A count outside 0 to 8 becomes 0, so the record never claims more values than it has; with
    // 0, LobbyApiCheckRoomEntry compares none.
    if (pRoom->Entry.iCount < 0 || pRoom->Entry.iCount > LOBBYAPI_ROOMCRIT_VALUES) pRoom->Entry.iCount = 0;
    // The identifier is judged last, so a record refused for it still has its other fields filled
    // in.
    return pRoom->iIdent > 0 ? 0 : -1;
}

extern "C" int32_t LobbyRoomlistExtractCategory(LobbyCategoryT* pCategory, const char* pText) {
    if (!pCategory) return -1;
    memset(pCategory, 0, sizeof *pCategory);
    if (!pText) return -1;
    CopyField(pText, "NAME", pCategory->strName, sizeof pCategory->strName);
    CopyField(pText, "PREF", pCategory->strPrefix, sizeof pCategory->strPrefix);
    CopyField(pText, "DESC", pCategory->strDesc, sizeof pCategory->strDesc);
    // The pictures are read from RES0 to RES3, each into its own 32-byte text.
    for (int32_t i = 0; i < LOBBYAPI_CATEGORY_RES_COUNT; ++i) {
        char key[8];
        snprintf(key, sizeof key, "RES%d", i);
        CopyField(pText, key, pCategory->strRes[i], sizeof pCategory->strRes[i]);
    }
    return 0;
}
