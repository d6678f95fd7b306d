// The lobby's life, its messages, the population, the sort rules and the
// sorted users of the current room. Room lists and room requests are in
// lobby_roomlist.cpp and lobby_room_requests.cpp.
#include "quib/lobby/lobby_concrete.h"

#include <cstdlib>
#include <cstring>

#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/state/facade_services.h"
#include "quib/core/util/safe_string.h"
#include "quib/lobby/lobby_commands.h"
#include "quib/lobby/lobby_persistent.h"
#include "quib/lobby/lobby_setup.h"
#include "quib/lobby/lobby_sort.h"
#include "quib/social/invitation_manager.h"
#include "quib/social/message_chat.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"
#include "quib/users/user_manager.h"

namespace Quib {
namespace {

// A chat message with this bit among its "F" flags is dropped before a message object is made, so
// no room observer hears of it.
constexpr uint32_t kIgnoredChatFlag = 0x1000000;

// Read once, when the constructor sizes the room pool, so a later change of the parameter does not
// resize it. 256 applies only while there are no game parameters.
uint32_t MaxRooms() {
    const CoreGameParameters* parameters = GetCoreGameParameters();
    return parameters != nullptr ? parameters->m_Server.m_uGameParametersMaximumRooms : 256u;
}

// These change ASCII letters only and do not depend on the C locale; any other byte passes through
// as it is.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Null while there is no facade or its user manager module is not available. GetSortedRoomUsers
// then leaves out the room's other users.
UserManager* Users() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr || !facade->IsGroupModuleAvailable(GroupModuleId::UserManager)) return nullptr;
    return static_cast<UserManager*>(facade->GetUserManager());
}

}  // namespace

LobbyConcrete* GetLobby() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr || !facade->IsGroupModuleAvailable(GroupModuleId::Lobby)) return nullptr;
    // Checked: the slot holds whatever module its installed factory made.
    return dynamic_cast<LobbyConcrete*>(facade->GetLobby());
}

uint32_t LobbyConcrete::LocalityCode(const char* text) {
    // Starts as four zero bytes, so letters missing from a short text stay zero in the code: "EN"
    // gives 0x656E0000 and "enUS" gives 0x656E5553.
    char letters[4] = {};
    // A pair whose first letter is the terminator counts as two zero bytes.
    for (int pair = 0; pair < 2; ++pair) {
        const char first = text[2 * pair];
        if (first == '\0') break;
        const char second = text[2 * pair + 1];
        letters[2 * pair] = pair == 0 ? Lower(first) : Upper(first);
        letters[2 * pair + 1] = pair == 0 ? Lower(second) : Upper(second);
        // Stops at a terminator in second place, because the next pair would be read from beyond
        // the end of the text. "enu" ends here with 0x656E5500.
        if (second == '\0') break;
    }
    // Each letter goes through uint8_t first; where char is signed, a byte of 0x80 or more would
    // otherwise extend its sign over the letters above it.
    return static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 8 | static_cast<uint8_t>(letters[3]);
}

