/*
 * Serves the screen of the room the user is in: it reads the room and its players, passes on chat,
 * and starts leaving. The room is not cached; each request asks the lobby for the current one and
 * has to cope with there being none. The object does keep a list of games, filled by the session
 * manager's notifications between Initialize and Terminate, and GetPlayerList uses it to mark
 * hosts. Population and game list changes share one flag, which ProcessComplete turns into a
 * spaced event.
 */
#include "quibinterface/common/c_lobby_room.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/util/safe_string.h"
#include "quib/lobby/lobby_concrete.h"
#include "quib/lobby/lobby_room.h"
#include "quib/social/message_chat.h"
#include "quib/users/user.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using namespace Quib;

namespace {

// Null when there is no facade or it reports no session manager, so callers must test the result.
GameSessionManager* SessionManager() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsGameSessionManagerAvailable()) return nullptr;
    return static_cast<GameSessionManager*>(facade->GetGameSessionManager());
}

// Gives the capacity for the room's game list, falling back to 110 when the game parameters are
// not there.
uint32_t MaximumGames() {
    const CoreGameParameters* parameters = GetCoreGameParameters();
    return parameters != nullptr ? parameters->m_Server.m_uGameParametersMaximumGames : 110u;
}

}  // namespace

CLobbyRoom::~CLobbyRoom() { Terminate(); }

void CLobbyRoom::Initialize() {
    if (!m_bInitialized) {
        // The guard around these steps keeps a repeated Initialize from registering twice and from
        // emptying a list that is in use.
        if (LobbyConcrete* lobby = GetLobby()) lobby->AddRoomObserver(this);
        if (m_pRoomGames != nullptr) {
            m_pRoomGames->RemoveAllElements();
        } else {
            // The list is made before the session observer is added further down, because
            // GameSessionAdded discards games while there is no list.
            MemoryStrategy* memory = GetDefaultMemoryStrategy();
            m_pRoomGames = AutoRelease(new (__FILE__, __LINE__, 0, memory)
                                           List<GameSessionSummary>(MaximumGames(), memory));
        }
        if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().AddObserver(this);
        // Registration with the session manager has its own flag because the manager may be absent
        // now; Terminate then knows whether there is anything to remove.
        if (!m_bGameSessionObserverAdded) {
            if (GameSessionManager* sessions = SessionManager()) {
                sessions->AddObserver(this);
                m_bGameSessionObserverAdded = true;
            }
        }
        m_uFrameCounter = 0;
        m_bPopulationChanged = false;
    }
    m_bInitialized = true;
}

void CLobbyRoom::Terminate() {
    if (m_bInitialized) {
        Facade* facade = Facade::GetInstance();
        if (facade != nullptr && facade->IsLobbyAvailable()) {
            if (LobbyConcrete* lobby = GetLobby()) lobby->RemoveRoomObserver(this);
        }
        if (m_bGameSessionObserverAdded) {
            if (GameSessionManager* sessions = SessionManager()) sessions->RemoveObserver(this);
            // Cleared even when the manager has gone, so that a later Initialize registers with
            // the new one.
            m_bGameSessionObserverAdded = false;
        }
        // Leaving was started with this object as its callback, so it is cancelled before the
        // reference is dropped.
        if (m_pLeaveOperation != nullptr) m_pLeaveOperation->Cancel();
        m_pLeaveOperation = nullptr;
        if (facade != nullptr) facade->GetProcessObservers().RemoveObserver(this);
        m_bInitialized = false;
    }
    // Done even when not initialized. Emptying the list first releases its games even if someone
    // else still holds the list itself.
    if (m_pRoomGames != nullptr) m_pRoomGames->RemoveAllElements();
    m_pRoomGames = nullptr;
}

void CLobbyRoom::GetCurrentRoomMeta(ISetDataCollection* out) {
    LobbyConcrete* lobby = GetLobby();
    // The reference keeps the room alive while its values are read, even if the lobby moves on to
    // another.
    RefPtr<LobbyRoom> room = lobby != nullptr ? lobby->GetCurrentRoom() : nullptr;
    // Without a room the output is left as the caller passed it.
    if (room == nullptr) return;
    int32_t minimumLevel = 0;
    int32_t maximumLevel = 0;
    room->GetLevelRestriction(&minimumLevel, &maximumLevel);
    LobbyCategory* category = room->GetCategory();
    out->SetUTF8String("roomName", room->GetDisplayName());
    out->SetUTF8String("roomDescription", room->GetDescription());
    out->SetBool("bIsLocked", room->IsLocked());
    out->SetInt32("iDNF", room->GetDnfRestriction());
    out->SetInt32("iPopulation", room->GetPopulation());
    out->SetInt32("iMinLvl", minimumLevel);
    out->SetInt32("iMaxLvl", maximumLevel);
    out->SetBool("bCanCreateGame", room->CanCreateGame());
    // A room may have no category; the scripts then see the id -1 and an empty prefix.
    out->SetInt32("iCategoryID", category != nullptr ? category->GetId() : -1);
    out->SetUTF8String("sPrefix", category != nullptr ? category->GetPrefix() : "");
    out->SetInt32("iRoomID", room->GetId());
}

