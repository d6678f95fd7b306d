// Rooms and categories as the lobby hands them out; see lobby_room.h.
#include "quib/lobby/lobby_room.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/util/safe_string.h"
#include "quib/lobby/lobby.h"
#include "quib/lobby/lobby_commands.h"
#include "quib/lobby/lobby_concrete.h"
#include "quib/lobby/lobby_room_list_module.h"

namespace Quib {
namespace {

// Answers questions about rooms and categories from the network library's data and starts the
// requests a room handle offers. The room getters go through Record(), which finds the record by
// identifier; when the room is gone it reports that and returns null, and the getters fall back to
// values such as "", 0 or -1. Strings come back as pointers into the library's record, not as
// copies. A category takes its names from the record filled at construction, but reads population
// and rooms live through its index.
constexpr uint32_t kChatAttributes = 8;
constexpr uint32_t kResourceSize = 32;

// 'mesg' to the current room; the reply reaches the caller's callback.
class LobbyRoomSendMessageOperation final : public TolmoOperationAbstract {
  public:
    // Construction already sends the message, so there is no separate start step. A null text goes
    // out as an empty TEXT field.
    LobbyRoomSendMessageOperation(const char* text, LobbyRoomSendMessageCallback* callback) : m_pCallback(this, callback) {
        DictionaryConcrete parameters(1024, GetDefaultMemoryStrategy());
        parameters.SetString("TEXT", text != nullptr ? text : "");
        parameters.SetFlags("ATTR", kChatAttributes);
        Send(kLobbyMesg, parameters.GetData(), GetDefaultMemoryStrategy());
    }
    void OnError(int32_t) override {
        if (m_pCallback != nullptr) m_pCallback->LobbyRoomSendMessageFailure();
    }
    bool OnReply(const LobbyMsgT* reply) override {
        // With no callback there is nobody to tell, so the reply is dropped before its kind or
        // code is looked at.
        if (m_pCallback == nullptr) return false;
        QUIB_CHECK_AS(reply->uKind == kLobbyMesg, "pMsg->kind == 'mesg'", "Leave room result Tolmo command mismatch.");
        // Any nonzero code ends in the same failure call, which takes no argument: the caller
        // learns that the message was refused, not why.
        if (reply->iCode != 0)
            m_pCallback->LobbyRoomSendMessageFailure();
        else
            m_pCallback->LobbyRoomSendMessageSuccess();
        return false;
    }
    // A cancelled message reaches the callback as a failure, unlike a cancelled room create or
    // join, which ends without a call.
    void OnCancel() override {
        if (m_pCallback != nullptr) m_pCallback->LobbyRoomSendMessageFailure();
    }

  private:
    OperationTargetLink<LobbyRoomSendMessageCallback> m_pCallback{this, nullptr};
};

// Read again at each query rather than cached, so a changed configuration takes effect at the next
// call. Without a facade or a configuration the default applies.
int32_t ConfigurationInteger(const char* key, int32_t defaultValue) {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    Dictionary* configuration = facade != nullptr ? facade->GetDictionaryCollection() : nullptr;
    return configuration != nullptr ? configuration->GetInteger(key, defaultValue) : defaultValue;
}

}  // namespace

// ---- rooms --------------------------------------------------------------

const LobbyRoomT* LobbyRoomConcrete::Record() {
    // A missing lobby and a missing room both end in null and the same report. The check does not
    // stop the caller, so each user of the result has to test it.
    LobbyConcrete* lobby = GetLobby();
    const LobbyRoomT* room = lobby != nullptr ? lobby->FindRoomRecord(m_iId) : nullptr;
    QUIB_CHECK_AS(room != nullptr, "pRoom != NULL", "LobbyRoom is invalid. Call IsValid() first to verify room exists.");
    return room;
}

// The index may come from the configuration, so it is tested against both the room's own count and
// the array's size. The division is unsigned and drops the remainder: a stored 43 gives 10, and a
// stored 3 gives 0.
int32_t LobbyRoomConcrete::Requirement(const LobbyRoomT* room, int32_t index) {
    if (room == nullptr || index < 0 || index >= room->Entry.iCount || index >= LOBBYAPI_ROOMCRIT_VALUES) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(room->Entry.aValues[index]) / 4u);
}

// Asks the library's list directly instead of using Record(), so testing a room that has gone
// makes no report. Call this first where the room may have left.
bool LobbyRoomConcrete::IsValid() {
    LobbyApiRefT* lobby = GetLobbyHandle();
    return lobby != nullptr && LobbyApiListFindByKey(lobby, LOBBYAPI_LIST_ROOMS, m_iId) != nullptr;
}

int32_t LobbyRoomConcrete::GetId() {
    const LobbyRoomT* room = Record();
    return room != nullptr ? room->iIdent : -1;
}

