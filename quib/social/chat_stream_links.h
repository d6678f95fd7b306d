// What chat streams use of the modules built on top of the social ones: the
// lobby's room chat, the joins of game sessions and the game setup's chat
// sends. The module that owns each installs its part; until then there is
// no lobby, no room, no join and no game-setup participant.
#pragma once

#include <cstdint>

namespace Quib {

class MessageChat;
class Operation;

class ChatRoomListener {
  public:
    virtual void ChatRoomMessage(MessageChat* message) = 0;

  protected:
    ~ChatRoomListener() = default;
};

class GameJoinListener {
  public:
    virtual void GameSessionJoinedNotice() = 0;

  protected:
    ~GameJoinListener() = default;
};

// The result of one chat send: failure first, as the game setup reports it.
class ChatSendResult {
  public:
    virtual void ChatSendFailed() = 0;
    virtual void ChatSendSucceeded() = 0;

  protected:
    ~ChatSendResult() = default;
};

enum GameSetupChatKind : int32_t {
    GAME_SETUP_CHAT = 0,         // the participant's chat send, with its broadcast flag
    GAME_SETUP_CHAT_SECOND = 1,  // the participant's second send
};

struct ChatStreamLinks {
    bool (*hasLobby)() = nullptr;
    void (*addRoomListener)(ChatRoomListener* listener) = nullptr;
    void (*removeRoomListener)(ChatRoomListener* listener) = nullptr;
    // Null without a current room.
    Operation* (*sendRoomChat)(const char* text, ChatSendResult* result, bool* inRoom) = nullptr;
    // A stream that goes away hears no more results of its room sends.
    void (*forgetRoomSends)(ChatSendResult* result) = nullptr;
    void (*addJoinListener)(GameJoinListener* listener) = nullptr;
    void (*removeJoinListener)(GameJoinListener* listener) = nullptr;
    // False when the game setup has no local participant; `operation` gets
    // the participant's operation (or null).
    bool (*sendGameSetupChat)(int32_t kind, const char* text, bool flag, ChatSendResult* result,
                              Operation** operation) = nullptr;
    // A stream that goes away hears no more results of its game-setup sends.
    void (*forgetGameSetupSends)(ChatSendResult* result) = nullptr;
};

void SetChatStreamLinks(const ChatStreamLinks& links);
const ChatStreamLinks& GetChatStreamLinks();

}  // namespace Quib
