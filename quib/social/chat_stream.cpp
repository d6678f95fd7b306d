/*
 * Incoming chat and outgoing sends take separate paths that meet in the abstract stream. Arriving
 * messages go to the observers, while a send parks its callback in m_pPending until the linked
 * module reports a result, which Finish passes on. Other modules are reached through the function
 * pointers in g_Links; these must be set before a stream is created, because the constructors
 * register their listeners once and do not retry. The destructors withdraw what was registered,
 * since the registrations hold raw pointers to the stream. The manager keeps the streams in a list
 * and finds them by name.
 */
#include "quib/social/chat_stream.h"

#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/util/safe_string.h"
#include "quib/social/message_chat.h"
#include "quib/social/social_links.h"

namespace Quib {
namespace {

// One table shared by the streams of both kinds. Its entries start out null, so each use tests the
// pointer first.
ChatStreamLinks g_Links;

constexpr uint32_t kChatKind = PELL_FOURCC('c', 'h', 'a', 't');
constexpr uint32_t kPrivateKind = PELL_FOURCC('p', 'r', 'i', 'v');
constexpr uint32_t kChatFlag = 0x80;

}  // namespace

// Replaces the whole table. A module that installs only its own part must start from a copy of
// GetChatStreamLinks(), or the entries of the others go back to null.
void SetChatStreamLinks(const ChatStreamLinks& links) { g_Links = links; }
const ChatStreamLinks& GetChatStreamLinks() { return g_Links; }

// ---- ChatStreamAbstract -----------------------------------------------------

ChatStreamAbstract::ChatStreamAbstract(const char* name, int32_t type, MemoryStrategy*)
    : m_Observers(kObserverCapacity, GetDefaultMemoryStrategy()), m_iType(type) {
    // A null name is stored as an empty one. The buffer holds 63 characters and the terminator,
    // and the manager's lookups compare against this stored copy, so names should stay within that
    // length.
    StringnCopyTerminated(m_strName, name != nullptr ? name : "", sizeof m_strName);
}

void ChatStreamAbstract::NotifyCleared() {
    m_Observers.Notify([&](ChatStreamObserver* o) { o->ChatStreamCleared(m_strName); });
}

void ChatStreamAbstract::NotifyMessage(MessageChat* message) {
    m_Observers.Notify([&](ChatStreamObserver* o) {
        Observable::TraceEvent("ChatStreamObserver", "ChatStreamMessageReceived");
        o->ChatStreamMessageReceived(m_strName, message);
    });
}

// The slot is emptied before the callback runs, so the callback may send the next message at once
// without meeting the "already sending" check. A result that arrives with no send pending is
// reported and dropped. The failure code is 0 in every case.
void ChatStreamAbstract::Finish(bool success, const char* unexpected) {
    ChatStreamSendCallback* callback = m_pPending;
    m_pPending = nullptr;
    if (!QUIB_CHECK_AS(callback != nullptr, "false", "%s", unexpected)) return;
    if (success)
        callback->ChatStreamSent();
    else
        callback->ChatStreamSendFailed(0);
}

// ---- The game-setup stream --------------------------------------------------

ChatStreamGameSetupConcrete::ChatStreamGameSetupConcrete(const char* name, MemoryStrategy* memory)
    : ChatStreamAbstract(name, CHAT_STREAM_GAME_SETUP, memory) {
    // Without a lobby handle at this point m_iMessageCallback stays 0 and the stream receives no
    // lobby messages, though it can still send through the links.
    if (g_Links.addJoinListener != nullptr) g_Links.addJoinListener(this);
    if (LobbyApiRefT* lobby = GetLobbyHandle())
        m_iMessageCallback = LobbyApiSetCallback(lobby, LOBBYAPI_KIND_LOBBY, &OnLobbyMessage, this);
}

// The lobby callback, the pending sends and the join listener each hold a pointer to this stream,
// so all three must be withdrawn here. Only an id above 0 stands for a registered callback.
ChatStreamGameSetupConcrete::~ChatStreamGameSetupConcrete() {
    if (m_iMessageCallback > 0)
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiClearCallback(lobby, m_iMessageCallback);
    if (g_Links.forgetGameSetupSends != nullptr) g_Links.forgetGameSetupSends(this);
    if (g_Links.removeJoinListener != nullptr) g_Links.removeJoinListener(this);
}

// The callback is registered for a whole class of lobby messages, so other kinds and messages
// without data are filtered out here. `context` is the stream given at registration.
void ChatStreamGameSetupConcrete::OnLobbyMessage(LobbyApiRefT*, int32_t, const LobbyMsgT* message, void* context) {
    if (message == nullptr || message->pData == nullptr) return;
    if (message->uKind != kChatKind && message->uKind != kPrivateKind) return;
    static_cast<ChatStreamGameSetupConcrete*>(context)->LobbyMessage(message->pData);
}

// Text is dropped when there is no current game session; the session id itself is not used
// further.
void ChatStreamGameSetupConcrete::LobbyMessage(const char* text) {
    int32_t session = -1;
    if (!GetCurrentGameSessionId(&session)) return;
    // Only text whose F field has this bit set goes on. Flags of 0x81 give 0x80 and pass, while
    // 0x01 gives 0 and is dropped.
    if ((pellnet::ReadWireFlags(TagFieldFind(text, "F"), 0) & kChatFlag) == 0) return;
    // The reference lasts only for this function, so an observer that wants the message afterwards
    // must take its own.
    RefPtr<MessageChat> message = MessageChatConcrete::CreateFromTagField(text, GetDefaultMemoryStrategy());
    if (message != nullptr) NotifyMessage(message);
}

// A null return does not by itself mean failure: it stands for a refused argument, a missing
// participant, or a second-kind send that did go out. The callback is what tells the outcome of a
// send.
Operation* ChatStreamGameSetupConcrete::Send(int32_t kind, bool flag, const char* text, ChatStreamSendCallback* callback) {
    if (!QUIB_CHECK_AS(callback != nullptr, "false", "Callback is null")) return nullptr;
    QUIB_CHECK_AS(m_pPending == nullptr, "false", "Called when we already are sending a message.");
    if (!QUIB_CHECK_AS(text != nullptr, "false", "Message is null")) return nullptr;
    // Stored before the link is called, so that a result reported from inside that call finds its
    // callback.
    m_pPending = callback;
    Operation* operation = nullptr;
    if (g_Links.sendGameSetupChat == nullptr || !g_Links.sendGameSetupChat(kind, text, flag, this, &operation))
        return nullptr;  // no participant: the send stays pending
    // For the second kind the participant's operation is withheld, even when there is one.
    return kind == GAME_SETUP_CHAT ? operation : nullptr;
}

Operation* ChatStreamGameSetupConcrete::SendMessage(const char* text, ChatStreamSendCallback* callback) {
    return Send(GAME_SETUP_CHAT, true, text, callback);
}

Operation* ChatStreamGameSetupConcrete::SendMessageUnflagged(const char* text, ChatStreamSendCallback* callback) {
    return Send(GAME_SETUP_CHAT, false, text, callback);
}

Operation* ChatStreamGameSetupConcrete::SendPrivateMessage(const char* text, ChatStreamSendCallback* callback) {
    return Send(GAME_SETUP_CHAT_SECOND, false, text, callback);
}

// ---- The lobby-message stream -----------------------------------------------

namespace {
// A missing link counts as no lobby. Each failed test is reported, including those made while a
// stream is created or destroyed.
bool HasLobby() {
    return QUIB_CHECK_AS(g_Links.hasLobby != nullptr && g_Links.hasLobby(), "false",
                         "Attempt to use ChatStreamLobbyMsgConcrete when there isn't a lobby.");
}
}  // namespace

// Created without a lobby, the stream exists and can be found by name, but it hears no room
// messages, even if a lobby appears later.
ChatStreamLobbyMsgConcrete::ChatStreamLobbyMsgConcrete(const char* name, MemoryStrategy* memory)
    : ChatStreamAbstract(name, CHAT_STREAM_LOBBY_MESSAGE, memory) {
    if (HasLobby() && g_Links.addRoomListener != nullptr) g_Links.addRoomListener(this);
}

// Pending sends are forgotten whether or not there is a lobby, because their results would
// otherwise reach a destroyed stream. Only the listener's removal needs the lobby.
ChatStreamLobbyMsgConcrete::~ChatStreamLobbyMsgConcrete() {
    if (g_Links.forgetRoomSends != nullptr) g_Links.forgetRoomSends(this);
    if (HasLobby() && g_Links.removeRoomListener != nullptr) g_Links.removeRoomListener(this);
}

// Null text is sent as an empty message here, whereas the game-setup stream refuses it.
Operation* ChatStreamLobbyMsgConcrete::SendMessage(const char* text, ChatStreamSendCallback* callback) {
    if (!QUIB_CHECK_AS(callback != nullptr, "false", "Callback can't be null!")) return nullptr;
    QUIB_CHECK_AS(m_pPending == nullptr, "false", "Trying to send while another operation is in progress?");
    m_pPending = callback;
    // Stays false when no link is installed, so that case is handled like being outside a room:
    // the slot is emptied and the callback is never called.
    bool inRoom = false;
    Operation* operation =
        g_Links.sendRoomChat != nullptr ? g_Links.sendRoomChat(text != nullptr ? text : "", this, &inRoom) : nullptr;
    // Outside a room nothing is sent; the stream is idle again.
    if (!QUIB_CHECK_AS(inRoom, "false", "Attempt to use this class when the local user isn't in a lobby room."))
        m_pPending = nullptr;
    return operation;
}

// ---- The manager ------------------------------------------------------------

ChatStreamManagerConcrete::ChatStreamManagerConcrete(MemoryStrategy* memory) : m_pMemory(memory) {
    m_pStreams = AutoRelease(new (__FILE__, __LINE__, 0, memory) List<ChatStream>(kStreamCapacity, memory));
}

ChatStreamManagerConcrete::~ChatStreamManagerConcrete() { m_pStreams = nullptr; }

// Names are not checked for duplicates. Two streams called "a" can both exist; GetChatStream and
// DestroyChatStream then act on whichever comes first in the list.
ChatStream* ChatStreamManagerConcrete::CreateChatStream(const char* name, int32_t type) {
    ChatStream* stream = nullptr;
    if (type == CHAT_STREAM_GAME_SETUP)
        stream = new (__FILE__, __LINE__, 0, m_pMemory) ChatStreamGameSetupConcrete(name, m_pMemory);
    else if (type == CHAT_STREAM_LOBBY_MESSAGE)
        stream = new (__FILE__, __LINE__, 0, m_pMemory) ChatStreamLobbyMsgConcrete(name, m_pMemory);
    else
        QUIB_FAIL("false", "Invalid ChatStreamType.");
    // Reached with null for an unknown type, which has been reported, and for a failed allocation.
    if (stream == nullptr) return nullptr;
    AutoRelease(stream);
    // After AutoRelease the list's reference is what keeps the stream alive, so a caller that
    // needs it beyond DestroyChatStream must hold its own.
    if (m_pStreams != nullptr) m_pStreams->AddElement(stream);
    return stream;
}

ChatStream* ChatStreamManagerConcrete::GetChatStream(const char* name) {
    // The null tests sit in the loop condition, so a null name or a missing list ends the search
    // at once with null.
    for (uint32_t i = 0; m_pStreams != nullptr && name != nullptr && i < m_pStreams->GetNumberOfElements(); ++i)
        if (strcmp(m_pStreams->GetElementAt(i)->GetName(), name) == 0) return m_pStreams->GetElementAt(i);
    return nullptr;
}

void ChatStreamManagerConcrete::DestroyChatStream(const char* name) {
    for (uint32_t i = 0; m_pStreams != nullptr && name != nullptr && i < m_pStreams->GetNumberOfElements(); ++i) {
        if (strcmp(m_pStreams->GetElementAt(i)->GetName(), name) == 0) {
            // Removal shifts the positions and the count, so the loop stops here. One call
            // destroys one stream at most.
            m_pStreams->RemoveElementAt(i);
            return;
        }
    }
}

// The cast relies on the installed factory, which creates a ChatStreamManagerConcrete.
ChatStreamManagerConcrete* GetChatStreamManager() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? static_cast<ChatStreamManagerConcrete*>(facade->GetChatStreamManager()) : nullptr;
}

namespace {
// The strategy serves twice: it allocates the manager and is then kept by it to allocate the
// streams.
Module* CreateChatStreamManager(MemoryStrategy* strategy, uint32_t) {
    auto* manager = new (__FILE__, __LINE__, 0, strategy) ChatStreamManagerConcrete(strategy);
    return manager != nullptr ? AutoRelease(manager) : nullptr;
}
}  // namespace

void InstallChatStreamManager() {
    SetGroupModuleFactory(GroupModuleId::ChatStreamManager, GroupModuleFactory{&CreateChatStreamManager});
}

}  // namespace Quib