LobbyConcrete::LobbyConcrete(MemoryStrategy* memory)
    : Lobby(memory),
      m_pMemory(memory),
      m_SortRules(kSortRuleCapacity, memory),
      m_RequestParameters(kParameterDictionarySize, memory),
      m_RoomPool(sizeof(LobbyRoomConcrete), MaxRooms(), memory) {
    m_pParticipant = AutoRelease(new (__FILE__, __LINE__, 0, memory) LobbyCategoryDownloadParticipant(this));
    LobbyApiRefT* lobby = GetLobbyHandle();
    // The list is given this object as its context, which OnUserListChanged casts back. The
    // destructor therefore has to free the list before the object is gone.
    m_pApiUserList = lobby != nullptr ? LobbyApiListAlloc(lobby, LOBBYAPI_LIST_USERS, &OnUserListChanged, this) : nullptr;
    QUIB_CHECK_AS(NULL != m_pApiUserList, "NULL != m_pApiUserList", "Could not allocate PellSDK user list.");
    if (lobby != nullptr) LobbyApiRequestCB(lobby, kLobbySele, "USERS=1 ASYNC=1", nullptr, nullptr);
    if (FacadeServices* services = GetFacadeServices()) services->AddStateObserver(this);
    // These three types are the ones LobbyMessageReceived handles. A type added there needs a line
    // here and its counterpart in the destructor.
    AddDispatchHandler(this, kLobbyChat);
    AddDispatchHandler(this, kLobbyMove);
    AddDispatchHandler(this, kLobbyStat);

    // The order of these calls is the order in which CycleSortCriteria steps through the rules.
    // The sort index starts at 0, so users are sorted by name at first.
    AddSortCriteria(AutoRelease(new (__FILE__, __LINE__, 0, memory) LobbySortByName()));
    AddSortCriteria(AutoRelease(new (__FILE__, __LINE__, 0, memory) LobbySortByLatency()));
    AddSortCriteria(AutoRelease(new (__FILE__, __LINE__, 0, memory) LobbySortBySkillLevel()));
    // The invitation rule only while invitations go through the invitation manager.
    if (IsUsingInvitationManager())
        AddSortCriteria(AutoRelease(new (__FILE__, __LINE__, 0, memory) LobbySortByInvitation()));

    // Zeroed, so that without a lobby handle the locale reads as 0 and the configuration decides.
    LobbyUserT self = {};
    if (lobby != nullptr) LobbyApiStatus(lobby, PELL_FOURCC('s', 'e', 'l', 'f'), &self, sizeof self);
    // The user's own locale wins over the configured "LOC". With neither, the text stays "enUS"
    // and the locality becomes 0x656E5553.
    if (self.iLocale != 0) {
        m_uLocality = static_cast<uint32_t>(self.iLocale);
    } else {
        char text[9] = "enUS";
        FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
        if (Dictionary* configuration = facade != nullptr ? facade->GetLobbyConfiguration() : nullptr)
            configuration->GetString("LOC", "enUS", text, sizeof text);
        m_uLocality = LocalityCode(text);
    }
    // The localiser is created for the locality, so this has to follow the choice above.
    m_pLocaliser = LobbyLocalizeCreate(m_uLocality, 0);
    LobbyLocalizeSetCallback(m_pLocaliser, &LocalizeText, this);
}

LobbyConcrete::~LobbyConcrete() {
    // Takes the object off the state and message sources first, so neither calls into it while the
    // rest is being torn down.
    if (FacadeServices* services = GetFacadeServices()) services->RemoveStateObserver(this);
    RemoveDispatchHandler(this, kLobbyChat);
    RemoveDispatchHandler(this, kLobbyMove);
    RemoveDispatchHandler(this, kLobbyStat);
    if (LobbyApiRefT* lobby = GetLobbyHandle(); lobby != nullptr && m_pApiUserList != nullptr)
        LobbyApiListFree(lobby, LOBBYAPI_LIST_USERS, m_pApiUserList);
    m_pApiUserList = nullptr;
    // A download still running is reported to the setup as failed before it is cancelled, so the
    // setup does not go on waiting for this step.
    if (m_pCategoryDownloadOperation != nullptr) {
        if (QUIB_CHECK_AS(m_pCategoryDownloadCallback != nullptr, "m_pCategoryDownloadCallback != NULL",
                          "Callback has already been cleared"))
            m_pCategoryDownloadCallback->LobbySetupStrategyComplete(m_pCategoryDownloadOperation, false);
        m_pCategoryDownloadCallback = nullptr;
        // The local reference keeps the operation alive through Cancel. The callback and the
        // member are cleared beforehand, so code that Cancel runs finds no download in progress
        // here.
        RefPtr<Operation> operation = m_pCategoryDownloadOperation;
        m_pCategoryDownloadOperation = nullptr;
        operation->Cancel();
    }
    LobbyLocalizeDestroy(m_pLocaliser);
    m_pLocaliser = nullptr;
    // The participant is reference counted and may outlive the lobby in other hands, so its
    // pointer back to this object is cleared.
    if (m_pParticipant != nullptr) m_pParticipant->Detach();
    m_SortRules.RemoveAllElements();
}

void LobbyConcrete::Localize(uint32_t tag, const char* input, char* output, int32_t size) {
    // A failure is only reported through the check; the caller gets no status and has to go by the
    // output.
    const int32_t result = LobbyLocalizeData(m_pLocaliser, tag, output, size, input);
    QUIB_CHECK_AS(result == LOCALIZE_ERROR_NONE, "iResult == LOCALIZE_ERROR_NONE", "Error localizing data");
}

