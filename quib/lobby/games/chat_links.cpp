// The chat streams' view of the lobby's room chat, of game-session joins and
// of the game setup's chat sends: one room observer and one game-session
// observer stand for every stream that listens, and each stream's room send
// and game-setup send gets a forwarder of its result.
#include "quib/lobby/games/chat_links.h"

#include "quib/game/session/game_session_manager.h"
#include "quib/game/setup/game_setup.h"
#include "quib/lobby/lobby_concrete.h"
#include "quib/lobby/lobby_room.h"
#include "quib/social/chat_stream.h"
#include "quib/social/chat_stream_links.h"

namespace Quib {
namespace {

constexpr uint32_t kListenerCapacity = ChatStreamManagerConcrete::kStreamCapacity;

template <class T>
struct Listeners {
    T* entries[kListenerCapacity] = {};
    bool Add(T* listener) {  // true for the first one
        bool first = true;
        for (T* entry : entries) first = first && entry == nullptr;
        for (T*& entry : entries)
            if (entry == nullptr) {
                entry = listener;
                break;
            }
        return first;
    }
    bool Remove(T* listener) {  // true when none is left
        bool empty = true;
        for (T*& entry : entries) {
            if (entry == listener) entry = nullptr;
            empty = empty && entry == nullptr;
        }
        return empty;
    }
};

class RoomChat final : public LobbyRoomObserver {
  public:
    void LobbyRoomPopulationChanged(LobbyRoom*) override {}
    void LobbyRoomLocalUserRemoved() override {}
    void LobbyRoomMessageReceived(LobbyRoom*, MessageChat* message) override {
        for (ChatRoomListener* listener : listeners.entries)
            if (listener != nullptr) listener->ChatRoomMessage(message);
    }
    Listeners<ChatRoomListener> listeners;
    LobbyConcrete* registeredWith = nullptr;
} g_RoomChat;

class Joins final : public GameSessionObserver {
  public:
    void GameSessionAdded(GameSessionSummary*) override {}
    void GameSessionChanged(GameSessionSummary*) override {}
    void GameSessionDeleted(GameSessionSummary*) override {}
    void GameSessionLeft(GameSession*, int32_t) override {}
    void GameSessionStarted(GameSession*) override {}
    void GameSessionJoined(GameSession*) override {
        for (GameJoinListener* listener : listeners.entries)
            if (listener != nullptr) listener->GameSessionJoinedNotice();
    }
    Listeners<GameJoinListener> listeners;
    GameSessionManagerConcrete* registeredWith = nullptr;
} g_Joins;

// Hands a send's result, from a room or from the game setup, to the stream
// that sent. Room sends and game-setup sends each have their own forwarders.
class SendForwarder final : public LobbyRoomSendMessageCallback, public GameSetupChatCallback {
  public:
    void LobbyRoomSendMessageSuccess() override { Finish(true); }
    void LobbyRoomSendMessageFailure() override { Finish(false); }
    void ChatMessageSent() override { Finish(true); }
    void ChatMessageFailed() override { Finish(false); }
    ChatSendResult* target = nullptr;

  private:
    void Finish(bool success) {
        if (target == nullptr) return;
        if (success)
            target->ChatSendSucceeded();
        else
            target->ChatSendFailed();
    }
};
using Forwarders = SendForwarder[kListenerCapacity];
Forwarders g_RoomForwarders;
Forwarders g_GameSetupForwarders;

// The stream's forwarder, or a free one; null when all are taken.
SendForwarder* ForwarderFor(Forwarders& forwarders, ChatSendResult* result) {
    for (SendForwarder& f : forwarders)
        if (f.target == result) return &f;
    for (SendForwarder& f : forwarders)
        if (f.target == nullptr) {
            f.target = result;
            return &f;
        }
    return nullptr;
}

void Forget(Forwarders& forwarders, ChatSendResult* result) {
    for (SendForwarder& f : forwarders)
        if (f.target == result) f.target = nullptr;
}

bool HasLobby() { return GetLobby() != nullptr; }

void AddRoomListener(ChatRoomListener* listener) {
    if (g_RoomChat.listeners.Add(listener) && (g_RoomChat.registeredWith = GetLobby()) != nullptr)
        g_RoomChat.registeredWith->AddRoomObserver(&g_RoomChat);
}

void RemoveRoomListener(ChatRoomListener* listener) {
    if (!g_RoomChat.listeners.Remove(listener)) return;
    if (g_RoomChat.registeredWith != nullptr && g_RoomChat.registeredWith == GetLobby())
        g_RoomChat.registeredWith->RemoveRoomObserver(&g_RoomChat);
    g_RoomChat.registeredWith = nullptr;
}

Operation* SendRoomChat(const char* text, ChatSendResult* result, bool* inRoom) {
    LobbyConcrete* lobby = GetLobby();
    LobbyRoom* room = lobby != nullptr ? lobby->GetCurrentRoom() : nullptr;
    *inRoom = room != nullptr;
    if (room == nullptr) return nullptr;
    SendForwarder* forwarder = ForwarderFor(g_RoomForwarders, result);
    if (forwarder == nullptr) return nullptr;
    return room->SendChatMessage(text, forwarder);
}

void ForgetRoomSends(ChatSendResult* result) { Forget(g_RoomForwarders, result); }

// Through the game setup's local participant; false without one.
bool SendGameSetupChat(int32_t kind, const char* text, bool flag, ChatSendResult* result, Operation** operation) {
    *operation = nullptr;
    GameSetupConcrete* setup = GetGameSetupConcrete();
    GameSetupLocalUser* local = setup != nullptr ? setup->GetLocalUser() : nullptr;
    if (local == nullptr) return false;
    SendForwarder* forwarder = ForwarderFor(g_GameSetupForwarders, result);
    if (forwarder == nullptr) return false;
    if (kind == GAME_SETUP_CHAT)
        *operation = local->SendChatMessage(text, forwarder, flag);
    else
        local->SendChatMessageEx(text, forwarder, flag);
    return true;
}

void ForgetGameSetupSends(ChatSendResult* result) { Forget(g_GameSetupForwarders, result); }

void AddJoinListener(GameJoinListener* listener) {
    if (g_Joins.listeners.Add(listener) && (g_Joins.registeredWith = GetGameSessionManagerConcrete()) != nullptr)
        g_Joins.registeredWith->AddObserver(&g_Joins);
}

void RemoveJoinListener(GameJoinListener* listener) {
    if (!g_Joins.listeners.Remove(listener)) return;
    if (g_Joins.registeredWith != nullptr && g_Joins.registeredWith == GetGameSessionManagerConcrete())
        g_Joins.registeredWith->RemoveObserver(&g_Joins);
    g_Joins.registeredWith = nullptr;
}

}  // namespace

void InstallChatStreamLinks() {
    ChatStreamLinks links = GetChatStreamLinks();
    links.hasLobby = &HasLobby;
    links.addRoomListener = &AddRoomListener;
    links.removeRoomListener = &RemoveRoomListener;
    links.sendRoomChat = &SendRoomChat;
    links.forgetRoomSends = &ForgetRoomSends;
    links.addJoinListener = &AddJoinListener;
    links.removeJoinListener = &RemoveJoinListener;
    links.sendGameSetupChat = &SendGameSetupChat;
    links.forgetGameSetupSends = &ForgetGameSetupSends;
    SetChatStreamLinks(links);
}

}  // namespace Quib
