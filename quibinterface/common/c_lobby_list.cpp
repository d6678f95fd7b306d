/*
 * Serves a lobby list screen with populations, categories and rooms, and starts entering and
 * creating rooms. Initialize registers with the lobby and the frame loop and caches the category
 * list that the lookups by id search; Terminate undoes this and cancels what still runs. The
 * lobby's change callbacks merely raise a flag, which ProcessComplete turns into one event after
 * refreshing the cached list. Values given to SetCreateRoomValue pile up in the object and are
 * sent with the next CreateRoom, so they have to be set before it.
 */
#include "quibinterface/common/c_lobby_list.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/lobby/lobby_concrete.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using namespace Quib;

namespace {

constexpr char kHiddenCategoryMark = '$';

// A category named "$Test" is hidden, "Test" is shown. An empty name counts as visible, since its
// first character is the terminator. The name must not be null.
bool IsHidden(LobbyCategory* category) { return category->GetName()[0] == kHiddenCategoryMark; }

// The last room with that id in the category's room list.
LobbyRoom* FindRoom(List<LobbyRoom>* rooms, int32_t roomId) {
    LobbyRoom* found = nullptr;
    // A null list ends the loop before its first pass, so a category without rooms gives null.
    for (uint32_t i = 0; rooms != nullptr && i < rooms->GetNumberOfElements(); ++i) {
        LobbyRoom* room = rooms->GetElementAt(i);
        // The search goes on after a match, so with duplicate ids the later room wins.
        if (room->GetId() == roomId) found = room;
    }
    return found;
}

}  // namespace

// Calling Terminate here is harmless after an explicit Terminate, because it returns at once when
// the object is not initialized.
CLobbyList::~CLobbyList() { Terminate(); }

void CLobbyList::Initialize() {
    // A second call must not register the observers again.
    if (m_bInitialized) return;
    // CreateRoom sends -1 as the reputation unless SetCreateRoomValue has been given "REP" since
    // this point.
    m_iReputation = -1;
    if (LobbyConcrete* lobby = GetLobby()) {
        lobby->AddCategoryObserver(this);
        lobby->AddLobbyObserver(this);
        m_pCategories = lobby->GetCategories();
    }
    if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().AddObserver(this);
    m_uFrameCounter = 0;
    m_bChanged = false;
    m_bInitialized = true;
}

void CLobbyList::Terminate() {
    if (!m_bInitialized) return;
    Facade* facade = Facade::GetInstance();
    // The lobby is asked for only while the facade reports one, as the screen may be torn down
    // after the lobby is gone.
    if (facade != nullptr && facade->IsLobbyAvailable()) {
        if (LobbyConcrete* lobby = GetLobby()) {
            lobby->RemoveCategoryObserver(this);
            lobby->RemoveLobbyObserver(this);
        }
    }
    // Both operations were started with this object as their callback, so they are cancelled
    // before the references are dropped.
    if (m_pEnterRoomOperation != nullptr) m_pEnterRoomOperation->Cancel();
    m_pEnterRoomOperation = nullptr;
    if (m_pCreateRoomOperation != nullptr) m_pCreateRoomOperation->Cancel();
    m_pCreateRoomOperation = nullptr;
    m_pCategories = nullptr;
    // Room parameters last until here: CreateRoom does not clear them, so a second room gets the
    // same extra values unless they are set anew.
    m_pRoomParameters = nullptr;
    if (facade != nullptr) facade->GetProcessObservers().RemoveObserver(this);
    m_bInitialized = false;
}

// Entry 0 is the lobby's user count and entry 1 the server's population; both are 0 without a
// lobby.
void CLobbyList::GetPopulations(ISetInt32Vector* out) {
    LobbyConcrete* lobby = GetLobby();
    out->SetNumEntries(2);
    out->SetInt32(0, lobby != nullptr ? lobby->GetLobbyUserCount() : 0);
    out->SetInt32(1, lobby != nullptr ? lobby->GetServerPopulation() : 0);
}

