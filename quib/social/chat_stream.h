// Chat streams: named sources of chat messages with one way to send into
// them and to observe what arrives. The game-setup stream carries the chat
// of the game being set up (lobby 'chat' and 'priv' messages in, the game
// setup's local participant out); the lobby-message stream carries the chat
// of the lobby room the user is in. The manager creates, finds and destroys
// them by name. Game thread only.
#pragma once

#include <cstdint>

#include "pellnet/lobbyapi.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/observer/observable.h"
#include "quib/social/chat_stream_links.h"

namespace Quib {

class MessageChat;
class Operation;

// The values accepted by CreateChatStream; another value is reported and yields null.
enum ChatStreamType : int32_t {
    CHAT_STREAM_LOBBY_MESSAGE = 0,
    CHAT_STREAM_GAME_SETUP = 1,
};

// `streamName` points into the stream's own buffer and is valid only while the stream lives, so
// copy it to keep it. An observer of several streams tells them apart by this name.
class ChatStreamObserver {
  public:
    virtual void ChatStreamMessageReceived(const char* streamName, MessageChat* message) = 0;
    virtual void ChatStreamCleared(const char* streamName) = 0;
    virtual ~ChatStreamObserver() = default;
};

// One of the two methods is called for each result that reaches a waiting send. The stream keeps a
// plain pointer and does not own the callback, so the object must stay alive until the result
// arrives or the stream is gone.
class ChatStreamSendCallback {
  public:
    virtual void ChatStreamSent() = 0;
    virtual void ChatStreamSendFailed(int32_t code) = 0;
    virtual ~ChatStreamSendCallback() = default;
};

class ChatStream : public Base {
  public:
    ~ChatStream() override = default;
    virtual const char* GetName() = 0;
    virtual int32_t GetType() = 0;
    // The returned operation may be null even though a send is under way; rely on the callback for
    // the result.
    virtual Operation* SendMessage(const char* text, ChatStreamSendCallback* callback) = 0;
    virtual Operation* SendMessageUnflagged(const char* text, ChatStreamSendCallback* callback) = 0;
    virtual Operation* SendPrivateMessage(const char* text, ChatStreamSendCallback* callback) = 0;
    virtual void Idle() = 0;
    virtual void NotifyCleared() = 0;
    virtual void AddObserver(ChatStreamObserver* observer) = 0;
    virtual void RemoveObserver(ChatStreamObserver* observer) = 0;
};

// The part both kinds of stream share: the name, the observers and a single slot for the send in
// progress. Derived classes start the send and implement ChatSendResult by calling Finish.
class ChatStreamAbstract : public ChatStream, public ChatSendResult {
  public:
    static constexpr uint32_t kObserverCapacity = 100;
    static constexpr uint32_t kNameSize = 64;

    ChatStreamAbstract(const char* name, int32_t type, MemoryStrategy* memory);
    ~ChatStreamAbstract() override = default;

    const char* GetName() override { return m_strName; }
    int32_t GetType() override { return m_iType; }
    // By default the unflagged and private sends are plain sends. The lobby-message stream keeps
    // these defaults, so a "private" text there goes to the room like any other.
    Operation* SendMessageUnflagged(const char* text, ChatStreamSendCallback* callback) override {
        return SendMessage(text, callback);
    }
    Operation* SendPrivateMessage(const char* text, ChatStreamSendCallback* callback) override {
        return SendMessage(text, callback);
    }
    void Idle() override {}
    void NotifyCleared() override;
    void AddObserver(ChatStreamObserver* observer) override { m_Observers.AddObserver(observer); }
    void RemoveObserver(ChatStreamObserver* observer) override { m_Observers.RemoveObserver(observer); }

    // True from the moment a send stores its callback until Finish takes it out, or until the room
    // stream finds that the user is in no room.
    bool IsSending() const { return m_pPending != nullptr; }

  protected:
    void NotifyMessage(MessageChat* message);
    // The send's result reaches the pending callback, which is then cleared;
    // `unexpected` is the report of a result without one.
    void Finish(bool success, const char* unexpected);

