// The room list of the lobby: the handle of the Unsuspending group, the
// category download (the lobby's step of the lobby setup), the room-list
// filter and the look-ups of categories and rooms.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/lobby/lobby_commands.h"
#include "quib/lobby/lobby_concrete.h"
#include "quib/lobby/lobby_room_list_module.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"
#include "pellnet/wire_values.h"

namespace Quib {
namespace {

// The room list passes no context, so the lobby is looked up at the time of the change. A change
// that arrives while there is no lobby is dropped.
void OnRoomListChanged(LobbyRoomlistRefT*, void*) {
    if (LobbyConcrete* lobby = GetLobby()) lobby->NotifyRoomListChanged();
}

// One category download at a time in the process: a late answer after a
// cancel finds the flag clear and changes nothing.
bool s_bOperationInProgress = false;

// The request goes out in the constructor and its answer comes through OnDownload, so
// OperationProcess only keeps the operation going or reports a failed start. One of OnDownload,
// OperationProcess or OperationCancel passes the outcome to the lobby through
// CategoryDownloadResult.
class LobbyCategoryDownloadOperation final : public NetworkOperationStrategy {
  public:
    // DONE means the lobby's part is over, whether by a good answer, a bad one or a cancel. FAILED
    // is only for a request that could not start and still has to be reported.
    enum State : int32_t { IN_PROGRESS = 0, DONE = 1, FAILED = 2 };

    explicit LobbyCategoryDownloadOperation(LobbyConcrete* lobby) : m_pLobby(this, lobby) {
        QUIB_CHECK_AS(!s_bOperationInProgress, "s_bOperationInProgress == false",
                      "Operation already in progress or this flag was not cleared");
        QUIB_CHECK_AS(lobby != nullptr, "pCallback != NULL", "Lobby category download callback is NULL.");
        s_bOperationInProgress = true;
        LobbyRoomlistRefT* roomList = GetRoomListApi();
        // A missing room list is turned into an error code, so it takes the same path as a
        // download that was refused.
        const int32_t error = roomList != nullptr ? LobbyRoomlistDownload(roomList, &OnDownload, this)
                                                  : LOBBYROOMLIST_ERR_BADARG;
        // The failure is only noted here. The lobby has no Operation to hand to its callback until
        // the constructor has returned, so the report waits for the first OperationProcess.
        if (error != 0) {
            s_bOperationInProgress = false;
            QUIB_FAIL("iErr == 0", "Lobby category download failed to start (%d).", static_cast<int>(error));
            m_eState = FAILED;
        }
    }
    ~LobbyCategoryDownloadOperation() override {
        // The room list forgets nothing by itself: a reply must not reach a
        // deleted operation.
        if (s_bOperationInProgress && m_eState == IN_PROGRESS) s_bOperationInProgress = false;
        // LookupRoomListApi is used instead of GetRoomListApi because a room list that has already
        // gone is no error during clean-up.
        if (m_eState == IN_PROGRESS)
            if (LobbyRoomlistRefT* roomList = LookupRoomListApi()) LobbyRoomlistCancelDownload(roomList);
    }

    bool OperationProcess(Operation*) override {
        switch (m_eState) {
        case IN_PROGRESS: return true;
        case FAILED:
            if (LobbyConcrete* lobby = Owner()) lobby->CategoryDownloadResult(false);
            return false;
        // Nothing to report: OnDownload or OperationCancel moved the state to DONE and told the
        // lobby itself.
        case DONE: return false;
        }
        return false;
    }

    void OperationCancel(Operation*) override {
        // The flag goes down before the cancel call, so an answer delivered from inside that call
        // is dropped by OnDownload.
        s_bOperationInProgress = false;
        if (m_eState == IN_PROGRESS)
            if (LobbyRoomlistRefT* roomList = LookupRoomListApi()) LobbyRoomlistCancelDownload(roomList);
        // DONE is set before the lobby is told, so the destructor does not cancel the download a
        // second time.
        m_eState = DONE;
        if (LobbyConcrete* lobby = Owner()) lobby->CategoryDownloadResult(false);
    }

  private:
    // The lobby that started this download while it still lives and is the
    // SDK's; an operation outlived by its lobby tells nobody (a lobby made
    // later at the same address is not its lobby: the link cleared).
    LobbyConcrete* Owner() const {
        LobbyConcrete* lobby = m_pLobby;
        return lobby != nullptr && lobby == GetLobby() ? lobby : nullptr;
    }