const char* CLobbyRoom::GetSortLabel() {
    LobbyConcrete* lobby = GetLobby();
    return lobby != nullptr ? lobby->GetSortLabel() : "";
}

void CLobbyRoom::CycleSortCriteria(bool forward) {
    // The lobby keeps the sort order, so nothing is stored here: forward moves one criterion on,
    // otherwise one back.
    if (LobbyConcrete* lobby = GetLobby()) lobby->CycleSortCriteria(forward ? 1 : -1);
}

int32_t CLobbyRoom::HostMark(User* user) {
    for (uint32_t i = 0; m_pRoomGames != nullptr && i < m_pRoomGames->GetNumberOfElements(); ++i) {
        // The list is typed by the base summary, but the host name and slots are read from the
        // concrete class, so the games put in it must be of that class.
        auto* game = static_cast<GameSessionSummaryConcrete*>(m_pRoomGames->GetElementAt(i));
        const char* host = game->GetHostName();
        // A game without a host name is passed over before the comparison, so it cannot match a
        // user.
        if (host[0] == '\0' || !user->IsSameName(host)) continue;
        // The first match decides. A host with 2 private slots gets 2, one with 0 gets 1, and
        // later games of the same user are not looked at.
        return game->GetPrivateSlots() > 0 ? 2 : 1;
    }
    return 0;
}

// 1: the user invites the local user to a game (whatever else holds); 2: the
// local user invites them; 0: neither.
int32_t CLobbyRoom::Challenge(User* user) {
    if (user->IsInvitingMeToGame()) return 1;
    return user->IAmInvitingToGame() ? 2 : 0;
}

void CLobbyRoom::GetPlayerList(ISetDataCollectionVector* out) {
    LobbyConcrete* lobby = GetLobby();
    RefPtr<LobbyRoom> room = lobby != nullptr ? lobby->GetCurrentRoom() : nullptr;
    if (room == nullptr) {
        // A player list asked for outside a room is reported as a failed entry, with an empty
        // parameter instead of a code, and the output is not touched.
        SendEvent("EVENT_LOBBY_ENTER_ROOM_FAILURE", "");
        return;
    }
    RefPtr<List<User>> users = room->GetUsers();
    const uint32_t count = users != nullptr ? users->GetNumberOfElements() : 0;
    out->SetNumEntries(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        User* user = users->GetElementAt(i);
        const auto entry = static_cast<int32_t>(i);
        // Declared inside the loop so that each user starts with an empty country text.
        char country[3] = {};
        user->GetCountry(country);
        out->SetUTF8String(entry, "name", user->GetName());
        out->SetInt32(entry, "color", user->GetUserColour());
        out->SetInt32(entry, "gameid", user->GetGame());
        out->SetInt32(entry, "headset", user->GetVoiceStatus());
        out->SetUTF8String(entry, "country", country);
        out->SetInt32(entry, "skillLevel", user->GetLevel());
        out->SetInt32(entry, "ping", user->GetLatency());
        out->SetInt32(entry, "challenge", Challenge(user));
        // HostMark walks the games anew for each user, so the cost is users times games: 50 users
        // and 110 games can take 5500 steps.
        out->SetInt32(entry, "ishost", HostMark(user));
    }
}

void CLobbyRoom::LeaveChatRoom() {
    LobbyConcrete* lobby = GetLobby();
    RefPtr<LobbyRoom> room = lobby != nullptr ? lobby->GetCurrentRoom() : nullptr;
    if (room == nullptr) return;
    // Held so that Terminate can cancel it; the leave callbacks clear it. With no current room the
    // method has already returned, and no event follows.
    m_pLeaveOperation = room->Leave(this);
}