    ObserverList<ChatStreamObserver> m_Observers;
    // The callback of the send in progress, not owned. It is a single slot and not a queue: a
    // second send before the result is reported, and its callback replaces the first.
    ChatStreamSendCallback* m_pPending = nullptr;

  private:
    char m_strName[kNameSize] = {};
    int32_t m_iType;
};

// Receives directly from the lobby connection but sends through the link to the game setup, so
// either direction can work without the other.
class ChatStreamGameSetupConcrete final : public ChatStreamAbstract, public GameJoinListener {
  public:
    ChatStreamGameSetupConcrete(const char* name, MemoryStrategy* memory);
    ~ChatStreamGameSetupConcrete() override;

    Operation* SendMessage(const char* text, ChatStreamSendCallback* callback) override;
    Operation* SendMessageUnflagged(const char* text, ChatStreamSendCallback* callback) override;
    Operation* SendPrivateMessage(const char* text, ChatStreamSendCallback* callback) override;

    void ChatSendFailed() override { Finish(false, "Got a callback when we didn't send a message?"); }
    void ChatSendSucceeded() override { Finish(true, "Got a callback when we didn't send a message?"); }
    // Joining a session starts the chat afresh. The stream stores no messages itself, so observers
    // that show a history must empty it on this notice.
    void GameSessionJoinedNotice() override { NotifyCleared(); }

    // One 'chat' or 'priv' lobby message.
    void LobbyMessage(const char* text);

  private:
    // Static because the lobby library takes a plain function; the stream comes back through
    // `context`.
    static void OnLobbyMessage(LobbyApiRefT* lobby, int32_t kind, const LobbyMsgT* message, void* context);
    Operation* Send(int32_t kind, bool flag, const char* text, ChatStreamSendCallback* callback);

    // The id returned by the lobby at registration, needed to clear it again; 0 while nothing is
    // registered.
    int32_t m_iMessageCallback = 0;
};

// Both directions go through the links, and it has no lobby callback of its own.
class ChatStreamLobbyMsgConcrete final : public ChatStreamAbstract, public ChatRoomListener {
  public:
    ChatStreamLobbyMsgConcrete(const char* name, MemoryStrategy* memory);
    ~ChatStreamLobbyMsgConcrete() override;

    Operation* SendMessage(const char* text, ChatStreamSendCallback* callback) override;
    // Passed on as it comes: unlike the game-setup stream, there is no flag or session test here.
    void ChatRoomMessage(MessageChat* message) override { NotifyMessage(message); }
    void ChatSendFailed() override { Finish(false, "Callback can't be null!"); }
    void ChatSendSucceeded() override { Finish(true, "Callback can't be null!"); }
};

class ChatStreamManager : public Module {
  public:
    ~ChatStreamManager() override = default;
    virtual ChatStream* CreateChatStream(const char* name, int32_t type) = 0;
    virtual void DestroyChatStream(const char* name) = 0;
    virtual ChatStream* GetChatStream(const char* name) = 0;
};

// Streams live as long as their place in m_pStreams, unless someone else holds a reference.
class ChatStreamManagerConcrete final : public ChatStreamManager {
  public:
    static constexpr uint32_t kStreamCapacity = 10;

    explicit ChatStreamManagerConcrete(MemoryStrategy* memory);
    ~ChatStreamManagerConcrete() override;

    ChatStream* CreateChatStream(const char* name, int32_t type) override;
    void DestroyChatStream(const char* name) override;
    ChatStream* GetChatStream(const char* name) override;

  private:
    // Not owned. It is used for each later CreateChatStream call, so it must outlive the manager.
    MemoryStrategy* m_pMemory;
    RefPtr<List<ChatStream>> m_pStreams;
};

// The facade's chat stream manager, or null.
ChatStreamManagerConcrete* GetChatStreamManager();
// Registers the factory only; no manager exists until that factory is run, and
// GetChatStreamManager may return null before then.
void InstallChatStreamManager();

}  // namespace Quib