void CLobbyList::GetLobbyListMeta(ISetDataCollectionVector* out) {
    List<LobbyCategory>* categories = m_pCategories;
    const uint32_t count = categories != nullptr ? categories->GetNumberOfElements() : 0;
    int32_t visible = 0;
    // The visible categories are counted first because the output is sized before it is filled.
    for (uint32_t i = 0; i < count; ++i) visible += IsHidden(categories->GetElementAt(i)) ? 0 : 1;
    out->SetNumEntries(visible);
    // The output index runs apart from the list index so that hidden categories leave no gap: with
    // "A", "$B", "C" two entries are set, and "C" at list index 2 goes to entry 1.
    int32_t entry = 0;
    for (uint32_t i = 0; i < count; ++i) {
        LobbyCategory* category = categories->GetElementAt(i);
        if (IsHidden(category)) continue;
        out->SetInt32(entry, "categoryId", category->GetId());
        out->SetUTF8String(entry, "categoryName", category->GetName());
        out->SetUTF8String(entry, "categoryDescription", category->GetDescription());
        // One buffer serves both images, so the first name is handed over before the second call
        // fills it again.
        char image[kImageNameSize] = {};
        category->GetResource(0, image, sizeof image);
        out->SetUTF8String(entry, "categoryImage0", image);
        category->GetResource(1, image, sizeof image);
        out->SetUTF8String(entry, "categoryImage1", image);
        ++entry;
    }
}

// Hidden categories are found too: the mark matters only to GetLobbyListMeta, and a caller knowing
// the id can still read or search their rooms.
LobbyCategory* CLobbyList::FindCategory(int32_t categoryId) {
    LobbyCategory* found = nullptr;
    for (uint32_t i = 0; m_pCategories != nullptr && i < m_pCategories->GetNumberOfElements(); ++i) {
        LobbyCategory* category = m_pCategories->GetElementAt(i);
        if (category->GetId() == categoryId) found = category;
    }
    return found;
}

void CLobbyList::GetCategoryMeta(int32_t categoryId, ISetDataCollectionVector* out) {
    LobbyCategory* category = FindCategory(categoryId);
    // An unknown category leaves the output untouched, while a known one without rooms sets it to
    // zero entries.
    if (category == nullptr) return;
    RefPtr<List<LobbyRoom>> rooms = category->GetRooms();
    const uint32_t count = rooms != nullptr ? rooms->GetNumberOfElements() : 0;
    out->SetNumEntries(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        LobbyRoom* room = rooms->GetElementAt(i);
        const auto entry = static_cast<int32_t>(i);
        int32_t minimumLevel = 0;
        int32_t maximumLevel = 0;
        room->GetLevelRestriction(&minimumLevel, &maximumLevel);
        out->SetInt32(entry, "iRoomId", room->GetId());
        out->SetUTF8String(entry, "roomName", room->GetDisplayName());
        out->SetUTF8String(entry, "roomDescription", room->GetDescription());
        out->SetBool(entry, "bIsLocked", room->IsLocked());
        out->SetInt32(entry, "iDNF", room->GetDnfRestriction());
        out->SetInt32(entry, "iPopulation", room->GetPopulation());
        out->SetInt32(entry, "iMinLvl", minimumLevel);
        out->SetInt32(entry, "iMaxLvl", maximumLevel);
        out->SetInt32(entry, "iMinRep", room->GetMinimumReputation());
        out->SetBool(entry, "bIsFriendOnly", room->IsFriendOnly());
    }
}

const char* CLobbyList::GetRoomHost(int32_t categoryId, int32_t roomId) {
    LobbyCategory* category = FindCategory(categoryId);
    // An unknown category or room gives an empty text instead of null.
    if (category == nullptr) return "";
    RefPtr<List<LobbyRoom>> rooms = category->GetRooms();
    LobbyRoom* room = FindRoom(rooms, roomId);
    // The text lives in the network library's room list, not in the handle.
    return room != nullptr ? room->GetRoomText() : "";
}

void CLobbyList::EnterRoom(int32_t categoryId, int32_t roomId, const char* password) {
    // While an entry is running, another request is ignored without an event; the running one
    // still reports its own end.
    if (m_pEnterRoomOperation != nullptr) return;
    Facade* facade = Facade::GetInstance();
    LobbyConcrete* lobby = facade != nullptr && facade->IsLobbyAvailable() ? GetLobby() : nullptr;
    // The screen waits for the entry's end: one that cannot start ends at once.
    if (lobby == nullptr) {
        SendCodeEvent("EVENT_LOBBY_ENTER_ROOM_FAILURE", 0);
        return;
    }
    // The reference marks the entry as running until LobbyEnterRoomSuccess or
    // LobbyEnterRoomFailure clears it.
    m_pEnterRoomOperation = lobby->JoinRoom(categoryId, roomId, password, this);
}