// Names are kept as they are; a rank of 0 shows as the statistics' empty
// cell; every other tag is left to the localiser.
int32_t LobbyConcrete::LocalizeText(void*, uint32_t tag, char* output, int32_t size, const char* text) {
    if (output == nullptr || size <= 0) return LOCALIZE_ERROR_BADARG;
    if (tag == PELL_FOURCC('~', 'r', 'n', 'k') && pellnet::ParseWireValue(output, 0) == 0) {
        const CoreGameParameters* parameters = GetCoreGameParameters();
        StringnCopyTerminated(output, parameters != nullptr ? parameters->m_Server.m_strStatsParametersEmptyCell : "-",
                              static_cast<size_t>(size));
        return LOCALIZE_ERROR_NONE;
    }
    // The text is copied even for tags that are then returned as unhandled, with null copied as an
    // empty string. The return value alone tells the localiser whether the tag was dealt with.
    StringnCopyTerminated(output, text != nullptr ? text : "", static_cast<size_t>(size));
    return tag == PELL_FOURCC('~', 'n', 'a', 'm') || tag == PELL_FOURCC('~', 'r', 'n', 'k') ? LOCALIZE_ERROR_NONE
                                                                                            : LOCALIZE_ERROR_UNHANDLED;
}

// Handlers are kept by the persistent lobby, not here. Without one the call does nothing, and the
// registration is not remembered for later.
void LobbyConcrete::AddDispatchHandler(LobbyMessageObserver* handler, uint32_t type) {
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->AddDispatchHandler(handler, type);
}

void LobbyConcrete::RemoveDispatchHandler(LobbyMessageObserver* handler, uint32_t type) {
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->RemoveDispatchHandler(handler, type);
}

// There is one dictionary for all requests, and every call returns that same object. A reset
// therefore also empties what an earlier caller still points to.
Dictionary* LobbyConcrete::GetParameterDictionary(bool reset) {
    if (reset) m_RequestParameters.Clear();
    return &m_RequestParameters;
}

int32_t LobbyConcrete::GetLobbyUserCount() {
    LobbyApiRefT* lobby = GetLobbyHandle();
    // The count is the return value of the status call, so no buffer is passed. Without a lobby
    // handle it is 0.
    return lobby != nullptr ? LobbyApiStatus(lobby, PELL_FOURCC('l', 'c', 'n', 't'), nullptr, 0) : 0;
}

int32_t LobbyConcrete::GetServerPopulation() {
    uint8_t serv[32] = {};
    if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiStatus(lobby, PELL_FOURCC('s', 'e', 'r', 'v'), serv, sizeof serv);
    int32_t population = 0;
    // The population is the 32-bit integer at byte 16 of the status record, copied out because the
    // byte buffer has no alignment guarantee. The buffer starts zeroed, so the result is 0 without
    // a lobby handle.
    memcpy(&population, serv + 16, sizeof population);
    return population;
}

Operation* LobbyConcrete::SendCommand(uint32_t command, Dictionary* parameters, LobbyCommandCallback* callback) {
    LobbyPersistentConcrete* persistent = GetLobbyPersistent();
    return persistent != nullptr ? persistent->SendCommand(command, parameters, callback, GetDefaultMemoryStrategy())
                                 : nullptr;
}

Operation* LobbyConcrete::StartLatencyCheck(int32_t timeoutMs, LatencyObserver* observer) {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr) return nullptr;
    // Memory the library allocates during the call is booked to this group. Enter and leave must
    // stay paired, so no return may be placed between them.
    PellMemGroupEnter(PELL_FOURCC('m', 'd', 'e', 'f'));
    Operation* operation = facade->StartLatencyOperation(static_cast<uint32_t>(timeoutMs), observer);
    PellMemGroupLeave();
    return operation;
}

void LobbyConcrete::SetLobbyTimeout(uint32_t milliseconds) {
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->SetLobbyTimeout(milliseconds);
}

void LobbyConcrete::ResetLobbyTimeout() {
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->ResetLobbyTimeout();
}

void LobbyConcrete::AddKeepAliveRequest() {
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->AddKeepAliveRequest();
}

void LobbyConcrete::RemoveKeepAliveRequest() {
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->RemoveKeepAliveRequest();
}