    static void OnDownload(LobbyRoomlistRefT*, int32_t status, void* context) {
        // This test has to come before any use of context, since the operation it points to may
        // already be deleted.
        if (!s_bOperationInProgress) return;
        s_bOperationInProgress = false;
        auto* self = static_cast<LobbyCategoryDownloadOperation*>(context);
        if (!QUIB_CHECK_AS(self->m_eState == IN_PROGRESS, "m_eState == IN_PROGRESS",
                           "Lobby category download not in progress."))
            return;
        // A non-zero status also ends in DONE, not FAILED. With FAILED, OperationProcess would
        // report a second time, and CategoryDownloadResult would find no callback waiting.
        self->m_eState = DONE;
        if (LobbyConcrete* lobby = self->Owner()) lobby->CategoryDownloadResult(status == 0);
    }

    OperationTargetLink<LobbyConcrete> m_pLobby;
    State m_eState = IN_PROGRESS;
};

// Only the length of the prefix is compared: "CNT.US" starts with "CNT.", while "CNT" does not,
// because its terminator differs from the dot. Neither pointer may be null.
bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// Categories compare by index; a null category counts as the smallest.
class CategoryComparator final : public Comparator {
  public:
    // A negative result puts a before b: ids 2 and 5 give -3, a null and any category give -1, two
    // nulls give 0. The subtraction cannot overflow as long as ids are not negative.
    int32_t Compare(Base* a, Base* b) override {
        auto* categoryA = static_cast<LobbyCategory*>(a);
        auto* categoryB = static_cast<LobbyCategory*>(b);
        if (categoryA == nullptr || categoryB == nullptr) return categoryA == categoryB ? 0 : categoryA == nullptr ? -1 : 1;
        return categoryA->GetId() - categoryB->GetId();
    }
};

}  // namespace

// ---- the handle ---------------------------------------------------------

LobbyRoomlistRefT* CreateRoomListApi() {
    LobbyApiRefT* lobby = GetLobbyHandle();
    if (!QUIB_CHECK_AS(lobby != nullptr, "pLobbyApi != NULL",
                       "Initialization of RoomListApi requires LobbyApi to request room updates."))
        return nullptr;
    LobbyRoomlistRefT* roomList = LobbyRoomlistCreate(lobby, &OnRoomListChanged, nullptr);
    if (!QUIB_CHECK_AS(roomList != nullptr, "pRoomlistApi != NULL", "Error creating RoomlistApi.")) return nullptr;
    // Room updates are requested only once the list exists to take them. No callback is passed, so
    // the handle is returned without waiting for a reply.
    LobbyApiRequestCB(lobby, kLobbySele, "ROOMS=1", nullptr, nullptr);
    return roomList;
}

void DestroyRoomListApi(LobbyRoomlistRefT* roomList) {
    DebugClient("LobbyModule").Print(2, "\n*********DESTROYING ROOM LIST API*************\n");
    LobbyRoomlistDestroy(roomList);
}

// The quiet look-up, for callers to whom a missing room list is an ordinary case, such as a cancel
// or GetCurrentRoom. It returns null when the facade, the module or its handle is absent.
LobbyRoomlistRefT* LookupRoomListApi() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr || !facade->IsGroupModuleAvailable(GroupModuleId::RoomList)) return nullptr;
    // A dynamic_cast of null gives null, so the one test below covers both a missing module and
    // one of another type.
    auto* module = dynamic_cast<RoomListModule*>(facade->GetGroupModule(GroupModuleId::RoomList));
    return module != nullptr ? module->GetHandle() : nullptr;
}

// Does the same look-up but reports a missing room list. It still returns null then, so callers
// have to test the result.
LobbyRoomlistRefT* GetRoomListApi() {
    LobbyRoomlistRefT* roomList = LookupRoomListApi();
    QUIB_CHECK_AS(roomList != nullptr, "m_pUnsuspendingModules != NULL && m_pRoomListApi != NULL",
                  "Attempt to use m_pUnsuspendingModules from m_pRoomListApi while either is NULL.");
    return roomList;
}

// ---- the category download ----------------------------------------------

Operation* LobbyCategoryDownloadParticipant::Start(LobbySetupCallback* callback) {
    return m_pLobby != nullptr ? m_pLobby->StartCategoryDownload(callback) : nullptr;
}

// The callback is stored before the operation is built. A download that cannot start does not show
// as null here: the operation is returned as usual and the callback hears of the failure when it
// is first processed.
Operation* LobbyConcrete::StartCategoryDownload(LobbySetupCallback* callback) {
    QUIB_CHECK_AS(m_pCategoryDownloadOperation == nullptr, "m_pCategoryDownloadOperation == NULL",
                  "Lobby category download already started.");
    m_pCategoryDownloadCallback = callback;
    auto* download = new (__FILE__, __LINE__, 0, m_pMemory) LobbyCategoryDownloadOperation(this);
    OperationManager* manager = GetOperationManager();
    if (download == nullptr || manager == nullptr) return nullptr;
    AutoRelease(download);
    m_pCategoryDownloadOperation = manager->CreateOperation(0, download, m_pMemory);
    return m_pCategoryDownloadOperation;
}