void CLobbyRoom::SendChatMessage(const char* text) {
    LobbyConcrete* lobby = GetLobby();
    RefPtr<LobbyRoom> room = lobby != nullptr ? lobby->GetCurrentRoom() : nullptr;
    if (room == nullptr) return;
    // The reference goes at the end of the call, so Terminate has no hold on a send. The outcome
    // arrives through the two LobbyRoomSendMessage callbacks.
    RefPtr<Operation> sending = room->SendChatMessage(text, this);
}

void CLobbyRoom::GetCurrentRoomName(ISetDataValue* out) {
    LobbyConcrete* lobby = GetLobby();
    RefPtr<LobbyRoom> room = lobby != nullptr ? lobby->GetCurrentRoom() : nullptr;
    // Unlike GetCurrentRoomMeta, this sets the output even without a room, to an empty text.
    out->SetUTF8String(room != nullptr ? room->GetDisplayName() : "");
}

void CLobbyRoom::LobbyRoomSendMessageSuccess() {
    SendEvent("EVENT_LOBBY_ROOM_CHATMESSAGE_SEND_SUCCESS", "");
}

void CLobbyRoom::LobbyRoomSendMessageFailure() {
    SendEvent("EVENT_LOBBY_ROOM_CHATMESSAGE_SEND_FAILURE", "");
}

void CLobbyRoom::LobbyRoomLeaveSuccess() {
    m_pLeaveOperation = nullptr;
    SendEvent("EVENT_LOBBY_ROOM_LEAVE_SUCCESS", "");
}

// The scripts learn that leaving failed but not why, as the code is not passed on.
void CLobbyRoom::LobbyRoomLeaveFailure(int32_t) {
    m_pLeaveOperation = nullptr;
    SendEvent("EVENT_LOBBY_ROOM_LEAVE_FAILURE", "");
}

void CLobbyRoom::LobbyRoomPopulationChanged(LobbyRoom*) { m_bPopulationChanged = true; }

// Builds "sender|text" in one buffer, each copy getting the space that is left. For the sender
// "Ann" the bar goes to offset 3 and the text to offset 4 with 272 bytes, terminator included, so
// a longer message is cut. The sender comes first and therefore keeps its place when space runs
// short.
void CLobbyRoom::LobbyRoomMessageReceived(LobbyRoom*, MessageChat* message) {
    char parameter[kChatParameterSize] = {};
    StringnCopyTerminated(parameter, message->GetSender(), sizeof parameter);
    const size_t used = StringLength(parameter);
    StringnCopyTerminated(parameter + used, "|", sizeof parameter - used);
    const size_t withBar = StringLength(parameter);
    StringnCopyTerminated(parameter + withBar, message->GetText(), sizeof parameter - withBar);
    SendEvent("EVENT_LOBBY_ROOM_CHATMESSAGE", parameter);
}

// Sent when the lobby reports the removal, apart from the success event that answers
// LeaveChatRoom.
void CLobbyRoom::LobbyRoomLocalUserRemoved() { SendEvent("EVENT_LOBBY_ROOM_LEAVE", ""); }

void CLobbyRoom::ProcessComplete() {
    ++m_uFrameCounter;
    // If an event goes out on frame 3 and the population changes on frame 4, the counter is 1 then
    // and the next event waits for frame 6. Changes in between are folded into it.
    if (m_uFrameCounter <= kChangeEventFrames || !m_bPopulationChanged) return;
    SendEvent("EVENT_LOBBY_ROOM_POPULATION_CHANGED", "");
    m_bPopulationChanged = false;
    m_uFrameCounter = 0;
}

void CLobbyRoom::GameSessionAdded(GameSessionSummary* summary) {
    if (m_pRoomGames == nullptr) return;
    // A game announced twice is listed once, but the flag is raised either way.
    if (!m_pRoomGames->ContainsElement(summary)) m_pRoomGames->AddElement(summary);
    m_bPopulationChanged = true;
}

void CLobbyRoom::GameSessionDeleted(GameSessionSummary* summary) {
    if (m_pRoomGames == nullptr) return;
    m_pRoomGames->RemoveElement(summary);
    // A game's coming or going can change the host marks in the player list, so it is reported as
    // a population change.
    m_bPopulationChanged = true;
}

// A changed game raises no event of its own. HostMark reads host and slots from the listed summary
// whenever the player list is built.
void CLobbyRoom::GameSessionChanged(GameSessionSummary*) {}
void CLobbyRoom::GameSessionJoined(GameSession*) {}
void CLobbyRoom::GameSessionLeft(GameSession*, int32_t) {}
void CLobbyRoom::GameSessionStarted(GameSession*) {}