bool LobbyConcrete::AddSortCriteria(LobbySortCriteria* criteria) {
    // Null is refused, and so is a seventeenth rule. New rules go to the end, so the current sort
    // index still means the same rule.
    if (criteria == nullptr || m_SortRules.GetNumberOfElements() >= kSortRuleCapacity) return false;
    m_SortRules.AddElement(criteria);
    return true;
}

const char* LobbyConcrete::GetSortLabel() {
    const uint32_t count = m_SortRules.GetNumberOfElements();
    if (count == 0) return "";
    return m_SortRules.GetElementAt(static_cast<uint32_t>(m_iSortIndex) % count)->GetLabel();
}

void LobbyConcrete::CycleSortCriteria(int32_t direction) {
    const int32_t count = static_cast<int32_t>(m_SortRules.GetNumberOfElements());
    // Changes only the settings; the list itself is sorted again at the next GetSortedRoomUsers.
    if (direction == 0) {
        m_bSortAscending = !m_bSortAscending;
    } else if (count > 0 && (direction == 1 || direction == -1)) {
        // Adding the count keeps the dividend from going negative: with 3 rules, stepping back
        // from 0 gives (0 - 1 + 3) % 3 = 2, and stepping on from 2 gives 6 % 3 = 0. Any direction
        // other than 0, 1 and -1 is ignored.
        m_iSortIndex = (m_iSortIndex + direction + count) % count;
    }
}

void LobbyConcrete::LobbyMessageReceived(uint32_t type, int32_t status, const char* text) {
    if (type == kLobbyChat) {
        // Only the flags are read here; the chat message reads the rest.
        const uint32_t flags = pellnet::ReadWireFlags(TagFieldFind(text, "F"), 0);
        if ((flags & kIgnoredChatFlag) != 0) return;
        // Room and message are held by reference until all observers have been told, whatever an
        // observer does in its call.
        RefPtr<LobbyRoom> room = GetCurrentRoom();
        if (room == nullptr) return;
        RefPtr<MessageChat> message = MessageChatConcrete::CreateFromTagField(text, GetDefaultMemoryStrategy());
        if (message == nullptr) return;
        m_RoomObservers.Notify([&](LobbyRoomObserver* observer) {
            Observable::TraceEvent("LobbyRoomObserver", "LobbyRoomMessageReceived");
            observer->LobbyRoomMessageReceived(room, message);
        });
    } else if (type == kLobbyMove) {
        // Only a successful 'move' with empty text means that the local user is out of the room;
        // any other is ignored here.
        if (status != 0 || text[0] != '\0') return;
        m_RoomObservers.Notify([&](LobbyRoomObserver* observer) {
            Observable::TraceEvent("LobbyRoomObserver", "LobbyRoomLocalUserRemoved");
            observer->LobbyRoomLocalUserRemoved();
        });
    } else if (type == kLobbyStat) {
        // The message only prompts a fresh look: both totals are read from the library, not from
        // the text. The remembered pair starts at 0 and 0, so a first reading of two zeros is not
        // announced.
        const int32_t count = GetLobbyUserCount();
        const int32_t population = GetServerPopulation();
        if (count == m_iLastLobbyUserCount && population == m_iLastServerPopulation) return;
        // Stored before notifying, so that an observer which causes another 'stat' is compared
        // with the new totals.
        m_iLastLobbyUserCount = count;
        m_iLastServerPopulation = population;
        m_LobbyObservers.Notify([&](LobbyObserver* observer) {
            Observable::TraceEvent("LobbyObserver", "LobbyPopulationChanged");
            observer->LobbyPopulationChanged(count, population);
        });
    }
}

void LobbyConcrete::OnUserListChanged(LobbyApiRefT*, int32_t, DispListT*, void* context) {
    auto* self = static_cast<LobbyConcrete*>(context);
    if (self == nullptr) return;
    RefPtr<LobbyRoom> room = self->GetCurrentRoom();
    // The user list can change while the user is in no room; there is then no room to name, and
    // observers are not told.
    if (room == nullptr) return;
    self->m_RoomObservers.Notify([&](LobbyRoomObserver* observer) {
        Observable::TraceEvent("LobbyRoomObserver", "LobbyRoomPopulationChanged");
        observer->LobbyRoomPopulationChanged(room);
    });
}