// Ends the lobby's step once for each started download. The stored callback is the mark that a
// result is expected, so a second result stops at the first check.
void LobbyConcrete::CategoryDownloadResult(bool success) {
    if (!QUIB_CHECK_AS(m_pCategoryDownloadCallback != nullptr, "m_pCategoryDownloadCallback != NULL",
                       "Lobby category download result not expected."))
        return;
    // Set after a failed or cancelled download too: it tells that the step has ended, not that it
    // succeeded.
    m_bRoomsDownloaded = true;
    QUIB_WARN_CHECK(success == true, "Roomlist Download wasn't successful.");
    LobbySetupCallback* callback = m_pCategoryDownloadCallback;
    // The reference keeps the operation alive for the callback after the member is cleared. Both
    // members are cleared before the call, so the callback can start a new download without
    // tripping the check in StartCategoryDownload.
    RefPtr<Operation> operation = m_pCategoryDownloadOperation;
    m_pCategoryDownloadCallback = nullptr;
    m_pCategoryDownloadOperation = nullptr;
    callback->LobbySetupStrategyComplete(operation, success);
}

// ---- filter -------------------------------------------------------------

void LobbyConcrete::ApplyRoomListFilter() {
    UserLocal* local = GetUserLocal();
    User* user = local != nullptr ? local->GetUser() : nullptr;
    // Without a local user the level is 0 and the country is the empty string.
    m_Filter.iLevel = user != nullptr ? user->GetLevel() : 0;
    const uint32_t locale = user != nullptr ? static_cast<uint32_t>(user->GetLocale()) : 0u;
    // The country is the low two bytes of the locale, high byte first. A locale of 0x656E5553
    // gives 0x55 and 0x53, which is "US".
    m_Filter.strCountry[0] = static_cast<char>((locale >> 8) & 0xFFu);
    m_Filter.strCountry[1] = static_cast<char>(locale & 0xFFu);
    m_Filter.strCountry[2] = '\0';
    // The filter is a member, so the pointer handed over stays valid after this call. It must be
    // filled in first, because FilterRoomList reads it.
    if (LobbyRoomlistRefT* roomList = GetRoomListApi()) LobbyRoomlistFilt(roomList, &m_Filter, nullptr, &FilterRoomList);
}

// Returns 1 to show a room and 0 to hide it. The rule is picked by the prefix of the room's name,
// and a room is shown when there is nothing to judge it by.
int32_t LobbyConcrete::FilterRoomList(void* filter, void*, const LobbyRoomT* room) {
    const auto* criteria = static_cast<const LobbyRoomListFilter*>(filter);
    if (criteria == nullptr || room == nullptr) return 1;
    // The copy is one byte longer than the record's field and zeroed, so a name that fills the
    // whole field still ends in a terminator.
    char name[sizeof room->strName + 1] = {};
    memcpy(name, room->strName, sizeof room->strName);
    if (StartsWith(name, "CNT.")) {
        // The rest of the name must equal the country exactly, including case: for "US", "CNT.US"
        // is shown and "CNT.USA" is hidden.
        const bool shown = strcmp(name + 4, criteria->strCountry) == 0;
        DebugClient("LobbyModule").Print(2, "LobbyConcrete::FilterRoomList(%s,%s,%s)", name + 4, criteria->strCountry,
                        shown ? "true" : "false");
        return shown ? 1 : 0;
    }
    // The level must be equal, not merely reached: a user of level 5 does not see a room for level
    // 3.
    if (StartsWith(name, "LVL.")) return pellnet::ParseWireValue(name + 4, 0) == criteria->iLevel ? 1 : 0;
    return 1;
}

// ---- categories and rooms -----------------------------------------------