LobbyCategory* LobbyRoomConcrete::GetCategory() {
    LobbyConcrete* lobby = GetLobby();
    if (!QUIB_CHECK_AS(lobby != nullptr, "pLobby != NULL", "Lobby is null?")) return nullptr;
    int32_t index = -1;
    if (const LobbyRoomT* room = Record()) {
        // The copy has one byte more than the field, so the name is terminated even when it fills
        // the field completely.
        char name[sizeof room->strName + 1] = {};
        memcpy(name, room->strName, sizeof room->strName);
        LobbyRoomlistRefT* roomList = GetRoomListApi();
        index = roomList != nullptr ? LobbyRoomlistLookupRoomName(roomList, name, nullptr) : -1;
        if (index < 0) QUIB_WARN("iCategory >= 0", "PellSDK category lookup by room name failed.");
    }
    // The index is still -1 here when the room is gone, there is no room list or the name was not
    // found; the lobby's GetCategory() decides what that yields.
    return lobby->GetCategory(index);
}

const char* LobbyRoomConcrete::GetName() {
    const LobbyRoomT* room = Record();
    return room != nullptr ? room->strName : "";
}

const char* LobbyRoomConcrete::GetDisplayName() {
    const LobbyRoomT* room = Record();
    return room != nullptr ? room->strDisplay : "";
}

bool LobbyRoomConcrete::IsLocked() {
    const LobbyRoomT* room = Record();
    return room != nullptr && (room->uFlags & LOBBYROOM_FLAG_LOCKED) != 0;
}

const char* LobbyRoomConcrete::GetRoomText() {
    const LobbyRoomT* room = Record();
    return room != nullptr ? room->strHost : "";
}

int32_t LobbyRoomConcrete::GetAvailablePopulation() {
    const LobbyRoomT* room = Record();
    // Both counts come from the same record: a population of 50 with a second population of 12
    // gives 38.
    return room != nullptr ? room->iPopulation - room->iPopulation2 : 0;
}

int32_t LobbyRoomConcrete::GetPopulation() {
    const LobbyRoomT* room = Record();
    return room != nullptr ? room->iPopulation : 0;
}

int32_t LobbyRoomConcrete::GetSecondPopulationCount() {
    const LobbyRoomT* room = Record();
    return room != nullptr ? room->iPopulation2 : 0;
}

List<User>* LobbyRoomConcrete::GetUsers() {
    LobbyConcrete* lobby = GetLobby();
    // The users are looked up by room name, not by identifier. For a room that has gone, GetName()
    // reports it and the lobby is asked with an empty name.
    return lobby != nullptr ? lobby->GetSortedRoomUsers(GetName()) : nullptr;
}

const char* LobbyRoomConcrete::GetDescription() {
    const LobbyRoomT* room = Record();
    return room != nullptr ? room->strDesc : "";
}

int32_t LobbyRoomConcrete::GetDnfRestriction() {
    // The configuration can move the position of this value. The default, 2, is the position that
    // the join request's EntryFailure() turns into its DNF failure.
    return Requirement(Record(), ConfigurationInteger("ROOMCRIT_DNF", 2));
}

void LobbyRoomConcrete::GetLevelRestriction(int32_t* minimum, int32_t* maximum) {
    // One of the two pointers may be null when the caller wants a single bound; only a call with
    // both null is refused.
    if (!QUIB_CHECK_AS(minimum != nullptr || maximum != nullptr, "pMin != NULL || pMax != NULL",
                       "Getting room level restriction with all NULL parameters."))
        return;
    const LobbyRoomT* room = Record();
    const int32_t index = ConfigurationInteger("ROOMCRIT_RANK", 0);
    // The bounds are a pair at index and index + 1, so both must exist or both read as 0. With the
    // default index 0, a room with one value gives 0 and 0, and a room with two values gives both.
    const bool known = room != nullptr && index >= 0 && index + 1 < room->Entry.iCount;
    if (minimum != nullptr) *minimum = known ? Requirement(room, index) : 0;
    if (maximum != nullptr) *maximum = known ? Requirement(room, index + 1) : 0;
}

// The position is fixed at 3 here, while the DNF and level positions can be configured.
int32_t LobbyRoomConcrete::GetMinimumReputation() { return Requirement(Record(), 3); }

bool LobbyRoomConcrete::IsFriendOnly() {
    const LobbyRoomT* room = Record();
    return room != nullptr && (room->uFlags & LOBBYROOM_FLAG_FRIENDS) != 0;
}

Operation* LobbyRoomConcrete::Leave(LobbyRoomLeaveCallback* callback) {
    LobbyConcrete* lobby = GetLobby();
    // The handle's own identifier plays no part: the lobby's request leaves whatever room the
    // player is in.
    return lobby != nullptr ? lobby->LeaveRoom(callback) : nullptr;
}

Operation* LobbyRoomConcrete::SendChatMessage(const char* text, LobbyRoomSendMessageCallback* callback) {
    auto* operation = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
        LobbyRoomSendMessageOperation(text, callback);
    // This form of new can return null. After AutoRelease the caller owns nothing and gets the
    // operation that the strategy made when it sent the message.
    if (operation == nullptr) return nullptr;
    AutoRelease(operation);
    return operation->GetOperation();
}

bool LobbyRoomConcrete::CanEnter() {
    const LobbyRoomT* room = Record();
    LobbyApiRefT* lobby = GetLobbyHandle();
    return room != nullptr && lobby != nullptr && LobbyApiRoomEntry(lobby, room) != 0;
}