void LobbyConcrete::NotifyRoomListChanged() {
    m_CategoryObservers.Notify([&](LobbyCategoryObserver* observer) {
        Observable::TraceEvent("LobbyCategoryObserver", "LobbyCategoryRoomListChanged");
        observer->LobbyCategoryRoomListChanged();
    });
}

void LobbyConcrete::StateChanging(int32_t from, int32_t to) {
    // True only when the state falls from Unsuspending or above to Suspended or below. The member
    // is cleared before Cancel and a local reference keeps the operation alive, as in the
    // destructor.
    if (from >= QUIB_STATE_UNSUSPENDING && to <= QUIB_STATE_SUSPENDED && m_pCategoryDownloadOperation != nullptr) {
        RefPtr<Operation> operation = m_pCategoryDownloadOperation;
        m_pCategoryDownloadOperation = nullptr;
        operation->Cancel();
    }
}

void LobbyConcrete::StateChanged(int32_t from, int32_t to) {
    // Registers the setup step each time the state rises past this boundary; moves between states
    // on the same side of it do nothing.
    if (from < QUIB_STATE_UNSUSPENDING && to >= QUIB_STATE_UNSUSPENDING) RegisterWithLobbySetup(m_pParticipant);
}

int32_t LobbyConcrete::CompareEntries(void* rule, int32_t ascending, const void* a, const void* b) {
    // The cast is valid only for a pointer that became void* as a LobbySortCriteria*, which is how
    // GetSortedRoomUsers passes it. Passing a derived type directly could give the wrong address.
    return static_cast<LobbySortCriteria*>(rule)->Compare(ascending != 0, static_cast<const LobbyUserT*>(a),
                                                          static_cast<const LobbyUserT*>(b));
}

List<User>* LobbyConcrete::GetSortedRoomUsers(const char* roomName) {
    LobbyRoomStatusT current = {};
    if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiStatus(lobby, PELL_FOURCC('r', 'o', 'o', 'm'), &current, sizeof current);
    int32_t shown = 0;
    // The library's list covers only the current room. For any other room name nothing is shown,
    // and the result holds at most the local user.
    if (roomName != nullptr && strcmp(current.strName, roomName) == 0 && m_pApiUserList != nullptr &&
        m_SortRules.GetNumberOfElements() > 0) {
        LobbySortCriteria* rule = m_SortRules.GetElementAt(static_cast<uint32_t>(m_iSortIndex));
        DispListSort(m_pApiUserList, rule, m_bSortAscending ? 1 : 0, &CompareEntries);
        // Puts the list in the new order before the count and the entries are read, since the
        // loops below go by position.
        DispListOrder(m_pApiUserList);
        shown = DispListShown(m_pApiUserList);
    }
    UserLocal* local = GetUserLocal();
    bool localListed = false;
    // A pass of its own, because whether the local user is listed decides both the capacity and
    // who comes first.
    for (int32_t i = 0; i < shown && local != nullptr; ++i) {
        const auto* entry = static_cast<const LobbyUserT*>(DispListIndex(m_pApiUserList, i));
        if (entry != nullptr && local->IsSameName(entry->strPersona)) {
            localListed = true;
            break;
        }
    }
    // With 5 users shown the list needs 5 places if the local user is among them, otherwise 6.
    const uint32_t capacity = static_cast<uint32_t>(shown) + (localListed ? 0u : 1u);
    auto* users = AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                  List<User>(capacity, GetDefaultMemoryStrategy()));
    if (users == nullptr) return nullptr;
    // Added before the loop, which puts a local user missing from the server's list in first
    // place. One who is listed keeps the sorted position.
    if (!localListed && local != nullptr)
        if (User* user = local->GetUser()) users->AddElement(user);
    UserManager* manager = Users();
    for (int32_t i = 0; i < shown && manager != nullptr; ++i) {
        const auto* entry = static_cast<const LobbyUserT*>(DispListIndex(m_pApiUserList, i));
        if (entry == nullptr) continue;
        // One byte longer than the copy and zeroed, so the name is terminated even when the
        // persona fills its whole field.
        char name[LOBBYUSER_PERSONA_LEN + 1] = {};
        memcpy(name, entry->strPersona, LOBBYUSER_PERSONA_LEN);
        // An entry for which the manager gives no user is left out, so the result can be shorter
        // than its capacity.
        if (User* user = manager->GetUser(name)) users->AddElement(user);
    }
    return users;
}

}  // namespace Quib