List<LobbyCategory>* LobbyConcrete::GetCategories() {
    LobbyRoomlistRefT* roomList = GetRoomListApi();
    // Without a room list the count is 0, so the caller gets an empty list instead of null.
    const int32_t count = roomList != nullptr ? LobbyRoomlistStatus(roomList, PELL_FOURCC('c', 'a', 't', 's')) : 0;
    auto* comparator = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) CategoryComparator());
    auto* categories = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory)
                                       List<LobbyCategory>(static_cast<uint32_t>(count > 0 ? count : 0), m_pMemory, comparator));
    if (categories == nullptr) return nullptr;
    // Categories without rooms are left out, so a position in the result is not a category index.
    // With three categories of which the middle one is empty, the list holds indexes 0 and 2.
    for (int32_t i = 0; i < count; ++i) {
        RefPtr<LobbyCategory> category = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) LobbyCategoryConcrete(i));
        if (category == nullptr) continue;
        RefPtr<List<LobbyRoom>> rooms = category->GetRooms();
        if (rooms != nullptr && rooms->GetNumberOfElements() > 0) categories->AddElement(category);
    }
    return categories;
}

// Takes the category's own index, not a position in the list from GetCategories, and also returns
// categories without rooms. With a count of 4, indexes 0 to 3 are valid.
LobbyCategory* LobbyConcrete::GetCategory(int32_t index) {
    LobbyRoomlistRefT* roomList = GetRoomListApi();
    const int32_t count = roomList != nullptr ? LobbyRoomlistStatus(roomList, PELL_FOURCC('c', 'a', 't', 's')) : 0;
    if (index < 0 || index >= count) return nullptr;
    return AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) LobbyCategoryConcrete(index));
}

// Works in two steps: the lobby's room list finds the item by id, then the room list's own display
// list gives the record behind it. Null means that one of these was missing.
const LobbyRoomT* LobbyConcrete::FindRoomRecord(int32_t id) {
    LobbyApiRefT* lobby = GetLobbyHandle();
    DispListItemT* item = lobby != nullptr ? LobbyApiListFindByKey(lobby, LOBBYAPI_LIST_ROOMS, id) : nullptr;
    if (item == nullptr) return nullptr;
    LobbyRoomlistRefT* roomList = GetRoomListApi();
    DispListT* rooms = roomList != nullptr ? LobbyRoomlistHandle(roomList) : nullptr;
    return rooms != nullptr ? static_cast<const LobbyRoomT*>(DispListGet(rooms, item)) : nullptr;
}

bool LobbyConcrete::LookupRoomName(const char* name, int32_t* id) {
    LobbyRoomlistRefT* roomList = GetRoomListApi();
    // The look-up returns a category index, and 0 is a valid one, so only a negative value means
    // not found. The id is meaningful only when this returns true.
    return roomList != nullptr && name != nullptr && LobbyRoomlistLookupRoomName(roomList, name, id) >= 0;
}

// Does not check that the id exists; callers do that first where it matters. Rooms come from
// m_RoomPool, unlike the categories, which use m_pMemory.
LobbyRoom* LobbyConcrete::NewRoom(int32_t id) {
    auto* room = new (__FILE__, __LINE__, 0, &m_RoomPool) LobbyRoomConcrete(id);
    return room != nullptr ? AutoRelease(room) : nullptr;
}

LobbyRoom* LobbyConcrete::GetRoomById(int32_t id) { return FindRoomRecord(id) != nullptr ? NewRoom(id) : nullptr; }

LobbyRoom* LobbyConcrete::GetRoomByName(const char* name) {
    int32_t id = 0;
    return LookupRoomName(name, &id) ? NewRoom(id) : nullptr;
}

// Asks the lobby for the name of the current room and turns it into an id through the room list.
// If there is no name, or the name is not listed, the last created room is used instead.
LobbyRoom* LobbyConcrete::GetCurrentRoom() {
    // Zeroed, so a missing lobby handle reads as an empty name and leads to the last created room.
    LobbyRoomStatusT current = {};
    if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiStatus(lobby, PELL_FOURCC('r', 'o', 'o', 'm'), &current, sizeof current);
    current.strName[sizeof current.strName - 1] = '\0';
    if (current.strName[0] != '\0') {
        int32_t id = 0;
        LobbyRoomlistRefT* roomList = LookupRoomListApi();
        // A missing room list gives -1 and is treated like a name that was not found.
        const int32_t category = roomList != nullptr ? LobbyRoomlistLookupRoomName(roomList, current.strName, &id) : -1;
        if (category >= 0) {
            LobbyCategoryT record = {};
            LobbyRoomlistCategory(roomList, category, &record);
            // Rooms of hidden categories are not the user's room.
            if (record.strPrefix[0] == '$') return nullptr;
            return NewRoom(id);
        }
        DebugClient("LobbyModule").Print(1, "Can't find room with name: %s, last created room was with id: %d", current.strName,
                        m_iLastCreatedRoom);
    }
    return m_iLastCreatedRoom != kNoRoom ? NewRoom(m_iLastCreatedRoom) : nullptr;
}

}  // namespace Quib