void CLobbyList::CreateRoom(const char* name, const char* password, int32_t levelRange, int32_t maximumDnf,
                            bool friendsOnly, const char* prefix) {
    LobbyConcrete* lobby = GetLobby();
    if (lobby == nullptr) return;
    CreateRoomParameters request;
    request.strName = name;
    request.strPassword = password;
    request.iLevelRange = levelRange;
    request.iMaximumDnf = maximumDnf;
    request.bFriendsOnly = friendsOnly;
    request.iReputation = m_iReputation;
    // Null when no key other than "REP" has been set.
    request.pExtraParameters = m_pRoomParameters;
    request.strPrefix = prefix;
    m_pCreateRoomOperation = lobby->CreateRoom(&request, this);
}

void CLobbyList::SetCreateRoomValue(const char* key, IGetDataValue* value) {
    // The reputation has its own field in the request, so it is kept out of the dictionary. Its
    // value is read as an integer without looking at its type.
    if (StringCompare(key, "REP") == 0) {
        m_iReputation = value->GetInt32();
        return;
    }
    // The dictionary is made on first use; if that fails, the value is dropped and the next call
    // tries again.
    if (m_pRoomParameters == nullptr) m_pRoomParameters = DictionaryConcrete::Create(kRoomParameterSize, nullptr);
    if (m_pRoomParameters == nullptr) return;
    switch (value->GetType()) {
        case DATA_VALUE_INT32:
            m_pRoomParameters->SetInteger(key, value->GetInt32());
            break;
        case DATA_VALUE_STRING: {
            // The buffer has room for 254 bytes of text and the terminator.
            char text[255] = {};
            value->GetUTF8String(text, sizeof text);
            m_pRoomParameters->SetString(key, text);
            break;
        }
        // Values of other types are ignored without notice.
        default:
            break;
    }
}

// Twelve bytes hold the longest 32-bit value, "-2147483648", which is 11 characters, and its
// terminator.
void CLobbyList::SendCodeEvent(const char* event, int32_t code) {
    // The whole code: a cut one would name another failure.
    char parameter[12] = {};
    Snprintf(parameter, sizeof parameter, "%d", static_cast<int>(code));
    SendEvent(event, parameter);
}

void CLobbyList::LobbyEnterRoomSuccess(LobbyRoom*) {
    // Cleared before the event is sent, so an EnterRoom made in answer to it is not turned away as
    // a second entry.
    m_pEnterRoomOperation = nullptr;
    SendEvent("EVENT_LOBBY_ENTER_ROOM_SUCCESS", "");
}

void CLobbyList::LobbyEnterRoomFailure(int32_t code) {
    m_pEnterRoomOperation = nullptr;
    SendCodeEvent("EVENT_LOBBY_ENTER_ROOM_FAILURE", code);
}

void CLobbyList::LobbyCreateRoomSuccess(LobbyRoom*) {
    SendEvent("EVENT_LOBBY_CREATE_ROOM_SUCCESS", "");
    m_pCreateRoomOperation = nullptr;
}

void CLobbyList::LobbyCreateRoomFailure(int32_t code) {
    SendCodeEvent("EVENT_LOBBY_CREATE_ROOM_FAILURE", code);
    m_pCreateRoomOperation = nullptr;
}

void CLobbyList::LobbyCategoryRoomListChanged() { m_bChanged = true; }

// The numbers are not kept, since GetPopulations asks the lobby for them again.
void CLobbyList::LobbyPopulationChanged(int32_t, int32_t) { m_bChanged = true; }

void CLobbyList::ProcessComplete() {
    ++m_uFrameCounter;
    // A change seen right after an event waits until the counter reaches 3. After a quiet spell
    // the counter is already past 2, so a change is reported at the next frame. The flag stays
    // raised while waiting, and several changes become one event.
    if (m_uFrameCounter <= kChangeEventFrames || !m_bChanged) return;
    // Refreshed before the event so that a script answering it with GetLobbyListMeta reads the new
    // categories. Without a lobby the old list stays.
    if (LobbyConcrete* lobby = GetLobby()) m_pCategories = lobby->GetCategories();
    SendEvent("EVENT_LOBBY_CHANGED", "");
    m_bChanged = false;
    m_uFrameCounter = 0;
}