bool LobbyRoomConcrete::CanCreateGame() {
    const LobbyRoomT* room = Record();
    return room != nullptr && (room->uFlags & LOBBYROOM_FLAG_GAMES) != 0;
}

// ---- categories ---------------------------------------------------------

LobbyCategoryConcrete::LobbyCategoryConcrete(int32_t index) : m_iIndex(index) {
    LobbyRoomlistRefT* roomList = GetRoomListApi();
    // A missing room list is turned into an error code, so one check reports both cases. The
    // record then keeps its zero bytes and the names read as empty strings.
    const int32_t error = roomList != nullptr ? LobbyRoomlistCategory(roomList, index, &m_Record)
                                              : LOBBYROOMLIST_ERR_BADARG;
    QUIB_CHECK_AS(LOBBYROOMLIST_ERR_NONE == error, "LOBBYROOMLIST_ERR_NONE == iErr", "PellSDK category lookup failed (%d).",
                  static_cast<int>(index));
    m_pDictionary = DictionaryConcrete::Create(64, GetDefaultMemoryStrategy());
}

int32_t LobbyCategoryConcrete::GetPopulation() {
    LobbyRoomlistRefT* roomList = GetRoomListApi();
    int32_t population = 0;
    // The number of rooms is not known beforehand: the library's first null marks the end. Without
    // a room list the loop does not start and the result is 0.
    for (int32_t i = 0; roomList != nullptr; ++i) {
        const LobbyRoomT* room = LobbyRoomlistGetRoom(roomList, m_iIndex, i, 0);
        if (room == nullptr) break;
        population += room->iPopulation;
    }
    return population;
}

List<LobbyRoom>* LobbyCategoryConcrete::GetRooms() {
    LobbyRoomlistRefT* roomList = GetRoomListApi();
    LobbyConcrete* lobby = GetLobby();
    uint32_t count = 0;
    // A first pass counts the rooms to size the list. Filtered rooms are counted too, so the list
    // can end up shorter than its capacity.
    while (roomList != nullptr && LobbyRoomlistGetRoom(roomList, m_iIndex, static_cast<int32_t>(count), 0) != nullptr)
        ++count;
    MemoryStrategy* memory = GetDefaultMemoryStrategy();
    auto* rooms = AutoRelease(new (__FILE__, __LINE__, 0, memory) List<LobbyRoom>(count, memory));
    if (rooms == nullptr || lobby == nullptr) return rooms;
    LobbyRoomListFilter filter = lobby->GetRoomListFilter();
    for (uint32_t i = 0; i < count; ++i) {
        const LobbyRoomT* room = LobbyRoomlistGetRoom(roomList, m_iIndex, static_cast<int32_t>(i), 0);
        // A filter result of 0 hides the room. The join request searches this same list, so a
        // hidden room counts there as not visible and is joined by its identifier.
        if (room == nullptr || LobbyConcrete::FilterRoomList(&filter, nullptr, room) == 0) continue;
        if (LobbyRoom* handle = lobby->NewRoom(room->iIdent)) rooms->AddElement(handle);
    }
    return rooms;
}

Dictionary* LobbyCategoryConcrete::GetDictionary() { return m_pDictionary; }

int32_t LobbyCategoryConcrete::GetResource(uint32_t index, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    if (!QUIB_CHECK_AS(index < LOBBYAPI_CATEGORY_RES_COUNT, "uResIndex < LOBBYAPI_CATEGORY_RES_COUNT",
                       "Resource index out of range"))
        return 0;
    // The extra byte keeps the text terminated when the resource fills all 32 characters.
    char resource[kResourceSize + 1] = {};
    memcpy(resource, m_Record.strRes[index], kResourceSize);
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    Dictionary* configuration = facade != nullptr ? facade->GetDictionaryCollection() : nullptr;
    // A leading '~' stands for the configured root. Without that key the resource is copied as it
    // is, '~' included.
    if (configuration != nullptr && configuration->KeyExists("QUIB_LOBBYIMGROOT") && resource[0] == '~') {
        configuration->GetString("QUIB_LOBBYIMGROOT", "", buffer, size);
        // At most 31 characters of the resource follow the root.
        const size_t used = strlen(buffer);
        // Space left after the root and the terminator. With the root "img/" and "~a|b" in a
        // buffer of 7, used is 4 and room is 2, so "a|" is taken and the result is "img/a/".
        const size_t room = static_cast<size_t>(size) - used - 1;
        const size_t take = strnlen(resource + 1, kResourceSize - 1) < room ? strnlen(resource + 1, kResourceSize - 1) : room;
        memcpy(buffer + used, resource + 1, take);
        buffer[used + take] = '\0';
    } else {
        StringnCopyTerminated(buffer, resource, static_cast<uint32_t>(size));
    }
    // Runs over the whole buffer, so a '|' in the root is replaced as well.
    for (char* c = buffer; *c != '\0'; ++c)
        if (*c == '|') *c = '/';
    // The length of what is in the buffer after any cut, not the length the full text would have
    // needed.
    return static_cast<int32_t>(strlen(buffer));
}

}  // namespace Quib
